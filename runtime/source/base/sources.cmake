# Sources of kt_base, one a line, sorted.
target_sources(kt_base PRIVATE
  source/base/app/kt_engine_main.cpp
  source/base/core/kt_error.cpp
  source/base/core/kt_log.cpp
  source/base/core/kt_object_type_info.cpp
  source/base/core/kt_path.cpp
  source/base/core/kt_string.cpp
  source/base/core/kt_thread_local.cpp
  source/base/core/memory/kt_memory_heap.cpp
  source/base/sync/kt_mutex.cpp
)

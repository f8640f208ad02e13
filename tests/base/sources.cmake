# Test sources of kt_base_tests, one a line, sorted.
list(APPEND KT_BASE_TEST_SOURCES
  base/containers/test_containers.cpp
  base/core/test_error.cpp
  base/core/memory/test_memory_heap.cpp
  base/core/test_log_path.cpp
  base/core/test_object_type_info.cpp
  base/core/test_string.cpp
)

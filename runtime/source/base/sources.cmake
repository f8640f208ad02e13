# Sources of kt_base, one a line, sorted.
target_sources(kt_base PRIVATE
  source/base/app/kt_engine_main.cpp
  source/base/core/kt_error.cpp
  source/base/core/kt_log.cpp
  source/base/core/kt_object_type_info.cpp
  source/base/core/kt_path.cpp
  source/base/core/kt_string.cpp
  source/base/core/kt_thread_local.cpp
  source/base/math/kt_big_integer.cpp
  source/base/math/kt_bounding_sphere.cpp
  source/base/math/kt_frustum.cpp
  source/base/math/kt_matrix4.cpp
  source/base/math/kt_quaternion.cpp
  source/base/math/kt_transform_trs.cpp
  source/base/sync/kt_mutex.cpp
)

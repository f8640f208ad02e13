# Test sources of kt_base_tests, one a line, sorted.
list(APPEND KT_BASE_TEST_SOURCES
  base/core/memory/test_memory_alloc_only.cpp
  base/core/memory/test_memory_cyclic.cpp
  base/core/memory/test_memory_redirect_physical.cpp
  base/core/memory/test_memory_slot_bucket.cpp
  base/core/memory/test_memory_system.cpp
  base/core/memory/test_pool_base.cpp
  base/core/test_error.cpp
  base/core/test_log_path.cpp
  base/core/test_object_type_info.cpp
  base/core/test_string.cpp
  base/core/test_string_objects.cpp
  base/io/test_binary_stream.cpp
  base/io/test_bit_stream.cpp
  base/io/test_streams.cpp
  base/math/test_frustum.cpp
  base/math/test_matrix4.cpp
  base/messaging/test_object_directory.cpp
  base/sync/test_locks.cpp
  base/sync/test_signal.cpp
  base/sync/test_wait_multiple.cpp
  base/text/test_hash.cpp
  base/xml/test_xml_text_reader.cpp
)

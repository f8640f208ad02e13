# Test sources of kt_online_tests, one a line, sorted.
list(APPEND KT_ONLINE_TEST_SOURCES
  online/test_net_buffered_stream.cpp
  online/test_platform_users.cpp
  online/test_vyrnet_field_archives.cpp
  online/test_vyrnet_call.cpp
  online/test_vyrnet_payload.cpp
  online/test_vyrnet_values.cpp
)

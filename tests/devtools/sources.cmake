# Test sources of kt_devtools_tests, one a line, sorted.
list(APPEND KT_DEVTOOLS_TEST_SOURCES
  devtools/kt_loopback_connection.cpp
  devtools/test_debug_tty.cpp
  devtools/test_devtools_area.cpp
  devtools/test_dnet_byte_ring.cpp
  devtools/test_dnet_channel.cpp
  devtools/test_dnet_file_streamer.cpp
  devtools/test_dnet_queue.cpp
  devtools/test_dnet_service.cpp
  devtools/test_live_edit_manager.cpp
  devtools/test_memory_tracker.cpp
  devtools/test_pfx_live_edit_emitters.cpp
  devtools/test_pfx_live_edit_manager.cpp
  devtools/test_pfx_live_edit_running_effects.cpp
)

# Test sources of kt_platform_tests, one a line, sorted.
list(APPEND KT_PLATFORM_TEST_SOURCES
  platform/host/test_achievement_service.cpp
  platform/host/test_anim_kit.cpp
  platform/host/test_anim_kit_network.cpp
  platform/host/test_device.cpp
  platform/host/test_device_orientation.cpp
  platform/host/test_frame_clock.cpp
  platform/host/test_gl_context.cpp
  platform/host/test_host_event.cpp
  platform/host/test_host_state_files.cpp
  platform/host/test_json_flat_reader.cpp
  platform/host/test_network_time.cpp
  platform/host/test_stderr_filter.cpp
  platform/host/test_system_event_registry.cpp
  platform/host/test_touch_replay.cpp
  platform/host/test_user_defaults.cpp
  platform/host/test_user_service.cpp
  platform/ios/test_analytics_interface.cpp
  platform/ios/test_app_delegate.cpp
  platform/ios/test_engine.cpp
  platform/ios/test_touch_responder.cpp
  platform/ios/test_view_controller.cpp
)

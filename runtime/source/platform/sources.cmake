# Sources of kt_platform, one a line, sorted.
target_sources(kt_platform PRIVATE
  source/platform/host/kt_device.cpp
  source/platform/host/kt_egl_gl_host.cpp
  source/platform/host/kt_frame_clock.cpp
  source/platform/host/kt_game_controller_host.cpp
  source/platform/host/kt_gl_context.cpp
  source/platform/host/kt_gl_host.cpp
  source/platform/host/kt_host_event.cpp
  source/platform/host/kt_host_services.cpp
  source/platform/host/kt_motion_manager.cpp
  source/platform/host/kt_platform.cpp
  source/platform/host/kt_service_bridge.cpp
  source/platform/host/kt_sound_kit.cpp
  source/platform/host/kt_stderr_filter.cpp
  source/platform/host/kt_touch_replay.cpp
  source/platform/host/kt_user_defaults.cpp
  source/platform/ios/analytics_interface.cpp
  source/platform/ios/kt_engine_main.cpp
  source/platform/ios/kt_input_device_touch_responder.cpp
  source/platform/ios/kt_touch_device.cpp
  source/platform/ios/kt_touch_event_buffer.cpp
  source/platform/ios/splash_screen_view.cpp
  source/platform/ios/vyr_app_delegate.cpp
  source/platform/ios/vyr_application.cpp
  source/platform/ios/vyr_view.cpp
  source/platform/ios/vyr_view_controller.cpp
)

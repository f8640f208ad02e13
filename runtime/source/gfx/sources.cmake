# Sources of kt_gfx, one a line, sorted.
target_sources(kt_gfx PRIVATE
  source/gfx/ios/kt_gfx_ios.cpp
  source/gfx/ios/kt_gfx_ios_resources.cpp
  source/gfx/ios/kt_gfx_ios_shaders.cpp
  source/gfx/ios/kt_gfx_ios_states.cpp
  source/gfx/ios/kt_gfx_objects_ios.cpp
  source/gfx/ios/kt_gfx_shell.cpp
  source/gfx/ios/kt_gl_calls.cpp
  source/gfx/kt_frame_dumper.cpp
  source/gfx/kt_gfx_object.cpp
  source/gfx/kt_gfx_system.cpp
)

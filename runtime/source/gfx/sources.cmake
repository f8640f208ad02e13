# Sources of kt_gfx, one a line, sorted.
target_sources(kt_gfx PRIVATE
  source/gfx/image/kt_image_decoder.cpp
  source/gfx/image/kt_jpeg_reader.cpp
  source/gfx/image/kt_jpeg_transform.cpp
  source/gfx/image/kt_texture_container.cpp
  source/gfx/image/kt_tga_texture.cpp
  source/gfx/ios/kt_gfx_ios.cpp
  source/gfx/ios/kt_gfx_ios_buffers.cpp
  source/gfx/ios/kt_gfx_ios_resources.cpp
  source/gfx/ios/kt_gfx_ios_shaders.cpp
  source/gfx/ios/kt_gfx_ios_states.cpp
  source/gfx/ios/kt_gfx_ios_textures.cpp
  source/gfx/ios/kt_gfx_objects_ios.cpp
  source/gfx/ios/kt_gfx_shell.cpp
  source/gfx/ios/kt_gl_calls.cpp
  source/gfx/kt_blitter.cpp
  source/gfx/kt_debug_draw_groups.cpp
  source/gfx/kt_frame_dumper.cpp
  source/gfx/kt_gfx_object.cpp
  source/gfx/kt_gfx_system.cpp
  source/gfx/kt_handle_arena.cpp
)

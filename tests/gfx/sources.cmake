# Test sources of kt_gfx_tests, one a line, sorted.
list(APPEND KT_GFX_TEST_SOURCES
  gfx/jpeg_test_images.cpp
  gfx/test_blitter.cpp
  gfx/test_debug_draw_and_arena.cpp
  gfx/test_gfx_engine.cpp
  gfx/test_gfx_resources.cpp
  gfx/test_gfx_shaders.cpp
  gfx/test_gfx_readback.cpp
  gfx/test_gfx_slots.cpp
  gfx/test_gfx_state_shadowing.cpp
  gfx/test_gfx_system.cpp
  gfx/test_gfx_types.cpp
  gfx/test_gl_calls.cpp
  gfx/test_image_decoder.cpp
  gfx/test_jpeg_oracle.cpp
  gfx/test_jpeg_reader.cpp
  gfx/test_jpeg_transform.cpp
  gfx/test_texture_loaders.cpp
)

# Render-side test sources of kt_world_tests, one a line, sorted.
list(APPEND KT_WORLD_TEST_SOURCES
  world/render/test_core_renderer_gl.cpp
  world/render/test_hierarchical_model.cpp
  world/render/test_render_components.cpp
  world/render/test_render_stand_ins.cpp
  world/render/test_render_sync_modules.cpp
  world/render/test_renderer_asset_factory.cpp
  world/render/test_renderer_module.cpp
  world/render/test_renderer_scene_script.cpp
  world/render/test_screenshot.cpp
  world/render/test_screenshot_gl.cpp
  world/render/test_vram_budgets.cpp
)

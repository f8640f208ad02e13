# Test sources of kt_ui_tests, one a line, sorted.
list(APPEND KT_UI_TEST_SOURCES
  ui/test_shared_string.cpp
  ui/test_ui_anim_sequence.cpp
  ui/test_ui_animation.cpp
  ui/test_ui_attribute_block.cpp
  ui/test_ui_camera.cpp
  ui/test_ui_controls.cpp
  ui/test_ui_data_bindings.cpp
  ui/test_ui_element_animation.cpp
  ui/test_ui_element_load.cpp
  ui/test_ui_element_set.cpp
  ui/test_ui_elements.cpp
  ui/test_ui_factories.cpp
  ui/test_ui_fonts.cpp
  ui/test_ui_geometry_cache.cpp
  ui/test_ui_marshals.cpp
  ui/test_ui_mask_element.cpp
  ui/test_ui_menu_action_set.cpp
  ui/test_ui_node_base.cpp
  ui/test_ui_renderer.cpp
  ui/test_ui_packages.cpp
  ui/test_ui_resolution.cpp
  ui/test_ui_scenes.cpp
  ui/test_ui_signal_router.cpp
  ui/test_ui_system.cpp
  ui/test_ui_text_element.cpp
)

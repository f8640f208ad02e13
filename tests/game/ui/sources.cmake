# Test sources of game_ui_tests, one a line, sorted.
list(APPEND GAME_UI_TEST_SOURCES
  game/ui/test_async_file_logger.cpp
  game/ui/test_smoothed_value.cpp
  game/ui/test_spline_path.cpp
  game/ui/test_ui_common.cpp
  game/ui/test_ui_control_registry.cpp
  game/ui/test_ui_dialogs.cpp
  game/ui/test_ui_event_launch.cpp
  game/ui/test_ui_input.cpp
  game/ui/test_ui_list.cpp
  game/ui/test_ui_page.cpp
  game/ui/test_ui_popups.cpp
  game/ui/test_ui_queries.cpp
  game/ui/test_ui_requests.cpp
  game/ui/test_ui_scene_nodes.cpp
  game/ui/test_ui_store.cpp
  game/ui/test_ui_system.cpp
  game/ui/test_utils.cpp
  game/ui/test_utils_models.cpp
  game/ui/test_utils_system.cpp
  game/ui/test_utils_text.cpp
  game/ui/test_visual_scripting_system.cpp
)

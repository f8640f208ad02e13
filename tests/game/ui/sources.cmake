# Test sources of game_ui_tests, one a line, sorted.
list(APPEND GAME_UI_TEST_SOURCES
  game/ui/test_anim_control_binding.cpp
  game/ui/test_utils.cpp
)

# Test sources of game_overlays_tests, one a line, sorted.
list(APPEND GAME_OVERLAYS_TEST_SOURCES
  game/frontend/test_mp_cup_select.cpp
  game/frontend/test_mp_event_select.cpp
  game/overlays/test_op_currency.cpp
  game/overlays/test_op_effects.cpp
  game/overlays/test_op_fade.cpp
  game/overlays/test_op_grid.cpp
  game/overlays/test_op_help.cpp
  game/overlays/test_op_globe.cpp
  game/overlays/test_op_main_menu_background.cpp
  game/overlays/test_op_main_menu_balloons.cpp
  game/overlays/test_op_popup.cpp
  game/overlays/test_op_results.cpp
  game/overlays/test_op_results_goals.cpp
  game/overlays/test_op_results_level.cpp
  game/overlays/test_op_results_multiplayer.cpp
  game/overlays/test_op_perk_info.cpp
  game/overlays/test_op_popup.cpp
  game/overlays/test_op_popup_buttons.cpp
  game/overlays/test_op_screen_wipe.cpp
  game/overlays/test_op_transitions.cpp
  game/overlays/test_overlay_page_manager.cpp
  game/overlays/test_popup_layout_standard.cpp
  game/overlays/test_popup_layouts.cpp
  game/overlays/test_small_overlays.cpp
)

# Test sources of game_hud_tests, one a line, sorted.
list(APPEND GAME_HUD_TEST_SOURCES
  game/hud/osd_race_test_world.cpp
  game/hud/test_osd_control_fade.cpp
  game/hud/test_osd_control_perk.cpp
  game/hud/test_osd_control_position.cpp
  game/hud/test_osd_control_powerup.cpp
  game/hud/test_osd_control_progress.cpp
  game/hud/test_osd_gauges.cpp
  game/hud/test_osd_id_pins.cpp
  game/hud/test_osd_intro.cpp
  game/hud/test_osd_page_manager.cpp
  game/hud/test_osd_pages.cpp
  game/hud/test_osd_race_messages.cpp
  game/hud/test_osd_race_mode_panels.cpp
  game/hud/test_osd_start_lights.cpp
  game/hud/test_osd_touch_controls.cpp
  game/hud/test_osd_viewport_layout.cpp
  game/hud/test_race_hud_id_pins.cpp
)

# Sources of game_overlays, one a line, sorted.
target_sources(game_overlays PRIVATE
  overlays/op_achievements.cpp
  overlays/op_backing_fade.cpp
  overlays/op_currency.cpp
  overlays/op_effects.cpp
  overlays/op_fade.cpp
  overlays/op_fe_background.cpp
  overlays/op_grid.cpp
  overlays/op_help.cpp
  overlays/op_globe.cpp
  overlays/op_main_menu_background.cpp
  overlays/op_main_menu_balloons.cpp
  overlays/op_popup.cpp
  overlays/op_results.cpp
  overlays/op_screen_wipe.cpp
  overlays/op_timer.cpp
  overlays/op_title.cpp
  overlays/op_transitions.cpp
  overlays/op_unlocks.cpp
  overlays/overlay_bare_pages.cpp
  overlays/overlay_helpers.cpp
  overlays/overlay_page.cpp
  overlays/overlay_page_manager.cpp
)

# Sources of game_overlays, one a line, sorted.
target_sources(game_overlays PRIVATE
  overlays/op_achievements.cpp
  overlays/op_backing_fade.cpp
  overlays/op_fade.cpp
  overlays/op_fe_background.cpp
  overlays/op_perk_info.cpp
  overlays/op_popup.cpp
  overlays/op_popup_input.cpp
  overlays/op_screen_wipe.cpp
  overlays/op_timer.cpp
  overlays/op_title.cpp
  overlays/op_transitions.cpp
  overlays/op_unlocks.cpp
  overlays/overlay_bare_pages.cpp
  overlays/overlay_page.cpp
  overlays/overlay_page_manager.cpp
  overlays/popup_controls.cpp
  overlays/popup_layout_standard.cpp
)

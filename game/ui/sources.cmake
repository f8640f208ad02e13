# Sources of game_ui, one a line, sorted.
target_sources(game_ui PRIVATE
  ui/common/ui_common.cpp
  ui/common/ui_common_images.cpp
  ui/common/ui_common_text.cpp
  ui/framework/ui_control.cpp
  ui/framework/ui_page.cpp
  ui/framework/ui_requests.cpp
  ui/scripting/kart_id_event_nodes.cpp
  ui/scripting/mover_animation_sync.cpp
  ui/scripting/script_flow_nodes.cpp
  ui/scripting/visual_scripting_net_handler.cpp
  ui/scripting/visual_scripting_system.cpp
  ui/system/ui_event_launch.cpp
  ui/system/ui_flow_manager.cpp
  ui/system/ui_input.cpp
  ui/system/ui_stand_in_pages.cpp
  ui/system/ui_system.cpp
  ui/utils/async_file_logger.cpp
  ui/utils/smoothed_value.cpp
  ui/utils/spline_path.cpp
  ui/utils/track_spline_follower.cpp
  ui/utils/utils.cpp
  ui/utils/utils_bones.cpp
  ui/utils/utils_material.cpp
  ui/utils/utils_system.cpp
  ui/utils/utils_text.cpp
)

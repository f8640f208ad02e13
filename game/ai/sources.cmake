# Sources of game_ai, one a line, sorted.
target_sources(game_ai PRIVATE
  ai/ai_abilities.cpp
  ai/ai_action_executor.cpp
  ai/ai_action_selector.cpp
  ai/ai_avoidance.cpp
  ai/ai_constants_set.cpp
  ai/ai_driver.cpp
  ai/ai_dynamic_difficulty.cpp
  ai/ai_hint_set.cpp
  ai/ai_input_controllers.cpp
  ai/ai_level_allocation.cpp
  ai/ai_line_following.cpp
  ai/ai_manager_system.cpp
  ai/ai_pack_manager.cpp
  ai/ai_peal.cpp
  ai/ai_perception.cpp
  ai/ai_perception_avoidance.cpp
  ai/ai_powerup_decisions.cpp
  ai/ai_race_context.cpp
  ai/ai_shortcut_event_node.cpp
  ai/ai_spline_data_component.cpp
  ai/ai_spline_set.cpp
  ai/ai_tuning.cpp
  ai/ai_world_system.cpp
  ai/spline.cpp
  ai/spline_segment.cpp
)

# Sources of kt_logic, one a line, sorted.
target_sources(kt_logic PRIVATE
  source/logic/flow/kt_flow_module.cpp
  source/logic/flow/kt_flow_state.cpp
  source/logic/flow/kt_flow_state_machine.cpp
  source/logic/animation/kt_anim_assets.cpp
  source/logic/animation/kt_anim_avatar_module.cpp
  source/logic/animation/kt_anim_binding.cpp
  source/logic/animation/kt_anim_clip.cpp
  source/logic/animation/kt_anim_components.cpp
  source/logic/animation/kt_anim_curve.cpp
  source/logic/animation/kt_anim_module.cpp
  source/logic/animation/kt_anim_morpheme_assets.cpp
  source/logic/animation/kt_anim_morpheme_module.cpp
  source/logic/animation/kt_anim_morpheme_network.cpp
  source/logic/animation/kt_anim_name.cpp
  source/logic/animation/kt_anim_targets.cpp
  source/logic/events/kt_event_graph_asset.cpp
  source/logic/events/kt_event_logic_nodes.cpp
  source/logic/events/kt_event_module.cpp
  source/logic/events/kt_event_node_classes.cpp
  source/logic/events/kt_trigger_component.cpp
  source/logic/animation/kt_morpheme_component.cpp
  source/logic/input/kt_action_map_asset.cpp
  source/logic/input/kt_input_action.cpp
  source/logic/input/kt_input_action_map.cpp
  source/logic/input/kt_input_binding.cpp
  source/logic/input/kt_input_component.cpp
  source/logic/input/kt_input_device_manager.cpp
  source/logic/input/kt_input_device_pad_ios.cpp
  source/logic/input/kt_input_device_touch_ios.cpp
  source/logic/input/kt_input_event_nodes.cpp
  source/logic/input/kt_input_player.cpp
  source/logic/input/kt_input_script_bindings.cpp
  source/logic/input/kt_input_system.cpp
  source/logic/input/kt_input_system_module.cpp
  source/logic/script/kt_bundle_control_component.cpp
  source/logic/script/kt_script_asset.cpp
  source/logic/script/kt_script_binding.cpp
  source/logic/script/kt_script_component.cpp
  source/logic/script/kt_script_environment_module.cpp
  source/logic/script/kt_script_system_module.cpp
  source/logic/script/kt_script_vector4.cpp
  source/logic/script/kt_world_script_table.cpp
)
# The car component and the vehicle module give scripts "CarPhysics": they are built with the
# script system, above the physics components the event triggers use.
target_sources(kt_logic PRIVATE
  source/physics/components/kt_car_physics_component.cpp
  source/physics/components/kt_physics_vehicle_module.cpp
)

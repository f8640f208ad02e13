# Sources of kt_logic, one a line, sorted.
target_sources(kt_logic PRIVATE
  source/logic/flow/kt_flow_module.cpp
  source/logic/flow/kt_flow_state.cpp
  source/logic/flow/kt_flow_state_machine.cpp
  source/logic/input/kt_action_map_asset.cpp
  source/logic/input/kt_input_action.cpp
  source/logic/input/kt_input_action_map.cpp
  source/logic/input/kt_input_binding.cpp
  source/logic/input/kt_input_device_manager.cpp
  source/logic/input/kt_input_device_pad_ios.cpp
  source/logic/input/kt_input_device_touch_ios.cpp
  source/logic/input/kt_input_system.cpp
  source/logic/script/kt_bundle_control_component.cpp
  source/logic/script/kt_script_asset.cpp
  source/logic/script/kt_script_binding.cpp
  source/logic/script/kt_script_component.cpp
  source/logic/script/kt_script_context.cpp
  source/logic/script/kt_script_coroutines.cpp
  source/logic/script/kt_script_environment_module.cpp
  source/logic/script/kt_script_system_module.cpp
  source/logic/script/kt_script_vector4.cpp
  source/logic/script/kt_world_script_table.cpp
)

# Test sources of kt_logic_tests, one a line, sorted.
list(APPEND KT_LOGIC_TEST_SOURCES
  logic/events/test_event_links.cpp
  logic/events/test_event_logic_nodes.cpp
  logic/events/test_event_module.cpp
  logic/events/test_trigger_component.cpp
  logic/flow/test_flow_module.cpp
  logic/flow/test_flow_state_machine.cpp
  logic/animation/test_anim_curves.cpp
  logic/animation/test_anim_module.cpp
  logic/animation/test_anim_morpheme_assets.cpp
  logic/animation/test_anim_morpheme_network.cpp
  logic/animation/test_morpheme_module.cpp
  logic/input/test_action_map_xml.cpp
  logic/input/test_input_binding.cpp
  logic/input/test_input_libraries.cpp
  logic/input/test_input_module.cpp
  logic/input/test_input_scripts.cpp
  logic/input/test_input_world_save.cpp
  logic/input/test_input_system.cpp
  logic/script/test_script_binding.cpp
  logic/script/test_script_component.cpp
  logic/script/test_script_context.cpp
  logic/script/test_script_coroutines.cpp
  logic/script/test_script_environment.cpp
)

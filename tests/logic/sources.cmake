# Test sources of kt_logic_tests, one a line, sorted.
list(APPEND KT_LOGIC_TEST_SOURCES
  logic/animation/test_anim_curves.cpp
  logic/animation/test_anim_module.cpp
  logic/animation/test_anim_morpheme_assets.cpp
  logic/animation/test_anim_morpheme_network.cpp
  logic/input/test_action_map_xml.cpp
  logic/input/test_input_binding.cpp
  logic/input/test_input_libraries.cpp
  logic/input/test_input_system.cpp
)

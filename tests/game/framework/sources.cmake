# Test sources of game_framework_tests, one a line, sorted.
list(APPEND GAME_FRAMEWORK_TEST_SOURCES
  game/framework/test_database.cpp
  game/framework/test_game_data_stores.cpp
  game/framework/test_device_game_system.cpp
  game/framework/test_game_module.cpp
  game/framework/test_game_pads.cpp
  game/framework/test_game_profiler.cpp
  game/framework/test_game_render_module.cpp
  game/framework/test_game_value_activation.cpp
  game/framework/test_game_value_bundle.cpp
  game/framework/test_game_value_collection.cpp
  game/framework/test_game_value_curves.cpp
  game/framework/test_game_value_data_asset_factory.cpp
  game/framework/test_game_value_data_file.cpp
  game/framework/test_game_value_data_writer.cpp
  game/framework/test_game_value_database.cpp
  game/framework/test_game_value_overrides.cpp
  game/framework/test_game_value_readiness.cpp
  game/framework/test_message_system.cpp
  game/framework/test_module_factories.cpp
  game/framework/test_race_mode_table.cpp
  game/framework/test_tilt_input.cpp
  game/framework/test_touch_analogue_stick.cpp
  game/framework/test_touch_controls.cpp
  game/framework/test_xml_asset_factory.cpp
)

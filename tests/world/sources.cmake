# Test sources of kt_world_tests, one a line, sorted.
list(APPEND KT_WORLD_TEST_SOURCES
  world/audio/test_audio_module.cpp
  world/audio/test_sound_file_hook.cpp
  world/audio/test_sound_objects.cpp
  world/audio/test_sound_system.cpp
  world/files/test_file_cache_modules.cpp
  world/kt_world_fixture.cpp
  world/locale/test_case_folding_table.cpp
  world/locale/test_language_table.cpp
  world/locale/test_locale_module.cpp
  world/spatial/test_bounds_tree.cpp
  world/loading/kt_world_objects_fixture.cpp
  world/loading/test_asset_group_directory.cpp
  world/loading/test_bundle_set.cpp
  world/loading/test_exist_links.cpp
  world/loading/test_streaming_planner.cpp
  world/loading/test_world_control.cpp
  world/loading/test_world_lifetime.cpp
  world/loading/test_world_object_control.cpp
  world/loading/test_world_object_module.cpp
  world/test_game_component.cpp
  world/test_game_object_definitions.cpp
  world/test_game_object_packages.cpp
  world/test_property_store.cpp
  world/test_world_object_store.cpp
  world/ui/test_ui_module.cpp
)

# Test sources of game_race_tests, one a line, sorted.
list(APPEND GAME_RACE_TEST_SOURCES
  game/race/placement_test_files.cpp
  game/race/race_test_world.cpp
  game/race/test_gameplay_objects.cpp
  game/race/test_kart_spawn.cpp
  game/race/test_pit_repair.cpp
  game/race/test_race_ai_driving.cpp
  game/race/test_race_bubble_determinism.cpp
  game/race/test_pickups.cpp
  game/race/test_race_currencies.cpp
  game/race/test_projectile_bodies.cpp
  game/race/test_race_determinism.cpp
  game/race/test_race_flow.cpp
  game/race/test_race_flow_messages.cpp
  game/race/test_race_manager.cpp
  game/race/test_race_mode_rounds.cpp
  game/race/test_race_mode_trophies.cpp
  game/race/test_race_modes.cpp
  game/race/test_race_results.cpp
  game/race/test_race_settings.cpp
  game/race/test_race_system_pickup.cpp
  game/race/test_race_system_vfx_spawner.cpp
  game/race/test_race_start.cpp
  game/race/test_race_systems.cpp
  game/race/test_world_object_placement.cpp
  game/race/test_world_object_spawns.cpp
)

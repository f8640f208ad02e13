# Test sources of game_weapons_tests, one a line, sorted.
list(APPEND GAME_WEAPONS_TEST_SOURCES
  game/weapons/test_ai_spline_tracker.cpp
  game/weapons/test_balloon.cpp
  game/weapons/test_bottle_rocket.cpp
  game/weapons/test_ecm_effect.cpp
  game/weapons/test_energy_projectile.cpp
  game/weapons/test_homing_projectile.cpp
  game/weapons/test_kart_powerups.cpp
  game/weapons/test_kart_weapon_events.cpp
  game/weapons/test_powerup_manager.cpp
  game/weapons/test_powerup_messages.cpp
  game/weapons/test_powerup_roll.cpp
  game/weapons/test_projectile_steering.cpp
  game/weapons/test_rain_cloud.cpp
  game/weapons/test_ricochet_projectile.cpp
  game/weapons/test_safety_car.cpp
  game/weapons/test_shockwave.cpp
  game/weapons/test_smoke_screen.cpp
  game/weapons/test_spawner_and_walkway.cpp
  game/weapons/test_weapon_body.cpp
  game/weapons/test_weapons.cpp
  game/weapons/test_wet_weather.cpp
)

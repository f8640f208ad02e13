# Sources of game_weapons, one a line, sorted.
target_sources(game_weapons PRIVATE
  weapons/powerups/powerup_kind.cpp
  weapons/powerups/powerup_manager.cpp
  weapons/powerups/powerup_message_handlers.cpp
  weapons/powerups/powerup_use_handlers.cpp
  weapons/powerups/powerup_weighting_table.cpp
  weapons/powerups/repair_powerup_component.cpp
  weapons/powerups/static_effect_controller.cpp
  weapons/powerups/weapon_launch_record.cpp
  weapons/powerups/weapon_spawner.cpp
  weapons/powerups/wet_weather_controller.cpp
  weapons/projectiles/energy_projectile_powerup_component.cpp
  weapons/projectiles/projectile_flight.cpp
  weapons/projectiles/shockwave_powerup_component.cpp
  weapons/steering/ai_spline_tracker.cpp
  weapons/steering/projectile_steering.cpp
  weapons/steering/steering_velocity.cpp
  weapons/weapons/homing_projectile_powerup_component.cpp
  weapons/weapons/oil_splat_powerup_component.cpp
  weapons/weapons/projectile_weapon_component.cpp
  weapons/weapons/race_system_weapons.cpp
  weapons/weapons/ricochet_projectile_powerup_component.cpp
  weapons/weapons/weapon_powerup_component.cpp
)

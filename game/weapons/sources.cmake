# Sources of game_weapons, one a line, sorted.
target_sources(game_weapons PRIVATE
  weapons/powerups/powerup_manager.cpp
  weapons/weapons/weapon_powerup_component.cpp
)

# Sources of game_race, one a line, sorted.
target_sources(game_race PRIVATE
  race/first_event_race_manager.cpp
  race/first_event_tutorial.cpp
  race/objects/shortcut_gate_control.cpp
  race/race_system_damage.cpp
  race/race_kart_systems.cpp
)

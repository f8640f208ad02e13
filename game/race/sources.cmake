# Sources of game_race, one a line, sorted.
target_sources(game_race PRIVATE
  race/first_event_tutorial.cpp
  race/flow/kart_spawn_system.cpp
  race/flow/race_driver_finished_message.cpp
  race/flow/race_end_conditions.cpp
  race/flow/race_flow_console.cpp
  race/flow/race_flow_messages.cpp
  race/flow/race_flow_system.cpp
  race/flow/race_grid.cpp
  race/flow/race_manager.cpp
  race/flow/race_manager_standings.cpp
  race/flow/race_mode_setups.cpp
  race/flow/race_results_table.cpp
  race/flow/race_score_system.cpp
  race/flow/race_settings.cpp
  race/flow/race_start_sequences.cpp
  race/objects/shortcut_gate_control.cpp
  race/race_system_damage.cpp
  race/race_system_powerup.cpp
  race/race_kart_systems.cpp
)

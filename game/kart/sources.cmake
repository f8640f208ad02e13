# Sources of game_kart, one a line, sorted.
target_sources(game_kart PRIVATE
  kart/kart.cpp
  kart/kart_audio.cpp
  kart/kart_boost.cpp
  kart/kart_damage.cpp
  kart/kart_drift.cpp
  kart/kart_drive_state.cpp
  kart/kart_ground_probe.cpp
  kart/kart_handling.cpp
  kart/kart_handling_math.cpp
  kart/kart_hits.cpp
  kart/kart_input.cpp
  kart/kart_net_messages.cpp
  kart/kart_parameter_table.cpp
  kart/kart_physics.cpp
  kart/kart_powerup_effects.cpp
  kart/kart_powerup_module.cpp
  kart/kart_progress.cpp
  kart/kart_race_position.cpp
  kart/kart_sample_race.cpp
  kart/kart_state.cpp
  kart/kart_steering_assist.cpp
  kart/kart_system.cpp
  kart/kart_update.cpp
  kart/kart_view_frustum.cpp
  kart/presentation/kart_skinning_test.cpp
)

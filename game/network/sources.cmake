# Sources of game_network, one a line, sorted.
target_sources(game_network PRIVATE
  network/net_field_schema.cpp
  network/net_kinematic_smoothing.cpp
  network/net_message_send_policy.cpp
  network/net_physics_smoothing.cpp
  network/score_net_messages.cpp
)

# Sources of game_network, one a line, sorted.
target_sources(game_network PRIVATE
  network/net_field_schema.cpp
  network/net_kinematic_smoothing.cpp
  network/net_message_send_policy.cpp
  network/net_physics_smoothing.cpp
  network/network_bit_reader.cpp
  network/network_bit_writer.cpp
  network/network_device_gk_session.cpp
  network/network_device_udp.cpp
  network/network_ios_gk_session.cpp
  network/network_message_serialiser.cpp
  network/network_message_wire.cpp
  network/network_peer_address.cpp
  network/network_session.cpp
  network/network_session_link.cpp
  network/network_session_messages.cpp
  network/network_session_peers.cpp
  network/network_stack_system.cpp
  network/network_transport.cpp
  network/network_transport_debug.cpp
  network/network_transport_message.cpp
  network/network_transport_packet.cpp
  network/network_transport_peer.cpp
  network/score_net_messages.cpp
)

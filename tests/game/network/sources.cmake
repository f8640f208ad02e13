# Test sources of game_network_tests, one a line, sorted.
list(APPEND GAME_NETWORK_TEST_SOURCES
  game/network/test_gamer_pictures.cpp
  game/network/test_net_message_categories.cpp
  game/network/test_network_clock.cpp
  game/network/test_network_device_udp.cpp
  game/network/test_network_ios_gk_session.cpp
  game/network/test_network_lobby.cpp
  game/network/test_network_matchmaking.cpp
  game/network/test_network_message_wire.cpp
  game/network/test_network_peer_address.cpp
  game/network/test_network_race_setup.cpp
  game/network/test_network_session.cpp
  game/network/test_network_session_peers.cpp
  game/network/test_network_stack_system.cpp
  game/network/test_network_system.cpp
  game/network/test_network_transport.cpp
  game/network/test_network_transport_packet.cpp
)

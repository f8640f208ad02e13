# Test sources of game_kart_tests, one a line, sorted.
list(APPEND GAME_KART_TEST_SOURCES
  game/kart/kart_test_world.cpp
  game/kart/test_kart.cpp
  game/kart/test_kart_audio.cpp
  game/kart/test_kart_boost.cpp
  game/kart/test_kart_damage.cpp
  game/kart/test_kart_determinism.cpp
  game/kart/test_kart_drift.cpp
  game/kart/test_kart_driving.cpp
  game/kart/test_kart_frame.cpp
  game/kart/test_kart_ground.cpp
  game/kart/test_kart_handling_math.cpp
  game/kart/test_kart_input.cpp
  game/kart/test_kart_environment.cpp
  game/kart/test_kart_ground.cpp
  game/kart/test_kart_handling_math.cpp
  game/kart/test_kart_net_messages.cpp
  game/kart/test_kart_parameters.cpp
  game/kart/test_kart_powerups.cpp
  game/kart/test_kart_progress.cpp
  game/kart/test_kart_skinning.cpp
  game/kart/test_kart_states.cpp
  game/kart/test_kart_steering_assist.cpp
  game/kart/test_kart_system.cpp
  game/kart/test_surface_materials.cpp
  physics/kt_test_world.cpp
)

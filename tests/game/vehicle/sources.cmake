# Test sources of game_vehicle_tests, one a line, sorted.
list(APPEND GAME_VEHICLE_TEST_SOURCES
  game/vehicle/test_car_body_damage.cpp
  game/vehicle/test_car_damage_description.cpp
  game/vehicle/test_car_drivetrain.cpp
  game/vehicle/test_car_engine.cpp
  game/vehicle/test_car_simulation.cpp
  game/vehicle/test_car_ground_contact.cpp
  game/vehicle/test_car_steering.cpp
  game/vehicle/test_car_transmission.cpp
  game/vehicle/test_car_wheel_and_slipstream.cpp
  game/vehicle/test_handling_damage_model.cpp
  game/vehicle/test_handling_damage_state.cpp
  game/vehicle/test_handling_parameter_set.cpp
  game/vehicle/test_surface_mechanics.cpp
  game/vehicle/test_vehicle_sample_data.cpp
  # the physics area's small world fixture
  physics/kt_test_world.cpp
)

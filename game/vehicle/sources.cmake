# Sources of game_vehicle, one a line, sorted.
target_sources(game_vehicle PRIVATE
  vehicle/kt_car_body_damage.cpp
  vehicle/kt_car_damage_description.cpp
  vehicle/kt_car_drivetrain.cpp
  vehicle/kt_car_engine.cpp
  vehicle/kt_car_ground_contact.cpp
  vehicle/kt_car_simulation.cpp
  vehicle/kt_car_slipstream.cpp
  vehicle/kt_car_steering.cpp
  vehicle/kt_car_transmission.cpp
  vehicle/kt_car_wheel.cpp
  vehicle/kt_handling_damage_model.cpp
  vehicle/kt_handling_damage_state.cpp
  vehicle/kt_handling_entries.cpp
  vehicle/kt_handling_parameter_set.cpp
  vehicle/kt_surface_mechanics.cpp
)

# Test sources of kt_physics_components_tests, one a line, sorted; the physics fixture comes too.
list(APPEND KT_PHYSICS_COMPONENTS_TEST_SOURCES
  physics/components/test_bone_bound_models.cpp
  physics/components/test_mover_collision.cpp
  physics/components/test_physics_models.cpp
  physics/components/test_physics_property_store.cpp
  physics/components/test_physics_system_module.cpp
  physics/components/test_rag_doll_component.cpp
  physics/components/test_rigid_body_component.cpp
  physics/components/test_simple_physics_component.cpp
  physics/components/test_static_physics_component.cpp
  physics/components/test_track_collision.cpp
  physics/components/test_vehicle_module.cpp
)

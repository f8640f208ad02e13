# Test sources of kt_physics_tests, one a line, sorted.
list(APPEND KT_PHYSICS_TEST_SOURCES
  physics/kt_test_world.cpp
  physics/test_broadphase.cpp
  physics/test_collision_filter.cpp
  physics/test_collision_geometry.cpp
  physics/test_collision_pass.cpp
  physics/test_contact_constraint.cpp
  physics/test_convex_shapes.cpp
  physics/test_convex_solver.cpp
  physics/test_feature_contacts.cpp
  physics/test_fixed_object.cpp
  physics/test_material_library.cpp
  physics/test_material_table.cpp
  physics/test_narrow_phase.cpp
  physics/test_physics_handles.cpp
  physics/test_physics_island.cpp
  physics/test_physics_pool.cpp
  physics/test_physics_primitives.cpp
  physics/test_physics_world.cpp
  physics/test_ray_query.cpp
  physics/test_sim_body_integration.cpp
  physics/test_sim_body_mass.cpp
  physics/test_simulation_step.cpp
  physics/test_triangle_list.cpp
  physics/test_world_step.cpp
)

# Sources of kt_physics, one a line, sorted.
target_sources(kt_physics PRIVATE
  source/physics/collision/kt_collision_geometry.cpp
  source/physics/collision/kt_collision_geometry_tables.cpp
  source/physics/collision/kt_physics_collision_system.cpp
  source/physics/collision/kt_physics_material_table.cpp
  source/physics/collision/kt_physics_primitives.cpp
  source/physics/kt_physics_fixed_object_record.cpp
  source/physics/kt_physics_material_library.cpp
  source/physics/kt_physics_object.cpp
  source/physics/kt_physics_pool.cpp
  source/physics/kt_physics_world.cpp
  source/physics/shapes/kt_collision_box.cpp
  source/physics/shapes/kt_collision_capsule.cpp
  source/physics/shapes/kt_collision_sphere.cpp
  source/physics/shapes/kt_collision_triangle.cpp
  source/physics/shapes/kt_physics_triangle_list.cpp
  source/physics/solver/kt_physics_island.cpp
  source/physics/solver/kt_physics_joint_base.cpp
  source/physics/solver/kt_physics_sim_body.cpp
  source/physics/solver/kt_physics_sim_body_lists.cpp
  source/physics/solver/kt_physics_simulation.cpp
)

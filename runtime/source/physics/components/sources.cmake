# Sources of kt_physics_components, one a line, sorted.
target_sources(kt_physics_components PRIVATE
  source/physics/components/kt_animated_collision_component.cpp
  source/physics/components/kt_animated_collision_module.cpp
  source/physics/components/kt_body_motion_log.cpp
  source/physics/components/kt_bone_bound_model.cpp
  source/physics/components/kt_mover_collision_component.cpp
  source/physics/components/kt_physics_assets.cpp
  source/physics/components/kt_physics_body_record.cpp
  source/physics/components/kt_physics_model_component.cpp
  source/physics/components/kt_physics_model_instance.cpp
  source/physics/components/kt_physics_property_store.cpp
  source/physics/components/kt_physics_rigid_body_models.cpp
  source/physics/components/kt_physics_system_module.cpp
  source/physics/components/kt_physics_track_collision.cpp
  source/physics/components/kt_physics_update_stages.cpp
  source/physics/components/kt_rag_doll_component.cpp
  source/physics/components/kt_rigid_body_component.cpp
  source/physics/components/kt_simple_physics_component.cpp
  source/physics/components/kt_static_body_component.cpp
  source/physics/components/kt_static_physics_component.cpp
)

# Sources of kt_world, one a line, sorted.
target_sources(kt_world PRIVATE
  source/world/kt_component_init_context.cpp
  source/world/kt_game_component.cpp
  source/world/kt_game_object_builder_module.cpp
  source/world/kt_game_object_definitions.cpp
  source/world/kt_game_object_instances.cpp
  source/world/kt_game_object_packages.cpp
  source/world/kt_properties_module.cpp
  source/world/kt_property_store.cpp
  source/world/kt_property_thread_queue.cpp
  source/world/kt_tag_index.cpp
  source/world/kt_world_object_component.cpp
  source/world/kt_world_object_module.cpp
  source/world/kt_world_object_store.cpp
  source/world/loading/kt_asset_group_directory.cpp
  source/world/loading/kt_async_request_list.cpp
  source/world/loading/kt_bundle_loader_port.cpp
  source/world/loading/kt_bundle_set.cpp
  source/world/loading/kt_exist_component.cpp
  source/world/loading/kt_game_object_instances_asset.cpp
  source/world/loading/kt_game_object_templates_asset.cpp
  source/world/loading/kt_input_system_module.cpp
  source/world/loading/kt_world_control_module.cpp
  source/world/loading/kt_world_lifetime.cpp
  source/world/loading/kt_world_object_control_module.cpp
)

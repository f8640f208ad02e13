# Sources of kt_world, one a line, sorted.
target_sources(kt_world PRIVATE
  source/world/audio/kt_audio_components.cpp
  source/world/audio/kt_audio_module.cpp
  source/world/audio/kt_kit_sound_objects.cpp
  source/world/audio/kt_kit_sound_system.cpp
  source/world/audio/kt_sound_file_hook.cpp
  source/world/audio/kt_sound_memory_manager.cpp
  source/world/audio/kt_sound_services.cpp
  source/world/kt_component_init_context.cpp
  source/world/kt_event_component.cpp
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
)

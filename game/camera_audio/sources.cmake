# Sources of game_camera_audio, one a line, sorted.
target_sources(game_camera_audio PRIVATE
  camera_audio/audio/audio_banks.cpp
  camera_audio/audio/audio_configuration.cpp
  camera_audio/audio/audio_event_player.cpp
  camera_audio/audio/audio_game_system.cpp
  camera_audio/audio/audio_object_manager.cpp
  camera_audio/audio/audio_shared_loops.cpp
  camera_audio/audio/audio_viewport_router.cpp
  camera_audio/cameras/camera_registry.cpp
  camera_audio/cameras/chase_camera_layer.cpp
  camera_audio/world_animation/animation_system.cpp
  camera_audio/world_animation/fountain_component.cpp
  camera_audio/world_animation/mover_base_class.cpp
  camera_audio/world_animation/mover_base_component.cpp
  camera_audio/world_animation/mover_factories.cpp
  camera_audio/world_animation/mover_manager_system.cpp
  camera_audio/world_animation/mover_net_messages.cpp
  camera_audio/world_animation/mover_node_component.cpp
  camera_audio/world_animation/node_movers.cpp
  camera_audio/world_animation/parent_transform_broadcaster.cpp
  camera_audio/world_animation/spline_mover_component.cpp
)

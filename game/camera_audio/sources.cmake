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
)

# Test sources of game_camera_audio_tests, one a line, sorted.
list(APPEND GAME_CAMERA_AUDIO_TEST_SOURCES
  game/camera_audio/test_audio_banks.cpp
  game/camera_audio/test_audio_event_player.cpp
  game/camera_audio/test_audio_game_system.cpp
  game/camera_audio/test_audio_object_manager.cpp
  game/camera_audio/test_audio_script_nodes.cpp
  game/camera_audio/test_bank_loading_component.cpp
  game/camera_audio/test_camera_stack.cpp
  game/camera_audio/test_chase_camera_logic.cpp
  game/camera_audio/test_chase_camera_sets.cpp
  game/camera_audio/test_clip_movers.cpp
  game/camera_audio/test_debug_cameras.cpp
  game/camera_audio/test_generic_morpheme.cpp
  game/camera_audio/test_parent_transform_broadcaster.cpp
  game/camera_audio/test_race_music.cpp
  game/camera_audio/test_vocalisation.cpp
  game/camera_audio/test_spline_animation_path.cpp
)

# Sources of game_camera_audio, one a line, sorted.
target_sources(game_camera_audio PRIVATE
  camera_audio/audio/audio_banks.cpp
  camera_audio/audio/audio_configuration.cpp
  camera_audio/audio/audio_event_player.cpp
  camera_audio/audio/audio_game_system.cpp
  camera_audio/audio/audio_game_view.cpp
  camera_audio/audio/audio_object_manager.cpp
  camera_audio/audio/audio_script_nodes.cpp
  camera_audio/audio/audio_shared_loops.cpp
  camera_audio/audio/audio_viewport_router.cpp
  camera_audio/audio/bank_loading_component.cpp
  camera_audio/audio/race_music.cpp
  camera_audio/audio/vocalisation.cpp
  camera_audio/cameras/camera_chase_component.cpp
  camera_audio/cameras/camera_easing.cpp
  camera_audio/cameras/camera_logic_base.cpp
  camera_audio/cameras/camera_logic_chase3.cpp
  camera_audio/cameras/camera_logic_start_race.cpp
  camera_audio/cameras/camera_param_trigger_component.cpp
  camera_audio/cameras/camera_system.cpp
  camera_audio/cameras/camera_trigger_component.cpp
  camera_audio/cameras/chase_camera_layer.cpp
  camera_audio/cameras/chase_camera_params.cpp
  camera_audio/cameras/debug_camera_system.cpp
  camera_audio/cameras/debug_camera_world.cpp
  camera_audio/cameras/post_event_camera_system.cpp
  camera_audio/world_animation/animation_mover_component.cpp
  camera_audio/world_animation/animation_system.cpp
  camera_audio/world_animation/fountain_component.cpp
  camera_audio/world_animation/generic_morpheme_component.cpp
  camera_audio/world_animation/mover_base_class.cpp
  camera_audio/world_animation/mover_base_component.cpp
  camera_audio/world_animation/mover_factories.cpp
  camera_audio/world_animation/mover_manager_system.cpp
  camera_audio/world_animation/mover_multi_anim_component.cpp
  camera_audio/world_animation/mover_net_messages.cpp
  camera_audio/world_animation/mover_node_component.cpp
  camera_audio/world_animation/node_movers.cpp
  camera_audio/world_animation/parent_transform_broadcaster.cpp
  camera_audio/world_animation/spline_animation_component.cpp
  camera_audio/world_animation/spline_mover_component.cpp
  camera_audio/world_animation/travellator_zone_component.cpp
  camera_audio/world_animation/weapon_spawner_component.cpp
)
# Its file-local sibling() is generic_morpheme_component.cpp's too.
kt_unity_exclude(game_camera_audio camera_audio/world_animation/mover_base_class.cpp)

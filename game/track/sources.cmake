# Sources of game_track, one a line, sorted.
target_sources(game_track PRIVATE
  track/effects/distance_effect_component.cpp
  track/effects/kart_skid_marks_system.cpp
  track/effects/skid_marks_drawing.cpp
  track/effects/skid_marks_renderer.cpp
  track/environment/environment_renderer.cpp
  track/environment/environment_screen_effects.cpp
  track/environment/environment_shader_upload.cpp
  track/environment/environment_system.cpp
  track/environment/rain_cells.cpp
  track/environment/rendering_parameter_set.cpp
  track/environment/rendering_values.cpp
  track/environment/scenery_components.cpp
  track/environment/simple_mesh.cpp
  track/environment/track_detail_zones.cpp
  track/surface_material_properties.cpp
  track/track_space.cpp
  track/track_space_build.cpp
  track/track_space_component.cpp
  track/track_space_object.cpp
  track/track_space_property.cpp
  track/track_space_reader.cpp
  track/track_space_spline_set.cpp
  track/track_space_system.cpp
  track/track_space_volume.cpp
)

# Test sources of game_track_tests, one a line, sorted.
list(APPEND GAME_TRACK_TEST_SOURCES
  game/track/test_attachment_definitions.cpp
  game/track/test_attachment_helper.cpp
  game/track/test_crowd_system.cpp
  game/track/test_distance_effect.cpp
  game/track/test_environment_renderer_gl.cpp
  game/track/test_environment_system.cpp
  game/track/test_kick_up.cpp
  game/track/test_particle_effect_pool.cpp
  game/track/test_rain_cells.cpp
  game/track/test_ribbons.cpp
  game/track/test_ribbons_gl.cpp
  game/track/test_rendering_parameter_sets.cpp
  game/track/test_scenery_components.cpp
  game/track/test_skid_marks.cpp
  game/track/test_skid_marks_drawing.cpp
  game/track/test_track_cursor.cpp
  game/track/test_track_detail_zones.cpp
  game/track/test_track_space_build.cpp
  game/track/test_track_space_file.cpp
  game/track/test_track_space_loading.cpp
  game/track/test_track_space_properties.cpp
  game/track/test_track_space_queries.cpp
  game/track/test_track_space_volumes.cpp
)

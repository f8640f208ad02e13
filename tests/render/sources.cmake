# Test sources of kt_render_tests, one a line, sorted.
list(APPEND KT_RENDER_TEST_SOURCES
  render/particles/test_pfx_particle_context.cpp
  render/test_basic_font.cpp
  render/test_render_camera.cpp
  render/test_render_command_player.cpp
  render/test_render_light.cpp
  render/test_render_name_tables.cpp
  render/test_render_pipeline.cpp
  render/test_render_pipeline_device.cpp
  render/test_renderer.cpp
  render/test_renderer_frame.cpp
  render/test_rn_command_channel.cpp
  render/test_rn_debug_options.cpp
  render/test_rn_display_list_buffer.cpp
  render/test_rn_gi_resource.cpp
  render/test_rn_lod_groups.cpp
  render/test_rn_mesh_groups.cpp
  render/test_rn_models.cpp
  render/test_rn_new_models.cpp
  render/test_rn_object_pool.cpp
  render/test_rn_parameter_scopes.cpp
  render/test_rn_render_target_debug.cpp
  render/test_rn_resources.cpp
  render/test_rn_services.cpp
  render/test_rn_visibility_job.cpp
  render/test_transient_draw_store.cpp
)

# Sources of kt_render, one a line, sorted.
target_sources(kt_render PRIVATE
  source/render/kt_i_rn_interface.cpp
  source/render/kt_render_camera.cpp
  source/render/kt_render_command_interpreter.cpp
  source/render/kt_render_name_tables.cpp
  source/render/kt_render_parameter_scope.cpp
  source/render/kt_render_pipeline.cpp
  source/render/kt_render_pipeline_script.cpp
  source/render/kt_renderer.cpp
  source/render/kt_renderer_frame.cpp
  source/render/kt_renderer_passes.cpp
  source/render/kt_renderer_settings.cpp
  source/render/kt_rn_command_channel.cpp
  source/render/kt_rn_command_processor.cpp
  source/render/kt_rn_command_queue.cpp
  source/render/kt_rn_debug_options.cpp
  source/render/kt_rn_display_list_buffer.cpp
  source/render/kt_rn_draw_item_sort.cpp
  source/render/kt_rn_lod_group_manager.cpp
  source/render/kt_rn_object_pool.cpp
  source/render/kt_rn_parameter_scope_manager.cpp
  source/render/kt_rn_resource.cpp
  source/render/kt_rn_resource_registry.cpp
  source/render/kt_rn_resource_set.cpp
  source/render/kt_rn_services.cpp
  source/render/kt_transient_draw_store.cpp
)

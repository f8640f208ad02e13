# Sources of kt_render, one a line, sorted.
target_sources(kt_render PRIVATE
  source/render/kt_i_rn_interface.cpp
  source/render/kt_render_name_tables.cpp
  source/render/kt_render_pipeline.cpp
  source/render/kt_renderer.cpp
  source/render/kt_renderer_settings.cpp
  source/render/kt_rn_command_channel.cpp
  source/render/kt_rn_command_processor.cpp
  source/render/kt_rn_command_queue.cpp
  source/render/kt_rn_debug_options.cpp
  source/render/kt_rn_display_list_buffer.cpp
  source/render/kt_rn_object_pool.cpp
  source/render/kt_rn_resource.cpp
  source/render/kt_rn_resource_registry.cpp
  source/render/kt_rn_resource_set.cpp
  source/render/kt_rn_services.cpp
  source/render/kt_transient_draw_store.cpp
  source/render/particles/kt_pfx_effect_instance.cpp
  source/render/particles/kt_pfx_effect_prototype.cpp
  source/render/particles/kt_pfx_gradient_builder.cpp
  source/render/particles/kt_pfx_particle_context.cpp
)

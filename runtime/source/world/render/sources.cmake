# Sources of the render side of kt_world, one a line, sorted.
target_sources(kt_world PRIVATE
  source/world/render/kt_bmp_writer.cpp
  source/world/render/kt_core_renderer_module.cpp
  source/world/render/kt_gi_asset.cpp
  source/world/render/kt_hierarchical_model_asset.cpp
  source/world/render/kt_hierarchical_model_component.cpp
  source/world/render/kt_light_component.cpp
  source/world/render/kt_model_component.cpp
  source/world/render/kt_object_world_matrix.cpp
  source/world/render/kt_particle_effect_component.cpp
  source/world/render/kt_pose_component.cpp
  source/world/render/kt_render_component_factories.cpp
  source/world/render/kt_render_file_reader.cpp
  source/world/render/kt_render_property_reader.cpp
  source/world/render/kt_renderer_asset_factory.cpp
  source/world/render/kt_renderer_module.cpp
  source/world/render/kt_renderer_module_commands.cpp
  source/world/render/kt_renderer_readouts.cpp
  source/world/render/kt_renderer_scene_script.cpp
  source/world/render/kt_renderer_script_host.cpp
  source/world/render/kt_renderer_sync_modules.cpp
  source/world/render/kt_renderer_vram_counter.cpp
  source/world/render/kt_scene_settings_reader.cpp
  source/world/render/kt_screenshot_module.cpp
  source/world/render/standin/kt_render_command_recorder.cpp
  source/world/render/standin/kt_render_proxies.cpp
)

# Sources of kt_render, one a line, sorted.
target_sources(kt_render PRIVATE
  source/render/kt_i_rn_interface.cpp
  source/render/kt_rn_command_channel.cpp
  source/render/kt_rn_command_processor.cpp
  source/render/kt_rn_command_queue.cpp
  source/render/kt_rn_object_pool.cpp
  source/render/kt_rn_services.cpp
)

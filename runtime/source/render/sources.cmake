# Sources of kt_render, one a line, sorted.
target_sources(kt_render PRIVATE
  source/render/kt_rn_object_pool.cpp
)

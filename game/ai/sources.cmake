# Sources of game_ai, one a line, sorted.
target_sources(game_ai PRIVATE
  ai/ai_world_system.cpp
  ai/spline.cpp
  ai/spline_segment.cpp
)

# Sources of game_ui, one a line, sorted.
target_sources(game_ui PRIVATE
  ui/utils/utils.cpp
  ui/utils/utils_path.cpp
)

# Sources of game_ui, one a line, sorted.
target_sources(game_ui PRIVATE
  ui/utils/anim_control_binding.cpp
  ui/utils/utils.cpp
  ui/utils/utils_bones.cpp
  ui/utils/utils_material.cpp
  ui/utils/utils_path.cpp
)

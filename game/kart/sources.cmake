# Sources of game_kart, one a line, sorted.
target_sources(game_kart PRIVATE
  kart/kart.cpp
  kart/kart_parameter_table.cpp
  kart/kart_system.cpp
  kart/kart_view_frustum.cpp
)

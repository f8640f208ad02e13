# Sources of game_framework, one a line, sorted.
target_sources(game_framework PRIVATE
  framework/gamevalues/game_value.cpp
  framework/gamevalues/game_value_collection.cpp
  framework/gamevalues/game_value_curve.cpp
  framework/gamevalues/game_value_data_asset.cpp
  framework/gamevalues/game_value_database.cpp
  framework/gamevalues/game_value_readiness.cpp
  framework/gamevalues/game_value_xy_curve.cpp
)

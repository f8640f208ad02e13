# Sources of game_framework, one a line, sorted.
target_sources(game_framework PRIVATE
  framework/debug_dashboard.cpp
  framework/game_application_info.cpp
  framework/game_clock.cpp
  framework/game_data_store.cpp
  framework/game_data_store_gvdb.cpp
  framework/game_data_stores.cpp
  framework/game_module.cpp
  framework/game_module_factories.cpp
  framework/game_profiler.cpp
  framework/game_profiler_system.cpp
  framework/game_render_module.cpp
  framework/game_stand_in_systems.cpp
  framework/game_subsystem.cpp
  framework/gamevalues/game_value.cpp
  framework/gamevalues/game_value_collection.cpp
  framework/gamevalues/game_value_curve.cpp
  framework/gamevalues/game_value_data_asset.cpp
  framework/gamevalues/game_value_data_asset_factory.cpp
  framework/gamevalues/game_value_database.cpp
  framework/gamevalues/game_value_readiness.cpp
  framework/gamevalues/game_value_xy_curve.cpp
  framework/kt_engine_module_stand_ins.cpp
  framework/message_system.cpp
  framework/network_synchronized_clock.cpp
)

# Test sources of game_framework_tests, one a line, sorted.
list(APPEND GAME_FRAMEWORK_TEST_SOURCES
  game/framework/test_game_module.cpp
  game/framework/test_game_profiler.cpp
  game/framework/test_game_render_module.cpp
  game/framework/test_message_system.cpp
  game/framework/test_module_factories.cpp
)

# Sources of game_ai_tests, one a line, sorted.
list(APPEND GAME_AI_TEST_SOURCES
  game/ai/test_ai_action_selector.cpp
  game/ai/test_ai_avoidance.cpp
  game/ai/test_ai_level_allocation.cpp
  game/ai/test_ai_line_following.cpp
  game/ai/test_ai_manager.cpp
  game/ai/test_ai_perception.cpp
  game/ai/test_ai_race_context.cpp
  game/ai/test_ai_spline_set.cpp
  game/ai/test_ai_tuning.cpp
  game/ai/test_spline.cpp
  game/ai/test_spline_segment.cpp
)

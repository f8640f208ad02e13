# Sources of game_progression, one a line, sorted.
target_sources(game_progression PRIVATE
  progression/entrants/entrant.cpp
  progression/entrants/race_currencies.cpp
  progression/entrants/sound_event_list.cpp
)

# Sources of game_progression, one a line, sorted.
target_sources(game_progression PRIVATE
  progression/entrants/entrant.cpp
  progression/entrants/entrant_score.cpp
  progression/entrants/play_modifier_data.cpp
  progression/entrants/play_modifier_set.cpp
  progression/entrants/race_currencies.cpp
  progression/entrants/sound_event_list.cpp
  progression/perks/perks_system.cpp
  progression/unlocks/entrant_unlock_counters.cpp
  progression/unlocks/unlock_entry.cpp
  progression/unlocks/unlock_monitor.cpp
  progression/unlocks/unlock_requirement.cpp
  progression/unlocks/unlock_system.cpp
  progression/unlocks/unlock_system_race.cpp
)

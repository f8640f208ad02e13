# Sources of game_progression, one a line, sorted.
target_sources(game_progression PRIVATE
  progression/entrants/entrant.cpp
  progression/entrants/entrant_score.cpp
  progression/entrants/play_modifier_data.cpp
  progression/entrants/play_modifier_set.cpp
  progression/entrants/race_currencies.cpp
  progression/entrants/sound_event_list.cpp
  progression/tables/daily_prize_table.cpp
  progression/tables/event_generation_table.cpp
  progression/tables/experience_award_table.cpp
  progression/tables/game_value_reads.cpp
  progression/tables/global_bonus_table.cpp
  progression/tables/goal_descriptor.cpp
  progression/tables/goal_table.cpp
  progression/tables/nemesis_system.cpp
  progression/tables/play_assist_table.cpp
  progression/tables/player_level_table.cpp
  progression/perks/perks_system.cpp
  progression/unlocks/entrant_unlock_counters.cpp
  progression/unlocks/unlock_entry.cpp
  progression/unlocks/unlock_monitor.cpp
  progression/unlocks/unlock_requirement.cpp
  progression/unlocks/unlock_system.cpp
  progression/unlocks/unlock_system_race.cpp
)

// The profile figures the "MONE_" reports share: the player's coins, gems, experience, level, time
// played and races played; zeros without a profile.
#pragma once

#include "framework/player.h"

#include <cstdint>

struct AnalyticsPlayerFigures {
  int32_t coins = 0, gems = 0, xp = 0, level = 0, timePlayed = 0, racesPlayed = 0;

  static AnalyticsPlayerFigures of(const Player& player) {
    AnalyticsPlayerFigures out;
    if (const PlayerProfile* profile = player.profile) {
      out.coins = static_cast<int32_t>(profile->experience.getResource(kStars));
      out.gems = static_cast<int32_t>(profile->experience.getResource(kGems));
      out.xp = static_cast<int32_t>(profile->driver.level.experience);
      out.level = static_cast<int32_t>(profile->driver.level.level);
      out.timePlayed = static_cast<int32_t>(profile->stats.playTime);
      out.racesPlayed = static_cast<int32_t>(profile->stats.totalEvents);
    }
    return out;
  }
};

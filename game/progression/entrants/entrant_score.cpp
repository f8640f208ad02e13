// An entrant's race-mode points, awards and laps.
#include "progression/entrants/entrant_score.h"

#include "framework/database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/network/network_messaging.h"
#include "framework/race_mode_state.h"
#include "progression/entrants/race_sync_messages.h"
#include "progression/entrants/entrant.h"

#include <algorithm>

namespace {
// The perk slot that scales the points of each cached race mode: Race, Elimination, refuel,
// pole position, gates and double time (cached slots 0 to 5).
constexpr const char* kScoreModeMultipliers[6] = {
    "mode_points.multiplier_race",           "mode_points.multiplier_elimination",
    "mode_points.multiplier_refuel",         "mode_points.multiplier_pole_position",
    "mode_points.multiplier_gates",          "mode_points.multiplier_double_time"};

// The cached slots hold race-mode indices, so the current mode is looked up among them to find its
// perk. No valid mode, or a mode in none of the six slots, gives 1, which leaves the points
// unchanged.
float scoreModeMultiplier(const Entrant& owner) {
  const int32_t mode = currentRaceModeIndex();
  if (mode < 0 || mode >= RaceModeTable::kNone) return 1.0f;
  for (uint32_t slot = 0; slot < 6; ++slot)
    if (RaceModeTable::getCachedIndex(slot) == mode) return owner.getPerkValue(kScoreModeMultipliers[slot]);
  return 1.0f;
}

bool scoreOnNetworkClient() {
  const NetworkMessaging& messaging = NetworkMessaging::get();
  return messaging.isSessionActive() && !messaging.isGameHost();
}
} // namespace

// The product stays in float until the final cast, so fractions are lost once. 100 points with a
// general multiplier of 1.5 and a mode multiplier of 1.25 make 187.5 and return 187. Negative
// points come back unscaled, so a penalty is not enlarged by a perk.
int32_t EntrantScore::scalePoints(const Entrant* owner, int32_t points) {
  if (points <= 0 || owner == nullptr) return points;
  const float general = owner->getPerkValue("mode_points.multiplier");
  const float scaled = static_cast<float>(points) * general * scoreModeMultiplier(*owner);
  return static_cast<int32_t>(scaled);
}

void EntrantScore::addPoints(int32_t points) {
  if (points == 0) return;
  // The points leave here unscaled. Scaling belongs to applyPoints, so scaling them before sending
  // as well could count the perks twice.
  if (scoreOnNetworkClient()) {
    // the host scores them and its broadcast brings the total back
    RaceSyncMessages::sendPoints(entrant != nullptr ? entrant->kart : nullptr, points);
    return;
  }
  applyPoints(points);
}

void EntrantScore::applyPoints(int32_t points) {
  if (points == 0) return;
  addScaledPoints(scalePoints(entrant, points), GameClock::getRaceTime());
}

void EntrantScore::addScaledPoints(int32_t points, float now) {
  total += points;
  displayedTotal = total;
  // A full list moves down one place, which frees the last slot and keeps the awards oldest first.
  if (awardCount == kMaxAwards) {
    std::copy(awards + 1, awards + kMaxAwards, awards);
    --awardCount;
  }
  awards[awardCount++] = {points, now + 1.0f};
  if (hasScored == 0) {
    hasScored = 1;
    firstScoreTime = now;
  }
  if (groupSum != nullptr) *groupSum += points;
  // Only the first change since the flag was last clear sets the time. Later awards leave it
  // alone, so pendingSince gives the age of the oldest unsent change.
  if (sendPending == 0) pendingSince = now;
  sendPending = 1;
}

void EntrantScore::applyNetworkScore(int32_t newTotal, const int32_t* points, const float* times, uint32_t count) {
  // The difference must be taken before total is overwritten. With a total of 300 and a new one of
  // 450, the group gains 150; a lower new total takes points away.
  if (groupSum != nullptr) *groupSum += newTotal - total;
  total = newTotal;
  for (uint32_t i = 0; i < count; ++i) {
    if (awardCount == kMaxAwards) {
      std::copy(awards + 1, awards + kMaxAwards, awards);
      --awardCount;
    }
    uint32_t at = awardCount;
    // Later awards shift up until the new one fits. Times 5 and 9 with a 7 arriving end as 5, 7,
    // 9. Equal times keep their order of arrival. update relies on this order, as it tests only
    // awards[0].
    while (at > 0 && awards[at - 1].showUntil > times[i]) {
      awards[at] = awards[at - 1];
      --at;
    }
    awards[at] = {points[i], times[i]};
    ++awardCount;
  }
}

void EntrantScore::update(int32_t newLap, int32_t newPosition, uint32_t newProgressWord, float newProgress1,
                          float newProgress2, float dt) {
  // a client shows the host's awards as their times come, one a frame
  if (scoreOnNetworkClient() && awardCount > 0 && GameClock::getRaceTime() >= awards[0].showUntil) {
    // displayedTotal trails total on a client: applyNetworkScore changes total alone, and each
    // award is added here once its time is reached.
    displayedTotal += awards[0].points;
    std::copy(awards + 1, awards + awardCount, awards);
    awards[--awardCount] = {};
  }
  position = newPosition;
  progressWord = newProgressWord;
  progressValue1 = newProgress1;
  progressValue2 = newProgress2;
  timeLap(lap, lapTime, bestLap, bestLapTime, newLap, dt);
}

void EntrantScore::timeLap(int32_t& lap, float& lapTime, int32_t& bestLap, float& bestLapTime, int32_t newLap, float dt) {
  // The frame's time is added before the crossing is tested, so a finished lap includes the whole
  // frame in which it ended.
  if (lap >= 1) lapTime += dt;
  if (newLap <= lap) return;
  if (lap <= 0) {
    lap = newLap;
    return;
  }
  // kNoBestLap marks that no lap is recorded yet, which lets the first finished lap win although
  // bestLapTime starts at 0. On a tie the later lap becomes the best.
  if (bestLap == kNoBestLap || lapTime <= bestLapTime) {
    bestLap = lap;
    bestLapTime = lapTime;
  }
  ++lap;
  lapTime = 0.0f;
}

void EntrantScore::reset() {
  // The assignment below overwrites every field, so whatever must survive is held in locals first.
  // The group link is among them, as the constructor would leave it null.
  const float keptProgress = progressValue2;
  const int32_t keptB = raceWordB;
  const int32_t keptE = raceWordE;
  Entrant* const owner = entrant;
  int32_t* const group = groupSum;
  *this = EntrantScore(owner);
  groupSum = group;
  progressValue2 = keptProgress;
  raceWordB = keptB;
  raceWordE = keptE;
}

void EntrantScore::resetAwards() {
  total = 0;
  hasScored = 0;
  firstScoreTime = 0.0f;
  displayedTotal = 0;
  awardCount = 0;
  std::fill(awards, awards + kMaxAwards, EntrantScoreAward{});
}

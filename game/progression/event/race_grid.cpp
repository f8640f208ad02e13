// The starting grid: each entrant's grid position by the event's grid order, the pole modifier,
// and the last race's results that seed the next grid.
#include "framework/race_settings.h"

#include "framework/network/network_messaging.h"
#include "progression/entrants/entrant.h"

namespace {
// Gives each entrant a distinct place on the starting grid, 0 in front. assignGrid picks the rule:
// slot order, the last race's results, perks, a full shuffle, or players ahead of computer
// drivers. gridSet keeps a grid from being drawn twice, and finishResults clears it, stores the
// finishing places and draws the next grid from them. applyPoleModifier rearranges places already
// given, so it must run after assignGrid.
constexpr uint32_t kMaxEntrants = 12;
constexpr uint32_t kTimeTrialSlot = 6;
constexpr int32_t kPoleModifier = 20;

uint32_t gatherEntrants(Entrant** out) {
  uint32_t n = 0;
  // Stops at kMaxEntrants, the size of the callers' arrays.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && n < kMaxEntrants; it.next()) out[n++] = it.get();
  return n;
}

// A player's rank: its best grid perk's rarity plus 2, 0 without one; a computer driver's 1.
int32_t rankOf(const Entrant& entrant) {
  if (entrant.player == nullptr) return 1;
  // Rarities 0 to 3 give ranks 2 to 5, so players with a grid perk start ahead of computer drivers
  // and players without one behind them.
  return entrant.gridPerkRarity >= 0 && entrant.gridPerkRarity <= 3 ? entrant.gridPerkRarity + 2 : 0;
}
} // namespace

void RaceSettingsStore::assignGrid(uint32_t order, bool resetResults) {
  Entrant* entrants[kMaxEntrants];
  const uint32_t n = gatherEntrants(entrants);
  if (resetResults) {
    resultsFinal = 0;
    // -1 stands for no result yet.
    for (uint32_t i = 0; i < n; ++i) entrants[i]->score.lastResultPosition = -1;
  } else if (gridSet != 0) {
    return;
  }
  gridSet = 1;
  if (NetworkMessaging::get().isSessionActive() || isMode(kTimeTrialSlot)) {
    // A session's entrants keep their race set-up's places, which follow their slots.
    for (uint32_t i = 0; i < n; ++i) entrants[i]->score.gridPosition = static_cast<int32_t>(i);
    return;
  }
  // Without final results these two orders fall through to the last branch below, players in
  // front.
  if ((order == kReverseOfLast || order == kSameAsLast) && resultsFinal != 0) {
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t last = entrants[i]->score.lastResultPosition;
      // With 8 entrants, reversing sends last race's winner (0) to 7 and the last one (7) to 0.
      entrants[i]->score.gridPosition = order == kReverseOfLast ? static_cast<int32_t>(n) - 1 - last : last;
    }
    return;
  }
  Entrant* grid[kMaxEntrants];
  if (order == kByPerks) {
    int32_t ranks[kMaxEntrants];
    float ties[kMaxEntrants];
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t rank = rankOf(*entrants[i]);
      // Players and computer drivers never share a rank, so ties arise only within a group:
      // players draw lots, and among computer drivers the lower slot goes first.
      const float tie = entrants[i]->player != nullptr ? randomFloat(0.0f, 1.0f) : -static_cast<float>(entrants[i]->slotIndex);
      uint32_t at = 0;
      while (at < i && !(ranks[at] < rank || (ranks[at] == rank && ties[at] < tie))) ++at;
      for (uint32_t j = i; j > at; --j) grid[j] = grid[j - 1], ranks[j] = ranks[j - 1], ties[j] = ties[j - 1];
      grid[at] = entrants[i], ranks[at] = rank, ties[at] = tie;
    }
  } else if (order == kShuffled) {
    for (uint32_t i = 0; i < n; ++i) grid[i] = entrants[i];
    // Swaps from the back down to index 1; index 0 has no partner left.
    for (uint32_t i = n; i-- > 1;) {
      const int32_t j = randomInt(0, static_cast<int32_t>(i) + 1);
      Entrant* swap = grid[i];
      grid[i] = grid[j], grid[j] = swap;
    }
  } else {
    uint32_t front = 0, back = n;
    // Players fill from the front and computer drivers from the back. The two meet without a gap,
    // so front ends as the number of players.
    for (uint32_t i = 0; i < n; ++i) grid[entrants[i]->player != nullptr ? front++ : --back] = entrants[i];
    const auto shuffle = [&](uint32_t from, uint32_t to) {  // indexes from..to-1
      for (uint32_t i = to; i-- > from + 1;) {
        const int32_t j = randomInt(static_cast<int32_t>(from), static_cast<int32_t>(i) + 1);
        Entrant* swap = grid[i];
        grid[i] = grid[j], grid[j] = swap;
      }
    };
    if (front > 1) shuffle(0, front);
    if (n - front >= 2) shuffle(front, n);
  }
  for (uint32_t i = 0; i < n; ++i) grid[i]->score.gridPosition = static_cast<int32_t>(i);
}

void RaceSettingsStore::applyPoleModifier() {
  Entrant* entrants[kMaxEntrants];
  const uint32_t n = gatherEntrants(entrants);
  for (uint32_t i = 0; i < n; ++i) {
    if (!entrants[i]->playModifierData.getFlag(kPoleModifier)) continue;
    const int32_t was = entrants[i]->score.gridPosition;
    // Only those ahead move back: from place 3, places 0, 1 and 2 become 1, 2 and 3, and the rest
    // keep theirs.
    for (uint32_t j = 0; j < n; ++j)
      if (entrants[j]->score.gridPosition < was) ++entrants[j]->score.gridPosition;
    entrants[i]->score.gridPosition = 0;
    // Only the first entrant found with the modifier gets the pole.
    return;
  }
}

void RaceSettingsStore::finishResults(const int32_t* finalOrder, uint32_t count) {
  // Must be cleared before the assignGrid call below, which otherwise returns at once as it does
  // not reset.
  gridSet = 0;
  Entrant* entrants[kMaxEntrants];
  const uint32_t n = gatherEntrants(entrants);
  // finalOrder holds slot indexes, winner first; its positions become the entrants' last results.
  for (uint32_t place = 0; place < count; ++place)
    for (uint32_t i = 0; i < n; ++i)
      if (entrants[i]->slotIndex == finalOrder[place]) entrants[i]->score.lastResultPosition = static_cast<int32_t>(place);
  // Set before assignGrid, which uses the last results only when they are final.
  resultsFinal = 1;
  assignGrid(getCurrent().gridOrder, false);
}

// Weighted perk draws and perk boosters.
#include "progression/tables/perk_rarity_table.h"

#include "base/core/kt_log.h"
#include "base/time/kt_random.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_monitor_records.h"

#include <algorithm>

namespace {
// Reads the profile without a null check, so callers must have checked both player and profile, as
// awardRandomPerk does before its first pass.
uint32_t copiesHeld(const Player* player, uint32_t perk) {
  return player->profile->unlocks.getItemCount(kUnlockPerks, static_cast<int32_t>(perk));
}

bool avoided(const int32_t (&avoid)[PerkRarityTable::kAvoid], uint32_t perk) {
  return std::find(std::begin(avoid), std::end(avoid), static_cast<int32_t>(perk)) != std::end(avoid);
}

// The six levels a booster draws from: three below the player's highest (not below 0), it, and
// two above.
struct LevelPool {
  // The clamp at 0 repeats low levels instead of dropping them, so the pool has six entries for
  // any highest level. A highest of 5 gives 2, 3, 4, 5, 6, 7, while 0 gives 0, 0, 0, 0, 1, 2.
  explicit LevelPool(int32_t f) : highest(f) {
    const int32_t levels[6] = {std::max(f - 3, 0), std::max(f - 2, 0), std::max(f - 1, 0), f, f + 1, f + 2};
    std::copy(std::begin(levels), std::end(levels), pool);
  }
  // A level taken out of the pool at random; the highest once the pool is used up.
  int32_t draw(KtRandom& random) {
    if (size == 0) return highest;
    const int32_t j = random.rangeInt(0, static_cast<int32_t>(size));
    const int32_t level = pool[j];
    // The last live entry fills the gap and the pool shrinks by one, so no entry is drawn twice.
    // With six entries and j = 1, pool[5] moves to pool[1] and five remain.
    pool[j] = pool[--size];
    return level;
  }
  int32_t pool[6] = {};
  uint32_t size = 6;
  int32_t highest;
};
} // namespace

void PerkRarityTable::load(KtRandom* random) {
  // The generator is borrowed, not owned, and must outlive its use here. With a null one,
  // awardRandomPerk and openBooster return without giving anything.
  m_random = random;
  player = nullptr;
  std::fill(std::begin(avoid), std::end(avoid), 0);
}

// Walks the rarity's list twice, first to sum the weights and then to find the perk the drawn
// number falls on. Both passes must skip the same perks and see the same copy counts, so the copy
// is given only after the second. With copies 0, 1 and 8 the weights are 128, 64 and 1, the range
// is 193, and a draw of 130 leaves 2 after the first perk and so picks the second.
uint32_t PerkRarityTable::awardRandomPerk(Player* target, int32_t rarity, int32_t level) {
  const PerkDatabase* database = PerkDatabase::get();
  if (target == nullptr || target->profile == nullptr || database == nullptr || m_random == nullptr) return 0;
  uint32_t count = 0;
  const PerkDescription* head = database->getRarityList(rarity, &count);
  uint64_t total = 0, fresh = 0;
  for (const PerkDescription* p = head; p != nullptr; p = p->prevOfRarity) {
    const uint32_t weight = weightOf(copiesHeld(target, p->AddrId));
    total += weight;
    if (!avoided(avoid, p->AddrId)) fresh += weight;
  }
  // past level 0 the recent perks may come again
  const bool freshOnly = level == 0 && fresh > 0;
  // When every perk of the rarity is on the avoid list, fresh is 0 and the draw falls back to the
  // full total, so a small rarity still gives a perk.
  const uint64_t range = freshOnly ? fresh : total;
  // Weights are never below 1, so a range of 0 means the list was empty.
  if (range == 0) return 0;
  uint32_t x = m_random->rangeUInt(0, static_cast<uint32_t>(std::min<uint64_t>(range, 0xFFFFFFFFu)));
  const PerkDescription* chosen = nullptr;
  // half-open intervals: a perk of weight w takes exactly w of the values
  for (const PerkDescription* p = head; p != nullptr && chosen == nullptr; p = p->prevOfRarity) {
    if (freshOnly && avoided(avoid, p->AddrId)) continue;
    const uint32_t weight = weightOf(copiesHeld(target, p->AddrId));
    if (x < weight) chosen = p;
    else x -= weight;
  }
  if (chosen == nullptr || chosen->AddrId == 0) return 0;
  return givePerk(target, chosen->AddrId);
}

int32_t PerkRarityTable::getHighestDriverLevel(const Player*) const { return 0; }

uint32_t PerkRarityTable::givePerk(Player* target, uint32_t perk) {
  if (perk == 0 || target == nullptr || target->profile == nullptr) return 0;
  (void)target->profile->unlocks.addItem(kUnlockPerks, static_cast<int32_t>(perk), 1);
  // The copy is added before the post, so a listener that reads the count already sees the new
  // one. Without a message system the perk is still given, just unannounced.
  if (MessageSystem* bus = MessageSystem::get()) {
    unlock_records::PerkAcquired record;
    record.player = target;
    record.perk = static_cast<int32_t>(perk);
    bus->post(&record.header, "PERKACQUIRED", sizeof(record));
  }
  return perk;
}

void PerkRarityTable::refreshAvoid(Player* target) {
  // Has to run before each award of a booster, because awardRandomPerk only reads avoid and never
  // updates it. The target's profile must not be null.
  for (uint32_t i = 0; i < kAvoid; ++i) avoid[i] = target->profile->unlocks.getUnlockHistory(kUnlockPerks, static_cast<int32_t>(i));
  player = target;
}

void PerkRarityTable::openBooster(Player* target, int32_t row) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (target == nullptr || target->profile == nullptr || values == nullptr || m_random == nullptr) return;
  GameValueCollection boosters(values, "unlocks.perks.boosters", "PerkBooster");
  if (row < 0 || row >= boosters.getCount()) {
    KtLog::warning("GAME", "PerkRarityTable: booster row %d does not exist, nothing given\n", row);
    return;
  }
  const GameValueCollection booster = boosters.getInstance(row);
  const GameValueEntry* maxList = booster.getField("max");
  const GameValueEntry* minList = booster.getField("min");
  // A local countdown: the guaranteed perks lower it, and what is left is the number of free
  // draws.
  int32_t count = game_value_reads::rowInt(booster, "count");
  // One pool serves the whole booster, guaranteed and free draws alike. As the highest level reads
  // 0, four of its six entries are level 0, the only level at which recent perks are avoided.
  LevelPool levels(getHighestDriverLevel(target));
  int32_t left[kRarities] = {};
  // A short list leaves the remaining rarities at 0, which closes them, and entries past kRarities
  // are ignored.
  const uint32_t maxEntries = std::min(game_value_reads::listSize(maxList), kRarities);
  for (uint32_t i = 0; i < maxEntries; ++i) left[i] = game_value_reads::listAt(maxList, i);
  const uint32_t minEntries = std::min(game_value_reads::listSize(minList), kRarities);
  for (uint32_t i = 0; i < minEntries; ++i) {
    // a guarantee without room (max 0) gives nothing and keeps the count
    for (int32_t k = 0; k < game_value_reads::listAt(minList, i) && left[i] > 0; ++k) {
      const int32_t level = levels.draw(*m_random);
      refreshAvoid(target);
      (void)awardRandomPerk(target, static_cast<int32_t>(i), level);
      // Both fall even when the award returned 0. If the minima add up to more than count, it goes
      // negative and the free draws below are skipped.
      --left[i], --count;
    }
  }
  for (int32_t n = 0; n < count; ++n) {
    uint32_t open = 0;
    for (int32_t l : left) open += l > 0 ? 1u : 0u;
    // Without this exit the search below would never end, since no rarity could be chosen.
    if (open == 0) {
      KtLog::warning("GAME", "PerkRarityTable: booster %d asks %d perks more than its maxima allow, stopped\n", row, count - n);
      return;
    }
    int32_t rarity = -1;
    // Each open rarity takes a share of 1.0, however much room it has left. With left = {0, 2, 1,
    // 0}, open is 2 and y lies between 0 and 3: 0.5 picks rarity 1, 1.5 picks rarity 2, and 2.5 is
    // still positive after both and is drawn again.
    while (rarity < 0) {
      // one share more than the open rarities: a draw that lands past them is drawn again
      float y = m_random->rangeFloat(0.0f, static_cast<float>(open + 1));
      for (uint32_t i = 0; i < kRarities && rarity < 0; ++i) {
        if (left[i] <= 0) continue;
        y -= 1.0f;
        if (y <= 0.0f) rarity = static_cast<int32_t>(i);
      }
    }
    const int32_t level = levels.draw(*m_random);
    refreshAvoid(target);
    (void)awardRandomPerk(target, rarity, level);
    --left[rarity];
  }
}

// The unlock record's items, history, goal slots, generated events, perk reveal and offer times.
#include "profile_unlocks.h"

#include "profile_tables.h"

#include "base/core/kt_log.h"
#include "framework/message_system.h"
#include "framework/store_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// Keeps what a profile owns and is working towards: items per category, recent unlocks, goal
// slots, generated events, cup progress and offer times. An item is one 32-bit word in its
// category's map, with the count in the upper 16 bits and flags such as kNewFlag in the lower 16.
// Adding or unlocking an item also pushes it onto that category's history. Many of the changing
// methods set dirty, and resetDefaults clears it last. Lists of fixed length mark a free place
// with -1, and most lookups answer a bad category or slot with an empty result.
const int32_t ProfileUnlocks::kSavedIds[kUnlockCategoryCount] = {64, 8, 96, 256, 8, 65, 8, 256, 8, 128, 128};
// Indexed by category like kSavedIds, so both must keep the same order. For example, "Drivers" is
// entry 5 in both, with 65 ids, which matches the ids 0 to 64 that unlockAllDriversAndCups walks.
const char* const ProfileUnlocks::kCategoryNames[kUnlockCategoryCount] = {
    "Achievement", "PositiveAction", "Goals", "Tracks", "RaceModes", "Drivers", "PlayAssists", "Perks", "PerksPack",
    "Outfits", "Liveries"};

// Each event has three bits, starting at bit 3 * e, and counting stops at the first clear one.
// With word 24 (binary 011000) and event 1, bits 3 and 4 are set and bit 5 is clear, giving 2
// stars. Event 9 ends at bit 29, the last full group in 32 bits.
uint32_t CupProgress::starsIn(uint32_t word, int32_t e) {
  if (e < 0 || e > 9) return 0;
  uint32_t stars = 0;
  while (stars < 3 && (word >> (3 * e + static_cast<int32_t>(stars)) & 1u) != 0) ++stars;
  return stars;
}

ProfileUnlocks::ProfileUnlocks(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileUnlocks::resetDefaults() {
  for (auto& map : categories) map.clear();
  for (auto& history : unlockHistory) std::fill(std::begin(history), std::end(history), -1);
  // Must come after the maps and histories are cleared, or the unlocked tracks would be lost.
  // These go through unlockItem, so unlike the starting driver they are marked new and enter the
  // history.
  if (tables().demoMode != 0) {
    const ProfileTables::UnlockNames& tracks = tables().unlockNames[kUnlockTracks];
    for (uint32_t id = 0; id < tracks.count && id < 256; ++id)
      if (tracks.names[id] != nullptr) (void)unlockItem(kUnlockTracks, static_cast<int32_t>(id));
  }
  advancedMultiplayer = 0;
  achievementCounters.clear();
  oldShopPacks.clear();
  for (UnlockGoalSlot& slot : goalSlots) {
    // The fourth word and the new mark of each slot survive a reset; the rest returns to the
    // slot's defaults.
    const uint32_t keep = slot.bits[3];
    const uint8_t isNew = slot.isNew;
    slot = UnlockGoalSlot();
    slot.bits[3] = keep, slot.isNew = isNew;
  }
  numSpins = 0;
  for (GeneratedEvent& e : generatedEvents) e.track = e.raceMode = -1, e.listed = 1;
  for (GeneratedEvent& e : historyEvents) e.track = e.raceMode = -1, e.listed = 1;
  generateEventTimer = 0;
  marker = 1;
  cups = CupProgress(), fantasyCups = CupProgress();
  clearPerkUnlocks();
  const int32_t now = static_cast<int32_t>(tables().currentTime());
  saveCreated = offerCreated = offerExCreated = now;
  lastFreeSpin = 0;
  welcomeOfferLegacy = welcomeOfferExtendedVersion = hasExpiredWelcomeOffer = 0;
  hasStartedWelcomeOfferEx = hasExpiredWelcomeOfferEx = 0;
  isVip = isVipFromSave = 0;
  // a new profile knows every pack of today's store: only packs added later show as new
  StoreCatalogue().markAllPacksSeen(*this);
  // the driver a profile starts with is owned from the start: not new, no history, nothing to announce
  const int32_t starting = tables().defaultDriverRow;
  if (starting >= 0 && static_cast<uint32_t>(starting) < tables().driverCount) categories[kUnlockDrivers][starting] = 1u << 16;
  // Has to stay last, because unlocking items above sets dirty and a freshly reset profile should
  // not count as changed.
  dirty = 0;
}

// Gives null for a category out of range; the readers below turn that into 0 or false.
const std::map<int32_t, uint32_t>* ProfileUnlocks::getCategory(int32_t c) const {
  return c >= 0 && c < kUnlockCategoryCount ? &categories[c] : nullptr;
}

uint32_t ProfileUnlocks::getItemCount(int32_t c, int32_t id) const {
  const std::map<int32_t, uint32_t>* map = getCategory(c);
  if (map == nullptr) return 0;
  const auto it = map->find(id);
  return it == map->end() ? 0 : it->second >> 16;
}

bool ProfileUnlocks::isItemNew(int32_t c, int32_t id) const {
  const std::map<int32_t, uint32_t>* map = getCategory(c);
  if (map == nullptr) return false;
  const auto it = map->find(id);
  return it != map->end() && (it->second & kNewFlag) != 0;
}

// Marks an item already in the map and does nothing for one that is not, so it never creates an
// entry.
void ProfileUnlocks::setItemNew(int32_t c, int32_t id, bool flag) {
  std::map<int32_t, uint32_t>* map = category(c);
  if (map == nullptr) return;
  const auto it = map->find(id);
  if (it == map->end()) return;
  it->second = flag ? it->second | kNewFlag : it->second & ~kNewFlag;
  dirty = 1;
}

// The newest id is at the front and the oldest falls off the end: 5, 3 becomes 7, 5, 3 after
// pushing 7. The ranges overlap, hence the backward copy. The category is not checked here; both
// callers have already done so.
void ProfileUnlocks::pushHistory(int32_t c, int32_t id) {
  int32_t* history = unlockHistory[c];
  std::copy_backward(history, history + kHistory - 1, history + kHistory);
  history[0] = id;
}

bool ProfileUnlocks::addItem(int32_t c, int32_t id, uint32_t count) {
  std::map<int32_t, uint32_t>* map = category(c);
  if (map == nullptr) return false;
  const auto it = map->find(id);
  if (it == map->end()) {
    // The limit applies to new entries, so items already held can still gain count when the
    // category is full.
    if (map->size() >= kMaxItems) return KtLog::outputArgs("GAME", "Unlocks: category %d is full\n", c), false;
    (*map)[id] = std::min(count, 0xFFFFu) << 16 | kNewFlag;
  } else {
    // the count saturates at its 16 bits rather than wrapping into the flags
    const uint32_t total = std::min((it->second >> 16) + count, 0xFFFFu);
    // Keeps the lower 16 bits, so adding more of an item does not make it new again: a count of 3
    // plus 2 becomes 5 with the flags unchanged.
    it->second = total << 16 | (it->second & 0xFFFFu);
  }
  pushHistory(c, id);
  dirty = 1;
  return true;
}

// Unlike addItem this does not accumulate. An item already owned returns true with no history
// entry and no change to dirty. An entry whose count is 0 gets a count of 1 and keeps its flags.
bool ProfileUnlocks::unlockItem(int32_t c, int32_t id) {
  std::map<int32_t, uint32_t>* map = category(c);
  if (map == nullptr) return false;
  const auto it = map->find(id);
  if (it != map->end() && (it->second >> 16) != 0) return true;
  if (it != map->end()) {
    it->second = 1u << 16 | (it->second & 0xFFFFu);
  } else {
    if (map->size() >= kMaxItems) return KtLog::outputArgs("GAME", "Unlocks: category %d is full\n", c), false;
    (*map)[id] = 1u << 16 | kNewFlag;
  }
  pushHistory(c, id);
  dirty = 1;
  return true;
}

void ProfileUnlocks::removeItem(int32_t c, int32_t id) {
  if (std::map<int32_t, uint32_t>* map = category(c)) map->erase(id), dirty = 1;
}

// Adds up the copies held, whereas countUnlocked counts distinct items: counts of 3, 1 and 0 give
// 4 here and 2 there.
uint32_t ProfileUnlocks::getTotalCount(int32_t c) const {
  uint32_t total = 0;
  if (const std::map<int32_t, uint32_t>* map = getCategory(c))
    for (const auto& item : *map) total += item.second >> 16;
  return total;
}

uint32_t ProfileUnlocks::countUnlocked(int32_t c) const {
  uint32_t n = 0;
  if (const std::map<int32_t, uint32_t>* map = getCategory(c))
    for (const auto& item : *map) n += (item.second >> 16) != 0 ? 1 : 0;
  return n;
}

// The starting driver is skipped because resetDefaults grants it, so owning it says nothing about
// progress.
bool ProfileUnlocks::isOtherDriverUnlocked() const {
  const int32_t starting = tables().defaultDriverRow;
  for (int32_t row = 0; row < static_cast<int32_t>(tables().driverCount); ++row)
    if (row != starting && isItemUnlocked(kUnlockDrivers, row)) return true;
  return false;
}

// Goals and perks are named by their number, written into one buffer of the object, so the next
// such call overwrites the earlier text. Other categories return the table's own pointer, which
// may be null for a row that is not valid.
const char* ProfileUnlocks::getItemName(int32_t c, int32_t id) const {
  if (c == kUnlockGoals || c == kUnlockPerks) {
    std::snprintf(nameBuffer, sizeof(nameBuffer), "%d", id);
    return nameBuffer;
  }
  if (c < 0 || c >= kUnlockCategoryCount || id < 0) return nullptr;
  const ProfileTables::UnlockNames& table = tables().unlockNames[c];
  if (static_cast<uint32_t>(id) >= table.count || table.names == nullptr) return nullptr;
  return table.names[id];
}

int32_t ProfileUnlocks::getUnlockHistory(int32_t c, int32_t i) const {
  return c >= 0 && c < kUnlockCategoryCount && i >= 0 && i < kHistory ? unlockHistory[c][i] : -1;
}

void ProfileUnlocks::unlockAllDriversAndCups() {
  // Rows without a name are passed over, so ids that name no valid driver are not added.
  for (int32_t id = 0; id <= 64; ++id)
    if (getItemName(kUnlockDrivers, id) != nullptr) (void)unlockItem(kUnlockDrivers, id);
  for (CupProgress* record : {&cups, &fantasyCups}) {
    record->progress = 21;
    // With all bits set, starsIn reports 3 stars for each event from 0 to 9.
    std::fill(std::begin(record->h), std::end(record->h), 0xFFFFFFFFu);
  }
}

uint64_t ProfileUnlocks::getAchievementCounter(int32_t id) const {
  const auto it = achievementCounters.find(id);
  return it == achievementCounters.end() ? 0 : it->second;
}

void ProfileUnlocks::setAchievementCounter(int32_t id, uint32_t low, uint32_t high) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  achievementCounters[id] = static_cast<uint64_t>(high) << 32 | low;
  dirty = 1;
}

// Replaces the goal's identity and marks it new, but the counters and the achieved and skipped
// marks stay as they were. Call clearGoalSlot first when the new goal must start from zero.
void ProfileUnlocks::setGoal(uint32_t slot, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  if (slot >= kGoalSlots) return;
  UnlockGoalSlot& s = goalSlots[slot];
  s.bits[0] = d0, s.bits[1] = d1, s.bits[2] = d2, s.bits[3] = d3, s.isNew = 1;
  dirty = 1;
}

// All four words must match, and the lowest matching slot wins.
uint32_t ProfileUnlocks::findGoalSlot(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) const {
  for (uint32_t i = 0; i < kGoalSlots; ++i) {
    const uint32_t* b = goalSlots[i].bits;
    if (b[0] == d0 && b[1] == d1 && b[2] == d2 && b[3] == d3) return i;
  }
  return kNoGoalSlot;
}

void ProfileUnlocks::setGoalAchieved(uint32_t slot, bool flag) {
  if (slot >= kGoalSlots) return;
  UnlockGoalSlot& s = goalSlots[slot];
  // Counts the step from not achieved to achieved, so setting it twice adds one. Clearing the mark
  // and setting it again adds another.
  if (flag && s.achieved == 0) ++s.totalAchieved;
  s.achieved = flag ? 1 : 0;
  dirty = 1;
}

void ProfileUnlocks::setGoalSkipped(uint32_t slot) {
  if (slot >= kGoalSlots) return;
  goalSlots[slot].skipped = 1, ++goalSlots[slot].totalAchieved;
  dirty = 1;
}

void ProfileUnlocks::setGoalCounter(uint32_t slot, uint32_t value) {
  if (slot < kGoalSlots) goalSlots[slot].counter = value, dirty = 1;
}

void ProfileUnlocks::clearGoalCounters(uint32_t slot) {
  if (slot >= kGoalSlots) return;
  UnlockGoalSlot& s = goalSlots[slot];
  s.counter = s.previousCounter = s.temporaryCounter = 0;
  dirty = 1;
}

void ProfileUnlocks::clearGoalSlot(uint32_t slot) {
  if (slot >= kGoalSlots) return;
  UnlockGoalSlot& s = goalSlots[slot];
  // The fourth word is left in place, as in resetDefaults, and so are totalAchieved and isNew.
  s.bits[0] = s.bits[1] = s.bits[2] = 0;
  s.counter = s.previousCounter = s.temporaryCounter = 0;
  s.achieved = s.skipped = 0;
}

void ProfileUnlocks::insertGeneratedEvent(int32_t track, int32_t raceMode) {
  std::copy_backward(generatedEvents, generatedEvents + kGeneratedEvents - 1, generatedEvents + kGeneratedEvents);
  // After the shift slot 0 still holds its old contents, so its spare value is carried into the
  // new event. When the list is full the last event drops out.
  generatedEvents[0] = GeneratedEvent{track, raceMode, 1, generatedEvents[0].spare};
  dirty = 1;
}

void ProfileUnlocks::removeGeneratedEvent(int32_t track, int32_t raceMode, uint32_t allowance) {
  uint32_t at = 0;
  while (at < kGeneratedEvents && (generatedEvents[at].track != track || generatedEvents[at].raceMode != raceMode)) ++at;
  if (at == kGeneratedEvents) return;
  // Closes the gap so that used slots stay together at the front, which countGeneratedEvents
  // relies on when it stops at the first track of -1.
  std::copy(generatedEvents + at + 1, generatedEvents + kGeneratedEvents, generatedEvents + at);
  generatedEvents[kGeneratedEvents - 1].track = generatedEvents[kGeneratedEvents - 1].raceMode = -1;
  // A running timer is not restarted. With an allowance of 3, removing one of 3 events leaves 2
  // and starts the timer; removing one of 5 leaves 4 and does not.
  if (generateEventTimer == 0 && countGeneratedEvents() < allowance)
    generateEventTimer = static_cast<int32_t>(tables().currentTime());
  dirty = 1;
}

uint32_t ProfileUnlocks::countGeneratedEvents() const {
  uint32_t n = 0;
  while (n < kGeneratedEvents && generatedEvents[n].track != -1) ++n;
  return n;
}

// Compares the track alone, whatever the race mode. Since -1 marks an empty slot, pass a real
// track row.
bool ProfileUnlocks::isTrackGenerated(int32_t track) const {
  return std::any_of(std::begin(generatedEvents), std::end(generatedEvents), [track](const GeneratedEvent& e) { return e.track == track; });
}

void ProfileUnlocks::addPerkUnlock(uint32_t perkId) {
  // Once the list is full, further ids are dropped silently until clearPerkUnlocks empties it.
  if (perkSlotId < kPerkReveal) perkUnlocks[perkSlotId++] = perkId;
}

void ProfileUnlocks::clearPerkUnlocks() {
  perkSlotId = 0;
  std::fill(std::begin(perkUnlocks), std::end(perkUnlocks), 0u);
}

void ProfileUnlocks::addOldShopPack(uint32_t hash) {
  // emplace leaves an existing entry as it is, so adding a pack twice is harmless.
  oldShopPacks.emplace(hash, 1);
  dirty = 1;
}

bool ProfileUnlocks::hasOldShopPack(uint32_t hash) const {
  const auto it = oldShopPacks.find(hash);
  return it != oldShopPacks.end() && (it->second & 1u) != 0;
}

bool ProfileUnlocks::clampOfferTimes() { return clampOfferTimes(static_cast<int32_t>(tables().currentTime())); }

// Pulls back times that lie in the future, for instance after the device clock was set back. With
// now at 1000, a time of 1500 becomes 1000 and one of 900 stays. The result tells the caller
// whether anything moved; dirty is not set here.
bool ProfileUnlocks::clampOfferTimes(int32_t now) {
  bool moved = false;
  for (int32_t* t : {&saveCreated, &offerCreated, &offerExCreated})
    if (*t > now) *t = now, moved = true;
  return moved;
}

bool ProfileUnlocks::setVip(bool vip) {
  // Taken before isVip is overwritten, so the result is true just on the change from non-VIP to
  // VIP. The message below is posted on each call with vip true, even if the player already was
  // one.
  const bool became = isVip == 0 && vip;
  isVip = vip ? 1 : 0;
  if (!vip) return false;
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record;
    bus->post(&record, "ISVIP", sizeof(record));
  }
  return became;
}

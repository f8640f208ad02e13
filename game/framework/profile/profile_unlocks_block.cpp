// The unlock record's block "UnlockSave": the "Version2" layout written and read, and the older
// layout read (with the drivers it unlocks from the outfits and liveries held).
#include "profile_unlocks.h"

#include "profile_tables.h"
#include "save_tree.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"

#include <cstdio>

namespace {
// Turns the unlock record into the "UnlockSave" tree and back. writeBlock writes the "Version2"
// layout; readBlock detects which layout it has been given and hands it to readItems and readTail,
// with the older flag deciding which keys are read and how perks are filtered. Blocks nest, so a
// beginBlock needs its endBlock on each path or all that follows lands at the wrong depth. Values
// are found by name, so a key changed on one side must change on the other. Loading fills the
// object in place, and much of what a save lacks keeps its present value.
constexpr uint32_t kPerkBlocks = 256;
// Least number of "old_" blocks written, and the number readTail looks at.
constexpr uint32_t kOldShopBlocks = 128;

// The pending snapshot of the event being played is left out, so it does not outlive the session.
void writeCups(SaveTreeWriter& w, const char* name, const CupProgress& record) {
  char key[24];
  w.beginBlock(name);
  w.writeUInt("Progress", record.progress);
  // A star word goes out whole, so bit 31, the boss beaten, travels with the event stars.
  for (uint32_t i = 0; i < CupProgress::kCups; ++i) std::snprintf(key, sizeof(key), "H%u", i), w.writeUInt(key, record.h[i]);
  w.writeBool("CupUnlocked", record.cupUnlocked != 0);
  w.writeBool("CupUnlockedFinal", record.cupUnlockedFinal != 0);
  w.writeBool("BossUnlocked", record.bossUnlocked != 0);
  w.writeBool("BossUnlockedInstant", record.bossUnlockedInstant != 0);
  w.endBlock();
}

// Each field is passed as its own fallback, so a key the save lacks leaves the record as it was
// before the load.
void readCups(SaveTreeReader& r, const char* name, CupProgress& record) {
  char key[24];
  r.beginBlock(name);
  r.readUInt("Progress", record.progress, record.progress);
  for (uint32_t i = 0; i < CupProgress::kCups; ++i) std::snprintf(key, sizeof(key), "H%u", i), r.readUInt(key, record.h[i], record.h[i]);
  r.readBool("CupUnlocked", record.cupUnlocked, record.cupUnlocked);
  r.readBool("CupUnlockedFinal", record.cupUnlockedFinal, record.cupUnlockedFinal);
  r.readBool("BossUnlocked", record.bossUnlocked, record.bossUnlocked);
  r.readBool("BossUnlockedInstant", record.bossUnlockedInstant, record.bossUnlockedInstant);
  r.endBlock();
}

void writeEvents(SaveTreeWriter& w, const char* name, const GeneratedEvent* events, uint32_t count) {
  char key[24];
  w.beginBlock(name);
  for (uint32_t i = 0; i < count; ++i) {
    // A track of -1 goes out as 0xFFFFFFFF, the pattern readEvents takes as "no event".
    std::snprintf(key, sizeof(key), "Track%u", i), w.writeUInt(key, static_cast<uint32_t>(events[i].track));
    std::snprintf(key, sizeof(key), "Racemode%u", i), w.writeUInt(key, static_cast<uint32_t>(events[i].raceMode));
  }
  w.endBlock();
}

// A row past its table is replaced by none, so the event lists only ever name real rows.
void readEvents(SaveTreeReader& r, const char* name, GeneratedEvent* events, uint32_t count, bool keepCurrent,
                const ProfileTables& tables) {
  char key[24];
  r.beginBlock(name);
  for (uint32_t i = 0; i < count; ++i) {
    // The fallback for a missing key: the event already held when keepCurrent is set, otherwise
    // row 0.
    uint32_t track = keepCurrent ? static_cast<uint32_t>(events[i].track) : 0;
    uint32_t mode = keepCurrent ? static_cast<uint32_t>(events[i].raceMode) : 0;
    std::snprintf(key, sizeof(key), "Track%u", i), r.readUInt(key, track, track);
    std::snprintf(key, sizeof(key), "Racemode%u", i), r.readUInt(key, mode, mode);
    // The comparison is unsigned, so a saved -1 (0xFFFFFFFF) fails it like a row past the end.
    // Both halves must be valid: track 3 with race mode 0xFFFFFFFF makes the whole event none.
    const bool valid = track < tables.unlockNames[kUnlockTracks].count && mode < tables.unlockNames[kUnlockRaceModes].count;
    // An empty entry, both halves 0xFFFFFFFF, is normal and is not logged; other rejected pairs
    // are.
    if (!valid && !(track == 0xFFFFFFFFu && mode == 0xFFFFFFFFu))
      KtLog::outputArgs("GAME", "Unlocks: event %u of %s names no track or race mode; cleared\n", i, name);
    events[i].track = valid ? static_cast<int32_t>(track) : -1;
    events[i].raceMode = valid ? static_cast<int32_t>(mode) : -1;
  }
  r.endBlock();
}
} // namespace

// Three blocks are opened at once here; "Unlocks" is closed after the items, "Version2" and
// "UnlockSave" by the last two endBlock calls. Each later group is a sibling of "Unlocks" inside
// "Version2".
void ProfileUnlocks::writeBlock(SaveTreeWriter& w) const {
  char key[24];
  w.beginBlock("UnlockSave");
  w.beginBlock("Version2");
  w.beginBlock("Unlocks");
  for (int32_t c = 0; c < kUnlockCategoryCount; ++c) {
    w.beginBlock(kCategoryNames[c]);
    if (c == kUnlockPerks) {
      // every perk gets a block (more than 256 go on after the padded 256), so none is lost
      uint32_t n = 0;
      for (const auto& item : categories[c]) {
        std::snprintf(key, sizeof(key), "perk_%u", n++);
        w.beginBlock(key);
        w.writeUInt("Id", static_cast<uint32_t>(item.first));
        // In memory the count sits in the upper 16 bits and the flags in the low two; the save
        // packs them as count << 2 | flags. Three of a new item is 0x00030002 in memory and 3 * 4
        // + 2 = 14 in the save.
        w.writeUInt("Value", (item.second >> 16) << 2 | (item.second & 3u));
        w.endBlock();
      }
      // n goes on from the real perks, so the padding fills up to perk_255. Its id 0 marks an
      // unused block, which readItems skips.
      for (; n < kPerkBlocks; ++n) {
        std::snprintf(key, sizeof(key), "perk_%u", n);
        w.beginBlock(key), w.writeUInt("Id", 0), w.writeUInt("Value", 0), w.endBlock();
      }
    } else {
      // Saved by name, not by number: rows without a valid name are skipped, and items with an id
      // at or past kSavedIds are not written.
      for (int32_t id = 0; id < kSavedIds[c]; ++id) {
        const char* name = getItemName(c, id);
        if (name == nullptr) continue;
        const auto it = categories[c].find(id);
        // An item not held is still written, with value 0, so each named row has its block.
        const uint32_t value = it == categories[c].end() ? 0 : (it->second >> 16) << 2 | (it->second & 3u);
        w.beginBlock(name), w.writeUInt("Value", value), w.endBlock();
      }
    }
    w.endBlock();
  }
  w.writeBool("AdvancedMultiplayer", advancedMultiplayer != 0);
  w.endBlock();
  w.beginBlock("AchievementCounters");
  for (const auto& counter : achievementCounters) {
    // The range is checked before the name is asked for; a counter outside the saved ids or
    // without a name is left out.
    const char* name = counter.first >= 0 && counter.first < kSavedIds[kUnlockAchievement] ? getItemName(kUnlockAchievement, counter.first) : nullptr;
    if (name != nullptr) w.writeUInt64(name, counter.second);
  }
  w.endBlock();
  w.beginBlock("OldShopPack");
  uint32_t packs = 0;
  for (const auto& pack : oldShopPacks) {
    std::snprintf(key, sizeof(key), "old_%u", packs++);
    w.beginBlock(key), w.writeUInt("HashId", pack.first), w.endBlock();
  }
  // Hash 0 stands for an unused block, and readTail drops it.
  for (; packs < kOldShopBlocks; ++packs) std::snprintf(key, sizeof(key), "old_%u", packs), w.beginBlock(key), w.writeUInt("HashId", 0), w.endBlock();
  w.endBlock();
  w.beginBlock("Goals");
  for (uint32_t i = 0; i < kGoalSlots; ++i) {
    const UnlockGoalSlot& s = goalSlots[i];
    std::snprintf(key, sizeof(key), "Goal %u", i);
    w.beginBlock(key);
    w.writeBool("Achieved", s.achieved != 0), w.writeBool("Skipped", s.skipped != 0), w.writeBool("New", s.isNew != 0);
    w.writeUInt("Counter", s.counter), w.writeUInt("PreviousCounter", s.previousCounter);
    w.writeUInt("TemporaryCounter", s.temporaryCounter), w.writeUInt("TotalAchieved", s.totalAchieved);
    for (uint32_t b = 0; b < 4; ++b) std::snprintf(key, sizeof(key), "DescriptionBits%u", b), w.writeUInt(key, s.bits[b]);
    w.endBlock();
  }
  w.writeUInt("NumSpins", numSpins);
  w.endBlock();
  w.beginBlock("UnlockHistory");
  w.beginBlock("Perks");
  // Of all the histories only that of the perks is written. An empty entry, -1, goes out as
  // 0xFFFFFFFF and comes back as -1.
  for (int32_t i = 0; i < kHistory; ++i) std::snprintf(key, sizeof(key), "UnlockId%d", i), w.writeUInt(key, static_cast<uint32_t>(unlockHistory[kUnlockPerks][i]));
  w.endBlock();
  w.endBlock();
  w.beginBlock("EventGeneration");
  w.writeTimeAsUint64("GenerateEventTimer", static_cast<uint32_t>(generateEventTimer));
  writeEvents(w, "GeneratedEvents", generatedEvents, kGeneratedEvents);
  writeEvents(w, "HistoryEvents", historyEvents, kHistoryEvents);
  w.endBlock();
  writeCups(w, "Cups", cups);
  writeCups(w, "FantasyCups", fantasyCups);
  w.beginBlock("PerkUnlocks");
  w.writeUInt("SlotId", perkSlotId);
  for (uint32_t i = 0; i < kPerkReveal; ++i) std::snprintf(key, sizeof(key), "P%u", i), w.writeUInt(key, perkUnlocks[i]);
  w.endBlock();
  w.beginBlock("SpecialOffers");
  w.writeTimeAsUint64("SaveCreated", static_cast<uint32_t>(saveCreated));
  w.writeTimeAsUint64("OfferCreated", static_cast<uint32_t>(offerCreated));
  w.writeTimeAsUint64("OfferExCreated", static_cast<uint32_t>(offerExCreated));
  w.writeTimeAsUint64("LastFreeSpin", static_cast<uint32_t>(lastFreeSpin));
  w.writeBool("WelcomeOfferExtendedVersion", welcomeOfferExtendedVersion != 0);
  w.writeBool("HasExpired_WelcomeOffer", hasExpiredWelcomeOffer != 0);
  w.writeBool("HasStarted_WelcomeOfferEx", hasStartedWelcomeOfferEx != 0);
  w.writeBool("HasExpired_WelcomeOfferEx", hasExpiredWelcomeOfferEx != 0);
  w.writeBool("IsVip", isVip != 0);
  w.endBlock();
  w.endBlock();
  w.endBlock();
  // The record now matches what was written. The method is const for its callers, so the change
  // mark has to be cleared through a cast.
  const_cast<ProfileUnlocks*>(this)->dirty = 0;
}

void ProfileUnlocks::insertSaved(int32_t c, int32_t id, uint32_t value) {
  std::map<int32_t, uint32_t>& map = categories[c];
  // An item already held wins over the saved one, so loading adds to the categories and does not
  // replace them. The size limit holds here too.
  if (map.count(id) != 0 || map.size() >= kMaxItems) return;
  // The reverse of the packing in writeBlock: 14 gives count 14 >> 2 = 3 and flags 14 & 3 = 2,
  // stored as 0x00030002. The mask keeps the count within its 16 bits. A value of 0 still creates
  // an entry, with count 0, so being in the map does not mean being unlocked.
  map[id] = (value >> 2 & 0xFFFFu) << 16 | (value & 3u);
}

// Loaded items go through insertSaved and not addItem or unlockItem, so a load does not push them
// on the history.
void ProfileUnlocks::readItems(SaveTreeReader& r, bool older) {
  char key[24];
  r.beginBlock("Unlocks");
  for (int32_t c = 0; c < kUnlockCategoryCount; ++c) {
    r.beginBlock(kCategoryNames[c]);
    if (c == kUnlockPerks) {
      // read until a block is missing: a record of more than 256 perks wrote them all
      for (uint32_t n = 0;; ++n) {
        std::snprintf(key, sizeof(key), "perk_%u", n);
        // The numbering has no gaps, so the first missing block ends the list.
        if (!r.hasValue(key)) break;
        uint32_t id = 0, value = 0;
        r.beginBlock(key);
        r.readUInt("Id", id, 0);
        // Id 0 is padding, and ids above 0x7FFFFFFF do not fit the map's signed key. Only the
        // older layout is also checked against the known perks; a "Version2" perk is kept even if
        // the tables do not know it.
        if (id != 0 && id <= 0x7FFFFFFFu && (!older || tables().isPerkKnown(id))) {
          r.readUInt("Value", value, 0);
          insertSaved(c, static_cast<int32_t>(id), value);
        }
        r.endBlock();
      }
    } else {
      for (int32_t id = 0; id < kSavedIds[c]; ++id) {
        const char* name = getItemName(c, id);
        // A row the save does not name is left alone, so an item held before the load stays.
        if (name == nullptr || !r.hasValue(name)) continue;
        uint32_t value = 0;
        r.beginBlock(name), r.readUInt("Value", value, 0), r.endBlock();
        insertSaved(c, id, value);
      }
    }
    r.endBlock();
  }
  r.readBool("AdvancedMultiplayer", advancedMultiplayer, 0);
  r.endBlock();
  (void)older;
}

// Reads all that follows the items. It relies on the caller having opened the block that holds
// these groups, "Version2" or, in the older layout, "UnlockSave" itself.
void ProfileUnlocks::readTail(SaveTreeReader& r, bool older) {
  char key[24];
  r.beginBlock("AchievementCounters");
  for (int32_t id = 0; id < kSavedIds[kUnlockAchievement]; ++id) {
    const char* name = getItemName(kUnlockAchievement, id);
    if (name == nullptr || !r.hasValue(name)) continue;
    uint64_t value = 0;
    r.readUInt64(name, value, 0);
    achievementCounters[id] = value;
  }
  r.endBlock();
  r.beginBlock("OldShopPack");
  // The packs are replaced by those of the save, unlike the items, which are merged.
  oldShopPacks.clear();
  for (uint32_t i = 0; i < kOldShopBlocks; ++i) {
    std::snprintf(key, sizeof(key), "old_%u", i);
    if (!r.hasValue(key)) break;
    uint32_t hash = 0;
    r.beginBlock(key), r.readUInt("HashId", hash, 0), r.endBlock();
    if (hash != 0) oldShopPacks[hash] = 1;
  }
  r.endBlock();
  r.beginBlock("Goals");
  for (uint32_t i = 0; i < kGoalSlots; ++i) {
    std::snprintf(key, sizeof(key), "Goal %u", i);
    // A slot without a block keeps its state; within a block that is present, a missing field
    // becomes 0.
    if (!r.hasValue(key)) continue;
    UnlockGoalSlot& s = goalSlots[i];
    r.beginBlock(key);
    r.readBool("Achieved", s.achieved, 0), r.readBool("Skipped", s.skipped, 0), r.readBool("New", s.isNew, 0);
    r.readUInt("Counter", s.counter, 0), r.readUInt("PreviousCounter", s.previousCounter, 0);
    r.readUInt("TemporaryCounter", s.temporaryCounter, 0), r.readUInt("TotalAchieved", s.totalAchieved, 0);
    for (uint32_t b = 0; b < 4; ++b) std::snprintf(key, sizeof(key), "DescriptionBits%u", b), r.readUInt(key, s.bits[b], 0);
    r.endBlock();
  }
  r.readUInt("NumSpins", numSpins, numSpins);
  r.endBlock();
  r.beginBlock("UnlockHistory");
  // All categories are accepted here although writeBlock writes the perks alone. A category
  // without a block keeps its history.
  for (int32_t c = 0; c < kUnlockCategoryCount; ++c) {
    if (!r.hasValue(kCategoryNames[c])) continue;
    r.beginBlock(kCategoryNames[c]);
    // a missing entry reads as empty (-1): 0 is a real id
    for (int32_t i = 0; i < kHistory; ++i) {
      uint32_t id = 0xFFFFFFFFu;
      std::snprintf(key, sizeof(key), "UnlockId%d", i), r.readUInt(key, id, 0xFFFFFFFFu);
      unlockHistory[c][i] = static_cast<int32_t>(id);
    }
    r.endBlock();
  }
  r.endBlock();
  r.beginBlock("EventGeneration");
  // readTimeAsUint64 takes no fallback, so the variable is set to the present value first.
  uint32_t timer = static_cast<uint32_t>(generateEventTimer);
  r.readTimeAsUint64("GenerateEventTimer", timer);
  generateEventTimer = static_cast<int32_t>(timer);
  readEvents(r, "GeneratedEvents", generatedEvents, kGeneratedEvents, true, tables());
  // History events do not keep the current ones: a missing key there falls back to row 0, while
  // the generated events above fall back to what is held.
  readEvents(r, "HistoryEvents", historyEvents, kHistoryEvents, false, tables());
  r.endBlock();
  readCups(r, "Cups", cups);
  readCups(r, "FantasyCups", fantasyCups);
  r.beginBlock("PerkUnlocks");
  r.readUInt("SlotId", perkSlotId, perkSlotId, 0, kPerkReveal);
  for (uint32_t i = 0; i < kPerkReveal; ++i) std::snprintf(key, sizeof(key), "P%u", i), r.readUInt(key, perkUnlocks[i], perkUnlocks[i]);
  r.endBlock();
  r.beginBlock("SpecialOffers");
  const int32_t now = static_cast<int32_t>(tables().currentTime());
  // A save without a creation time counts as created now; the two offer times fall back to those
  // held.
  uint32_t created = static_cast<uint32_t>(now), offer = static_cast<uint32_t>(offerCreated), offerEx = static_cast<uint32_t>(offerExCreated);
  r.readTimeAsUint64("SaveCreated", created);
  r.readTimeAsUint64("OfferCreated", offer);
  if (!older) r.readTimeAsUint64("OfferExCreated", offerEx);
  // The fields must be set before the clampOfferTimes call that follows, since it works on the
  // members and not on these locals.
  saveCreated = static_cast<int32_t>(created), offerCreated = static_cast<int32_t>(offer), offerExCreated = static_cast<int32_t>(offerEx);
  (void)clampOfferTimes();
  uint32_t freeSpin = 0;
  r.readTimeAsUint64("LastFreeSpin", freeSpin);
  lastFreeSpin = static_cast<int32_t>(freeSpin);
  // The extended-version key also tells the saves apart: a "Version2" save without it is marked
  // legacy just like an older one.
  if (older || !r.hasValue("WelcomeOfferExtendedVersion")) welcomeOfferLegacy = 1;
  if (!older) r.readBool("WelcomeOfferExtendedVersion", welcomeOfferExtendedVersion, welcomeOfferExtendedVersion);
  r.readBool("HasExpired_WelcomeOffer", hasExpiredWelcomeOffer, hasExpiredWelcomeOffer);
  if (!older) {
    r.readBool("HasStarted_WelcomeOfferEx", hasStartedWelcomeOfferEx, hasStartedWelcomeOfferEx);
    r.readBool("HasExpired_WelcomeOfferEx", hasExpiredWelcomeOfferEx, hasExpiredWelcomeOfferEx);
  }
  // Records whether the save has the key at all, not its value: a save with "IsVip" false still
  // sets this to 1.
  isVipFromSave = r.hasValue("IsVip") ? 1 : 0;
  r.readBool("IsVip", isVip, 0);
  r.endBlock();
}

// A driver is matched through the name of a held outfit or livery: the djb2 hash of that name is
// compared with the driver's entry in the table for that category. One name may unlock several
// drivers.
void ProfileUnlocks::unlockDriversFromCosmetics() {
  const ProfileTables& t = tables();
  // The count comes from the table data, so it is capped to keep the index inside the per-driver
  // arrays.
  const uint32_t drivers = t.driverCount < ProfileTables::kMaxDrivers ? t.driverCount : ProfileTables::kMaxDrivers;
  for (int32_t c : {kUnlockOutfits, kUnlockLiveries}) {
    const uint32_t* hashes = c == kUnlockOutfits ? t.driverLiveryHash : t.driverKartLiveryHash;
    for (const auto& item : categories[c]) {
      // Loading leaves entries with count 0 for items not held; without this test they would
      // unlock drivers as well.
      const char* name = (item.second >> 16) != 0 ? getItemName(c, item.first) : nullptr;
      if (name == nullptr) continue;
      const uint32_t hash = KtHash::djb2(name);
      // Drivers of type 0 and 4 are passed over. unlockItem changes the driver category only, so
      // the map being walked stays unchanged.
      for (uint32_t d = 0; d < drivers; ++d)
        if (hashes[d] == hash && t.driverType[d] != 0 && t.driverType[d] != 4) (void)unlockItem(kUnlockDrivers, static_cast<int32_t>(d));
    }
  }
}

void ProfileUnlocks::readBlock(SaveTreeReader& r) {
  r.beginBlock("UnlockSave");
  // The presence of the "Version2" block is the only test of the layout.
  const bool older = !r.hasValue("Version2");
  if (older) {
    welcomeOfferLegacy = 1;
  } else {
    // Opened only here, so the matching endBlock below runs only for this layout.
    r.beginBlock("Version2");
  }
  readItems(r, older);
  readTail(r, older);
  // Must come after readItems, which loads the outfits and liveries it looks at, and after
  // readTail, which could otherwise overwrite the history entries these unlocks push.
  if (older) unlockDriversFromCosmetics();
  else r.endBlock();
  r.endBlock();
  // Cleared last, so nothing done while loading leaves the record marked as changed.
  dirty = 0;
}

// The profile's record of unlocks: the items held per category with their counts and "new"
// flags, the last items unlocked, achievement counters, the three goal slots, the generated
// special events, the classic and fantasy cup progress, the perks of the last reveal, the store
// packs already known and the special-offer times. Block "UnlockSave".
#pragma once

#include "profile_section.h"

#include <cstdint>
#include <map>

// The eleven item categories, in save order.
enum UnlockCategory : int32_t {
  kUnlockAchievement, kUnlockPositiveAction, kUnlockGoals, kUnlockTracks, kUnlockRaceModes, kUnlockDrivers,
  kUnlockPlayAssists, kUnlockPerks, kUnlockPerksPack, kUnlockOutfits, kUnlockLiveries, kUnlockCategoryCount
};

// A special event offered to the player; only track and race mode are saved.
struct GeneratedEvent {
  int32_t track = -1;     // "tracks.Tracks" row, -1 none
  int32_t raceMode = -1;  // "racemodes" row, -1 none
  uint32_t listed = 1;
  uint32_t spare = 0;
};

// One cup record: the current cup, one star word per cup (3 bits an event, bit 31 the boss
// beaten) and the flags the race result raises for the pages.
struct CupProgress {
  static constexpr uint32_t kCups = 32;
  static constexpr uint32_t kBossBeaten = 0x80000000u;
  uint32_t progress = 0;
  uint32_t h[kCups] = {};
  uint8_t cupUnlocked = 0, cupUnlockedFinal = 0, bossUnlocked = 0, bossUnlockedInstant = 0;
  // The event being played, taken at its launch (not saved).
  uint8_t pending = 0;
  uint32_t pendingProgress = 0, pendingStars = 0;
  // The stars of event e in a star word: the low run of its three bits.
  static uint32_t starsIn(uint32_t word, int32_t e);
};

struct UnlockGoalSlot {
  uint32_t bits[4] = {};  // the goal descriptor; bit 0 of bits[0]: the slot holds a goal
  uint32_t counter = 0, previousCounter = 0, temporaryCounter = 0;
  uint8_t isNew = 0, achieved = 0, skipped = 0;
  uint32_t totalAchieved = 0;  // goals completed or skipped in this slot
};

class SaveTreeReader;
class SaveTreeWriter;

class ProfileUnlocks : public ProfileSection {
public:
  static constexpr int32_t kHistory = 5;
  static constexpr uint32_t kMaxItems = 65535;
  static constexpr uint32_t kGoalSlots = 3;
  static constexpr uint32_t kNoGoalSlot = 3;
  static constexpr uint32_t kGeneratedEvents = 10;
  static constexpr uint32_t kHistoryEvents = 5;
  static constexpr uint32_t kPerkReveal = 15;
  static constexpr uint32_t kNewFlag = 2;
  // The ids saved per category, one past the last (Perks are saved by position).
  static const int32_t kSavedIds[kUnlockCategoryCount];
  static const char* const kCategoryNames[kUnlockCategoryCount];

  explicit ProfileUnlocks(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);

  // Items (a category outside 0-10 holds nothing and takes nothing).
  const std::map<int32_t, uint32_t>* getCategory(int32_t category) const;
  bool isItemUnlocked(int32_t category, int32_t id) const { return getItemCount(category, id) > 0; }
  // Some driver row besides the profile's starting one ("Default") is unlocked.
  bool isOtherDriverUnlocked() const;
  uint32_t getItemCount(int32_t category, int32_t id) const;
  bool isItemNew(int32_t category, int32_t id) const;
  void setItemNew(int32_t category, int32_t id, bool flag);
  // An absent item comes with count and "new"; a present one gets count more. Always pushed on
  // the history. False when the category is full or unknown.
  bool addItem(int32_t category, int32_t id, uint32_t count);
  // Count 1 for an absent item or one held with 0 (pushed on the history); nothing for one held.
  bool unlockItem(int32_t category, int32_t id);
  void removeItem(int32_t category, int32_t id);
  uint32_t getTotalCount(int32_t category) const;
  uint32_t countUnlocked(int32_t category) const;
  // The row's name in the category's table, null past the table or for a row not valid; the
  // decimal id for Goals and Perks.
  const char* getItemName(int32_t category, int32_t id) const;
  // Entry i (0 newest) of the category's history, -1 empty or out of range.
  int32_t getUnlockHistory(int32_t category, int32_t i) const;
  void unlockAllDriversAndCups();
  // The name the older callers use: an item unlocked if it is not yet.
  void ensureItem(int32_t category, uint32_t id) { (void)unlockItem(category, static_cast<int32_t>(id)); }

  uint64_t getAchievementCounter(int32_t id) const;
  void setAchievementCounter(int32_t id, uint32_t low, uint32_t high);

  // Goal slots 0-2; other slots are ignored (getters answer 0).
  void setGoal(uint32_t slot, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
  uint32_t findGoalSlot(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) const;
  uint32_t getGoalId(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].bits[0] >> 8 & 0xFFu : 0; }
  uint32_t getGoalDisplayStep(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].bits[3] >> 16 : 0; }
  void setGoalAchieved(uint32_t slot, bool flag);
  void setGoalSkipped(uint32_t slot);
  uint32_t getGoalCounter(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].counter : 0; }
  void setGoalCounter(uint32_t slot, uint32_t value);
  uint32_t getGoalPreviousCounter(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].previousCounter : 0; }
  void setGoalPreviousCounter(uint32_t slot, uint32_t value) {
    if (slot < kGoalSlots) goalSlots[slot].previousCounter = value, dirty = 1;
  }
  // The shown counter is the pages' own: changing it is no change of the record.
  uint32_t getGoalTemporaryCounter(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].temporaryCounter : 0; }
  void setGoalTemporaryCounter(uint32_t slot, uint32_t value) {
    if (slot < kGoalSlots) goalSlots[slot].temporaryCounter = value;
  }
  bool isGoalAchieved(uint32_t slot) const { return slot < kGoalSlots && goalSlots[slot].achieved != 0; }
  bool isGoalSkipped(uint32_t slot) const { return slot < kGoalSlots && goalSlots[slot].skipped != 0; }
  void setGoalNew(uint32_t slot, bool flag) {
    if (slot < kGoalSlots) goalSlots[slot].isNew = flag ? 1 : 0, dirty = 1;
  }
  void clearGoalCounters(uint32_t slot);
  void clearGoalSlot(uint32_t slot);
  uint32_t getGoalTotalAchieved(uint32_t slot) const { return slot < kGoalSlots ? goalSlots[slot].totalAchieved : 0; }
  // The slot's four descriptor words (all 0 for a slot outside 0-2).
  void getGoalDescription(uint32_t slot, uint32_t out[4]) const {
    for (uint32_t w = 0; w < 4; ++w) out[w] = slot < kGoalSlots ? goalSlots[slot].bits[w] : 0;
  }
  // The licence a goal slot needs: every slot is open from the start.
  uint32_t getSlotRequirement(uint32_t) const { return 0; }

  void insertGeneratedEvent(int32_t track, int32_t raceMode);
  void removeGeneratedEvent(int32_t track, int32_t raceMode, uint32_t allowance);
  uint32_t countGeneratedEvents() const;
  bool isTrackGenerated(int32_t track) const;

  void addPerkUnlock(uint32_t perkId);
  void clearPerkUnlocks();
  void addOldShopPack(uint32_t hash);
  void clearOldShopPacks() { oldShopPacks.clear(); }
  bool hasOldShopPack(uint32_t hash) const;
  // Offer times after now are brought back to now; true when one moved.
  bool clampOfferTimes();
  bool clampOfferTimes(int32_t now);

  // Cups (the record of the flow state's mode: fantasy when its mode is 1).
  CupProgress& currentRecord();
  const CupProgress& currentRecord() const;
  int32_t getCurrentCup() const;
  void setCurrentCup(uint32_t cup) { currentRecord().progress = cup; }
  uint32_t getRecordedEventStars(int32_t cup, int32_t event) const;
  uint32_t getEventStars(int32_t cup, int32_t event) const;
  void setEventStars(int32_t cup, int32_t event, uint32_t stars, bool exact);
  uint32_t getCupStars(int32_t cup) const;
  uint32_t getTotalCupStars() const;
  int32_t getNextEventInCup(int32_t cup) const;
  int32_t getNextEventGlobalIndex() const;
  bool isCupBossBeaten(int32_t cup) const;
  void setCupBossBeaten(int32_t cup, bool flag);
  bool isLastCupBossBeaten() const;
  // The current record's flags the race result raises and the cup pages show and clear.
  bool isCupUnlocked() const { return currentRecord().cupUnlocked != 0; }
  void setCupUnlocked(bool flag) { currentRecord().cupUnlocked = flag ? 1 : 0; }
  bool isCupUnlockedFinal() const { return currentRecord().cupUnlockedFinal != 0; }
  void setCupUnlockedFinal(bool flag) { currentRecord().cupUnlockedFinal = flag ? 1 : 0; }
  bool isBossUnlocked() const { return currentRecord().bossUnlocked != 0; }
  void setBossUnlocked(bool flag) { currentRecord().bossUnlocked = flag ? 1 : 0; }
  bool isBossUnlockedInstant() const { return currentRecord().bossUnlockedInstant != 0; }
  void setBossUnlockedInstant(bool flag) { currentRecord().bossUnlockedInstant = flag ? 1 : 0; }
  void snapshotCupEvent();
  void clearCupSnapshots();

  // The VIP state; turned on, "ISVIP" is posted. True when the record became VIP just now, which
  // the player reports to analytics.
  bool setVip(bool vip);
  // Set once the player has started a networked race (saved as "AdvancedMultiplayer"): from then
  // on the race set-up offers every race mode, before it only elimination.
  bool getAdvancedMultiplayer() const { return advancedMultiplayer != 0; }
  void setAdvancedMultiplayer() {
    advancedMultiplayer = 1;
    dirty = 1;
  }
  bool getNetworkRaceFlag() const { return getAdvancedMultiplayer(); }
  void setNetworkRaceFlag() { setAdvancedMultiplayer(); }

  std::map<int32_t, uint32_t> categories[kUnlockCategoryCount];
  int32_t unlockHistory[kUnlockCategoryCount][kHistory];
  uint8_t advancedMultiplayer = 0;
  std::map<int32_t, uint64_t> achievementCounters;
  UnlockGoalSlot goalSlots[kGoalSlots];
  uint32_t numSpins = 0;
  int32_t generateEventTimer = 0;
  GeneratedEvent generatedEvents[kGeneratedEvents];
  GeneratedEvent historyEvents[kHistoryEvents];
  uint8_t marker = 0;
  CupProgress cups, fantasyCups;
  uint32_t perkSlotId = 0;
  uint32_t perkUnlocks[kPerkReveal] = {};
  std::map<uint32_t, uint8_t> oldShopPacks;
  int32_t saveCreated = 0, offerCreated = 0, offerExCreated = 0, lastFreeSpin = 0;
  uint8_t welcomeOfferLegacy = 0, welcomeOfferExtendedVersion = 0, hasExpiredWelcomeOffer = 0;
  uint8_t hasStartedWelcomeOfferEx = 0, hasExpiredWelcomeOfferEx = 0;
  uint8_t isVip = 0, isVipFromSave = 0;
  uint8_t dirty = 0;
  mutable char nameBuffer[12] = {};

private:
  std::map<int32_t, uint32_t>* category(int32_t c) { return c >= 0 && c < kUnlockCategoryCount ? &categories[c] : nullptr; }
  void pushHistory(int32_t category, int32_t id);
  // Inserts an item read from a save: Value = count << 2 | flags; an item held keeps its value.
  void insertSaved(int32_t category, int32_t id, uint32_t value);
  void readItems(SaveTreeReader& reader, bool older);
  void readTail(SaveTreeReader& reader, bool older);
  void unlockDriversFromCosmetics();
  // The cup table of the current mode and its cup count as getCurrentCup bounds it.
  int32_t boundedCupCount() const;
};

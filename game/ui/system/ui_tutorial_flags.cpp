// The tutorial and feature flags: the table of ids over the lead player's tutorial section.
#include "ui/system/ui_tutorial_flags.h"

#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "framework/store_catalogue.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_flow_manager.h"

namespace {
UiTutorialFlags* g_flags = nullptr;

using Flag = ProfileTutorials::Flag;
constexpr int32_t kNoFlag = -1;
// The profile flag each id marks and reads; -1 for the ids that have none.
constexpr int32_t kFlagOf[UiTutorialFlags::kLastDone + 1] = {
    kNoFlag, kNoFlag, ProfileTutorials::kCompletedBonuses, ProfileTutorials::kCompletedBonusUnequip,
    ProfileTutorials::kCompletedReels, ProfileTutorials::kCompletedPerks, ProfileTutorials::kCompletedPerkOne,
    ProfileTutorials::kCompletedPerkTwo, ProfileTutorials::kCompletedPerkFirstCoin, ProfileTutorials::kCompletedPerkFirstGem,
    ProfileTutorials::kCompletedPerkFreeGem, kNoFlag, ProfileTutorials::kCompletedDriver, ProfileTutorials::kCompletedDriverGems,
    ProfileTutorials::kCompletedVersus, ProfileTutorials::kCompletedBoss, ProfileTutorials::kCompletedBossFinal,
    ProfileTutorials::kCompletedDaily, ProfileTutorials::kCompletedCoinUpsell, ProfileTutorials::kHasSeenWelcomeOffer,
    ProfileTutorials::kHasSeenWelcomeOfferExtension, ProfileTutorials::kCompletedLevelOne, ProfileTutorials::kCompletedLevelTwo,
    ProfileTutorials::kCompletedLevelThree, ProfileTutorials::kCompletedLevelSkip, ProfileTutorials::kCompletedControlsConfirm,
    ProfileTutorials::kCompletedHintSafetyCar, ProfileTutorials::kCompletedUpdateGift,
    ProfileTutorials::kCompletedUpdateRemoveEnergy, ProfileTutorials::kCompletedCc, kNoFlag, ProfileTutorials::kCompletedPipIntro,
    ProfileTutorials::kCompletedPipExplain, ProfileTutorials::kCompletedFantasyIntro, kNoFlag};

constexpr int32_t kSecondsPerDay = 86400;

// False for an id without a profile flag. The id indexes the table directly, so callers must have
// checked that it lies between 0 and kLastDone.
bool flagOf(const PlayerProfile& p, int32_t id) { return kFlagOf[id] != kNoFlag && p.tutorials.get(Flag(kFlagOf[id])); }

// An int value, or the first of an int list; 0 when missing.
int32_t tutorialGameValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  if (entry == nullptr || entry->value == nullptr) return 0;
  if (const KtVector<int32_t>* list = GameValueIntList::getList(entry->value)) return list->count() > 0 ? (*list)[0] : 0;
  return GameValueInt::read(entry->value, 0);
}
} // namespace

UiTutorialFlags* UiTutorialFlags::instance() { return g_flags; }

UiTutorialFlags::UiTutorialFlags() { g_flags = this; }

UiTutorialFlags::~UiTutorialFlags() {
  if (g_flags == this) g_flags = nullptr;
}

// These marks live in this object only, while what the player has completed is kept in the
// profile; starting up again forgets the former and not the latter.
void UiTutorialFlags::initialise() { m_firstRace = m_perksPending = m_driverPending = m_unequipPending = m_pending29 = 0; }

// Without a flow manager the tutorials count as on. When off, shouldShow answers 0 and isDone
// answers true, so nothing is prompted and nothing waits for a tutorial.
bool UiTutorialFlags::off() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr && flow->fantasyCups == UiFlowManager::kTutorialsOff;
}

PlayerProfile* UiTutorialFlags::profile() { return UiCommon::getLeadProfile(); }

bool UiTutorialFlags::hasStar(int32_t cup, int32_t event) const {
  const PlayerProfile* p = profile();
  return p != nullptr && p->unlocks.getEventStars(cup, event) > 0;
}

// A star in cup 1, event 0 makes the driver tutorial due, and so do ten completed events without
// it: at 9 events and no star it is not due, at 10 it is.
bool UiTutorialFlags::driverDue(const PlayerProfile& p) const { return hasStar(1, 0) || p.tutorials.completeNoofEvents >= 10; }

// Every condition must hold: the extension not yet seen, the first offer expired, a pack with a
// second offer that the player does not own, and the waiting time over.
bool UiTutorialFlags::welcomeExtensionDue(const PlayerProfile& p) const {
  if (p.tutorials.get(ProfileTutorials::kHasSeenWelcomeOfferExtension) || p.unlocks.hasExpiredWelcomeOffer == 0) return false;
  const int32_t pack = UiCommon::getWelcomePackOfferId();
  const StoreCatalogue store;
  const Player* lead = UiCommon::getLeadPlayer();
  if (pack < 0 || !store.hasSecondOffer(pack) || store.isPackOwned(lead, pack)) return false;
  const UiCommon* common = UiCommon::instance();
  if (common == nullptr) return false;
  const int64_t now = common->getCurrentTime();
  const int64_t length = p.unlocks.welcomeOfferExtendedVersion != 0 ? UiCommon::kExtendedWelcomeLength : store.getOfferLength(pack);
  // The second offer starts a number of days after the first one ends. Created at 1000000 with a
  // length of 172800 and a delay of 3 days, it is due from 1000000 + 172800 + 259200 = 1432000.
  // The sum is made in 64 bits so that it cannot overflow an int.
  return now >= int64_t(p.unlocks.offerCreated) + length + int64_t(kSecondsPerDay) * store.getSecondOfferDelay(pack);
}

// Answers 0 for no prompt, 1 for a tutorial to be shown, and 2 for one already completed whose
// pending mark asks for it again. It is not const because id 28 may set a profile flag on the way.
int32_t UiTutorialFlags::shouldShow(int32_t id) {
  PlayerProfile* p = profile();
  if (off() || id < 0 || id > kLastShown || p == nullptr) return 0;
  return showFor(id, *p);
}

int32_t UiTutorialFlags::showFor(int32_t id, const PlayerProfile& p) {
  const uint32_t events = p.tutorials.completeNoofEvents;
  const bool done = flagOf(p, id);
  switch (id) {
  // The first race raises the event count to 1 before the front end is back; m_firstRace keeps
  // this answer at 1 until then.
  case 0: return events == 0 || m_firstRace != 0 ? 1 : 0;
  case 1: return events < 2 ? 1 : 0;
  case 2: return events > 0 && !done ? 1 : 0;
  case 3: return m_unequipPending != 0 ? 1 : 0;
  // With 3 events the answer is 1 while the flag is unset. Once it is set, the answer is 2 with
  // perks pending and 0 without.
  case 5: return events < 2 ? 0 : (!done ? 1 : (m_perksPending != 0 ? 2 : 0));
  // A missing game value reads as 0, so the condition is then met without a single free spin.
  case 10: return !done && int64_t(p.tutorials.numPerkFreeSpins) >= tutorialGameValue("tutorials.numFreeSpinsBeforeGemsOffer") ? 1 : 0;
  case 12: return !driverDue(p) ? 0 : (!done ? 1 : (m_driverPending != 0 ? 2 : 0));
  case 16: return hasStar(1, 0) && !done ? 1 : 0;
  case 17: return hasStar(1, 1) && !done ? 1 : 0;
  case 19: return events >= 2 && !done ? 1 : 0;
  // The profile flag of this id is tested inside welcomeExtensionDue, so done is not needed here.
  case 20: return welcomeExtensionDue(p) ? 1 : 0;
  case 25: return events > 0 && !done && m_firstRace == 0 ? 1 : 0;
  case 27: return p.tutorials.get(ProfileTutorials::kWasVersion1) && !done ? 1 : 0;
  // checkDriverUnlocked returns the flag as it was before the call. The query that first finds an
  // unlocked driver therefore still answers 0, and the next one can answer 1.
  case 28: return checkDriverUnlocked() && !done ? 1 : 0;
  case 29: return m_pending29 != 0 && !done ? 1 : 0;
  case 30: return events > 1 ? 1 : 0;
  case 32: return p.tutorials.get(ProfileTutorials::kCompletedPipIntro) && !done ? 1 : 0;
  case 33: return !done && int64_t(p.driver.level.level) >= tutorialGameValue("events.FantasyCups.levelRequirement") ? 1 : 0;
  case 4: case 13: case 14: case 15: case 31: return !done ? 1 : 0;
  default: return 0;  // 6-9, 11, 18, 21-24, 26: never prompted from here
  }
}

// The order of the tests matters: with tutorials off, or an id above kLastDone, the answer is true
// even without a profile. Otherwise a negative id or a missing profile gives false.
bool UiTutorialFlags::isDone(int32_t id) const {
  if (off() || id > kLastDone) return true;
  const PlayerProfile* p = profile();
  if (id < 0 || p == nullptr) return false;
  return doneFor(id, *p);
}

bool UiTutorialFlags::doneFor(int32_t id, const PlayerProfile& p) const {
  const uint32_t events = p.tutorials.completeNoofEvents;
  switch (id) {
  case 0: return events > 0 && m_firstRace == 0;
  case 1: return events > 1;
  case 3: return flagOf(p, id) && m_unequipPending == 0;
  // These ids count as done whatever the profile says, so they never hold anything up, although
  // showFor can still prompt 4 and 30.
  case 4: case 11: case 18: case 23: case 30: return true;
  case 5: return events > 1 && flagOf(p, id);
  case 34: return events > 4;
  default: return flagOf(p, id);
  }
}

// Ids 0 and 1 follow from the event count and cannot be marked. A pending mark is left alone:
// after markDone(5) with perks pending, shouldShow(5) answers 2 until clearPending(5).
void UiTutorialFlags::markDone(int32_t id) {
  PlayerProfile* p = profile();
  if (id < 2 || id > kLastShown || p == nullptr || kFlagOf[id] == kNoFlag) return;
  p->tutorials.set(Flag(kFlagOf[id]), true);
}

bool UiTutorialFlags::anyDriverUnlocked() const {
  const Database* database = Database::instance();
  if (database == nullptr) return false;
  const int32_t rows = static_cast<int32_t>(database->count(&DriverInfoDatabaseEntry::s_typeInfo));
  const int32_t standard = UiCommon::getDefaultDriverIndex();
  // without a driver named Default the profile's own starting driver is the default one
  const PlayerProfile* p = profile();
  // Both the standard and the starting driver are left out of the search, as having them says
  // nothing about unlocking. Without a profile the two are the same row.
  const int32_t starting = p != nullptr ? p->unlocks.tables().defaultDriverRow : standard;
  for (int32_t row = 0; row < rows; ++row)
    if (row != standard && row != starting && !UiCommon::isDriverLocked(row)) return true;
  return false;
}

// Sets the driver flag as soon as an extra driver is found, but returns its earlier value, so a
// caller learns of the unlock one call later.
bool UiTutorialFlags::checkDriverUnlocked() {
  PlayerProfile* p = profile();
  if (p == nullptr) return false;
  const bool was = p->tutorials.get(ProfileTutorials::kCompletedDriver);
  if (!was && anyDriverUnlocked()) p->tutorials.set(ProfileTutorials::kCompletedDriver, true);
  return was;
}

// Needs at least 3 completed events besides the flag. Unlike isDone, this answers false when the
// tutorials are off.
bool UiTutorialFlags::driverTutorialDone() const {
  const PlayerProfile* p = profile();
  if (off() || p == nullptr) return false;
  return p->tutorials.completeNoofEvents > 2 && p->tutorials.get(ProfileTutorials::kCompletedDriver);
}

// Only 3 and 29 can be raised from outside; the marks for 5 and 12 are raised by refreshPending,
// and clearPending lowers all four.
void UiTutorialFlags::setPending(int32_t id) {
  if (id == 3) m_unequipPending = 1;
  if (id == 29) m_pending29 = 1;
}

void UiTutorialFlags::clearPending(int32_t id) {
  if (id == 3) m_unequipPending = 0;
  if (id == 5) m_perksPending = 0;
  if (id == 12) m_driverPending = 0;
  if (id == 29) m_pending29 = 0;
}

// Only a player without a completed event gets the mark, and it stays until onFrontEndLoad, which
// covers the results of that race too.
void UiTutorialFlags::onRaceLoad() {
  const PlayerProfile* p = profile();
  if (!off() && p != nullptr && p->tutorials.completeNoofEvents == 0) m_firstRace = 1;
}

void UiTutorialFlags::onFrontEndLoad() {
  if (!off()) m_firstRace = 0;
}

// Works out the perk state, then the driver state, then the energy; the last step depends on the
// driver flag the earlier ones may have set.
void UiTutorialFlags::refreshPending() {
  PlayerProfile* p = profile();
  if (p == nullptr) return;
  ProfileTutorials& t = p->tutorials;
  if (!off() && t.completeNoofEvents > 1 && (!t.get(ProfileTutorials::kCompletedPerks) || m_perksPending != 0)) {
    bool asked = false, equipped = false;
    // Asks for each owned copy of each perk whether a driver carries it, and stops asking at the
    // first that is carried. Two copies of one perk with no carrier leave asked true and equipped
    // false, so the tutorial becomes pending. With no perks at all asked stays false and the flag
    // is set as completed.
    if (const std::map<int32_t, uint32_t>* perks = p->unlocks.getCategory(kUnlockPerks))
      for (const auto& [perk, count] : *perks)
        for (uint32_t n = 0; n < count && !equipped; ++n) {
          asked = true;
          equipped = p->driver.findDriverWithPerk(static_cast<uint32_t>(perk), n) != uint32_t(kNoDriver);
        }
    if (asked && !equipped) m_perksPending = 1;
    else t.set(ProfileTutorials::kCompletedPerks, true);
  }
  const bool driverOutstanding = !t.get(ProfileTutorials::kCompletedDriver) || m_driverPending != 0;
  if (!off() && driverDue(*p) && driverOutstanding) {
    // An extra driver completes the tutorial. Without one the perk unlocks are cleared and the
    // mark is raised, which keeps the tutorial outstanding at the next refresh.
    if (anyDriverUnlocked()) {
      t.set(ProfileTutorials::kCompletedDriver, true);
    } else {
      p->unlocks.clearPerkUnlocks();
      m_driverPending = 1;
    }
  }
  // A driver flag that was already set, or was set just above, ends the work here and leaves the
  // energy untouched.
  if (checkDriverUnlocked()) return;
  // while the driver tutorial is due with only the default driver, the player is steered to it
  const bool starve = !off() && driverDue(*p) && (!t.get(ProfileTutorials::kCompletedDriver) || m_driverPending != 0);
  p->driver.setEnergy(-1, starve ? 0 : p->driver.getMaxEnergy(-1));
}

// UiCommon's questions about the lead player and the game data: drivers and liveries and their
// locks, cups, the daily challenge, tutorials and the VIP prompt, goals, the skip-level price,
// the power-up icons of a perk's flags, and the play-assist payment before an event.
#include "ui/common/ui_common.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "base/time/kt_time.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "ui/common/ui_play_assists.h"
#include "ui/common/ui_player_levels.h"
#include "ui/common/ui_featured_events.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <ctime>

namespace {
// The power-up kinds of the flag bits, in the order a perk shows them.
struct FlagIcon {
  uint16_t flag;
  int32_t kind;
};
// The order is not bit order: 0x0020 comes first. It decides both the display order and which
// icons are dropped when an output list is too short. Bits 0x4000 and 0x8000 have no row and are
// ignored.
constexpr FlagIcon kFlagIcons[] = {
    {0x0020, 11}, {0x0001, 1},  {0x0002, 0},  {0x0004, 2},  {0x0008, 5},  {0x0010, 4},  {0x0040, 12},
    {0x0080, 6},  {0x0100, 3},  {0x0200, 17}, {0x0400, 13}, {0x0800, 14}, {0x1000, 16}, {0x2000, 15},
};

// The text of a value; null for an entry without text or with an empty one.
const char* nonEmptyTextOf(const GameValueEntry* entry) {
  const char* text = entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : nullptr;
  return text != nullptr && text[0] != '\0' ? text : nullptr;
}

// A number value, int or float; 0 without one.
float numberOf(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// A missing value reads as 0, so each caller must be correct with 0 as its limit; isVipTutorialDue
// shows two different outcomes.
int32_t intOfValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, 0) : 0;
}

// A missing value, a value that is not a float list and an index past the end all give 0, which
// callers cannot tell from a stored 0.
float floatListEntry(const char* name, uint32_t index) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const KtVector<float>* list = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  return list != nullptr && index < list->count() ? (*list)[index] : 0.0f;
}

// A livery table's row for a name hash: 0 when no name matches (or no table), -1 when a name
// matches but its look-up by name finds no row.
template <class T>
int32_t liveryRowOf(uint32_t nameHash, int32_t (Database::*findIndex)(const char*) const) {
  // Goes from hash to row to name, and then back to a row through findIndex, so the result is the
  // row number that the by-name look-up uses.
  const int32_t matched = databaseRowOfHash(&T::s_typeInfo, nameHash);
  if (matched < 0) return 0;
  const Database* database = Database::instance();
  return database != nullptr ? (database->*findIndex)(databaseRow<T>(matched)->getName()) : -1;
}

// Without a lead profile every item counts as locked. The row belongs to the table that goes with
// the category, so the two must be passed as a matching pair.
bool itemLocked(int32_t category, int32_t row) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile == nullptr || !profile->unlocks.isItemUnlocked(category, row);
}

// A profile holds two separate levels; the cup mode at the moment of the call picks which one is
// read.
uint32_t playerLevelOf(const PlayerProfile& profile) {
  return UiCommon::isFantasyMode() ? profile.driver.fantasyLevel.level : profile.driver.level.level;
}

// A later calendar day; a clock set back before the last display is not one.
bool isLaterDay(const tm& now, const tm& last) {
  // The year is compared first because tm_yday restarts at 0: going from day 364 of one year to
  // day 0 of the next is later, although the day number fell.
  return now.tm_year > last.tm_year || (now.tm_year == last.tm_year && now.tm_yday > last.tm_yday);
}
} // namespace

bool UiCommon::isFantasyMode() {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr && flow->fantasyCups == 1;
}

bool UiCommon::isEventLaunched() {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr && flow->launched != 0;
}

Player* UiCommon::getLeadPlayer() {
  PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

PlayerProfile* UiCommon::getLeadProfile() {
  Player* lead = getLeadPlayer();
  return lead != nullptr ? lead->profile : nullptr;
}

int32_t UiCommon::getDefaultDriverIndex() {
  const Database* database = Database::instance();
  return database != nullptr ? database->findDriverInfoIndex("Default") : -1;
}

// Tries the stored driver, then the "Default" row, then row 0, so -1 comes back only when the
// driver table is empty. A null profile is allowed and starts at the second step.
int32_t UiCommon::getProfileDriver(const PlayerProfile* profile) {
  const int32_t rows = static_cast<int32_t>(databaseRowCount<DriverInfoDatabaseEntry>());
  // A stored row can lie outside the loaded table: with 10 rows, a stored 12 is passed over and
  // the default is used.
  if (profile != nullptr && profile->driver.driver >= 0 && profile->driver.driver < rows) return profile->driver.driver;
  if (rows == 0) return -1;
  // the pages, the panel and the race all take the same driver for a profile without a choice
  const int32_t standard = getDefaultDriverIndex();
  return standard >= 0 ? standard : 0;
}

// Unlike getProfileDriver, which gives a null profile the default driver, this returns -1 when
// there is no lead profile.
int32_t UiCommon::getCurrentDriver() {
  const PlayerProfile* profile = getLeadProfile();
  return profile != nullptr ? getProfileDriver(profile) : -1;
}

// An empty driver table gives -1, which is stored as 0 so that selectedDriver is not negative;
// getSelectedDriverInfo still returns null for it, as row 0 does not exist.
void UiCommon::resetSelectedDriver() {
  const int32_t driver = getProfileDriver(getLeadProfile());
  selectedDriver = driver >= 0 ? driver : 0;
}

void UiCommon::validateProfileDriver() {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  // The -1 test comes first, so the unlocks are not asked about row -1. The profile is changed in
  // memory only; no save is made here. If no default row is found, the driver can stay negative,
  // which getProfileDriver handles.
  if (profile->driver.driver == -1 || !profile->unlocks.isItemUnlocked(kUnlockDrivers, profile->driver.driver))
    profile->driver.driver = getDefaultDriverIndex();
}

// A kTypeOwnName driver is named by its own LocalisationName, and useLivery and female are
// ignored. Other drivers are named by their livery. The result is null, not "", when there is no
// key to localise.
const char* UiCommon::getDriverDisplayName(const DriverInfoDatabaseEntry* driver, int32_t useLivery, int32_t female) const {
  if (driver == nullptr) return nullptr;
  if (driver->Type == DriverInfoDatabaseEntry::kTypeOwnName) {
    const char* key = nonEmptyTextOf(driver->LocalisationName);
    return key != nullptr ? localise(key) : nullptr;
  }
  const Database* database = Database::instance();
  const char* liveryName = nonEmptyTextOf(driver->DriverLivery);
  const DriverLiveryDatabaseEntry* livery = database != nullptr && liveryName != nullptr ? database->findDriverLivery(liveryName) : nullptr;
  // a driver whose livery is missing has no name to show
  if (livery == nullptr) return nullptr;
  // female matters only when useLivery is 1: then 1 picks LocalisationNameFemale and anything else
  // LocalisationTitle. With useLivery 0 and female 1, getLocalisationTitle still supplies the key.
  const char* key = useLivery != 1 ? livery->getLocalisationTitle()
                    : female == 1  ? nonEmptyTextOf(livery->LocalisationNameFemale)
                                   : nonEmptyTextOf(livery->LocalisationTitle);
  return key != nullptr ? localise(key) : nullptr;
}

const char* UiCommon::getDriverDisplayNameByIndex(uint32_t row, int32_t useLivery, int32_t female) const {
  return getDriverDisplayName(databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(row)), useLivery, female);
}

// There is no split by Type here: even a driver with its own name takes its description from the
// livery, so without a livery row the result is null.
const char* UiCommon::getDriverDescription(const DriverInfoDatabaseEntry* driver) const {
  if (driver == nullptr) return nullptr;
  const Database* database = Database::instance();
  const char* liveryName = nonEmptyTextOf(driver->DriverLivery);
  const DriverLiveryDatabaseEntry* livery = database != nullptr && liveryName != nullptr ? database->findDriverLivery(liveryName) : nullptr;
  return livery != nullptr ? localise(livery->getLocalisationDesc()) : nullptr;
}

bool UiCommon::isDriverLocked(int32_t row) { return itemLocked(kUnlockDrivers, row); }

// Unlocks are kept by row, so the name hash is turned into a row first. The kart and outfit
// versions differ in table, look-up and unlock category, and these three must stay matched.
bool UiCommon::isKartLiveryLocked(uint32_t nameHash) {
  return itemLocked(kUnlockLiveries, liveryRowOf<KartLiveryDatabaseEntry>(nameHash, &Database::findKartLiveryIndex));
}

bool UiCommon::isDriverLiveryLocked(uint32_t nameHash) {
  return itemLocked(kUnlockOutfits, liveryRowOf<DriverLiveryDatabaseEntry>(nameHash, &Database::findDriverLiveryIndex));
}

// Counts the cups of the current mode, and getCup indexes the same mode's list. After a mode
// change an old index or count may no longer fit.
int32_t UiCommon::getCupCount() { return static_cast<int32_t>(UiFlowManager::cupCount(UiCommon::isFantasyMode())); }

const CupDatabaseEntry* UiCommon::getCup(uint32_t index) {
  // An index above 0x7FFFFFFF would turn negative in the cast, so it is rejected first.
  return index > 0x7FFFFFFFu ? nullptr : UiFlowManager::findCup(static_cast<int32_t>(index), UiCommon::isFantasyMode());
}

// The value may be a list or a plain number. A list counts by its length, not its contents: a list
// of 5 entries gives 5, while a plain 12 gives 12.
int32_t UiCommon::getFantasyLevelRequirement() {
  const GameValueEntry* requirement = GameValueDatabase::findValue("events.FantasyCups.levelRequirement");
  if (requirement == nullptr || requirement->value == nullptr) return 0;
  if (const KtVector<int32_t>* list = GameValueIntList::getList(requirement->value)) return static_cast<int32_t>(list->count());
  return GameValueInt::read(requirement->value, 0);
}

// A profile with hasFantasyCup set is never pending. Otherwise the ordinary level is compared, not
// the fantasy one; a missing requirement reads as 0, which no level is below.
bool UiCommon::isFantasyLevelPending() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || profile->driver.hasFantasyCup != 0) return false;
  // Widening to 64 bits keeps the comparison signed, so a negative requirement is not read as a
  // huge unsigned number.
  return static_cast<int64_t>(profile->driver.level.level) < getFantasyLevelRequirement();
}

// The profile's stats pick the track with the random held by UiCommon, so both must exist.
// kNoTrack becomes -1, so callers have one value to test for "no track".
int32_t UiCommon::getDailyTrack(int32_t day) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  UiCommon* common = instance();
  if (profile == nullptr || common == nullptr) return -1;
  const uint32_t track = profile->stats.getDailyTrack(day, common->random);
  return track == ProfileStats::kNoTrack ? -1 : static_cast<int32_t>(track);
}

// Blends the track's two target times by level, then scales by the day's factor. With low 60, high
// 50, level 15 and factor 1.2, t is 0.5, the blend 55 and the target 66. t is not clamped, so
// levels past 30 continue along the same line.
float UiCommon::getDailyChallengeTarget() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return 0.0f;
  const uint32_t day = profile->stats.currentDay;
  const int32_t trackRow = getDailyTrack();
  const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(trackRow);
  const BaseDatabaseEntry* base = track != nullptr ? track->base : nullptr;
  const float t = static_cast<float>(playerLevelOf(*profile)) / 30.0f;
  const float low = base != nullptr ? numberOf(base->lowTargetTime) : 0.0f;
  const float high = base != nullptr ? numberOf(base->highTargetTime) : 0.0f;
  // The performance tier picks the list and currentDay the entry. A day past the end of the list
  // gives factor 0, and so a target of 0.
  const float factor = floatListEntry(KtApplication::performanceTier() == 0 ? "unlocks.dailyprize.parMultiplierLow"
                                                                            : "unlocks.dailyprize.parMultiplier", day);
  return (low * (1.0f - t) + high * t) * factor;
}

// Returns 1 for unavailable and 0 for available. An active session or a chosen race mode gives 0
// at once, before the clock or the profile is looked at.
int32_t UiCommon::isDailyChallengeUnavailable() const {
  if (NetworkMessaging::get().isSessionActive()) return 0;
  const UiFlowManager* flow = UiFlowManager::instance();
  if (flow != nullptr && flow->raceMode != UiFlowManager::kNoRaceMode) return 0;
  // Without a valid server time the answer is 1 whatever the profile holds; automation is let
  // through to the profile's own check. A missing profile also gives 1.
  if (serverTimeValid || UiAutomation::isRunning()) {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    return profile != nullptr && profile->stats.canCollectDailyPrize() ? 0 : 1;
  }
  return 1;
}

// Without a lead player or a featured-events table the three outputs are not written, so callers
// should initialise them.
void UiCommon::generateSpecialEvents(int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode) {
  Player* lead = getLeadPlayer();
  UiFeaturedEvents* table = UiFeaturedEvents::get();
  if (lead != nullptr && table != nullptr) (void)table->refreshSpecialEvents(*lead, outClass, outTrack, outRaceMode, false);
}

// The flow manager's skip flag takes precedence: with it set, tutorial 0 counts as done whatever
// its own flag says.
bool UiCommon::isFirstTutorialDone() {
  const UiFlowManager* flow = UiFlowManager::instance();
  if (flow != nullptr && flow->tutorialsSkipped != 0) return true;
  return UiTutorials::isDone(0);
}

bool UiCommon::isVip() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr && profile->unlocks.isVip != 0;
}

// Due only when each test passes: not a VIP, enough single-player events, fewer showings than the
// limit, and no showing yet today.
bool UiCommon::isVipTutorialDue() const {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || profile->unlocks.isVip != 0) return false;
  // A missing limit reads as 0 and lets every profile past this test. On the next line a missing
  // limit does the opposite: any count is at least 0, so the prompt is never due.
  if (static_cast<int64_t>(profile->stats.totalSinglePlayerEvents) < intOfValue("tutorials.eventsTillVipTutorial")) return false;
  if (static_cast<int64_t>(profile->tutorials.shownVipOfferCount) >= intOfValue("tutorials.numVipTutorials")) return false;
  tm now{}, last{};
  // If either time cannot be converted, the prompt is not due. Both are converted to local time,
  // so the day changes at local midnight.
  if (KtTime::toLocalTime(getCurrentTime(), now) == 0 ||
      KtTime::toLocalTime(static_cast<int32_t>(profile->tutorials.lastVipOfferDisplay), last) == 0)
    return false;
  // Calendar days count, not elapsed hours: shown at 23:50, the prompt can be due again at 00:10.
  return isLaterDay(now, last);
}

// The tests run left to right, so checkDriverUnlocked is called only outside automation and
// outside a network session.
bool UiCommon::isPostEventPromptDue() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return !UiAutomation::isRunning() && !NetworkMessaging::get().isSessionActive() &&
         UiTutorials::checkDriverUnlocked() && profile != nullptr && profile->driver.postEventResult != 0;
}

bool UiCommon::isGoalAchieved(int32_t slot) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || slot < 0 || slot >= static_cast<int32_t>(ProfileUnlocks::kGoalSlots)) return false;
  const UnlockGoalSlot& goal = profile->unlocks.goalSlots[slot];
  // Bit 0 of bits[0] gates the whole slot. While it is clear the goal is not achieved, and both
  // counter getters below return 0, whatever the other fields hold.
  return (goal.bits[0] & 1u) != 0 && goal.achieved != 0;
}

// 0 covers a missing profile, a slot out of range and a slot with its gate bit clear, as well as a
// real count of 0.
int32_t UiCommon::getGoalPreviousCounter(int32_t slot) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || slot < 0 || slot >= static_cast<int32_t>(ProfileUnlocks::kGoalSlots)) return 0;
  const UnlockGoalSlot& goal = profile->unlocks.goalSlots[slot];
  return (goal.bits[0] & 1u) != 0 ? static_cast<int32_t>(goal.previousCounter) : 0;
}

int32_t UiCommon::getGoalCounter(int32_t slot) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || slot < 0 || slot >= static_cast<int32_t>(ProfileUnlocks::kGoalSlots)) return 0;
  const UnlockGoalSlot& goal = profile->unlocks.goalSlots[slot];
  return (goal.bits[0] & 1u) != 0 ? static_cast<int32_t>(goal.counter) : 0;
}

// The missing table is logged because the returned 0 alone could not be told from a price of 0.
int32_t UiCommon::getSkipLevelGemPrice(uint32_t xp, int32_t level) {
  const UiPlayerLevels* table = UiPlayerLevels::get();
  if (table == nullptr) {
    KtLog::outputArgs("GAME", "UiCommon: no player-level table for the skip-level price\n");
    return 0;
  }
  return table->getSkipLevelGemPrice(xp, level);
}

// Fills all of out with -1 first, so places past the returned count are marked unused. Flags
// 0x0023 with count 4 give 11, 1, 0, -1 and return 3; with count 2 the 0 is dropped and 2 is
// returned.
uint32_t UiCommon::listFlagIcons(uint16_t flags, int32_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = -1;
  uint32_t written = 0;
  for (const FlagIcon& icon : kFlagIcons)
    if ((flags & icon.flag) != 0 && written < count) out[written++] = icon.kind;
  return written;
}

// Adds to a list that may already hold icons, so the icons of several perks can be gathered with
// each kind shown once. A list holding 1, merged with flags 0x0021, becomes 1, 11. listCount must
// be right on entry, and unused places are not filled.
void UiCommon::mergeFlagIcons(uint16_t flags, int32_t* list, uint32_t& listCount, uint32_t capacity) {
  for (const FlagIcon& icon : kFlagIcons) {
    if ((flags & icon.flag) == 0 || std::find(list, list + listCount, icon.kind) != list + listCount) continue;
    // Once the list is full, further kinds are dropped without notice to the caller.
    if (listCount < capacity) list[listCount++] = icon.kind;
  }
}

// Returns 1 at or above the limit, even when there is no popup requester to show the warning.
int32_t UiCommon::checkTooManyPerks() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // Holding exactly kTooManyPerks perks already counts as too many.
  if (profile == nullptr || profile->unlocks.getTotalCount(kUnlockPerks) < static_cast<uint32_t>(kTooManyPerks)) return 0;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestTooManyPerksWarning();
  return 1;
}

// Below the limit, or without a popup requester, closeCallback is not passed on and the caller is
// not told. Work that must happen in any case cannot wait for it.
void UiCommon::warnTooManyPerks(const UiPopupButtonCallback* closeCallback) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || profile->unlocks.getTotalCount(kUnlockPerks) < static_cast<uint32_t>(kTooManyPerks)) return;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestTooManyPerks(closeCallback);
}

bool UiCommon::hasPendingPerkUnlocks() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || NetworkMessaging::get().isSessionActive()) return false;
  return profile->unlocks.perkSlotId != 0;
}

void UiCommon::closeNetworkOverlays() {
  // The same kinds as in payForPlayAssists, except 6, which is left queued here.
  for (int32_t kind : {0, 3, 2, 4, 5, 8}) UiOverlays::get().cancelQueuedPopups(kind);
}

// The queued popups are cancelled before anything is tested, so this happens even without a lead
// player. Then assistsPaid stops a second payment; it is read here but not set.
void UiCommon::payForPlayAssists() {
  for (int32_t kind : {0, 3, 2, 4, 5, 6, 8}) UiOverlays::get().cancelQueuedPopups(kind);
  Player* lead = getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr || lead->profile->driver.assistsPaid != 0) return;
  UiPlayAssists* assists = UiPlayAssists::get();
  if (assists == nullptr) return;  // no play-assist table was ever made: nothing is equipped to pay for
  // Affordability is tested before the payment, so a player who cannot pay takes the cancel path
  // below and is not charged here.
  if (assists->canAffordEquipped(lead)) {
    (void)assists->payForEquipped(lead, false);
    // Saves right after the payment, so that the charge is stored before the event goes on.
    if (SaveSystem* saves = SaveSystem::get()) saves->save();
    return;
  }
  // Set before the popup is requested, so the cancellation is recorded even when there is no
  // requester to show it.
  lead->profile->driver.assistsCancelled = 1;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestBonusesCancelled();
}

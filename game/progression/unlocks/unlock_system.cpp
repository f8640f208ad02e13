// The unlock system: the entry loader, the ten-frame evaluation rotation, achievements and goals
// written into the profiles, and the unlock scan. The race hooks are in unlock_system_race.cpp.
#include "progression/unlocks/unlock_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/achievements_system.h"
#include "framework/analytics_events.h"
#include "framework/analytics/analytics_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/race_flow_queries.h"
#include "framework/race_flow_state.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_monitor.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "framework/race_settings.h"
#include "progression/event/race_view.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

// Builds unlock entries from the game value tables and turns what they count into profile items,
// achievement reports and goal events. activate reads the tables and starts the loader; each
// update then builds at most one row, evaluates one batch of every active list and moves the
// unlock scan on a little. finishLoading sets the batch size, gives local entrants their counters
// and switches achievements on. The counters belong to m_counters and entrants only borrow them,
// so code here tests the pointer before use. Goal entries come and go with the profiles' goal
// slots and share counter rows.
KT_DEFINE_TYPE(UnlockSystem, "UnlockSystem", &UnlockSystemBase::s_typeInfo);

namespace unlock_system_detail {
// The first system constructed; it is not owned here, and its destructor sets this back to null.
UnlockSystem* g_instance = nullptr;

// The scan's categories in their order, with the table each reads.
struct ScanCategory {
  // The index used by the profile and by categoryCounts. scanCategory is something else: the
  // position in kScan.
  int32_t category;
  const char* path;
  const char* type;
  const char* licenceField;
};
// Tracks and race modes read their licence from another field than the remaining tables, hence the
// field name in each row.
constexpr ScanCategory kScan[] = {{kUnlockTracks, "tracks.Tracks", "Track", "license_new"},
                                  {kUnlockRaceModes, "racemodes", "RaceMode", "license_new"},
                                  {kUnlockDrivers, "driver_info", "DriverInfo", "license"},
                                  {kUnlockOutfits, "driver_liveries", "DriverLivery", "license"},
                                  {kUnlockLiveries, "kart_liveries", "KartLivery", "license"}};
constexpr uint32_t kScanCount = sizeof(kScan) / sizeof(kScan[0]);

// The text of a row's value: a String's characters, an Int written out, else "".
const char* textOf(const GameValueCollection& row, const char* key, char* buffer, size_t size) {
  // An Int is written into buffer, so the result lives no longer than buffer does; for other types
  // buffer stays untouched.
  const GameValue* value = row.getField(key)->value;
  if (value != nullptr && value->getType() == GameValueType::kInt) {
    std::snprintf(buffer, size, "%d", GameValueInt::read(value));
    return buffer;
  }
  return GameValueString::read(value);
}

using game_value_reads::rowBool;
using game_value_reads::rowFloat;
using game_value_reads::rowInt;

// A negative count is raised to 0 because callers cast the result to unsigned, where -1 would
// become over four billion rows.
int32_t rowCount(const char* path, const char* type) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return 0;
  GameValueCollection collection(values, path, type);
  return std::max(collection.getCount(), 0);
}

// The size is spelled out because array parameters are pointers, and sizeof(a) would give the size
// of a pointer.
bool sameDescriptor(const uint32_t a[4], const uint32_t b[4]) { return std::memcmp(a, b, 4 * sizeof(uint32_t)) == 0; }
} // namespace unlock_system_detail

using unlock_system_detail::g_instance;

UnlockSystem::UnlockSystem() {
  // Only the first system publishes itself and its services. A second one still wires up its own
  // members but leaves the installed ones in place.
  if (g_instance == nullptr) {
    g_instance = this;
    storeServices.perks = &perkRarity;
    StoreServices::install(&storeServices);
    UiGoals::install(&goalTable);
  }
  goalTable.system = this;
  dailyPrizes.perks = &perkRarity;
  goalTable.plugInto(*this);
  registerUnlockMonitors(*this);
  // These pointers lead to members of this same object, so the system must stay at one address for
  // its whole life.
  experienceAwards.levels = &playerLevels;
  experienceAwards.bonus = &globalBonus;
  experienceAwards.perkSlots = &perkSlots;
  // Delegate i belongs to row i of kHandlers here and in initialise, so the two arrays must keep
  // the same length and order, and the 10 in both loops must follow them.
  for (uint32_t i = 0; i < 10; ++i) {
    m_delegates[i].priority = kHandlers[i].priority;
    m_delegates[i].callback = MessageDelegate::Callback::fromMember(this, kHandlers[i].method);
  }
}

UnlockSystem::~UnlockSystem() {
  (void)shutdown();
  if (g_instance == this) {
    g_instance = nullptr;
    // Uninstalled only while still the installed one, so services that someone else has put in
    // place since then survive.
    if (&StoreServices::get() == &storeServices) StoreServices::install(nullptr);
    if (UiGoals::get() == &goalTable) UiGoals::install(nullptr);
  }
}

GameSubsystem* UnlockSystem::make(KtIAllocPool* heap) { return ktPoolNew<UnlockSystem>(heap); }

UnlockSystem* UnlockSystem::instance() { return g_instance; }

KtErrorCode UnlockSystem::initialise() {
  MessageSystem* bus = MessageSystem::get();
  KT_FAIL_IF(bus == nullptr, KtErr::kMissingObject, "UnlockSystem: no message bus to hear the race on");
  // The first failure ends the call; subscriptions made before it stay in place until shutdown.
  for (uint32_t i = 0; i < 10; ++i)
    if (KtErrorCode code = bus->subscribe(kHandlers[i].event, &m_delegates[i]))
      return KT_FAIL(code, "UnlockSystem: cannot hear \"%s\"", kHandlers[i].event);
  return 0;
}

// Also run by the destructor, so after an explicit shutdown it runs a second time, on lists that
// are already empty. Entries go before the counters they write to.
KtErrorCode UnlockSystem::shutdown() {
  if (MessageSystem* bus = MessageSystem::get())
    for (MessageDelegate& delegate : m_delegates) bus->unsubscribe(delegate.hash, &delegate);
  goals.clear();
  achievements.clear();
  positiveActions.clear();
  // an entrant still listed must not keep counters that are gone
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    for (auto& held : m_counters)
      if (held.first == it.get() && it.get()->unlockCounters == held.second.get()) it.get()->unlockCounters = nullptr;
  m_counters.clear();
  // -1 means no loading, so update stops calling loadStep.
  loaderCursor = -1;
  return 0;
}

// Duplicate names are accepted, and findMonitor walks the list in order, so the earliest
// registration wins.
void UnlockSystem::registerMonitor(const char* name, UnlockMonitorFactory factory) {
  if (name != nullptr && factory != nullptr) m_monitors.emplace_back(name, factory);
}

UnlockMonitorFactory UnlockSystem::findMonitor(const char* name) const {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (const auto& monitor : m_monitors)
    if (monitor.first == name) return monitor.second;
  return nullptr;
}

const char* UnlockSystem::findMonitorName(UnlockMonitorFactory factory) const {
  // the catalogue's texts are static; a name registered elsewhere may not live as long as a monitor
  const UnlockMonitorCatalogueRow* catalogue = unlockMonitorCatalogue();
  // A factory registered from outside the catalogue is not found here, even though findMonitor
  // knows it by name.
  for (uint32_t i = 0; i < kUnlockMonitorCount; ++i)
    if (catalogue[i].make == factory) return catalogue[i].name;
  return "";
}

void UnlockSystem::activate() {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values != nullptr) {
    const GameValueEntry* ratio = values->lookup("unlocks.parameters.slipstream_achievement_speedratio");
    slipstreamSpeedRatio = ratio != nullptr ? GameValueFloat::readNumber(ratio->value) : 0.0f;
  }
  // Has to come before the loader and the scan run, since both compare their cursors with these
  // counts.
  countCategories();
  playerLevels.load();
  experienceAwards.load();
  globalBonus.load();
  goalTable.load(this);
  dailyPrizes.load();
  dailySpinner.load(&random);
  driverRota.load();
  eventGeneration.load(&random);
  perkSlots.load();
  perkRarity.load(&random);
  playAssists.load();
  store.load();
  currencyPacks.load();
  const PlayersSystem* players = PlayersSystem::get();
  store.logPacks(players != nullptr ? players->getLeadPlayer() : nullptr);
  enabled = 1;
  // No entry is built here: cursor 0 makes update load one row per call until finishLoading sets
  // it back to -1. The entry lists are not cleared, so activating again needs a shutdown first, or
  // the rows are appended a second time.
  loaderCursor = 0;
}

void UnlockSystem::countCategories() {
  using unlock_system_detail::rowCount;
  positiveActionCount = static_cast<uint32_t>(rowCount("unlocks.eventxpaward", "PositiveAction"));
  achievementCount = static_cast<uint32_t>(rowCount("unlocks.achievements", "Achievement"));
  categoryCounts[kUnlockPositiveAction] = positiveActionCount;
  categoryCounts[kUnlockAchievement] = achievementCount;
  uint32_t goals3 = 0;
  if (GameValueDatabase* values = GameValueDatabase::instance()) {
    const int32_t tiers = rowCount("unlocks.goals", "Tier");
    GameValueCollection tierTable(values, "unlocks.goals", "Tier");
    const int32_t rows = rowCount("unlocks.goals.Tiers", "TierDescription");
    // Descriptions beyond the last tier reuse that tier, and each goal row counts three times.
    // With tiers of 10 and 12 goals and three descriptions, the sum is 3 * (10 + 12 + 12) = 102.
    // The tiers > 0 test keeps the index from becoming -1.
    for (int32_t t = 0; t < rows && tiers > 0; ++t) {
      GameValueCollection tier = tierTable.getInstance(std::min(t, tiers - 1));
      GameValueCollection goalRows = GameValueCollection::initChild(tier, "Goal");
      goals3 += 3u * static_cast<uint32_t>(std::max(goalRows.getCount(), 0));
    }
  }
  categoryCounts[kUnlockGoals] = goals3;
  // Walks the same table as scanStep, so a category added to kScan gets its count without a change
  // here.
  for (const unlock_system_detail::ScanCategory& scan : unlock_system_detail::kScan)
    categoryCounts[scan.category] = static_cast<uint32_t>(rowCount(scan.path, scan.type));
  categoryCounts[kUnlockPlayAssists] = static_cast<uint32_t>(rowCount("unlocks.playassists", "PlayAssist"));
  categoryCounts[kUnlockPerks] = 0;
  categoryCounts[kUnlockPerksPack] = static_cast<uint32_t>(rowCount("unlocks.perks.boosters", "PerkBooster"));
}

// One cursor covers both tables. With 3 positive actions and 5 achievements, steps 0 to 2 load
// actions, 3 to 7 load achievements 0 to 4, and step 8 finishes. The subtraction cannot wrap,
// because it is reached only when n is at least positiveActionCount.
void UnlockSystem::loadStep() {
  const uint32_t n = static_cast<uint32_t>(loaderCursor);
  if (n < positiveActionCount) {
    loadPositiveAction(n);
  } else if (n - positiveActionCount < achievementCount) {
    loadAchievement(n - positiveActionCount);
  } else {
    // finishLoading sets the cursor to -1, and the return skips the increment that would turn it
    // into 0 and load everything again.
    finishLoading();
    return;
  }
  ++loaderCursor;
}

void UnlockSystem::attachRowMonitor(UnlockEntry& entry, GameValueCollection& row, const char* nameKey,
                                    const char* valueKey, const char* timerKey, const char* minTimerKey) {
  // Four buffers, because the name and the three values may all be Ints written out, and the value
  // texts must stay intact side by side until attachMonitor has been called.
  char buffers[4][32];
  const char* name = unlock_system_detail::textOf(row, nameKey, buffers[3], sizeof(buffers[3]));
  const UnlockMonitorFactory factory = findMonitor(name);
  if (factory == nullptr) return;  // no monitor named, or one not registered
  const char* texts[3];
  for (int32_t i = 0; i < 3; ++i) {
    char key[48];
    // valueKey is used as the format, so it must hold exactly one integer conversion: "value_%i"
    // becomes value_1, value_2 and value_3.
    std::snprintf(key, sizeof(key), valueKey, i + 1);
    texts[i] = unlock_system_detail::textOf(row, key, buffers[i], sizeof(buffers[i]));
  }
  (void)entry.attachMonitor(factory, texts, unlock_system_detail::rowFloat(row, timerKey),
                            unlock_system_detail::rowFloat(row, minTimerKey));
}

void UnlockSystem::loadPositiveAction(uint32_t n) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return;
  GameValueCollection row = GameValueCollection(values, "unlocks.eventxpaward", "PositiveAction").getInstance(static_cast<int32_t>(n));
  auto entry = std::make_unique<UnlockEntry>(this, false, 1, 0, unlock_system_detail::rowBool(row, "ooe"),
                                             UnlockEntrySource::PositiveAction, 0, n, 0, false, UnlockLogic::Immediate);
  // A row whose monitor is not found still gets its entry, which keeps list positions equal to row
  // numbers.
  attachRowMonitor(*entry, row, "monitor", "value_%i", "timer", "min_timer");
  positiveActions.push_back(std::move(entry));
}

void UnlockSystem::loadAchievement(uint32_t r) {
  using unlock_system_detail::rowInt;
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return;
  GameValueCollection row = GameValueCollection(values, "unlocks.achievements", "Achievement").getInstance(static_cast<int32_t>(r));
  const int32_t counter = rowInt(row, "_counter");
  const int32_t allCounter = rowInt(row, "_all_counter");
  const GameValueEntry* maskEntry = row.findField("_all_mask");
  const int32_t allMask = maskEntry != nullptr ? GameValueInt::read(maskEntry->value) : 0;
  UnlockLogic logic = UnlockLogic::Immediate;
  uint64_t mask = 0;
  // The first nonzero field decides: an explicit mask beats the number of bits, which beats the
  // plain counter. With all three at zero the logic stays Immediate.
  if (allMask != 0) {
    logic = UnlockLogic::AllMask;
    // Widening through int64_t extends the sign, so an Int of -1 asks for all 64 bits.
    mask = static_cast<uint64_t>(static_cast<int64_t>(allMask));
  } else if (allCounter != 0) {
    logic = UnlockLogic::AllMask;
    // Builds a mask of the lowest allCounter bits: 5 gives (1 << 5) - 1 = 31, bits 0 to 4. From 64
    // on the full mask is used, since shifting a 64-bit value by 64 is undefined.
    mask = allCounter >= 64 ? ~uint64_t{0} : (uint64_t{1} << static_cast<uint32_t>(allCounter & 63)) - 1;
  } else if (counter != 0) {
    // maxlogic wins when a row sets both flags.
    logic = unlock_system_detail::rowBool(row, "maxlogic")         ? UnlockLogic::Max
            : unlock_system_detail::rowBool(row, "_inc_by_value") ? UnlockLogic::IncByValue
                                                                  : UnlockLogic::Count;
  }
  // With a mask and a counter of 2 or more, the entry asks for that many different bits instead of
  // the whole mask. A counter of 0 or 1 leaves it at AllMask.
  if (logic == UnlockLogic::AllMask && counter >= 2) logic = UnlockLogic::DistinctCount;
  auto entry = std::make_unique<UnlockEntry>(this, false, static_cast<uint32_t>(counter), rowInt(row, "_racemode_condition"),
                                             unlock_system_detail::rowBool(row, "_allowed_ooe"),
                                             UnlockEntrySource::Achievement, 1, r, mask, true, logic);
  attachRowMonitor(*entry, row, "_monitor_1", "_value_1_%i", "_timer_1", "_min_timer_1");
  achievements.push_back(std::move(entry));
}

void UnlockSystem::finishLoading() {
  const size_t most = std::max(positiveActions.size(), achievements.size());
  // Rounded up, so that one turn of the ring covers the longer of the two lists: with a ring of
  // 10, 43 entries give (43 + 9) / 10 = 5 per frame.
  batchSize = static_cast<uint32_t>((most + kRing - 1) / kRing);
  loaderCursor = -1;
  // Entrants get their counters before the entries are activated, because a requirement's refresh
  // passes over an entrant that has none.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) prepareEntrant(it.get());
  evaluateAchievements = 1;
  for (std::unique_ptr<UnlockEntry>& entry : achievements) entry->activateForRace();
  // loaded after the race was entered: the positive actions missed their activation
  if (evaluatePositiveActions != 0)
    for (std::unique_ptr<UnlockEntry>& entry : positiveActions) entry->activateForRace();
  KtLog::outputArgs("GAME", "UnlockSystem: %zu positive actions and %zu achievements built, %u a frame in turn\n",
                    positiveActions.size(), achievements.size(), batchSize);
}

float UnlockSystem::advanceRing(float dt) {
  // Every slot gathers time but only one is emptied per call, so the result is the time since that
  // slot's last turn. With 10 slots and steady frames of 0.016 s that is about 0.16 s.
  for (float& time : frameTime) time += dt;
  const float t = frameTime[ringIndex];
  frameTime[ringIndex] = 0.0f;
  // The index moves on before evaluateBatch reads it, so batch 1 runs with the time of slot 0.
  // That pairing is the same on every turn, so a batch still receives the time since its own last
  // turn.
  ringIndex = (ringIndex + 1) % kRing;
  return t;
}

KtErrorCode UnlockSystem::update(float dt) {
  // Loading runs beside evaluation and scan, which do not wait for it.
  if (loaderCursor != -1) loadStep();
  evaluateBatch(advanceRing(dt));
  scanStep();
  return 0;
}

void UnlockSystem::evaluateBatch(float t) {
  // Goals pause during a tutorial, in the challenge mode and without valid race settings. A
  // missing race view does not stop them, a missing settings store does.
  const bool goalsNow = [this] {
    if (evaluateGoals == 0) return false;
    const RaceView* race = RaceView::get();
    const RaceSettingsStore* store = RaceSettingsStore::get();
    if (race != nullptr && race->isTutorialActive()) return false;
    return store != nullptr && store->getCurrent().valid != 0 && !store->isMode(RaceModeTable::kChallengeSlot);
  }();
  // The same range applies to all three lists, so a shorter list has turns with nothing to do.
  // With a batch size of 5, index 3 covers entries 15 to 19, and a list of 8 is left alone.
  const uint32_t begin = ringIndex * batchSize;
  const std::pair<Entries*, bool> lists[3] = {
      {&positiveActions, evaluatePositiveActions != 0}, {&achievements, evaluateAchievements != 0}, {&goals, goalsNow}};
  for (const auto& [list, on] : lists) {
    if (!on) continue;
    // an award may add or remove goal entries: the batch is walked by index
    for (uint32_t i = begin; i < std::min<size_t>(begin + batchSize, list->size()); ++i) {
      UnlockEntry& entry = *(*list)[i];
      if (list == &positiveActions) evaluatePositiveAction(entry);
      else if (list == &achievements) evaluateAchievement(entry);
      else evaluateGoal(entry);
      // Evaluating may have removed and destroyed this entry, so update runs only if the same
      // object still stands at position i.
      if (i < list->size() && (*list)[i].get() == &entry) entry.update(t);
    }
  }
}

void UnlockSystem::evaluatePositiveAction(UnlockEntry& entry) {
  // Every entrant with counters is evaluated, but only a local player with a profile is credited.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    if (entrant->unlockCounters == nullptr) continue;
    if (entry.evaluate(entrant) != UnlockEntry::kAchieved) continue;
    Player* player = entrant->player;
    if (player != nullptr && player->isLocal() && player->profile != nullptr) {
      (void)player->profile->unlocks.addItem(kUnlockPositiveAction, static_cast<int32_t>(entry.id), 1);
      entrant->unlockCounters->addAward(kUnlockPositiveAction, entry.id, 1);
      KtLog::outputArgs("GAME", "UnlockSystem: positive action %u counted for local player %u by \"%s\"\n", entry.id,
                        player->localIndex, entry.monitorName());
    }
    // Reached for each entrant that achieved the action, credited or not.
    entry.reset(entrant, false, 0, true, nullptr);
  }
}

void UnlockSystem::evaluateAchievement(UnlockEntry& entry) {
  const PlayersSystem* players = PlayersSystem::get();
  // Unlike positive actions, achievements are counted for local players only, each through the
  // entrant that currently stands for them.
  for (uint32_t p = 0; players != nullptr && p < players->getLocalPlayerCount(); ++p) {
    Player* player = players->getLocalPlayer(p);
    Entrant* entrant = entrantOfPlayer(player);
    if (entrant == nullptr || entrant->unlockCounters == nullptr) continue;
    const int32_t result = entry.evaluate(entrant);
    if (result == UnlockEntry::kProgressed) {
      // a distance counter progresses all race long: its first step in the plain log
      if (KtLog::frameTraces() || entry.progressLogged == 0)
        KtLog::outputArgs("GAME", "UnlockSystem: achievement %u progressed for local player %u by \"%s\"%s\n", entry.id, p,
                          entry.monitorName(), KtLog::frameTraces() ? "" : " (further steps with --log-frames)");
      entry.progressLogged = 1;
      reportAchievementProgress(player, entry.id, entry.logic, entry.target, entry.allMask);
    } else if (result == UnlockEntry::kAchieved) {
      // An achievement the profile already holds is not reported or awarded again, though its
      // entry is still reset below.
      if (player->profile != nullptr && !player->profile->unlocks.isItemUnlocked(kUnlockAchievement, static_cast<int32_t>(entry.id))) {
        KtLog::outputArgs("GAME", "UnlockSystem: achievement %u achieved by local player %u, counted by \"%s\"\n", entry.id,
                          p, entry.monitorName());
        reportComplete(entry.id, 1);
        (void)player->profile->unlocks.unlockItem(kUnlockAchievement, static_cast<int32_t>(entry.id));
        entrant->unlockCounters->addAward(kUnlockAchievement, entry.id, 1);
      }
      entry.reset(entrant, false, 1, true, nullptr);
    }
  }
}

// flush is passed on to the service: single awards send 1, while resyncAchievements sends 0 for
// each entry and flushes once at the end. Without a service the call only logs.
void UnlockSystem::reportComplete(uint32_t id, int32_t flush) {
  KtLog::outputArgs("GAME", "UnlockSystem: achievement %u reported complete\n", id);
  if (AchievementsSystem* service = AchievementsSystem::get()) (void)service->unlock(static_cast<int32_t>(id), flush);
}

float UnlockSystem::getAchievementPercent(const Player* player, uint32_t id, UnlockLogic logic, uint32_t target,
                                          uint64_t mask) const {
  if (player == nullptr || player->profile == nullptr) return 0.0f;
  const uint64_t v = player->profile->unlocks.getAchievementCounter(static_cast<int32_t>(id));
  // DistinctCount and AllMask store a set of bits in the counter, so their progress is the number
  // of bits set; the other logics use the counter as a plain number.
  const uint32_t bits = static_cast<uint32_t>(std::popcount(v));
  // a row without a target or mask has no share to report
  switch (logic) {
  // Integer division drops the fraction before the cast: 3 bits of a target of 8 give 300 / 8 =
  // 37, not 37.5.
  case UnlockLogic::DistinctCount: return target != 0 ? static_cast<float>(bits * 100u / target) : 0.0f;
  case UnlockLogic::AllMask: {
    // Here the share is taken of the mask's own bits: 2 set of a mask with 5 gives 40.
    const uint32_t of = static_cast<uint32_t>(std::popcount(mask));
    return of != 0 ? static_cast<float>(bits * 100u / of) : 0.0f;
  }
  case UnlockLogic::Count:
  case UnlockLogic::IncByValue:
  case UnlockLogic::Max:
    return target != 0 ? static_cast<float>(static_cast<uint32_t>(v) * 100u / target) : 0.0f;
  default: return 0.0f;
  }
}

void UnlockSystem::reportAchievementProgress(Player* player, uint32_t id, UnlockLogic logic, uint32_t target, uint64_t mask) {
  if (player == nullptr) return;
  const float percent = getAchievementPercent(player, id, logic, target, mask);
  if (AchievementsSystem* service = AchievementsSystem::get()) (void)service->setProgress(static_cast<int32_t>(id), percent);
}

// Gives an achievement directly, without an entry having counted it. Held ones are left alone, so
// a repeated call has no effect.
void UnlockSystem::awardAchievement(Player* player, uint32_t id) {
  if (player == nullptr || player->profile == nullptr) return;
  ProfileUnlocks& unlocks = player->profile->unlocks;
  if (unlocks.isItemUnlocked(kUnlockAchievement, static_cast<int32_t>(id))) return;
  reportComplete(id, 1);
  (void)unlocks.unlockItem(kUnlockAchievement, static_cast<int32_t>(id));
  AnalyticsEvents::logAchievement(static_cast<int32_t>(id));
  Entrant* entrant = entrantOfPlayer(player);
  // A player without an entrant or counters still gets the achievement in the profile; just the
  // list of this race's awards goes without it.
  if (entrant != nullptr && entrant->unlockCounters != nullptr) entrant->unlockCounters->addAward(kUnlockAchievement, id, 1);
}

void UnlockSystem::resyncAchievements(Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  AchievementsSystem* service = AchievementsSystem::get();
  // Walks the built entries rather than the table, so a call made while the loader is still
  // running covers just the achievements loaded so far.
  for (const std::unique_ptr<UnlockEntry>& entry : achievements) {
    if (player->profile->unlocks.isItemUnlocked(kUnlockAchievement, static_cast<int32_t>(entry->id)))
      reportComplete(entry->id, 0);
    else
      reportAchievementProgress(player, entry->id, entry->logic, entry->target, entry->allMask);
  }
  if (service != nullptr) (void)service->flush();
}

Entrant* UnlockSystem::entrantOfPlayer(const Player* player) const {
  // Without this test a null player would match the first entrant that has no player.
  if (player == nullptr) return nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->player == player) return it.get();
  return nullptr;
}

// Safe to call again for the same entrant: counters are created once, and later calls only clear
// the awards, ask for a scan and refresh the goals.
void UnlockSystem::prepareEntrant(Entrant* entrant) {
  if (entrant == nullptr || entrant->player == nullptr || !entrant->player->isLocal()) return;
  if (entrant->unlockCounters != nullptr) {
    entrant->unlockCounters->clearAwards();
  } else {
    // Each counters object sits behind its own pointer, so the address lent to the entrant stays
    // valid when the list grows.
    m_counters.emplace_back(entrant, std::make_unique<EntrantUnlockCounters>());
    entrant->unlockCounters = m_counters.back().second.get();
    // listed after the race was entered (a race whose entrants come late): its entries start now
    if (evaluatePositiveActions != 0) forEachEntry([&](UnlockEntry& entry) { entry.activateFor(entrant); });
  }
  requestUnlockScan();
  refreshGoals(entrant->player, false, false);
}

void UnlockSystem::releaseEntrant(Entrant* entrant) {
  if (entrant == nullptr || entrant->unlockCounters == nullptr) return;
  EntrantUnlockCounters* counters = entrant->unlockCounters;
  // Cleared before the erase below frees the object. It also matters further down: removeGoalEntry
  // does not take a player without counters for a holder, so this player's goals can go unless
  // another local player has them.
  entrant->unlockCounters = nullptr;
  std::erase_if(m_counters, [&](const auto& held) { return held.second.get() == counters; });
  if (entrant->player == nullptr || entrant->player->profile == nullptr) return;
  for (const UnlockGoalSlot& slot : entrant->player->profile->unlocks.goalSlots) {
    const uint32_t descriptor[4] = {slot.bits[0], slot.bits[1], slot.bits[2], slot.bits[3]};
    removeGoalEntry(descriptor);
  }
}

// Starts from the first player and category even if a scan is under way; items unlocked so far are
// skipped quickly by scanItemOf.
void UnlockSystem::requestUnlockScan() {
  scanPending = 1;
  scanPlayer = 0;
  scanCategory = 0;
  scanItem = 0;
}

// The table is chosen by the member scanCategory, so category must be the one at that position of
// kScan, as scanStep passes it.
bool UnlockSystem::scanItemOf(Player& player, int32_t category, uint32_t item) {
  ProfileUnlocks& unlocks = player.profile->unlocks;
  if (unlocks.isItemUnlocked(category, static_cast<int32_t>(item))) return false;
  GameValueDatabase* values = GameValueDatabase::instance();
  const unlock_system_detail::ScanCategory& scan = unlock_system_detail::kScan[scanCategory];
  if (values == nullptr) return false;
  GameValueCollection row = GameValueCollection(values, scan.path, scan.type).getInstance(static_cast<int32_t>(item));
  // A row without a condition is left locked by the scan, not given away.
  if (!row.hasChildCollection("UnlockCondition")) return false;
  GameValueCollection condition = GameValueCollection::initChild(row, "UnlockCondition");
  if (condition.getCount() < 1) return false;
  const GameValueEntry* field = condition.getInstance(0).findField(scan.licenceField);
  // A condition without the licence field asks for 0.
  const int32_t licence = field != nullptr ? GameValueInt::read(field->value) : 0;
  // Reaching the number is enough: a licence of 5 opens an item that asks for 5, while 4 does not.
  // Both sides are compared as signed 64-bit numbers.
  if (static_cast<int64_t>(player.profile->experience.getResource(kLicense)) < licence) return false;
  (void)unlocks.unlockItem(category, static_cast<int32_t>(item));
  Entrant* entrant = entrantOfPlayer(&player);
  if (entrant != nullptr && entrant->unlockCounters != nullptr)
    entrant->unlockCounters->addAward(static_cast<uint32_t>(category), item, 1);
  return true;
}

void UnlockSystem::scanStep() {
  if (scanPending == 0) return;
  const PlayersSystem* players = PlayersSystem::get();
  Player* player = players != nullptr ? players->getLocalPlayer(scanPlayer) : nullptr;
  // This is how a scan ends: after the last local player the next index finds nobody, and the
  // cursors go back to the start.
  if (player == nullptr) {
    scanPending = 0;
    scanCategory = scanItem = scanPlayer = 0;
    return;
  }
  // Limits the work of one frame. Every item costs a move, and so does leaving a category: one
  // with 3 items takes 4 moves, an empty one takes 1.
  for (uint32_t move = 0; move < kScanMovesPerFrame; ++move) {
    const int32_t category = unlock_system_detail::kScan[scanCategory].category;
    if (scanItem < categoryCounts[category]) {
      // Without a profile the items are stepped through but not tested.
      if (player->profile != nullptr) (void)scanItemOf(*player, category, scanItem);
      ++scanItem;
      continue;
    }
    scanItem = 0;
    if (++scanCategory < unlock_system_detail::kScanCount) continue;
    scanCategory = 0;
    ++scanPlayer;
    // player was looked up for the old index, so the next player has to wait for the next call,
    // where the lookup is made again.
    return;
  }
}

// Goes through the player's goal slots, makes sure kept goals have an entry, and fills empty or
// outdated slots from goalGenerator. The two flags additionally give up achieved or skipped goals.
void UnlockSystem::refreshGoals(Player* player, bool replaceAchieved, bool replaceSkipped) {
  if (player == nullptr || player->profile == nullptr) return;
  ProfileUnlocks& unlocks = player->profile->unlocks;
  for (uint32_t s = 0; s < ProfileUnlocks::kGoalSlots; ++s) {
    UnlockGoalSlot& slot = unlocks.goalSlots[s];
    slot.previousCounter = slot.counter;
    const bool obsolete = goalObsolete && goalObsolete(slot.bits);
    // Bit 0 of the first word marks a slot in use; a slot without it is always due for a new goal.
    const bool replace = (slot.bits[0] & 1u) == 0 || obsolete || (replaceAchieved && slot.achieved != 0) ||
                         (replaceSkipped && slot.skipped != 0);
    // Without a generator nothing is replaced, so even an obsolete goal keeps its slot and its
    // entry.
    if (!replace || !goalGenerator) {
      if ((slot.bits[0] & 1u) != 0) addGoalEntry(slot.bits);
      continue;
    }
    // Copied because clearGoalSlot wipes the slot, while the log below still has to tell a
    // replaced goal from an empty slot. The goal's number is in bits 8 to 15 of the first word:
    // 0x0501 is goal 5.
    const uint32_t old[4] = {slot.bits[0], slot.bits[1], slot.bits[2], slot.bits[3]};
    removeGoalEntry(old);
    unlocks.clearGoalSlot(s);
    uint32_t made[4] = {};
    // When the generator has no goal to give, the slot stays empty, and the next refresh tries
    // again.
    if (!goalGenerator(*player, s, made)) continue;
    unlocks.setGoal(s, made[0], made[1], made[2], made[3]);
    unlocks.setGoalNew(s, true);
    if ((old[0] & 1u) != 0)
      KtLog::outputArgs("GAME", "UnlockSystem: goal %u replaced by goal %u in slot %u of local player %u\n", old[0] >> 8 & 0xFFu,
                        unlocks.getGoalId(s), s, player->localIndex);
    else
      KtLog::outputArgs("GAME", "UnlockSystem: goal %u given to slot %u of local player %u\n", unlocks.getGoalId(s), s,
                        player->localIndex);
    (void)unlocks.addItem(kUnlockGoals, static_cast<int32_t>(unlocks.getGoalId(s)), 1);
    addGoalEntry(unlocks.goalSlots[s].bits);
  }
}

// All four words must match, so players who hold the same goal share a single entry.
UnlockEntry* UnlockSystem::findGoalEntry(const uint32_t descriptor[4]) const {
  for (const std::unique_ptr<UnlockEntry>& entry : goals)
    if (unlock_system_detail::sameDescriptor(entry->descriptor, descriptor)) return entry.get();
  return nullptr;
}

uint32_t UnlockSystem::startGoalRow(uint32_t row) {
  // Goals of several players share a row and its count only grows as a goal is built: a new
  // goal takes the first gap between the live ones as wide as the widest goal built here, else
  // the columns past them, so removed goals' columns are taken again and none are shared.
  std::vector<std::pair<uint32_t, uint32_t>> live;
  for (const std::unique_ptr<UnlockEntry>& entry : goals)
    if (entry->row == row) live.emplace_back(entry->columnBegin, entry->columnEnd);
  // Sorted by first column, so that one pass from the left sees the gaps in order.
  std::sort(live.begin(), live.end());
  // Zero while no goal has been built in this row; the search below then accepts no gap and goes
  // past all live goals.
  const uint32_t need = row < UnlockCounterSlots::kRows ? m_goalWidth[row] : 0;
  uint32_t begin = 0;
  for (const auto& [from, to] : live) {
    // With live columns 0-2 and 5-7 (ends not included) and a need of 2, begin moves to 2 and the
    // gap is taken, since 5 >= 4. A need of 4 fails that test, and begin ends at 7.
    if (need != 0 && from >= begin + need) break;
    begin = std::max(begin, to);
  }
  // reserve hands out columns from the row's count upward, so the count is reset and the first
  // begin columns are taken as filler; the goal's own columns then start at begin.
  UnlockCounterSlots::resetRow(row);
  CounterSlotRef skipped;
  if (begin != 0) (void)UnlockCounterSlots::reserve(row, begin, skipped);
  m_goalBegin = begin;
  return begin;
}

// Runs goalBuilder and records which columns the new entry occupies, from the start noted by
// startGoalRow to the row's count afterwards.
std::unique_ptr<UnlockEntry> UnlockSystem::buildGoalEntry(const uint32_t descriptor[4]) {
  // A builder that does not call startGoalRow leaves this at 0, and not at the start of the goal
  // built before.
  m_goalBegin = 0;
  std::unique_ptr<UnlockEntry> entry = goalBuilder(*this, descriptor);
  if (entry == nullptr) return nullptr;
  entry->columnBegin = m_goalBegin;
  entry->columnEnd = std::max(m_goalBegin, UnlockCounterSlots::count(entry->row));
  // The width only grows. A goal that takes columns 2 to 4 ends at 5 and is 3 wide, so from then
  // on gaps narrower than 3 are passed over in this row.
  if (entry->row < UnlockCounterSlots::kRows)
    m_goalWidth[entry->row] = std::max(m_goalWidth[entry->row], entry->columnEnd - entry->columnBegin);
  return entry;
}

void UnlockSystem::addGoalEntry(const uint32_t descriptor[4]) {
  // A goal that another player already holds needs no second entry, because evaluateGoal serves
  // every holder.
  if (findGoalEntry(descriptor) != nullptr || !goalBuilder) return;
  std::unique_ptr<UnlockEntry> entry = buildGoalEntry(descriptor);
  const auto overlaps = [this](const UnlockEntry& made) {
    for (const std::unique_ptr<UnlockEntry>& live : goals)
      if (live->row == made.row && made.columnBegin < live->columnEnd && live->columnBegin < made.columnEnd) return true;
    return false;
  };
  // wider than the gap it was given: built again where its width now fits
  if (entry != nullptr && overlaps(*entry)) {
    // The first try has taught m_goalWidth the real width, so the second build finds a gap that is
    // wide enough or goes past the live goals. The old entry is destroyed first, so the two do not
    // exist side by side.
    entry.reset();
    entry = buildGoalEntry(descriptor);
  }
  if (entry == nullptr) return;
  // The descriptor is the key findGoalEntry and evaluateGoal go by, so it has to be in place
  // before the entry is listed.
  std::memcpy(entry->descriptor, descriptor, sizeof(entry->descriptor));
  const RaceFlowQueries* flow = RaceFlowQueries::get();
  // Added in a running race, the entry has missed the activation at its start and is activated
  // here.
  if (flow != nullptr && flow->getRaceFlowState() == eRaceRunning) {
    entry->deactivateAll();
    entry->activateForRace();
  }
  goals.push_back(std::move(entry));
}

void UnlockSystem::removeGoalEntry(const uint32_t descriptor[4]) {
  auto it = std::find_if(goals.begin(), goals.end(), [&](const std::unique_ptr<UnlockEntry>& entry) {
    return unlock_system_detail::sameDescriptor(entry->descriptor, descriptor);
  });
  if (it == goals.end()) return;
  const PlayersSystem* players = PlayersSystem::get();
  // The entry may be shared, so it stays while any local player with counters and a profile has
  // the goal in a slot.
  for (uint32_t p = 0; players != nullptr && p < players->getLocalPlayerCount(); ++p) {
    const Player* player = players->getLocalPlayer(p);
    const Entrant* entrant = entrantOfPlayer(player);
    if (entrant == nullptr || entrant->unlockCounters == nullptr || player->profile == nullptr) continue;
    if (player->profile->unlocks.findGoalSlot(descriptor[0], descriptor[1], descriptor[2], descriptor[3]) <
        ProfileUnlocks::kGoalSlots)
      return;  // still held
  }
  const UnlockEntry& entry = **it;
  // startGoalRow hands these columns out again, so they are zeroed for every entrant; otherwise
  // the next goal would begin with this one's counts.
  for (EntrantIterator e = EntrantIterator::begin(); e.get() != nullptr; e.next())
    if (EntrantUnlockCounters* counters = e.get()->unlockCounters)
      for (uint32_t column = entry.columnBegin; column < entry.columnEnd; ++column) counters->write(entry.row, column, 0);
  goals.erase(it);
}

namespace unlock_system_detail {
// A null share means an event without one. goalProgress therefore passes a pointer to 0 when a
// share of 0 is to be sent.
void postGoalEvent(const char* event, Entrant* entrant, uint32_t slot, const float* share) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  struct {
    MessageRecord header;
    Entrant* entrant;
    uint32_t slot;
    float share;
  } record{{}, entrant, slot, share != nullptr ? *share : 0.0f};
  // the award's record has no share
  bus->post(&record.header, event, share != nullptr ? 20u : 16u);
}
} // namespace unlock_system_detail

void UnlockSystem::evaluateGoal(UnlockEntry& entry) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    Player* player = entrant->player;
    if (entrant->unlockCounters == nullptr || player == nullptr || !player->isLocal() || player->profile == nullptr) continue;
    const uint32_t* d = entry.descriptor;
    // Looked up per player, since one entry can serve several players and the goal may sit in a
    // different slot for each. A result of kGoalSlots or more means the player does not hold it.
    const uint32_t s = player->profile->unlocks.findGoalSlot(d[0], d[1], d[2], d[3]);
    if (s >= ProfileUnlocks::kGoalSlots) continue;
    const int32_t result = entry.evaluate(entrant);
    if (result == UnlockEntry::kProgressed || result == UnlockEntry::kReset) {
      if (result == UnlockEntry::kProgressed)
        KtLog::outputArgs("GAME", "UnlockSystem: goal %u progressed to %u in slot %u by \"%s\"\n",
                          player->profile->unlocks.getGoalId(s), player->profile->unlocks.goalSlots[s].counter, s,
                          entry.monitorName());
      goalProgress(entrant, s, result == UnlockEntry::kReset);
    } else if (result == UnlockEntry::kAchieved) {
      KtLog::outputArgs("GAME", "UnlockSystem: goal %u completed in slot %u, counted by \"%s\"\n",
                        player->profile->unlocks.getGoalId(s), s, entry.monitorName());
      // goalAward reads the slot's counter, so it runs before the entry is reset.
      goalAward(entrant, s);
      entry.reset(entrant, false, 1, true, nullptr);
    }
  }
}

// Expects a local entrant with counters, player and profile, as evaluateGoal has checked; none of
// them is tested here.
void UnlockSystem::goalAward(Entrant* entrant, uint32_t s) {
  if (s >= ProfileUnlocks::kGoalSlots) return;
  ProfileUnlocks& unlocks = entrant->player->profile->unlocks;
  UnlockGoalSlot& slot = unlocks.goalSlots[s];
  slot.isNew = 0;
  // A goal completed again while still in its slot gives no second item, event or analytics
  // record; just the shown count below moves on.
  if (slot.achieved == 0) {
    const uint32_t id = unlocks.getGoalId(s);
    (void)unlocks.addItem(kUnlockGoals, static_cast<int32_t>(id), 1);
    entrant->unlockCounters->addAward(kUnlockGoals, id, 1);
    unlocks.setGoalAchieved(s, true);
    KtLog::outputArgs("GAME", "UnlockSystem: goal %u achieved in slot %u\n", id, s);
    AnalyticsEvents::logGoalCompleted(entrant->player, slot.bits[0], static_cast<int32_t>(s), false);
    unlock_system_detail::postGoalEvent("OSDAWARDGOAL", entrant, s, nullptr);
    postPerkEvent(entrant, 51);
  }
  // Takes over the counter when it has reached a new display step, by the same rule as
  // goalProgress but without an event.
  const uint32_t step = unlocks.getGoalDisplayStep(s);
  if (step != 0 && slot.counter / step != 0 && slot.counter / step != slot.temporaryCounter / step)
    slot.temporaryCounter = slot.counter;
}

// temporaryCounter is the count last shown to the player. An event goes out only when the counter
// has entered another display step since then, so small steps do not flood the display.
void UnlockSystem::goalProgress(Entrant* entrant, uint32_t s, bool reset) {
  if (s >= ProfileUnlocks::kGoalSlots) return;
  ProfileUnlocks& unlocks = entrant->player->profile->unlocks;
  UnlockGoalSlot& slot = unlocks.goalSlots[s];
  const uint32_t step = unlocks.getGoalDisplayStep(s);
  if (reset) {
    // A reset is announced only if the count really is 0 and something had been shown before.
    if (slot.counter != 0 || step == 0 || slot.temporaryCounter == 0) return;
    const float none = 0.0f;
    if (slot.achieved == 0) unlock_system_detail::postGoalEvent("OSDUPDATEGOAL", entrant, s, &none);
    slot.temporaryCounter = 0;
    return;
  }
  slot.isNew = 0;
  // With a step of 10 and 12 last shown, a counter of 19 stays silent because both divide to 1,
  // while 20 gives 2 and is sent. Below 10 nothing is sent. Testing step first avoids a division
  // by zero.
  if (step == 0 || slot.counter / step == 0 || slot.counter / step == slot.temporaryCounter / step) return;
  // Measured in steps, not as a fraction of the goal: a counter of 23 with a step of 10 gives 2.3.
  const float share = static_cast<float>(slot.counter) / static_cast<float>(step);
  if (slot.achieved == 0) unlock_system_detail::postGoalEvent("OSDUPDATEGOAL", entrant, s, &share);
  slot.temporaryCounter = slot.counter;
}

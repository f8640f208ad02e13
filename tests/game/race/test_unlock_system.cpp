// The unlock system over the race's records: entries built one a frame and evaluated in ten
// rotating batches, the logics, the requirements, the race hooks, goals, the unlock scan and the
// achievements reaching the platform stand-in.
#include "unlock_race_records.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/network/network_messaging.h"
#include "progression/unlocks/unlock_requirement.h"
#include "support/kt_capture_log.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Checks how the unlock system loads its entries and turns race events into counters, goals and
// awards in the players' profiles. A test writes its rows first, calls ready(), makes its
// hand-built entries and only then starts the unlocks. After that it posts messages and runs
// frames, or skips the frames and calls evaluate() itself, which folds what the monitors gathered
// into the counters.
class UnlockSystemTest : public UnlockRaceRecords {
protected:
  // An entry of row 1 (an achievement) with a "Test Hit" monitor; made before the entrants'
  // counters so their rows hold its words.
  std::unique_ptr<UnlockEntry> achievement(uint32_t id, UnlockLogic logic, uint32_t target, uint64_t mask = 0,
                                           int32_t condition = 0) {
    // The first flag is off, so the entry's monitors need not agree on one target; the sharing
    // test passes true.
    auto entry = std::make_unique<UnlockEntry>(unlocks.get(), false, target, condition, false,
                                               UnlockEntrySource::Achievement, 1, id, mask, true, logic);
    const char* const texts[3] = {"", "", ""};
    // An ASSERT would not compile in a function that returns a value. With these last two
    // arguments a hit counts in the next evaluate(), with no frames between.
    EXPECT_NE(entry->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f), nullptr);
    return entry;
  }
  // Goal slot s of player holds a goal of descriptor {d0, 0, 0, 0}.
  static void holdGoal(Player* player, uint32_t s, uint32_t d0) { player->profile->unlocks.setGoal(s, d0, 0, 0, 0); }
  // Builds goal entries of logic Count (target 3) with a "Test Hit" monitor in row 2.
  void useGoalBuilder() {
    unlocks->goalBuilder = [](UnlockSystem& system, const uint32_t*) {
      (void)system.startGoalRow(2);
      auto entry = std::make_unique<UnlockEntry>(&system, false, 3, 0, false, UnlockEntrySource::Goal, 2, 7, 0, false,
                                                 UnlockLogic::Count);
      const char* const texts[3] = {"", "", ""};
      (void)entry->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f);
      return entry;
    };
  }
  // Row i carries its own number in its name and reference, so a report shows which row it came
  // from.
  void achievementRows(uint32_t count) {
    rows("unlocks.achievements", "Achievement", count);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string row = "unlocks.achievements.Achievement_" + std::to_string(i);
      value(row + "._metadata_", "ach" + std::to_string(i));
      value(row + ".reference", "ref" + std::to_string(i));
      value(row + "._monitor_1", "Test Hit");
      value(row + "._counter", "2");
    }
  }
};

// The two lists share the ten batches, and the longer one sets their size: 57 achievements need
// six a batch, since ten batches of five would reach only 50. The 23 positive actions run out
// within the first four batches.
TEST_F(UnlockSystemTest, EntriesAreBuiltOneAFrameAndEachIsEvaluatedOnceInTenFrames) {
  rows("unlocks.eventxpaward", "PositiveAction", 23);
  for (int i = 0; i < 23; ++i)
    value("unlocks.eventxpaward.PositiveAction_" + std::to_string(i) + ".monitor", "Test Hit");
  achievementRows(57);
  ready();
  ASSERT_EQ(unlocks->initialise(), 0);
  unlocks->activate();
  // The 80 entries take 80 frames, and the system still reports loading after the last one; the
  // flag falls on frame 81.
  for (size_t built = 1; built <= 80; ++built) {
    frames(1);
    ASSERT_EQ(unlocks->positiveActions.size() + unlocks->achievements.size(), built);
    ASSERT_TRUE(unlocks->isLoading());
  }
  frames(1);
  ASSERT_FALSE(unlocks->isLoading());
  EXPECT_EQ(unlocks->batchSize, 6u);
  EXPECT_NE(entrants[0].unlockCounters, nullptr) << "the loader's end gives the local players' entrants counters";
  EXPECT_EQ(entrants[2].unlockCounters, nullptr) << "a computer driver gets none";
  post("RACE_FLOW_ENTER");  // positive actions count in a race only
  while (unlocks->ringIndex != 8) frames(1);
  UnlockTestHitMonitor::s_updates.clear();
  frames(1);
  std::set<uint32_t> seen;
  for (const UnlockTestHitMonitor::Update& u : UnlockTestHitMonitor::s_updates) {
    EXPECT_EQ(u.entry->source, UnlockEntrySource::Achievement) << "no positive action past index 22";
    seen.insert(u.entry->id);
  }
  // The batch after ring index 8 starts at 9 * 6 = 54 and could run to 59, but the last
  // achievement is 56.
  EXPECT_EQ(seen, (std::set<uint32_t>{54, 55, 56}));
  // A full round at 0.1 s a frame comes first, so that the entries' previous turns lie in frames
  // of that length. The next round then measures 10 * 0.1 = 1.0 s; without the first, shorter
  // default frames would be mixed in.
  frames(10, 0.1f);
  UnlockTestHitMonitor::s_updates.clear();
  frames(10, 0.1f);
  ASSERT_EQ(UnlockTestHitMonitor::s_updates.size(), 80u) << "every entry once in ten frames";
  for (const UnlockTestHitMonitor::Update& u : UnlockTestHitMonitor::s_updates)
    EXPECT_NEAR(u.dt, 1.0f, 1e-4f) << "the time since its last turn";
}

// An entry turns once in ten frames, and a held hit counts on the first turn that finds it held
// long enough: which race frame that is must be the race's own, not moved by the number of frames
// the menus ran before it (their length is loading time).
TEST_F(UnlockSystemTest, AHeldHitCountsOnTheSameRaceFrameHoweverLongTheMenusRan) {
  rows("unlocks.eventxpaward", "PositiveAction", 1);
  value("unlocks.eventxpaward.PositiveAction_0.monitor", "Test Hit");
  value("unlocks.eventxpaward.PositiveAction_0.timer", "2.0");
  value("unlocks.eventxpaward.PositiveAction_0.min_timer", "0.2");  // counts once held 0.2 s
  ready();
  startUnlocks();
  // The item count stays in the profile from pass to pass, so a pass looks for a change from the
  // last value.
  uint32_t before = 0;
  // The lengths leave the ten-frame ring at different places: 0 and 10 at the same one, 9 a step
  // short of a round, 23 three steps into the third.
  for (int menuFrames : {0, 1, 4, 9, 10, 23}) {
    SCOPED_TRACE(testing::Message() << menuFrames << " menu frames");
    frames(menuFrames);
    post("RACE_FLOW_ENTER");
    frames(1);
    postHit(0, 5);  // on the race's first frame
    int countedOn = 1;
    // The limit makes a hit that never counts fail the check below instead of looping for ever.
    while (countedOn < 60 && lead->profile->unlocks.getItemCount(kUnlockPositiveAction, 0) == before) {
      frames(1);
      ++countedOn;
    }
    // held from the turn on frame 10: 0.17 s on frame 20, 0.33 s on frame 30
    EXPECT_EQ(countedOn, 30);
    before = lead->profile->unlocks.getItemCount(kUnlockPositiveAction, 0);
    post("RACE_FLOW_RESTART");
  }
}

// The logic follows from the fields a row sets. Row 0 has both counters and _all_counter decides:
// its 3 gives the mask (1 << 3) - 1 = 7. Row 1's mask is taken as written, and row 4, which sets
// nothing, becomes Immediate.
TEST_F(UnlockSystemTest, AchievementRowsChooseTheirLogic) {
  rows("unlocks.achievements", "Achievement", 5);
  const std::string a = "unlocks.achievements.Achievement_";
  value(a + "0._all_counter", "3");
  value(a + "0._counter", "2");
  value(a + "1._all_mask", "5");
  value(a + "2._counter", "4");
  value(a + "2.maxlogic", "true");
  value(a + "3._counter", "2");
  value(a + "3._inc_by_value", "true");
  ready();
  startUnlocks();
  ASSERT_EQ(unlocks->achievements.size(), 5u);
  struct Case {
    UnlockLogic logic;
    uint64_t mask;
  } const cases[] = {{UnlockLogic::DistinctCount, 7},
                     {UnlockLogic::AllMask, 5},
                     {UnlockLogic::Max, 0},
                     {UnlockLogic::IncByValue, 0},
                     {UnlockLogic::Immediate, 0}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(unlocks->achievements[i]->logic, cases[i].logic) << "row " << i;
    EXPECT_EQ(unlocks->achievements[i]->allMask, cases[i].mask) << "row " << i;
    EXPECT_TRUE(unlocks->achievements[i]->monitors.empty()) << "no monitor named: none attached";
  }
}

// Count adds one for a hit whatever its key, while AllMask and DistinctCount use the key as a bit
// number in the counter. Entry 1 goes 1, 5, 7 with keys 0, 2 and 1 and is achieved when the mask 7
// is full. Entry 2 is achieved at its third different key, not its third hit.
TEST_F(UnlockSystemTest, LogicsFoldTheQualifyingKeysIntoTheCounter) {
  ready();
  auto count = achievement(0, UnlockLogic::Count, 3);
  auto all = achievement(1, UnlockLogic::AllMask, 0, 7);
  auto distinct = achievement(2, UnlockLogic::DistinctCount, 3, 0xFFFFFFFFu);
  startUnlocks();
  Entrant* e = &entrants[0];
  const ProfileUnlocks& record = lead->profile->unlocks;
  for (UnlockEntry* entry : {count.get(), all.get(), distinct.get()}) entry->activateForRace();
  // two occurrences in one evaluation: one step each, each consumed
  postHit(0, 7);
  postHit(0, 8);
  EXPECT_EQ(count->evaluate(e), UnlockEntry::kProgressed);
  EXPECT_EQ(record.getAchievementCounter(0), 2u);
  EXPECT_EQ(count->evaluate(e), UnlockEntry::kNothing) << "both were consumed";
  // The steps build on one another: entry 0 already has 2 from the hits above, so one more reaches
  // its target 3. A repeated key 5 still answers kProgressed, though its bit was set before.
  struct Step {
    UnlockEntry* entry;
    int32_t key;
    int32_t result;
  } const steps[] = {{count.get(), 9, UnlockEntry::kAchieved},  {all.get(), 0, UnlockEntry::kProgressed},
                     {all.get(), 2, UnlockEntry::kProgressed},  {all.get(), 32, UnlockEntry::kNothing},
                     {all.get(), 1, UnlockEntry::kAchieved},    {distinct.get(), 5, UnlockEntry::kProgressed},
                     {distinct.get(), 5, UnlockEntry::kProgressed}, {distinct.get(), 9, UnlockEntry::kProgressed},
                     {distinct.get(), 0, UnlockEntry::kAchieved}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "entry " << s.entry->id << " key " << s.key);
    postHit(0, s.key);
    EXPECT_EQ(s.entry->evaluate(e), s.result);
    // Without these resets a hit would wait in the monitors of the entries not evaluated in this
    // step, and the distinct entry would later fold in keys 7 and 8 too. The counters in the
    // profile are left alone, so entry 1 can gather its bits over several steps.
    s.entry->reset(e, true, 0, false, nullptr);  // the other entries saw the hit as well
    for (UnlockEntry* entry : {count.get(), all.get(), distinct.get()}) entry->reset(e, true, 1, false, nullptr);
  }
  EXPECT_EQ(record.getAchievementCounter(1), 7u) << "a key of 32 sets no bit";
  EXPECT_EQ(record.getAchievementCounter(2), (1u << 5) | (1u << 9) | 1u);
}

// Damage outweighs a hit that waits in the same evaluation: the counter is cleared and the hit is
// not added. Once the goal is achieved, the same pair of events changes nothing.
TEST_F(UnlockSystemTest, AResetGoalBrokenByDamageStartsAgainUnlessAchieved) {
  ready();
  holdGoal(lead, 0, 0x301);
  auto goal = std::make_unique<UnlockEntry>(unlocks.get(), false, 5, 0, false, UnlockEntrySource::Goal, 2, 3, 0, false,
                                            UnlockLogic::Reset);
  // The same word as in slot 0 of the profile, so that the entry's progress lands in that slot.
  goal->descriptor[0] = 0x301;
  const char* const texts[3] = {"", "", ""};
  ASSERT_NE(goal->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f), nullptr);
  ASSERT_NE(goal->addRequirement(UnlockRequirement::kNoDamageDealt, 0), nullptr);
  startUnlocks();
  goal->activateForRace();
  UnlockGoalSlot& slot = lead->profile->unlocks.goalSlots[0];
  postHit(0, 1);
  EXPECT_EQ(goal->evaluate(&entrants[0]), UnlockEntry::kProgressed);
  EXPECT_EQ(slot.counter, 1u);
  slot.previousCounter = 1;
  postDamage(0, 10.0f);
  postHit(0, 1);
  EXPECT_EQ(goal->evaluate(&entrants[0]), UnlockEntry::kReset);
  EXPECT_EQ(slot.counter, 0u);
  EXPECT_EQ(slot.previousCounter, 0u);
  // 4 is one short of the target 5, so a counted hit would show as 5 and a reset as 0.
  slot.counter = 4;
  slot.achieved = 1;
  postDamage(0, 10.0f);
  postHit(0, 1);
  EXPECT_EQ(goal->evaluate(&entrants[0]), UnlockEntry::kNothing) << "an achieved goal keeps its count";
  EXPECT_EQ(slot.counter, 4u);
}

// Sharing monitors must have counted the same last argument of addToCounter. With a on 2 and b on
// 3 nothing happens; a's count is still there afterwards, so a 2 from b alone completes the pair.
TEST_F(UnlockSystemTest, SharingMonitorsMustAgreeOnOneTargetAndTheRaceModeConditionGates) {
  ready();
  auto shared = std::make_unique<UnlockEntry>(unlocks.get(), true, 1, 0, false, UnlockEntrySource::Achievement, 1, 0, 0,
                                              true, UnlockLogic::Immediate);
  const char* const texts[3] = {"", "", ""};
  UnlockEventMonitor* a = shared->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f);
  UnlockEventMonitor* b = shared->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f);
  // The last argument is the race mode condition: -1 is met by neither mode tried below, 0 by both
  // and 2 by kRefuel alone.
  auto never = achievement(1, UnlockLogic::Immediate, 0, 0, -1);
  auto always = achievement(2, UnlockLogic::Immediate, 0, 0, 0);
  auto refuel = achievement(3, UnlockLogic::Immediate, 0, 0, 2);
  startUnlocks();
  Entrant* e = &entrants[0];
  shared->activateForRace();
  a->addToCounter(e, 1, 2);
  b->addToCounter(e, 1, 3);
  EXPECT_EQ(shared->evaluate(e), UnlockEntry::kNothing) << "hits on different opponents";
  b->addToCounter(e, 1, 2);
  EXPECT_EQ(shared->evaluate(e), UnlockEntry::kAchieved) << "hits on the same opponent";
  for (uint32_t mode : {kRace, kRefuel}) {
    setMode(mode);
    for (UnlockEntry* entry : {never.get(), always.get(), refuel.get()}) entry->activateForRace();
    EXPECT_FALSE(never->isActive(e)) << mode;
    EXPECT_TRUE(always->isActive(e)) << mode;
    EXPECT_EQ(refuel->isActive(e), mode == kRefuel);
  }
}

// Damage is an event, reported by one evaluation and then used up. Wheels off the track are a
// state, which gives the same answer until another message changes it. The difficulty is refreshed
// after its inputs change.
TEST_F(UnlockSystemTest, RequirementsAnswerAsTheRaceGoes) {
  ready();
  auto entry = achievement(0, UnlockLogic::Count, 1);
  auto* noDamage = static_cast<UnlockEntrantRequirement*>(entry->addRequirement(UnlockRequirement::kNoDamageDealt, 0));
  auto* onTrack = static_cast<UnlockEntrantRequirement*>(entry->addRequirement(UnlockRequirement::kStayOnTrack, 0));
  UnlockRequirement* difficulty = entry->addRequirement(UnlockRequirement::kDifficulty, 0);
  EXPECT_EQ(entry->addRequirement(8, 0), nullptr) << "no kind 8";
  startUnlocks();
  entry->activateForRace();
  Entrant* e = &entrants[0];
  postDamage(0, 3.0f);
  postDamage(2, 3.0f);  // a computer driver's: no counters
  EXPECT_EQ(noDamage->evaluate(e), UnlockRequirement::kBroken);
  EXPECT_EQ(noDamage->evaluate(e), UnlockRequirement::kHolds) << "one hit is told once";
  EXPECT_EQ(noDamage->evaluate(&entrants[2]), UnlockRequirement::kHolds);
  postDamage(0, 0.0f);
  EXPECT_EQ(noDamage->evaluate(e), UnlockRequirement::kHolds) << "no damage, no break";
  // Two wheels is the smallest count tried that breaks the requirement. The 1 after the 4 shows
  // that it recovers.
  const int32_t wheels[][2] = {{2, UnlockRequirement::kBroken}, {4, UnlockRequirement::kBroken},
                               {1, UnlockRequirement::kHolds}, {0, UnlockRequirement::kHolds}};
  for (const auto& w : wheels) {
    postWheels(0, w[0]);
    EXPECT_EQ(onTrack->evaluate(e), w[1]) << w[0] << " wheels";
    EXPECT_EQ(onTrack->evaluate(e), w[1]) << "the flag stays";
  }
  lead->profile->difficulty.globalDifficulty = 0;
  difficulty->refresh();
  EXPECT_EQ(difficulty->evaluate(e), UnlockRequirement::kHolds);
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1);
  NetworkMessaging::install(&local);
  difficulty->refresh();
  EXPECT_EQ(difficulty->evaluate(e), UnlockRequirement::kFails) << "never in a session";
  // local ends with this test, so the installed pointer is taken back before it can outlive the
  // object.
  NetworkMessaging::install(nullptr);
  KtCaptureLog log;
  // Only a header, with no room for a kart's number: the handler has to judge by the posted size
  // and not read past the end.
  struct {
    MessageRecord header;
  } tooShort;
  bus->post(&tooShort.header, "KARTWHEELSONROUGHGROUNDCHANGED", sizeof(tooShort));
  EXPECT_TRUE(log.contains("bytes names no kart, ignored")) << log.text();
}

// The refusals are tried before the award, because the unlocked flag stays in the profile and
// would hide them afterwards. The award also leaves a counted record with the entrant, and a
// second award does not raise its count.
TEST_F(UnlockSystemTest, APlayerMonitorAwardsItsAchievementToTheLeadPlayerOnly) {
  ready();
  auto entry = achievement(4, UnlockLogic::Immediate, 0);
  UnlockPlayerMonitor monitor(entry.get(), unlocks.get(), 1);
  startUnlocks();
  monitor.awardToPlayer(second, 1, 0);
  monitor.awardToPlayer(lead, 0, 0);
  EXPECT_FALSE(second->profile->unlocks.isItemUnlocked(kUnlockAchievement, 4));
  EXPECT_FALSE(lead->profile->unlocks.isItemUnlocked(kUnlockAchievement, 4)) << "a withdrawal awards nothing";
  monitor.awardToPlayer(lead, 1, 0);
  EXPECT_TRUE(lead->profile->unlocks.isItemUnlocked(kUnlockAchievement, 4));
  ASSERT_NE(entrants[0].unlockCounters, nullptr);
  ASSERT_EQ(entrants[0].unlockCounters->awards.size(), 1u);
  EXPECT_EQ(entrants[0].unlockCounters->awards[0].id, 4u);
  monitor.awardToPlayer(lead, 1, 0);
  EXPECT_EQ(entrants[0].unlockCounters->awards[0].count, 1u) << "awarded once";
}

TEST_F(UnlockSystemTest, AnAwardedAchievementIsReportedOnceByItsReference) {
  achievementRows(6);
  ready();
  KtCaptureLog log;
  unlocks->awardAchievement(lead, 4);
  unlocks->awardAchievement(lead, 4);
  int reports = 0;
  // rfind from position 0 can match only at the start of the line, which makes this a test for the
  // prefix.
  for (const KtLogLine& line : log.lines()) reports += line.text.rfind("Analytics: GAME_PlayerAchievement", 0) == 0 ? 1 : 0;
  EXPECT_EQ(reports, 1) << log.text();
  EXPECT_TRUE(log.contains("AchievementID^ref4^")) << log.text();
}

// The country is found in three steps: the track's base, the base's country, and that name's
// position in the country list. CoastRun leads by way of Coast to France, position 1. IslandRun
// ends at Atlantis, which is not listed, and NoSuchTrack fails at the first step, so neither
// holds.
TEST_F(UnlockSystemTest, ACountryMissingFromTheCountriesNeverHolds) {
  rows("tracks.Countries", "Country", 2);
  value("tracks.Countries.Country_0._metadata_", "Spain");
  value("tracks.Countries.Country_1._metadata_", "France");
  rows("tracks.Bases", "Base", 2);
  value("tracks.Bases.Base_0._metadata_", "Coast");
  value("tracks.Bases.Base_0.country", "France");
  value("tracks.Bases.Base_1._metadata_", "Island");
  value("tracks.Bases.Base_1.country", "Atlantis");
  rows("tracks.Tracks", "Track", 2);
  value("tracks.Tracks.Track_0._metadata_", "CoastRun");
  value("tracks.Tracks.Track_0.base", "Coast");
  value("tracks.Tracks.Track_1._metadata_", "IslandRun");
  value("tracks.Tracks.Track_1.base", "Island");
  ready();
  Database database(&KtMemorySystem::getDefault());
  database.load(values.get());
  UnlockRequirementCountry france(1);
  struct Case {
    const char* track;
    uint8_t holds;
  } const cases[] = {{"CoastRun", 1}, {"IslandRun", 0}, {"NoSuchTrack", 0}};
  for (const Case& c : cases) {
    std::snprintf(race->settings.getCurrent().trackName, sizeof(race->settings.getCurrent().trackName), "%s", c.track);
    france.refresh();
    EXPECT_EQ(france.holds, c.holds) << c.track;
  }
  EXPECT_EQ(UnlockRequirement::currentCountryIndex(), -1);
}

} // namespace

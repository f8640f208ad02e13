// The unlock system's race hooks over the race's records: the finish counted after the monitors
// with the results recorded and "RESULTCOMPUTED" last, restarts, goals shared by two players,
// the unlock scan, achievements reaching the platform, and goal rows reused race after race.
#include "unlock_race_records.h"

#include "framework/game_services.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <string>
#include <vector>

namespace {

// Notes the events it hears, in order, under its own label.
class UnlockHookProbe {
public:
  // Probes share one list by reference, so the order of their labels is the order of delivery
  // across events. The callback is bound to this object's address, so a probe has to stay where it
  // was built.
  UnlockHookProbe(std::vector<std::string>& heard, const char* label, const char* event, uint16_t priority)
      : m_heard(heard), m_label(label) {
    m_delegate.priority = priority;
    m_delegate.callback = MessageDelegate::Callback::fromMember(this, &UnlockHookProbe::onEvent);
    EXPECT_EQ(MessageSystem::get()->subscribe(event, &m_delegate), 0);
  }

private:
  void onEvent(MessageRecord*) { m_heard.push_back(m_label); }
  std::vector<std::string>& m_heard;
  std::string m_label;
  MessageDelegate m_delegate;
};

class UnlockRaceHooksTest : public UnlockRaceRecords {
protected:
  // Sets up count positive actions, numbered from 0, each driven by the "Test Hit" monitor. The
  // tests call it before ready() and startUnlocks(), then change single values of a row where they
  // need to.
  void positiveActionRows(uint32_t count) {
    rows("unlocks.eventxpaward", "PositiveAction", count);
    for (uint32_t i = 0; i < count; ++i)
      value("unlocks.eventxpaward.PositiveAction_" + std::to_string(i) + ".monitor", "Test Hit");
  }
  // Goal entries of logic Count with monitors monitors "Test Hit", in row 2.
  void useGoalBuilder(int monitors) {
    // The builder runs long after this function has returned, so it captures the monitor count by
    // value. It ignores the goal's bits, so every goal gets the same kind of entry, and tests tell
    // goals apart by their bits alone.
    unlocks->goalBuilder = [monitors](UnlockSystem& system, const uint32_t*) {
      (void)system.startGoalRow(2);
      auto entry = std::make_unique<UnlockEntry>(&system, false, 3, 0, false, UnlockEntrySource::Goal, 2, 7, 0, false,
                                                 UnlockLogic::Count);
      const char* const texts[3] = {"", "", ""};
      // The result of attachMonitor is dropped on purpose for the tests: an entry whose row is
      // full is still returned, with fewer monitors.
      for (int i = 0; i < monitors; ++i) (void)entry->attachMonitor(&UnlockTestHitMonitor::make, texts, -1.0f, 0.0f);
      return entry;
    };
  }
  // Sums the counts, not the records, since repeated awards merge into one record. The entrant
  // must have counters; they are read without a null check.
  static uint32_t awardsOf(const Entrant& e, uint32_t category) {
    uint32_t n = 0;
    for (const UnlockAward& a : e.unlockCounters->awards) n += a.category == category ? a.count : 0;
    return n;
  }
};

TEST_F(UnlockRaceHooksTest, TheFinishCountsAfterTheMonitorsRecordsTheResultsAndPostsResultComputedLast) {
  positiveActionRows(1);
  ready();
  startUnlocks();
  post("RACE_FLOW_INITIALISE");
  post("RACE_FLOW_ENTER");
  std::vector<std::string> heard;
  // The three probes bracket the unlock system's own handling of the finish. It runs after
  // priority 19 and before the lowest priority, and "RESULTCOMPUTED" is posted and delivered from
  // inside it, so "others" hears the finish last.
  UnlockHookProbe monitors(heard, "monitors", "RACE_FLOW_FINISHED", 19);
  UnlockHookProbe others(heard, "others", "RACE_FLOW_FINISHED", MessageDelegate::kLowestPriority);
  UnlockHookProbe computed(heard, "RESULTCOMPUTED", "RESULTCOMPUTED", MessageDelegate::kLowestPriority);
  // Positions count from 0: 2 is logged as place 3, and 0 as place 1.
  entrants[0].score.position = 2;
  entrants[1].score.position = 0;
  // Posted without a rotation, so this hit is still pending when the race ends. The finish has to
  // count it itself, or the last moments of a race would be lost.
  postHit(0, -1);
  postHit(2, -1);  // a computer driver's: nothing counts for it
  lead->coinReasonCounters[10] = 14;  // the race's pickups, held until now
  KtCaptureLog log;
  post("RACE_FLOW_FINISHED");
  EXPECT_TRUE(log.contains("Analytics: MONE_CoinsGained Quantity^14.000000^Source^Pickups^")) << log.text();
  EXPECT_EQ(heard, (std::vector<std::string>{"monitors", "RESULTCOMPUTED", "others"}));
  // One count goes to the profile and one to the entrant's award list, which covers only the
  // current race.
  EXPECT_EQ(lead->profile->unlocks.getItemCount(kUnlockPositiveAction, 0), 1u) << "counted by the finish's rotation";
  EXPECT_EQ(awardsOf(entrants[0], kUnlockPositiveAction), 1u);
  EXPECT_TRUE(log.contains("Race result: local player 0, place 3")) << log.text();
  EXPECT_TRUE(log.contains("Race result: local player 1, place 1")) << log.text();
  EXPECT_TRUE(log.contains("UnlockSystem: positive action 0 counted for local player 0")) << log.text();
  EXPECT_TRUE(log.contains("1 positive actions counted, RESULTCOMPUTED")) << log.text();
  EXPECT_EQ(unlocks->evaluatePositiveActions, 0);
  EXPECT_FALSE(unlocks->positiveActions[0]->isActive(&entrants[0])) << "an entry not out of event stops";
}

TEST_F(UnlockRaceHooksTest, ATimeTrialRestartKeepsEntriesAndAwardsAndOtherRestartsClearThem) {
  positiveActionRows(1);
  ready();
  startUnlocks();
  // The time trial goes first and leaves one award behind. The assertion of exactly 1 in the
  // second pass therefore also shows that a new race starts with an empty award list.
  for (uint32_t mode : {kTimeTrial, kRace}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    post("RACE_FLOW_INITIALISE");
    post("RACE_FLOW_ENTER");
    hitAndRotate(0, -1);
    ASSERT_EQ(awardsOf(entrants[0], kUnlockPositiveAction), 1u);
    // In a time trial the restart keeps the award and the active entry. In a race both are gone.
    // In either mode evaluation is off again afterwards.
    post("RACE_FLOW_RESTART");
    const bool keeps = mode == kTimeTrial;
    EXPECT_EQ(awardsOf(entrants[0], kUnlockPositiveAction), keeps ? 1u : 0u);
    EXPECT_EQ(unlocks->positiveActions[0]->isActive(&entrants[0]), keeps);
    EXPECT_EQ(unlocks->evaluatePositiveActions, 0);
    post("RACE_FLOW_UNINITIALISE");
  }
}

TEST_F(UnlockRaceHooksTest, ADriverWhoFinishedStopsCountingUnlessTheEntryIsOutOfEvent) {
  positiveActionRows(2);
  // Only action 1 is out of event, so the two rows differ in nothing else when driver 0 finishes.
  value("unlocks.eventxpaward.PositiveAction_1.ooe", "true");
  ready();
  startUnlocks();
  post("RACE_FLOW_ENTER");
  postDriverFinished(0);
  EXPECT_FALSE(unlocks->positiveActions[0]->isActive(&entrants[0]));
  EXPECT_TRUE(unlocks->positiveActions[1]->isActive(&entrants[0]));
  // Activity is kept for each racer: the finish of driver 0 leaves the same entry running for
  // driver 1.
  EXPECT_TRUE(unlocks->positiveActions[0]->isActive(&entrants[1]));
  KtCaptureLog log;
  // A bare record has only the 8-byte header and no room for an entrant. The handlers must check
  // the size before they read one, so both posts are logged and ignored.
  MessageRecord tooShort;
  bus->post(&tooShort, "RACE_EVENT_DRIVER_FINISHED", sizeof(tooShort));
  bus->post(&tooShort, "ENTRANTADDED", sizeof(tooShort));
  EXPECT_TRUE(log.contains("\"RACE_EVENT_DRIVER_FINISHED\" of 8 bytes names no entrant, ignored")) << log.text();
  EXPECT_TRUE(log.contains("\"ENTRANTADDED\" of 8 bytes names no entrant, ignored")) << log.text();
}

TEST_F(UnlockRaceHooksTest, AGoalHeldByTwoPlayersStaysUntilBothGiveItUp) {
  ready();
  useGoalBuilder(1);
  // Three slots are filled but only two entries result, because goals with the same bits share one
  // entry.
  lead->profile->unlocks.setGoal(0, 0x101, 0, 0, 0);
  second->profile->unlocks.setGoal(1, 0x101, 0, 0, 0);
  second->profile->unlocks.setGoal(0, 0x201, 0, 0, 0);
  startUnlocks();
  ASSERT_EQ(unlocks->goals.size(), 2u);
  const uint32_t shared[4] = {0x101, 0, 0, 0};
  // The slot is cleared first: removeGoalEntry keeps an entry as long as some player's slot still
  // names it. Here the second player's slot 1 does.
  lead->profile->unlocks.clearGoalSlot(0);
  unlocks->removeGoalEntry(shared);
  EXPECT_NE(unlocks->findGoalEntry(shared), nullptr) << "the second player still holds it";
  // Removing the entrant frees its counters and gives up its goals. The shared entry loses its
  // last holder and 0x201 its only one, so no goals remain.
  postEntrant("ENTRANTREMOVED", 1);
  EXPECT_EQ(entrants[1].unlockCounters, nullptr);
  EXPECT_EQ(unlocks->findGoalEntry(shared), nullptr) << "both gave it up";
  EXPECT_TRUE(unlocks->goals.empty());
  // The profile's slots outlive the removal, so both entries can be rebuilt from them when the
  // entrant returns.
  postEntrant("ENTRANTADDED", 1);
  EXPECT_NE(entrants[1].unlockCounters, nullptr);
  EXPECT_EQ(unlocks->goals.size(), 2u) << "its goals come back with it";
}

TEST_F(UnlockRaceHooksTest, ManyGoalChangesReuseTheColumnsOfRemovedGoalsAndNeverPassTheRow) {
  ready();
  useGoalBuilder(1);
  lead->profile->unlocks.setGoal(0, 0x101, 0, 0, 0);
  second->profile->unlocks.setGoal(0, 0x201, 0, 0, 0);
  startUnlocks();
  for (uint32_t race = 0; race < 20; ++race) {
    Player* player = race % 2 == 0 ? lead : second;
    const uint32_t* old = player->profile->unlocks.goalSlots[0].bits;
    // Copied before the slot is cleared, because old points into the slot itself. The other three
    // words are 0, as setGoal was given them.
    const uint32_t gone[4] = {old[0], 0, 0, 0};
    player->profile->unlocks.clearGoalSlot(0);
    unlocks->removeGoalEntry(gone);
    // Each race gets bits of its own, from 0x1001 in race 0 to 0x2301 in race 19, so an entry left
    // over from an earlier race would show up as a third goal.
    player->profile->unlocks.setGoal(0, 0x1001 + (race << 8), 0, 0, 0);
    unlocks->refreshGoals(player, false, false);
    ASSERT_EQ(unlocks->goals.size(), 2u);
    for (const auto& goal : unlocks->goals) {
      EXPECT_LE(goal->columnEnd, UnlockCounterSlots::kGoalRowWords) << "race " << race;
      EXPECT_EQ(goal->monitors.size(), 1u) << "race " << race << ": its monitor had room";
    }
    // The ranges are half open: columnEnd is the first column after a goal, so two goals may touch
    // but not overlap. Either may come first, since a freed range is used again by whichever goal
    // is added next.
    EXPECT_TRUE(unlocks->goals[0]->columnEnd <= unlocks->goals[1]->columnBegin ||
                unlocks->goals[1]->columnEnd <= unlocks->goals[0]->columnBegin)
        << "two live goals never share columns";
  }
  // a goal wider than its row goes without the monitors that do not fit
  KtCaptureLog log;
  // At 38 words a monitor, four would need 152 and the row has 128, so they could not fit even in
  // an empty row. The goal must still be created, with the monitors that found room.
  useGoalBuilder(4);
  second->profile->unlocks.setGoal(1, 0x7701, 0, 0, 0);
  unlocks->refreshGoals(second, false, false);
  const uint32_t wide[4] = {0x7701, 0, 0, 0};
  ASSERT_NE(unlocks->findGoalEntry(wide), nullptr);
  EXPECT_LT(unlocks->findGoalEntry(wide)->monitors.size(), 4u);
  EXPECT_LE(unlocks->findGoalEntry(wide)->columnEnd, UnlockCounterSlots::kGoalRowWords);
  EXPECT_TRUE(log.contains("goes without a monitor that has no room")) << log.text();
}

TEST_F(UnlockRaceHooksTest, TheScanUnlocksATrackOnceLicenseNewIsMetAtMostTwentyMovesAFrame) {
  rows("tracks.Tracks", "Track", 30);
  // Only track 25 asks for licence 2; the others ask for 5. The "license" value of 9 is there to
  // be passed over: if the scan went by it, track 25 would stay locked at licence 2.
  for (int i = 0; i < 30; ++i) {
    const std::string track = "tracks.Tracks.Track_" + std::to_string(i);
    value(track + "._UnlockCondition_instancebitmask0_", "1");
    value(track + ".UnlockCondition_0.license_new", i == 25 ? "2" : "5");
    value(track + ".UnlockCondition_0.license", "9");
  }
  ready();
  startUnlocks();
  // Lets the scan begun at the start run out. With none pending, the request below starts again at
  // item 0, which the count of frames depends on.
  frames(30);
  ASSERT_EQ(unlocks->scanPending, 0);
  EXPECT_FALSE(lead->profile->unlocks.isItemUnlocked(kUnlockTracks, 25));
  lead->profile->experience.resources[kLicense] = 2;
  unlocks->requestUnlockScan();
  frames(1);
  EXPECT_FALSE(lead->profile->unlocks.isItemUnlocked(kUnlockTracks, 25)) << "items 0-19 only";
  // The second frame goes on from item 20 and reaches 25. Track 24 is looked at on the way and
  // stays locked, as its licence 5 is not met.
  frames(1);
  EXPECT_TRUE(lead->profile->unlocks.isItemUnlocked(kUnlockTracks, 25));
  EXPECT_FALSE(lead->profile->unlocks.isItemUnlocked(kUnlockTracks, 24));
  EXPECT_EQ(awardsOf(entrants[0], kUnlockTracks), 1u);
  EXPECT_FALSE(second->profile->unlocks.isItemUnlocked(kUnlockTracks, 25)) << "licence 0";
}

// What the scan gives for a licence is kept: read back from the save into a profile that starts
// over, as the next run's does, the tracks stay owned and seen and the scan gives them no second time.
TEST_F(UnlockRaceHooksTest, ALicenceItemSavedAndReadBackIsNotGivenAgain) {
  rows("tracks.Tracks", "Track", 2);
  for (int i = 0; i < 2; ++i) {
    const std::string track = "tracks.Tracks.Track_" + std::to_string(i);
    value(track + "._metadata_", i == 0 ? "Harbour Loop" : "Canyon Run");
    value(track + "._UnlockCondition_instancebitmask0_", "1");
    value(track + ".UnlockCondition_0.license_new", "2");
  }
  ready();
  players->activate();
  startUnlocks();
  // A reference into the profile, so the reset and the read below act on the same object the scan
  // looks at.
  ProfileUnlocks& owned = lead->profile->unlocks;
  lead->profile->experience.resources[kLicense] = 2;
  unlocks->requestUnlockScan();
  frames(2);
  ASSERT_TRUE(owned.isItemUnlocked(kUnlockTracks, 0));
  ASSERT_TRUE(owned.isItemUnlocked(kUnlockTracks, 1));
  EXPECT_EQ(awardsOf(entrants[0], kUnlockTracks), 2u);
  // Both tracks are marked as seen before saving, so the checks at the end can tell whether that
  // mark survives along with the ownership.
  owned.setItemNew(kUnlockTracks, 0, false), owned.setItemNew(kUnlockTracks, 1, false);
  std::string text(200000, '\0');
  SaveTreeWriter writer(text.data(), static_cast<uint32_t>(text.size()));
  owned.writeBlock(writer);
  SaveTreeParser parser(&KtMemorySystem::getDefault());
  // Only the written length is parsed; the rest of the large buffer is still zeros.
  ASSERT_EQ(parser.parse(text.data(), writer.length()), 0);
  SaveTreeReader reader(&parser);
  // Emptied before reading, so whatever is owned afterwards came from the saved text.
  owned.resetDefaults();
  owned.readBlock(reader);
  // Without this the two awards from the first scan would still be counted. The licence stays at
  // 2, so the condition is still met and only the ownership read back keeps the scan from giving
  // the tracks again.
  entrants[0].unlockCounters->clearAwards();
  unlocks->requestUnlockScan();
  frames(2);
  EXPECT_EQ(awardsOf(entrants[0], kUnlockTracks), 0u);
  for (int32_t track : {0, 1}) {
    EXPECT_TRUE(owned.isItemUnlocked(kUnlockTracks, track)) << track;
    EXPECT_FALSE(owned.isItemNew(kUnlockTracks, track)) << track;
  }
}

TEST_F(UnlockRaceHooksTest, AchievementsReachThePlatformAsPercentagesThenCompleteAndAgainOnResync) {
  rows("unlocks.achievements", "Achievement", 1);
  value("unlocks.achievements.Achievement_0._metadata_", "first");
  value("unlocks.achievements.Achievement_0.reference", "first_ref");
  value("unlocks.achievements.Achievement_0._monitor_1", "Test Hit");
  // Two hits complete it, so the first is reported as 1 of 2, 50 percent, and the second as 100.
  value("unlocks.achievements.Achievement_0._counter", "2");
  ready();
  startUnlocks();
  post("RACE_FLOW_ENTER");
  GameCenterAchievement* centre = GameCenterAchievement::get();
  ASSERT_NE(centre, nullptr);
  hitAndRotate(0, 4);
  ASSERT_FALSE(centre->getQueue().empty());
  EXPECT_EQ(centre->getQueue().back().identifier, "first_ref");
  EXPECT_EQ(centre->getQueue().back().percent, 50.0f);
  EXPECT_FLOAT_EQ(unlocks->getAchievementPercent(lead, 0, UnlockLogic::Count, 2, 0), 50.0f);
  KtCaptureLog log;
  hitAndRotate(0, 5);
  // Reports wait in the queue until update() hands them to the service, so the stored percentage
  // is read only after it.
  centre->update();
  EXPECT_EQ(service->storedPercent("first_ref"), 100.0f);
  EXPECT_TRUE(lead->profile->unlocks.isItemUnlocked(kUnlockAchievement, 0));
  EXPECT_TRUE(log.contains("UnlockSystem: achievement 0 reported complete")) << log.text();
  // A fresh capture, because the first log already holds the same line. Only the resync can put it
  // here, which shows that a completed achievement is reported again.
  KtCaptureLog again;
  unlocks->resyncAchievements(lead);
  EXPECT_TRUE(again.contains("UnlockSystem: achievement 0 reported complete")) << again.text();
  EXPECT_TRUE(centre->isFlushRequested());
}

} // namespace

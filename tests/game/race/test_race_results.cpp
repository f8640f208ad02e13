// The race's verdicts without a track: the end conditions over a table of entrants, the results
// table's orderings and championship points, the multiplayer score table and the two messages
// (86 and 90) with their bad records.
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_driver_finished_message.h"
#include "race/flow/race_end_conditions.h"
#include "race/flow/race_results_table.h"
#include "race/flow/race_score_system.h"
#include "framework/race_settings.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// Up to twelve entrants in the entrants' list; the first `players` have players.
class Field : public ::testing::Test {
protected:
  // The entrants' list is reached through static calls and outlives the fixture, so each test must
  // unlink its entrants here; otherwise the next test would walk pointers into a destroyed
  // fixture.
  void TearDown() override { setCount(0, 0); }
  // Rebuilds the field: unlinks the entrants of the previous call, then resets and links the new
  // ones. The unlinking comes first because it needs the old count, and because an entrant should
  // not be overwritten while it is still in the list. Each entrant starts with a grid position
  // equal to its slot. The count must not exceed 12, the size of the arrays.
  void setCount(int count, int humans) {
    for (int i = 0; i < active; ++i) EntrantIterator::remove(&entrants[i]);
    active = count;
    for (int i = 0; i < count; ++i) {
      entrants[i] = Entrant();
      entrants[i].slotIndex = i;
      entrants[i].score.gridPosition = i;
      entrants[i].player = i < humans ? &players[i] : nullptr;
      EntrantIterator::add(&entrants[i]);
    }
  }
  // Sets the flag only and posts nothing; a condition that waits for the finish message needs the
  // post as well, as in the out-of-time test.
  void finish(int i) { entrants[i].score.finished = 1; }
  MessageSystem bus{&KtMemorySystem::getDefault()};
  Entrant entrants[12];
  Player players[12];
  // How many entrants, from slot 0 up, are linked at the moment. setCount relies on it to unlink
  // exactly those.
  int active = 0;
};

using EndConditions = Field;

// The race ends when every human still racing has finished, or when all but one of those racing
// have. With eight entrants the second target is 7, so slots 0 and 2 to 7 end it while human 1
// still drives. A lone entrant has a target of 1, not 0. Entrants that left count for neither:
// with 0 and 1 gone from four, two race on, the target is 1 and entrant 2's finish meets it.
TEST_F(EndConditions, AllPlayersFinishedCountsTheHumansOrAllButOne) {
  const struct Case {
    const char* what;
    int entrants, humans;
    std::vector<int> finished;
    bool tutorial;
    uint32_t over;
    // Defaulted so that only the rows about departures, the last three, have to give it.
    std::vector<int> left = {};  // their peers left mid-race
  } kCases[] = {
      {"one entrant ends as it finishes (target 1)", 1, 1, {0}, false, 1},
      {"one entrant still racing", 1, 1, {}, false, 0},
      {"both humans of eight finished", 8, 2, {0, 1}, false, 1},
      {"one human of two finished", 8, 2, {0, 2, 3}, false, 0},
      {"seven of eight finished", 8, 2, {0, 2, 3, 4, 5, 6, 7}, false, 1},
      {"seven of eight, the tutorial holds it", 8, 2, {0, 2, 3, 4, 5, 6, 7}, true, 0},
      {"no human: nothing ends before anyone finished", 4, 0, {}, false, 0},
      {"the other human left: the one racing on finished", 4, 2, {0}, false, 1, {1}},
      {"the other human left: the one racing on has not finished", 4, 2, {}, false, 0, {1}},
      {"no human left racing: all but one of those racing", 4, 2, {2}, false, 1, {0, 1}},
  };
  RaceEndConditionAllPlayersFinished all;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Must come before the flags are set: it gives fresh entrants, so no finished or left flag
    // leaks in from the row before.
    setCount(c.entrants, c.humans);
    for (int i : c.finished) finish(i);
    for (int i : c.left) entrants[i].score.left = 1;
    RaceEndContext context;
    context.tutorialRunning = c.tutorial;
    EXPECT_EQ(all.evaluate(context), c.over);
  }
}

// Three conditions over one field of three. One finish satisfies the first; the last man standing
// needs two of the three home, so slot 2 alone is not enough and slot 1 completes it.
TEST_F(EndConditions, OnePlayerAndLastManStandingAndTimeLimit) {
  setCount(3, 1);
  RaceEndConditionOnePlayerFinished one;
  RaceEndConditionLastManStanding last;
  RaceEndConditionTimeLimit limit;
  RaceEndContext context;
  EXPECT_EQ(one.evaluate(context), 0u);
  finish(2);
  EXPECT_EQ(one.evaluate(context), 1u) << "a computer driver's finish ends it too";
  EXPECT_EQ(last.evaluate(context), 0u);
  finish(1);
  EXPECT_EQ(last.evaluate(context), 1u);
  limit.timeLimit = 90.0f;
  // The limit is inclusive: 89.9 s of 90 still runs, 90.0 s ends the race.
  context.raceTime = 89.9f;
  EXPECT_EQ(limit.evaluate(context), 0u);
  context.raceTime = 90.0f;
  EXPECT_EQ(limit.evaluate(context), 1u);
}

// These conditions judge a single entrant against the rules instead of the whole field. Zero means
// opposite things to them: a lap count of 0 never completes anyone, while a score limit of 0
// completes everyone at once.
TEST_F(EndConditions, PlayerConditionsJudgeLapsAndScores) {
  setCount(1, 1);
  RaceRules rules;
  RaceEndContext context;
  PlayerEndConditionLapsComplete laps;
  PlayerEndConditionScoreLimit score;
  PlayerEndConditionDeactivated deactivated;
  Entrant& e = entrants[0];
  rules.laps = 3;
  e.score.lap = 3;
  EXPECT_EQ(laps.evaluate(e, rules, context), IPlayerEndCondition::kRunning);
  e.score.lap = 4;
  EXPECT_EQ(laps.evaluate(e, rules, context), IPlayerEndCondition::kComplete) << "3 laps complete at lap counter 4";
  rules.laps = 0;
  EXPECT_EQ(laps.evaluate(e, rules, context), IPlayerEndCondition::kRunning) << "no lap count, no end";
  rules.scoreLimit = 0;
  EXPECT_EQ(score.evaluate(e, rules, context), IPlayerEndCondition::kComplete) << "a limit of 0 completes everyone";
  rules.scoreLimit = 10;
  e.score.points = 9;
  EXPECT_EQ(score.evaluate(e, rules, context), IPlayerEndCondition::kRunning);
  e.score.points = 10;
  EXPECT_EQ(score.evaluate(e, rules, context), IPlayerEndCondition::kComplete);
  // The entrant keeps its 10 points and the limit stays 10, so the changed verdict comes from the
  // team kind alone.
  context.teamKind = 1;
  EXPECT_EQ(score.evaluate(e, rules, context), IPlayerEndCondition::kRunning) << "teams count the group, none here";
  EXPECT_EQ(deactivated.evaluate(e, rules, context), IPlayerEndCondition::kDeactivated) << "no kart";
}

// The deadline is the race time read through the pointer when a human's finish arrives, plus the
// auto-finish time: 30 + 60 = 90. Evaluation compares it with the context's own race time, so the
// test can move that clock while the pointed-to one stays at 30.
TEST_F(EndConditions, OutOfTimeStartsWithTheFirstHumanFinisher) {
  setCount(4, 2);
  float raceTime = 30.0f;
  RaceEndConditionOutOfTime outOfTime;
  // The condition keeps a pointer, so the variable must outlive it; declaring it first ensures
  // that.
  outOfTime.raceTime = &raceTime;
  outOfTime.autoFinishTime = 60.0f;
  outOfTime.onRaceInitialise();
  int dq = 0;
  struct Counter {
    int* n;
    void on(MessageRecord*) { ++*n; }
  } counter{&dq};
  MessageDelegate dqHeard{MessageDelegate::Callback::fromMember(&counter, &Counter::on)};
  ASSERT_EQ(bus.subscribe("RACE_EVENT_DRIVER_DQ", &dqHeard), 0);
  // Sets the flag before posting, so listeners already see the entrant as finished. The event
  // lives on the stack for this call only, which works because the post delivers at once: the
  // armed flag is checked straight after, with no pump.
  const auto finished = [&](int i) {
    RaceDriverFinishedEvent event;
    event.entrant = &entrants[i];
    finish(i);
    bus.post(&event.header, "RACE_EVENT_DRIVER_FINISHED", sizeof(event));
  };
  RaceEndContext context;
  finished(3);
  // Far beyond any deadline this test could set, so a result of 0 shows that the clock never
  // started, not that it has yet to run out.
  context.raceTime = 1000.0f;
  EXPECT_EQ(outOfTime.evaluate(context), 0u) << "a computer driver's finish starts no clock";
  finished(0);
  EXPECT_EQ(outOfTime.armed, 1);
  EXPECT_FLOAT_EQ(outOfTime.deadline, 90.0f);
  context.raceTime = 89.0f;
  EXPECT_EQ(outOfTime.evaluate(context), 0u);
  // At 89 s the deadline has not passed, so being host can only matter through the idle rule: the
  // race ends early once the humans who have not finished are all idle. Off the host the same idle
  // flag changes nothing.
  context.gameHost = true;
  EXPECT_EQ(outOfTime.evaluate(context), 0u) << "the other human still drives";
  entrants[1].idle = 1;
  EXPECT_EQ(outOfTime.evaluate(context), 1u) << "on the host, every human left is idle";
  context.gameHost = false;
  EXPECT_EQ(outOfTime.evaluate(context), 0u);
  context.raceTime = 90.0f;
  EXPECT_EQ(outOfTime.evaluate(context), 1u);
  // Counted over the whole test, both evaluations that ended the race included. Entrants 1 and 2
  // are the two that never finished.
  EXPECT_EQ(dq, 2);
  // Clearing drops the auto-finish time as well as the armed flag, so it has to be set again
  // before another use.
  outOfTime.clear();
  EXPECT_EQ(outOfTime.armed, 0);
  EXPECT_FLOAT_EQ(outOfTime.autoFinishTime, 0.0f);
  // The bus belongs to the fixture and outlives this local delegate, so the delegate must be taken
  // off before the test returns.
  bus.unsubscribe(dqHeard.hash, &dqHeard);
}

// The condition is handed no database. The setting exists only inside the inner block, so the last
// evaluation, after the database is gone, covers the case where there is nothing to read.
TEST(ForceFinish, EndsOncePerSetting) {
  RaceEndConditionForceFinish force;
  {
    GameValueDatabase values(&KtMemorySystem::getDefault(), nullptr);
    ASSERT_EQ(values.setValue(GameValueDatabase::hashName("race_debug.forceFinish"), GameValueCode::kBool, "true",
                              GameValueDatabase::kMain),
              0);
    EXPECT_EQ(force.evaluate(RaceEndContext{}), 1u);
    EXPECT_EQ(force.evaluate(RaceEndContext{}), 0u) << "reading it cleared it";
  }
  EXPECT_EQ(force.evaluate(RaceEndContext{}), 0u) << "absent: never";
}

class Results : public Field {
protected:
  // Builds a record with just the fields the ordering tests vary; the rest keep their defaults.
  // The estimated flag marks a time that was not driven to the end.
  RaceResultRecord record(float time, float distance, uint8_t estimated = 0) {
    RaceResultRecord r;
    r.finishTime = time;
    r.distance = distance;
    r.estimated = estimated;
    return r;
  }
  // Slot indices in final order, winner first, so an expected list reads as the finishing order.
  std::vector<int> finalSlots() const {
    std::vector<int> slots;
    for (uint32_t i = 0; i < table.count(); ++i) slots.push_back(table.finalAt(i)->entrant->slotIndex);
    return slots;
  }
  RaceResultsTable table;
};

// "Race"'s comparators (finish time, flag A, distance): equal times by distance, then the grid;
// an estimated result never goes ahead of a finished one.
TEST_F(Results, ARaceOrdersByTimeThenDistanceThenGrid) {
  setCount(6, 1);
  table.selectPrimary(RaceResultsTable::kFinishTime);
  table.selectSecondary(RaceResultsTable::kFlagA);
  table.selectTertiary(RaceResultsTable::kDistance);
  // Entrants 0 and 4 tie on 100 s and 3000 m, leaving the grid to decide. By default slot 0 would
  // start ahead and also be added first, so the positions are changed to make 4 win the tie on
  // grid alone.
  entrants[4].score.gridPosition = 0;  // starts ahead of entrant 3
  entrants[0].score.gridPosition = 4;
  ASSERT_NE(table.addResult(&entrants[0], record(100.0f, 3000.0f)), nullptr);
  ASSERT_NE(table.addResult(&entrants[1], record(90.0f, 3000.0f)), nullptr);
  ASSERT_NE(table.addResult(&entrants[2], record(100.0f, 3010.0f)), nullptr);
  ASSERT_NE(table.addResult(&entrants[3], record(80.0f, 2000.0f, 1)), nullptr);
  ASSERT_NE(table.addResult(&entrants[4], record(100.0f, 3000.0f)), nullptr);
  ASSERT_NE(table.addResult(&entrants[5], record(70.0f, 2000.0f, 1)), nullptr);
  // Entrant 1 leads with 90 s. Of the three at 100 s, 2 goes first with 3010 m, then 4 and 0 by
  // grid. The estimates follow although 70 and 80 s are the shortest times, and are ordered by
  // time between themselves: 5, then 3.
  EXPECT_EQ(finalSlots(), (std::vector<int>{1, 2, 4, 0, 5, 3}));
  float largest = 0.0f, smallest = 0.0f;
  table.getFinishTimeRange(largest, smallest);
  EXPECT_FLOAT_EQ(largest, 100.0f);
  // Estimated times count towards the range: the 70 s is entrant 5's estimate.
  EXPECT_FLOAT_EQ(smallest, 70.0f);
  table.clear();
  // An empty table leaves the starting values, a largest of 0 and a smallest of 1e38, so the
  // smallest lies above the largest.
  table.getFinishTimeRange(largest, smallest);
  EXPECT_FLOAT_EQ(largest, 0.0f);
  EXPECT_FLOAT_EQ(smallest, 1e38f);
}

// A kart whose peer left goes last with no time of its own, whatever comes after it, and gives no
// time to estimate others by.
TEST_F(Results, AKartThatLeftGoesLastWithNoTime) {
  setCount(4, 2);
  table.selectPrimary(RaceResultsTable::kFinishTime);
  // A real best lap, so that the 1e38 checked below shows it was deliberately not carried over.
  entrants[0].score.bestLap = 30.0f;
  ASSERT_NE(table.addResult(&entrants[1], record(90.0f, 3000.0f)), nullptr);
  // Added before two of the others, so its last place cannot come from the order of adding. The
  // pointer is read again after those adds, so the table must not move its results as it grows.
  const RaceResult* left = table.addLeft(&entrants[0]);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(table.addResult(&entrants[2], record(120.0f, 2000.0f, 1)), nullptr);
  ASSERT_NE(table.addResult(&entrants[3], record(95.0f, 3000.0f)), nullptr);
  EXPECT_EQ(finalSlots(), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_EQ(left->left, 1);
  EXPECT_EQ(left->estimated, 0);
  EXPECT_FALSE(std::isfinite(left->finishTime));
  EXPECT_FLOAT_EQ(left->bestLap, 1e38f) << "its peers timed its laps apart";
  EXPECT_TRUE(table.hasResult(&entrants[0]));
  float largest = 0.0f, smallest = 0.0f;
  table.getFinishTimeRange(largest, smallest);
  // The 120 s is entrant 2's estimate; the departed kart's time is not finite and would swamp the
  // range if it were counted.
  EXPECT_FLOAT_EQ(largest, 120.0f);
}

// Each answer says where a stands relative to b. Equal hands the decision to the next comparator,
// so the null one must answer equal even here, where a and b differ in time, result word, extra
// rank and flag.
TEST_F(Results, EachComparatorAnswersBeforeAfterOrEqual) {
  RaceResult a, b;
  a.finishTime = 1.0f, b.finishTime = 2.0f;
  a.points = 5, b.points = 5;
  a.resultWord = 0, b.resultWord = 7;
  a.extraRank = 3, b.extraRank = 2;
  a.flagA = 1;
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kFinishTime, a, b), RaceResultsTable::kBefore);
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kPoints, a, b), RaceResultsTable::kEqual);
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kResultWord, a, b), RaceResultsTable::kAfter) << "a result word first";
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kExtraRank, a, b), RaceResultsTable::kBefore) << "larger first";
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kFlagA, a, b), RaceResultsTable::kBefore);
  EXPECT_EQ(RaceResultsTable::compare(RaceResultsTable::kNull, a, b), RaceResultsTable::kEqual);
}

// Points by place from the list, nothing past its end; a player ahead of a computer driver on
// equal totals; a thirteenth result refused with code 12.
TEST_F(Results, ChampionshipPointsByPlaceAndThePlayerFirstOnATie) {
  setCount(12, 1);
  GameValueDatabase values(&KtMemorySystem::getDefault(), nullptr);
  ASSERT_EQ(values.setValue(GameValueDatabase::hashName("championships.PointsForWin"), GameValueCode::kIntList, "10,8,6,6",
                            GameValueDatabase::kMain),
            0);
  table.selectPrimary(RaceResultsTable::kFinishTime);
  table.selectSecondary(RaceResultsTable::kFlagA);
  // Fills all twelve places, starting from slot 3 and wrapping round, so that the next add meets a
  // full table.
  for (int i = 0; i < 12; ++i) ASSERT_NE(table.addResult(&entrants[(i + 3) % 12], record(60.0f + static_cast<float>(i), 0.0f)), nullptr);
  {
    KtErrorScope scope;
    EXPECT_EQ(table.addResult(&entrants[0], record(1.0f, 0.0f)), nullptr);
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  // places 3 and 4 tie on 6: slot 0, the player's, came fourth but goes third in the championship
  table.clear();
  float time = 60.0f;
  // The time rises by 1 s with each add, so the places follow the order of this list: slot 5
  // third, slot 0 fourth.
  for (int slot : {1, 2, 5, 0, 3}) ASSERT_NE(table.addResult(&entrants[slot], record(time += 1.0f, 0.0f)), nullptr);
  table.awardChampionshipPoints(false, false, nullptr);
  // The list has four values, so the fifth place runs past its end and earns 0.
  const uint32_t kAwarded[] = {10, 8, 6, 6, 0};
  for (uint32_t i = 0; i < table.count(); ++i) EXPECT_EQ(table.finalAt(i)->awardedPoints, kAwarded[i]) << "place " << i;
  ASSERT_EQ(table.championshipCount(), 5u);
  EXPECT_EQ(table.championshipAt(2)->entrant, &entrants[0]) << "the player ahead on equal points";
  EXPECT_EQ(table.championshipAt(3)->entrant, &entrants[5]);
  table.clear();
  ASSERT_NE(table.addResult(&entrants[1], record(60.0f, 0.0f)), nullptr);
  // The first flag marks a time trial; without it this sole finisher would earn the 10 for a win.
  table.awardChampionshipPoints(true, false, nullptr);
  EXPECT_EQ(table.finalAt(0)->awardedPoints, 0u) << "the time trial awards nothing";
}

// The table holds 24 peers, latest reporter first. After reports from 5, 6 and 5 again, peer 6 is
// the oldest; 22 new peers (100 to 121) fill the table, and peer 123 then pushes 6 out.
TEST(ScoreTable, AReporterMovesToTheFrontAndTheTwentyFifthPushesTheOldestOut) {
  NetworkMessaging offline;
  RaceScoreSystem scores;
  scores.network = &offline;
  ASSERT_EQ(scores.initialise(), 0);
  // Hands the router a message as if it had just arrived, so the system's own handler runs without
  // a hub. A failing ASSERT in here leaves only the lambda, not the test.
  const auto report = [&](uint32_t peer, uint32_t score) {
    RaceScoreMessage message;
    message.peerId = peer, message.score = score;
    NetworkMessage received;
    received.id = RaceScoreMessage::kId;
    received.sender = peer;
    received.payload = NetFieldSchema::toBytes(&message, RaceScoreMessage::schema());
    ASSERT_TRUE(offline.router().dispatch(received));
  };
  report(5, 10);
  report(6, 20);
  report(5, 30);
  ASSERT_EQ(scores.getPeerCount(), 2u);
  EXPECT_EQ(scores.getPeer(0).peerId, 5u);
  EXPECT_EQ(scores.getScoreOfPeer(5), 30u);
  EXPECT_EQ(scores.getScoreOfPeer(6), 20u);
  for (uint32_t peer = 100; peer < 122; ++peer) report(peer, peer);
  ASSERT_EQ(scores.getPeerCount(), 24u);
  EXPECT_EQ(scores.getScoreOfPeer(6), 20u);
  report(123, 1);
  EXPECT_EQ(scores.getScoreOfPeer(6), 0u) << "the oldest fell off";
  EXPECT_EQ(scores.getPeer(0).peerId, 123u);
  EXPECT_EQ(scores.getScoreOfPeer(99), 0u);
  Player onPeer, onNone;
  onPeer.networkId = 123;
  report(0, 7);  // a report naming no peer is kept, but answers for no player
  EXPECT_EQ(scores.getScoreOfPlayer(onPeer), 1u);
  EXPECT_EQ(scores.getScoreOfPlayer(onNone), 0u) << "a player on no session peer has no score";
}

// Only the local human's points count: 600 + 600 is capped at 999, and the 50s for the computer
// driver and the remote player are ignored.
TEST(ScoreTable, ALocalPlayersPointsAreCappedAndToldToTheSessionOnly) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  RaceScoreSystem mine, theirs;
  mine.network = &host;
  theirs.network = &client;
  ASSERT_EQ(mine.initialise(), 0);
  ASSERT_EQ(theirs.initialise(), 0);
  Player local, remote;
  remote.remote = 1;
  Entrant human, ai, other;
  human.player = &local, other.player = &remote;
  mine.addScore(&human, 600);
  mine.addScore(&ai, 50);
  mine.addScore(&other, 50);
  mine.addScore(&human, 600);
  // The other side's table is checked only after this, since the hub carries the reports across
  // here.
  hub.pump();
  EXPECT_EQ(mine.localScore, 999u);
  EXPECT_EQ(mine.getScoreOfPeer(1), 999u) << "the local peer answers its own";
  EXPECT_EQ(theirs.getScoreOfPeer(1), 999u);
  EXPECT_EQ(theirs.getPeerCount(), 1u) << "one entry for the repeat";
  EXPECT_EQ(mine.getPeerCount(), 0u) << "no local delivery";
  NetworkMessaging offline;
  RaceScoreSystem alone;
  alone.network = &offline;
  alone.addScore(&human, 5);
  EXPECT_EQ(alone.localScore, 5u) << "offline the score still grows, and nothing is sent";
  const KtConsoleArgs none(&KtMemorySystem::getDefault());
  EXPECT_EQ(alone.onRenderCommand(none, "1"), 0);
  EXPECT_EQ(alone.renderScores, 1);
  EXPECT_EQ(alone.onRenderCommand(none, "disable"), 0);
  EXPECT_EQ(alone.renderScores, 0);
  EXPECT_EQ(alone.onRenderCommand(none, "maybe"), 22);
  // The whole text must be one known word: this begins with an accepted one and is still refused.
  EXPECT_EQ(alone.onRenderCommand(none, "1 0"), 22);
}

// A result travels with its nested record; bad records are refused with a code.
TEST(DriverFinishedMessage, RoundTripsAndRefusesBadRecords) {
  NetworkMessaging offline;
  RaceDriverFinishedMessage sent;
  sent.entrantIndex = 7;
  // Points and the result word use the top bit, so a signed or narrower field on the way would
  // show. The times and distances are exact in binary.
  sent.result.position = 3, sent.result.points = 0xFFFFFFF0u, sent.result.bestLap = 1e38f;
  sent.result.finishTime = 123.25f, sent.result.distance = 3001.5f, sent.result.estimated = 1, sent.result.resultWord = 0xDEADBEEF;
  NetworkMessage message;
  message.id = RaceDriverFinishedMessage::kId;
  message.payload = NetFieldSchema::toBytes(&sent, RaceDriverFinishedMessage::schema());
  RaceDriverFinishedMessage got;
  ASSERT_EQ(RaceDriverFinishedMessage::decode(message, offline, got), 0);
  EXPECT_EQ(got.entrantIndex, 7u);
  EXPECT_EQ(got.result.points, 0xFFFFFFF0u);
  EXPECT_EQ(got.result.resultWord, 0xDEADBEEFu);
  EXPECT_FLOAT_EQ(got.result.finishTime, 123.25f);
  EXPECT_EQ(got.result.estimated, 1);
  EXPECT_EQ(got.result.flagA, 0);

  // Each row departs from a good message in one respect, so the code returned names that fault
  // alone. A time that is not a number has to be stopped here because it compares false with
  // everything and would upset the ordering by finish time.
  const struct Case {
    const char* what;
    uint32_t sender;
    int cut;  // bytes taken off the end
    float time;
    uint32_t id;
    KtErrorCode code;
  } kCases[] = {
      {"from another peer", 9, 0, 1.0f, 86, KtErr::kInvalid},
      {"short", 0, 3, 1.0f, 86, KtErr::kIoError},
      {"a time that is not a number", 0, 0, std::numeric_limits<float>::quiet_NaN(), 86, KtErr::kInvalid},
      {"an endless time", 0, 0, std::numeric_limits<float>::infinity(), 86, KtErr::kInvalid},
      {"another id", 0, 0, 1.0f, 90, KtErr::kMalformed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RaceDriverFinishedMessage bad = sent;
    bad.result.finishTime = c.time;
    // This id travels inside the payload, while the envelope's id below stays correct, so the last
    // row tests the record's own id.
    bad.header.id = c.id;
    NetworkMessage m;
    m.id = RaceDriverFinishedMessage::kId;
    m.sender = c.sender;
    m.payload = NetFieldSchema::toBytes(&bad, RaceDriverFinishedMessage::schema());
    // Cut after serialising, so the bytes that remain are valid and only the length is wrong.
    m.payload.resize(m.payload.size() - static_cast<size_t>(c.cut));
    EXPECT_EQ(RaceDriverFinishedMessage::decode(m, offline, got), c.code);
  }
}
} // namespace

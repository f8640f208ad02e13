// The race modes that play in rounds and chains: elimination (the start, the rounds, the
// eliminated karts' power-ups, the results), classic elimination (its points table, the next
// round, the match's end) and the points gates (multiplier chains, repeats, expiry, stars).
#include "race_modes_test_world.h"

#include "framework/network/network_messaging.h"
#include "ai/ai_avoidance.h"
#include "kart/kart_ai_view.h"
#include "kart/kart_hits.h"
#include "kart/kart_system.h"
#include "race/flow/race_results_table.h"
#include "race/modes/points_gate.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_elimination_classic.h"
#include "race/modes/race_system_points_gate.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils_text.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// The results the race manager would be given, in order (entrant slots).
class RecordingElimination : public RaceSystemElimination {
public:
  std::vector<int> finished;
  std::vector<int> outWhenReported;  // the kart marked out of the race as its result went

protected:
  void reportFinished(Entrant& entrant) override {
    finished.push_back(entrant.slotIndex);
    outWhenReported.push_back(entrant.kart != nullptr ? entrant.kart->getProgress().eliminated : -1);
  }
};

class EliminationRace : public RaceModes {
public:
  // The race starts, the leader is on lap 1: message 50 at once, then the warning.
  void startRounds() {
    system.activate();
    ASSERT_EQ(system.initialise(), 0);
    system.onRaceActivate();
    post("RACE_FLOW_START");
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) it.get()->score.lap = 1;
    run(system, 0.1f);
    ASSERT_EQ(system.state, RaceSystemElimination::kWarning);
    run(system, 2.0f);
    ASSERT_EQ(system.state, RaceSystemElimination::kRounds);
  }
  void TearDown() override {
    system.onRaceDeactivate();
    (void)system.shutdown();
    for (Entrant& entrant : more) EntrantIterator::remove(&entrant);
    RaceModes::TearDown();
  }
  RecordingElimination system;
  Entrant more[8];  // a full grid's other entrants (they outlive their karts)
};

TEST_F(EliminationRace, TwoEntrantsEndTheRoundsAtTheFirstElimination) {
  enter(2);
  place({0, 1});
  KartEventCount rounds(*bus, "ELIMINATIONSTARTED");
  startRounds();
  EXPECT_EQ(rounds.count, 1) << "the first round";
  run(system, 10.2f);
  EXPECT_EQ(karts[1]->getProgress().eliminated, 1) << "the last kart is out";
  EXPECT_EQ(system.roundIndex, 1u);
  EXPECT_EQ(rounds.count, 1) << "no second round with one kart left";
  EXPECT_TRUE(system.finished.empty()) << "the results wait for the delay";
  run(system, 1.2f);
  EXPECT_EQ(system.finished, (std::vector<int>{0, 1})) << "the player, then the kart already out";
  run(system, 1.0f);
  EXPECT_EQ(system.finished.size(), 2u) << "each result once";
}

TEST_F(EliminationRace, ALoneEliminatedPlayerGetsTheResultsAndTheComputerKartsGoByPosition) {
  enter(4);
  place({3, 2, 0, 1});  // the player last
  startRounds();
  run(system, 10.2f);
  ASSERT_EQ(karts[0]->getProgress().eliminated, 1);
  EXPECT_EQ(entrants[0].score.extraRank, 0) << "out in the first round";
  run(system, 1.2f);
  // the player, then the karts still racing by position: kart 2, kart 3, kart 1
  EXPECT_EQ(system.finished, (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(system.outWhenReported, (std::vector<int>{1, 0, 0, 0})) << "only the player went out; the others still raced";
  EXPECT_EQ(entrants[2].score.extraRank, 1);
  EXPECT_EQ(entrants[1].score.extraRank, 3);
  EXPECT_FLOAT_EQ(entrants[3].score.extraTime, entrants[0].score.extraTime + 20.0f) << "two more rounds of 10 s";
}

// All twelve karts get their results: the eleven still racing are ordered by position, none dropped.
TEST_F(EliminationRace, TheResultsOfAFullGridKeepEveryKart) {
  Kart* grid[12] = {};
  for (int i = 0; i < 12; ++i) {
    Entrant* entrant = i < 4 ? &entrants[i] : &more[i - 4];
    entrant->slotIndex = i;
    grid[i] = spawn(i, entrant);
    ASSERT_NE(grid[i], nullptr);
    EntrantIterator::add(entrant);
    // the player last, the others by index, kart 11 in front
    const int position = i == 0 ? 11 : 11 - i;
    grid[i]->getRacePosition().position = position;
    entrant->score.position = position;
  }
  count = 12;
  startRounds();
  run(system, 10.2f);
  ASSERT_EQ(grid[0]->getProgress().eliminated, 1);
  run(system, 1.2f);
  EXPECT_EQ(system.finished, (std::vector<int>{0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(EliminationRace, AnEliminatedKartGetsItsNextPowerupAfterTheRespawnTimeOnlyWhileHoldingNone) {
  enter(3);
  place({0, 1, 2});
  startRounds();
  run(system, 10.2f);
  ASSERT_EQ(karts[2]->getProgress().eliminated, 1);
  EXPECT_EQ(karts[2]->getPowerupModule().heldKind, 12) << "out with a Bounce";
  for (const bool holding : {false, true}) {
    karts[2]->getPowerupModule().clearHeldPowerup();
    KartHits::postPowerupUsed(12, karts[2]);
    if (holding) {
      ASSERT_EQ(powerups->givePowerup(*karts[2], 11, 0, 0), 1);
    }
    run(system, 1.4f);
    EXPECT_EQ(karts[2]->getPowerupModule().heldKind, holding ? 11 : 19) << "not before 1.5 s";
    run(system, 0.2f);
    EXPECT_EQ(karts[2]->getPowerupModule().heldKind, holding ? 11 : 12) << (holding ? "a kart holding one gets none" : "then a Bounce");
  }
}

TEST(RaceModeMessages, BadMessagesAreRefused) {
  const struct Case {
    uint32_t id;
    std::vector<uint8_t> payload;
    KtErrorCode code;
  } kCases[] = {
      {RaceModeMessage::kKartEliminated, {}, KtErr::kIoError},        // empty
      {RaceModeMessage::kKartEliminated, {73}, KtErr::kIoError},      // short
      {49, {49, 0}, KtErr::kIoError},                                 // not ours
  };
  for (const Case& c : kCases) {
    NetworkMessage message;
    message.id = c.id;
    message.payload = c.payload;
    RaceModeMessage out;
    EXPECT_EQ(RaceModeMessages::decode(message, out), c.code) << c.id;
  }
  // a trophies-dropped message may name kart 13, a gate score not
  RaceModeMessage dropped(RaceModeMessage::kTrophiesDropped);
  dropped.kartIndex = 13;
  RaceModeMessage scored(RaceModeMessage::kGateScored);
  scored.kartIndex = 12;
  scored.gateId = 4;
  for (const RaceModeMessage* sent : {&dropped, &scored}) {
    NetworkMessage message;
    message.id = sent->header.id;
    message.payload = RaceModeMessages::encode(*sent);
    RaceModeMessage out;
    EXPECT_EQ(RaceModeMessages::decode(message, out), 0);
    EXPECT_EQ(out.kartIndex, sent->kartIndex);
    EXPECT_EQ(out.gateId, sent->gateId);
  }
}

// Classic elimination, with the kart the pack leaves behind chosen by the test; the results
// table it reports to orders them as the mode's set-up does.
class ScriptedClassic : public RaceSystemEliminationClassic {
public:
  ScriptedClassic() {
    results.selectPrimary(RaceResultsTable::kPoints);
    results.selectSecondary(RaceResultsTable::kFlagA);
    results.selectTertiary(RaceResultsTable::kExtraRank);
  }
  Kart* behind = nullptr;
  std::vector<int> finished;
  RaceResultsTable results;

protected:
  Kart* trackedBehind(float& distance) const override {
    distance = behind != nullptr ? 100.0f : 0.0f;
    return behind;
  }
  void reportFinished(Entrant& entrant) override {
    finished.push_back(entrant.slotIndex);
    RaceResultRecord record;
    record.points = static_cast<uint32_t>(entrant.score.points);
    (void)results.addResult(&entrant, record);
  }
};

class ClassicRace : public RaceModes {
public:
  // A field of karts (2 to 12): the first four the fixture's, the others with entrants of their own.
  void start(int32_t startingPoints, int32_t victoryPoints, int karts = 4) {
    enter(karts < 4 ? karts : 4);
    for (int i = 0; i < karts && i < 4; ++i) grid[i] = RaceModes::karts[i];
    for (int i = 4; i < karts; ++i) {
      more[i - 4].slotIndex = i;
      grid[i] = spawn(i, &more[i - 4]);
      ASSERT_NE(grid[i], nullptr);
      EntrantIterator::add(&more[i - 4]);
    }
    count = karts;
    for (int i = 0; i < karts; ++i) {  // in grid order, as place does
      grid[i]->getRacePosition().position = i;
      grid[i]->getRacePosition().raceDistance = 1000.0f - 10.0f * static_cast<float>(i);
      grid[i]->getEntrant()->score.position = i;
    }
    ASSERT_EQ(system.initialise(), 0);
    system.activate();
    system.startingPoints = startingPoints;
    system.victoryPoints = victoryPoints;
    system.eliminationDistance = 50.0f;
    system.victoryTime = 1.0f;
    system.fadeOutStateTime = 0.5f;
    system.fadeInStateTime = 0.5f;
    system.countdownTime = 1.0f;
    system.onRaceActivate();
    post("RACE_FLOW_START");
  }
  // Karts out in order, one a frame; the last one left wins.
  void eliminate(const std::vector<int>& order) {
    for (int kart : order) {
      system.behind = grid[kart];
      run(system, 0.1f);
    }
    system.behind = nullptr;
  }
  void TearDown() override {
    system.onRaceDeactivate();
    for (Entrant& entrant : more) EntrantIterator::remove(&entrant);
    RaceModes::TearDown();
  }
  ScriptedClassic system;
  Entrant more[8];
  Kart* grid[12] = {};
};

TEST_F(ClassicRace, EarlyEliminationsLosePointsAndTheWinnerGainsTwo) {
  start(3, 10);
  eliminate({1, 2, 3});
  // out first -2, second -1, third +1; the winner +2
  EXPECT_EQ(entrants[1].score.points, 1);
  EXPECT_EQ(entrants[2].score.points, 2);
  EXPECT_EQ(entrants[3].score.points, 4);
  EXPECT_EQ(entrants[0].score.points, 5);
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kWon);
  EXPECT_EQ(system.eliminationOrder[1], 0);
  EXPECT_EQ(system.eliminationOrder[0], 3) << "the winner is placed last";
}

TEST_F(ClassicRace, PointsNeverGoBelowZeroAndOneShortOfVictoryGainsNothingThird) {
  start(1, 4);
  entrants[3].score.points = 3;  // one short of victory
  eliminate({1, 2, 3});
  EXPECT_EQ(entrants[1].score.points, 0) << "1 - 2 stops at 0";
  EXPECT_EQ(entrants[2].score.points, 0);
  EXPECT_EQ(entrants[3].score.points, 3) << "third out one short of victory: no point";
}

TEST_F(ClassicRace, APlayersWinWaitsForUse) {
  start(3, 10);
  eliminate({1, 2, 3});  // kart 0, the player's, wins
  run(system, 2.0f);
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kWon) << "no \"Use\" yet";
  EXPECT_EQ(system.victoryMessageShown, 1);
}

TEST_F(ClassicRace, AComputerWinnersRoundMovesOnAndTheNextRoundKeepsThePoints) {
  start(3, 10);
  eliminate({0, 2, 3});  // kart 1, a computer driver, wins
  ASSERT_EQ(system.state, RaceSystemEliminationClassic::kWon);
  run(system, 1.1f);
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kReplacing) << "no input awaited";
  run(system, 0.6f);
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kCountdown);
  run(system, 0.6f);
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kWaiting);
  run(system, 1.1f);
  ASSERT_EQ(system.state, RaceSystemEliminationClassic::kRunning) << "the next round starts";
  EXPECT_EQ(entrants[1].score.points, 5) << "the points stay";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(karts[i]->getProgress().eliminated, 0);
  eliminate({2, 3, 0});
  EXPECT_EQ(entrants[1].score.points, 7) << "a second win";
}

// In a field of any size the results follow the round: the winner, then the karts by when they
// went out, the last out first. Out in grid order here, so the grid's order would rank them wrongly.
struct ClassicFieldCase {
  int karts;
  std::vector<int> points;  // from 3 each, in the results' order
};

class ClassicField : public ClassicRace, public ::testing::WithParamInterface<ClassicFieldCase> {};

TEST_P(ClassicField, TheResultsRankTheWinnerThenTheLastOutFirst) {
  const ClassicFieldCase& c = GetParam();
  start(3, 5, c.karts);  // the round's winner reaches the victory points: the match ends with it
  std::vector<int> out;
  for (int kart = 1; kart < c.karts; ++kart) out.push_back(kart);
  eliminate(out);
  ASSERT_EQ(system.state, RaceSystemEliminationClassic::kIdle) << "the match is over";
  ASSERT_EQ(system.results.count(), static_cast<uint32_t>(c.karts));
  std::vector<int> ranked{0}, points;
  for (int kart = c.karts - 1; kart >= 1; --kart) ranked.push_back(kart);
  for (uint32_t i = 0; i < system.results.count(); ++i) {
    EXPECT_EQ(system.results.finalAt(i)->entrant->slotIndex, ranked[i]) << "place " << i;
    EXPECT_EQ(system.results.finalAt(i)->eliminated, i == 0 ? 0 : 1) << "the karts out of the last round are marked out, place " << i;
    points.push_back(static_cast<int>(system.results.finalAt(i)->points));
  }
  EXPECT_EQ(points, c.points);
}

// the winner +2, the last out +1 (from four karts on), the first out -2, the second -1, any between
// keeps its points (a round then gives as much as it takes, so a large field still reaches a victory)
INSTANTIATE_TEST_SUITE_P(FieldSizes, ClassicField,
                         ::testing::Values(ClassicFieldCase{2, {5, 1}}, ClassicFieldCase{3, {5, 2, 1}},
                                           ClassicFieldCase{4, {5, 4, 2, 1}}, ClassicFieldCase{5, {5, 4, 3, 2, 1}},
                                           ClassicFieldCase{8, {5, 4, 3, 3, 3, 3, 2, 1}},
                                           ClassicFieldCase{12, {5, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1}}),
                         [](const ::testing::TestParamInfo<ClassicFieldCase>& info) { return std::to_string(info.param.karts) + "Karts"; });

TEST_F(ClassicRace, WithoutVictoryPointsTheFirstWinnerEndsTheMatch) {
  start(3, 0);
  eliminate({1, 2, 3});
  EXPECT_EQ(system.state, RaceSystemEliminationClassic::kIdle);
  EXPECT_EQ(system.finished, (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entrants[i].score.finished, 1);
}

class GatesRace : public RaceModes {
public:
  void SetUp() override {
    RaceModes::SetUp();
    enter(2);
    place({0, 1});
    ASSERT_EQ(system.initialise(), 0);
    system.activate();
    for (int i = 0; i < 12; ++i) {
      gates.push_back(std::make_unique<PointsGate>(&system));
      ASSERT_EQ(gates.back()->initialise(10 + i, i < 8 ? PointsGate::kBlue : PointsGate::kRed, KtMatrix4()), 0);
      ASSERT_EQ(gates.back()->activate(), 0);
      gates.back()->trackDistance = 10.0f * static_cast<float>(i + 1);
    }
    system.onRaceActivate();
  }
  void TearDown() override {
    system.onRaceDeactivate();
    (void)system.shutdown();
    RaceModes::TearDown();
  }
  // Kart 0 drives through gate i a second later; the points it scored.
  int through(int i) {
    run(system, 1.0f);
    const int before = entrants[0].score.points;
    gates[i]->onOverlap(*karts[0]);
    return entrants[0].score.points - before;
  }
  RaceSystemPointsGate system;
  std::vector<std::unique_ptr<PointsGate>> gates;
};

TEST_F(GatesRace, ABlueChainMultipliesAndARedGateBreaksIt) {
  KartEventCount lost(*bus, "GATEMULTIPLIERLOST");
  EXPECT_EQ(through(0), 10);
  EXPECT_EQ(through(1), 20);
  EXPECT_EQ(through(2), 30);
  EXPECT_EQ(lost.count, 0);
  EXPECT_EQ(through(8), 10) << "a red gate starts again at 1";
  EXPECT_EQ(lost.count, 1) << "the blue chain was still running";
  EXPECT_EQ(system.getLastGateColour(karts[0]), PointsGate::kRed);
}

TEST_F(GatesRace, TheDriversSeeTheGatesInsideTheirNodeWithWhatEachPaysThem) {
  ASSERT_NE(KartSystem::get(), nullptr);
  ASSERT_EQ(KartSystem::get()->getKart(0), karts[0]);
  const KartAIView& view = KartSystem::get()->getAIView();
  for (int i = 0; i < 12; ++i) gates[i]->transform.col[3] = {0.0f, 0.0f, 10.0f * static_cast<float>(i + 1), 1.0f};
  gates[1]->hasStar = 1;
  TrackSpaceVolume node{&KtMemorySystem::getDefault(), nullptr};  // z from 0 to 35: the first three gates
  const KtVector4 faces[6] = {{1, 0, 0, 50}, {-1, 0, 0, 50}, {0, 1, 0, 50}, {0, -1, 0, 50}, {0, 0, 1, 35}, {0, 0, -1, 0}};
  for (int i = 0; i < 6; ++i) node.planes[i] = faces[i];
  const uint32_t category = static_cast<uint32_t>(AvoidanceCategory::kGates);
  AITrackObject out[12];
  ASSERT_EQ(view.getTrackObjects(category, &node, out, 12), 3u);
  EXPECT_EQ(out[0].index, 10);
  EXPECT_EQ(out[2].position.z, 30.0f);
  EXPECT_FALSE(out[0].bonus);
  EXPECT_TRUE(out[1].bonus) << "the star is the gate's bonus";
  EXPECT_EQ(view.getGateReward(0, out[0]), 10.0f);
  EXPECT_EQ(through(0), 10);
  EXPECT_EQ(view.getGateReward(0, out[0]), 0.0f) << "a gate just scored pays nothing";
  EXPECT_EQ(view.getGateReward(0, out[2]), 20.0f) << "the chain raises what the next blue gate pays";
  AITrackObject other;
  other.reward = 7.0f;
  EXPECT_EQ(view.getGateReward(0, other), 7.0f) << "a gate no source showed keeps its listed reward";
  system.onRaceDeactivate();
  EXPECT_EQ(view.getTrackObjects(category, &node, out, 12), 0u) << "the race over, no gates";
}

TEST_F(GatesRace, AChainAtFiveStaysFive) {
  std::vector<int> scored;
  for (int i = 0; i < 7; ++i) scored.push_back(through(i));
  EXPECT_EQ(scored, (std::vector<int>{10, 20, 30, 40, 50, 50, 50}));
}

TEST_F(GatesRace, OneGateScoresOnceUntilThreeOthersHaveScored) {
  EXPECT_EQ(through(8), 10);
  EXPECT_EQ(through(8), 0) << "back through the same gate";
  EXPECT_EQ(through(9), 20);
  EXPECT_EQ(through(8), 0);
  EXPECT_EQ(through(10), 30);
  EXPECT_EQ(through(11), 40);
  EXPECT_GT(through(8), 0) << "three other gates later it scores again";
}

TEST_F(GatesRace, AnExpiredMultiplierIsReportedOnceAndTheNextGateStartsAtOne) {
  KartEventCount lost(*bus, "GATEMULTIPLIERLOST");
  (void)through(0);
  (void)through(1);
  run(system, 6.0f);
  EXPECT_EQ(lost.count, 1);
  EXPECT_EQ(system.chainOf(karts[0])->multiplierRunning, 0);
  run(system, 2.0f);
  EXPECT_EQ(lost.count, 1) << "once";
  EXPECT_EQ(through(2), 10);
}

TEST_F(GatesRace, AStarAddsItsPointsAndRaisesTheMultiplier) {
  gates[1]->setStar();
  EXPECT_EQ(through(0), 10);
  // multiplier 2 with a star whose points do not use it: 20 + 10 x min(2 + 1, 5), as the
  // preview the drivers choose by says
  EXPECT_EQ(gates[1]->previewPoints(*karts[0]), 50);
  EXPECT_EQ(through(1), 50);
  EXPECT_EQ(gates[1]->hasStar, 0) << "the star is taken";
}

TEST_F(GatesRace, GatesInTheWindowGetOneStarAGroupOfThree) {
  Utils::seedRandom(7);
  system.placeStars(0.0f, 1000.0f);  // the window 0-100, 110 once a gate is in it: gates 0-10, three groups
  int stars = 0;
  for (const auto& gate : gates) stars += gate->hasStar;
  EXPECT_GE(stars, 1);
  EXPECT_LE(stars, 3) << "one star a group of three, picks may repeat";
}
} // namespace

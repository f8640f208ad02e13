// Position, lap and live standings over a race of four (eight for the standings): what the
// numbers say, when they show, the elimination flash, and the standings' ranks, slots and pops.
#include "osd_race_test_world.h"

#include "hud/controls/osd_control_live_position.h"
#include "hud/controls/osd_control_position.h"
#include "race/modes/race_system_elimination.h"

#include <gtest/gtest.h>

namespace {

// Sets scores, laps, mode and finishing lists by hand, runs HUD frames and reads the texts and
// shown flags the controls give their parts. The position and lap tests each bind a local control
// to the race, while the standings tests share a fixture with a row for every kart and three
// anchors to move between. Stored race positions count from 0 and the texts from 1, so position 2
// of four reads "3/4".
class OsdPositionTest : public OsdRaceTestWorld {
protected:
  Entrant& racer(int i) { return raceEntrants[i]; }
};

// A standings row with its six parts.
struct OsdStandingRow {
  // The control and the parts keep to the address of row, so a standings row is built in place and
  // not moved.
  explicit OsdStandingRow(OsdControlLivePositionBase& base, const char* name) {
    base.registerChild(KtHash::djb2(name), &row);
    parts = bindTestParts(row, {"pill", "driver", "text_pos", "text_score", "score_increase_anim", "score_increase"});
  }
  OsdControlLivePositionNode row{nullptr};
  UiTestParts parts;
};

class OsdStandingsTest : public OsdRaceTestWorld {
protected:
  void SetUp() override {
    // Half a second is 30 frames, which is why the tests run 30 before checking where a row has
    // settled.
    setValue("osd.liveposition.transitionTime", "0.5");
    OsdRaceTestWorld::SetUp();
    keepRacers(kRaceKarts);
    setMode("Gates");
    // This limit is what the leader's score is written against, as in "10/100".
    settings.getCurrent().scoreLimit = 100;
    bind("live_position", standings);
    const char* const anchors[3] = {"pos00", "pos01", "pos_offscreen"};
    for (int i = 0; i < 3; ++i) {
      // The anchors stand at x 100, 200 and 300, so a row's x tells which one it is heading for:
      // pos00, pos01 or pos_offscreen.
      places[i].node.col[3] = KtVector4{100.0f * static_cast<float>(i + 1), 50.0f, 0.0f, 1.0f};
      standings.registerChild(KtHash::djb2(anchors[i]), &places[i]);
    }
    for (int i = 0; i < kRaceKarts; ++i) {
      const std::string name = "driver0" + std::to_string(i);
      rows.push_back(std::make_unique<OsdStandingRow>(standings, name.c_str()));
    }
  }
  // Points of each racer, with the race positions in row order.
  void score(const std::vector<int32_t>& points) {
    // Only points are written; race positions stay as they were, and racers beyond the end of the
    // list keep their old points.
    for (size_t i = 0; i < points.size(); ++i) raceEntrants[i].score.points = points[i];
  }
  OsdControlLivePositionNode& row(int i) { return rows[i]->row; }
  UiTestPart& part(int i, const char* name) { return rows[i]->parts[name]; }

  OsdControlLivePositionBase standings{nullptr};
  OsdNodePart places[3];
  std::vector<std::unique_ptr<OsdStandingRow>> rows;
};

}  // namespace

TEST_F(OsdPositionTest, ThePlaceReadsOutOfTheFieldAndShowsOnlyWhileRunning) {
  OsdControlPositionBase position{nullptr};
  bind("pos_indicator", position);
  UiTestParts parts = bindTestParts(position, {"", "title", "number"});
  hudFrames(2);
  EXPECT_EQ(position.getShown(), 0) << "hidden before the race runs";
  runRace();
  racer(0).score.position = 2;
  hudFrames(2);
  EXPECT_EQ(position.getShown(), 1);
  EXPECT_EQ(parts["number"].text, "3/4");
  // The number is finished text and must not be looked up; the title is a key that must be.
  EXPECT_FALSE(parts["number"].localised);
  EXPECT_EQ(parts["title"].text, "lng_pos");
  EXPECT_TRUE(parts["title"].localised);
  // Finished: the place of the finishing list, the last entry naming the racer winning.
  racer(0).score.finished = 1;
  // Racer 0 stands at indices 0 and 2. With three entries the last one counts, giving "3/4"; with
  // the count cut to two, index 0 gives "1/4". The second reading proves the list is used, because
  // score.position is still 2 and would read "3/4" both times.
  manager.finishingOrder[0] = 0, manager.finishingOrder[1] = 3, manager.finishingOrder[2] = 0;
  manager.finishedCount = 3;
  hudFrame();
  EXPECT_EQ(parts["number"].text, "3/4");
  manager.finishedCount = 2;
  hudFrame();
  EXPECT_EQ(parts["number"].text, "1/4");
  // In Challenge the indicator never comes in.
  setMode("Challenge");
  // The reset makes the indicator start over under the new mode, instead of keeping the state it
  // was shown in.
  position.onPageReset();
  hudFrames(3);
  EXPECT_EQ(position.getShown(), 0);
}

TEST_F(OsdPositionTest, InEliminationOnlyTheLastOfThoseStillInFlashesRed) {
  OsdControlPositionBase position{nullptr};
  OsdControlPill pill{nullptr};
  bind("pos_indicator", position);
  position.registerChild(KtHash::djb2("pill"), &pill);
  UiTestParts flashes = bindTestParts(pill, {"flash", "animation", "flash_red", "flash_green", "flash_yellow"});
  UiTestParts parts = bindTestParts(position, {"", "title", "number"});
  RaceSystemElimination rounds;
  manager.systems[RaceManager::kElimination] = &rounds;
  setMode("Elimination");
  runRace();
  // Three racers are still in, so index 2 is the last place although four started.
  manager.eliminationCount = 3;
  const struct Case {
    int32_t position;
    float countdown;
    bool red;
  } cases[] = {{2, 5.0f, true}, {1, 5.0f, false}, {2, -1.0f, false}, {3, 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    racer(0).score.position = c.position;
    manager.eliminationCountdown = c.countdown;
    hudFrames(2);
    EXPECT_EQ(parts["number"].text, std::to_string(c.position + 1) + "/3") << "the total counts racers still in";
    EXPECT_EQ(flashes["flash_red"].shown(), c.red);
    EXPECT_EQ(flashes["flash"].shown(), c.red);
  }
  // rounds is a local, so the manager must let go of it before the test returns.
  manager.systems[RaceManager::kElimination] = nullptr;
}

TEST_F(OsdPositionTest, TheLapCountsWithinTheRaceLaps) {
  OsdControlLapBase lap{nullptr};
  bind("lap_indicator", lap);
  UiTestParts parts =
      bindTestParts(lap, {"pill", "lap", "lap_title", "lap_number", "score", "score_current", "score_total"});
  runRace();
  // The lap is held between 1 and the race laps, and both numbers stop at 99: lap 5 of 3 reads
  // "3/3", lap 0 reads "1/3", lap 120 of 150 reads "99/99". With 0 laps there is no upper bound to
  // hold to, but the lower one remains, so lap 0 reads "1".
  const struct Case {
    uint32_t laps;
    int32_t lap;
    const char* text;
  } cases[] = {{3, 2, "2/3"}, {3, 5, "3/3"}, {3, 0, "1/3"}, {150, 120, "99/99"}, {150, 7, "7/99"},
               // no lap count (a time trial's open laps): the laps count on alone
               {0, 0, "1"}, {0, 1, "1"}, {0, 2, "2"}, {0, 14, "14"}};
  for (const Case& c : cases) {
    settings.getCurrent().laps = c.laps;
    racer(0).score.lap = c.lap;
    hudFrames(2);
    EXPECT_EQ(parts["lap_number"].text, c.text) << c.laps << " laps, lap " << c.lap;
  }
  EXPECT_EQ(parts["lap_title"].text, "lng_hud_lap");
  EXPECT_TRUE(parts["lap"].shown());
  for (const char* hidden : {"score", "score_current", "score_total"}) EXPECT_FALSE(parts[hidden].shown()) << hidden;
  for (const char* mode : {"Gates", "Pole Position", "Elimination", "Challenge"}) {
    setMode(mode);
    lap.onPageReset();
    hudFrames(3);
    EXPECT_EQ(lap.getShown(), 0) << mode;
  }
}

TEST_F(OsdStandingsTest, EqualRacersRankByRow) {
  runRace();
  score({10, 10, 10, 10, 10, 10, 10, 10});
  // Points and race positions are both level, which leaves the row index as the only thing to tell
  // racers apart.
  for (Entrant& e : raceEntrants) e.score.position = 0;
  hudFrames(2);
  for (int i = 0; i < kRaceKarts; ++i) EXPECT_EQ(row(i).rank, i) << "row " << i;
  EXPECT_EQ(part(0, "text_score").text, "10/100") << "the leader's row shows the target";
  EXPECT_EQ(part(1, "text_score").text, "10");
  EXPECT_EQ(part(1, "text_pos").text, "2");
}

TEST_F(OsdStandingsTest, TheViewedRacerTakesTheSecondSlotBesideTheLeader) {
  runRace();
  hud->setViewportEntrant(0, &raceEntrants[2]);
  // By points the order is row 1, row 0, row 2. Slots 0 and 1 are the visible places; slot 2 is
  // for the one who makes way, moving to pos01 while fading out, and slot 3 waits off screen.
  score({20, 30, 10, 5, 4, 3, 2, 1});
  hudFrames(2);
  EXPECT_EQ(row(1).slot, 0) << "the leader";
  EXPECT_EQ(row(2).slot, 1) << "the viewed racer, third";
  EXPECT_EQ(row(0).slot, 2) << "second place makes way";
  for (int i = 3; i < kRaceKarts; ++i) EXPECT_EQ(row(i).slot, 3) << "row " << i;
  EXPECT_FLOAT_EQ(row(0).toPosition.x, 200.0f) << "toward the pos01 anchor";
  EXPECT_FLOAT_EQ(row(0).targetAlpha, 0.0f);
  EXPECT_FLOAT_EQ(row(5).toPosition.x, 300.0f) << "toward pos_offscreen";
  EXPECT_FLOAT_EQ(row(1).targetScale, 1.2f);
  // With the two frames before, 32 have run, so the 30 frame transition is over and positions,
  // alpha and scale must have reached their targets.
  hudFrames(30);
  EXPECT_NEAR(row(1).position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(row(1).alpha, 1.0f, 1e-5f);
  EXPECT_EQ(row(1).getShown(), 1);
  EXPECT_EQ(row(0).getShown(), 0) << "faded out";
  EXPECT_EQ(*row(1).getOverrideName(), 'L');
  EXPECT_NEAR(row(1).getMatrix()->col[0].x, 1.2f, 1e-5f);
  EXPECT_FLOAT_EQ(part(2, "pill").frame, 0.16666667f) << "the viewed racer's pill";
  // Viewed first or second: the first two places hold the slots.
  hud->setViewportEntrant(0, &raceEntrants[0]);
  // The flags are cleared by hand so that the slots follow the new viewed racer and not a mark
  // left from the one before.
  for (OsdControlLivePositionNode* r : {&row(0), &row(1), &row(2)}) r->self = false;
  hudFrame();
  EXPECT_EQ(row(1).slot, 0);
  EXPECT_EQ(row(0).slot, 1);
  EXPECT_EQ(row(2).slot, 3);
}

TEST_F(OsdStandingsTest, ScoreChangesPopOnTheViewedRow) {
  runRace();
  score({10, 20, 0, 0, 0, 0, 0, 0});
  hudFrames(30);  // the first reading's pop is over
  ASSERT_FALSE(part(0, "score_increase").shown());
  const struct Step {
    int32_t points;  // racer 0's, then frames
    int frames;
    bool shown;
    // Points that stay the same start no new pop. The first must last through frame 19 and be gone
    // by frame 22, about a third of a second; the drop from 15 to 12 then pops with its own sign.
    const char* text;
  } steps[] = {{15, 1, true, "+5"}, {15, 18, true, "+5"}, {15, 3, false, ""}, {12, 1, true, "-3"}, {12, 21, false, ""}};
  for (const Step& s : steps) {
    raceEntrants[0].score.points = s.points;
    hudFrames(s.frames);
    EXPECT_EQ(part(0, "score_increase").shown(), s.shown) << s.points << " after " << s.frames;
    // A hidden pop's text does not matter, so the empty entries in the table are not compared.
    if (s.shown) {
      EXPECT_EQ(part(0, "score_increase").text, s.text);
    }
  }
  raceEntrants[1].score.points = 25;
  hudFrame();
  EXPECT_FALSE(part(1, "score_increase").shown()) << "other rows keep quiet unless all scores show";
}

TEST_F(OsdStandingsTest, AShownRowShowsItsPillHeadPlaceAndPointsAndAFadedOneNone) {
  runRace();
  hud->setViewportEntrant(0, &raceEntrants[2]);
  score({20, 30, 10, 5, 4, 3, 2, 1});
  hudFrames(30);
  for (const char* name : {"pill", "driver", "text_pos", "text_score"}) {
    EXPECT_TRUE(part(1, name).shown()) << "the leader's " << name;
    EXPECT_TRUE(part(2, name).shown()) << "the viewed racer's " << name;
    EXPECT_FALSE(part(0, name).shown()) << "the faded second's " << name;
  }
  // Only the leader's row carries the target; the viewed racer's shows bare points although it is
  // just as visible.
  EXPECT_EQ(part(1, "text_score").text, "30/100");
  EXPECT_EQ(part(2, "text_score").text, "10");
}

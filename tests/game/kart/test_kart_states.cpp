// The kart states: each begins and ends with its perk flag (readable flag, perk events, sounds),
// times out on the real-time clock and begins again while its flag stays raised, ends on a
// reset, and bad fuel's coughs and their speed floor.
#include "game/perk_test_flags.h"
#include "kart_test_access.h"
#include "kart_test_world.h"
#include "support/kt_test_step.h"

#include "framework/network_synchronized_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/race_flow_requests.h"
#include "support/kt_capture_log.h"

#include <string>
#include <vector>

namespace {
using kt_test::kDt;

// Raises and lowers an entrant's writable perk flags, runs frames and checks how the kart's states
// answer in readable flags, perk events, sounds, speed multipliers and the ghost word. SetUp
// publishes one settings instance for each of the four states, so a test can go straight to
// spawning a kart, raising a flag and running a frame. State ages follow the shared network clock
// rather than the frame step, so a test sets the clock first and then runs the frame that should
// notice it. Sound and event counts only grow within a test, so a mark taken beforehand separates
// new entries from old ones.
class KartStates : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // The clock is a singleton and would otherwise keep the time an earlier test left.
    clock(0.0);
    const struct {
      const char* path;
      const char* type;
      const char* instance;
    } kCollections[] = {{"kart_states.BadFuel", "bad_fuel", "50cc_BadFuel"},
                        {"kart_states.Dazed", "dazed", "50cc_Dazed"},
                        {"kart_states.Invulnerability", "invulnerability", "50cc_Invulnerability"},
                        {"kart_states.Ghosted", "ghosted", "50cc_Ghosted"}};
    for (const auto& c : kCollections) {
      // Bit 0 goes with the "_0" instance that field() names; for Dazed the key is
      // "kart_states.Dazed._dazed_instancebitmask0_".
      setMask((std::string(c.path) + "._" + c.type + "_instancebitmask0_").c_str(), 0x1);
      setTyped(field(c.path, c.type, "_metadata_").c_str(), GameValueCode::kString, c.instance);
      // A two-second limit for each state; the clock values in the tests are chosen around it.
      setValue(field(c.path, c.type, "maxStateDuration").c_str(), "2.0");
    }
    // Equal minimum and maximum leave a duration only one possible value, so the cough times are
    // exact. The 1.5 s total is below the two-second limit, so bad fuel ends on its own total
    // first.
    const char* badFuel[][2] = {{"coughMinDuration", "1.0"},   {"coughMaxDuration", "1.0"},      {"respiteMinDuration", "1.0"},
                                {"respiteMaxDuration", "1.0"}, {"totalStateMinDuration", "1.5"}, {"totalStateMaxDuration", "1.5"},
                                {"maxSpeedMultiplier", "0.5"}};
    for (const auto& [name, value] : badFuel) setValue(field("kart_states.BadFuel", "bad_fuel", name).c_str(), value);
    setValue(field("kart_states.Dazed", "dazed", "aiMaxSpeedMult").c_str(), "0.7");
    publishValues();
  }
  void TearDown() override {
    KartTestWorld::TearDown();
    clock(0.0);
  }
  // Builds the full key of a setting, such as "kart_states.Dazed.dazed_0.aiMaxSpeedMult".
  static std::string field(const char* path, const char* type, const char* name) {
    return std::string(path) + "." + type + "_0." + name;
  }
  // Takes an absolute time, not a step to add, so a test can also turn the clock back.
  static void clock(double seconds) { NetworkSynchronizedClock::get().setSeconds(seconds); }
  // The sounds and perk events posted since the marks.
  std::vector<int32_t> soundsSince(const Kart& kart, uint32_t mark) const {
    std::vector<int32_t> out;
    for (uint32_t i = mark; i < kart.getCues().soundCount; ++i) out.push_back(kart.getCues().soundAt(i));
    return out;
  }
  // Returns the ids in posting order; a mark equal to the current count gives an empty list.
  std::vector<int32_t> eventsSince(const Entrant& e, uint32_t mark) const {
    std::vector<int32_t> out;
    for (uint32_t i = mark; i < e.perkMachine.eventCount; ++i) out.push_back(e.perkMachine.getEvent(i)->id);
    return out;
  }
  // Takes the writable bit, which is the request; the state answers on a readable bit with another
  // number, such as 34 for bad fuel's 10.
  void raise(Entrant& e, int bit, bool on) {
    setWritablePerkFlag(e, static_cast<uint32_t>(bit), on);
  }
};

// One kart passes through the four states in turn. Whole lists are compared, so an extra, missing
// or reordered event or sound fails the case.
TEST_F(KartStates, EachStateBeginsAndEndsWithItsFlag) {
  struct Case {
    int32_t kind;
    int writable, readable;
    std::vector<int32_t> beginEvents, beginSounds, endEvents, endSounds;
  };
  const Case cases[] = {
      {KartState::kBadFuel, 10, 34, {155}, {318, 326, 327}, {156}, {317, 327}},
      {KartState::kDazed, 9, 33, {153}, {318, 320}, {154}, {317, 321}},
      {KartState::kGhosted, 8, 32, {157}, {322, 323, 319}, {158}, {323, 317}},
      {KartState::kInvulnerability, 7, 30, {159}, {324, 325, 319}, {160}, {317, 325}},
  };
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  Entrant& e = entrants[0];
  for (const Case& c : cases) {
    uint32_t sounds = kart->getCues().soundCount, events = e.perkMachine.eventCount;
    raise(e, c.writable, true);
    frame(kDt);
    EXPECT_TRUE(kart->getStates().isActive(c.kind)) << c.kind;
    EXPECT_TRUE(e.readablePerkFlag(c.readable)) << c.kind;
    EXPECT_EQ(eventsSince(e, events), c.beginEvents) << c.kind;
    EXPECT_EQ(soundsSince(*kart, sounds), c.beginSounds) << c.kind;
    // Fresh marks, so that the end lists do not pick up what the beginning posted.
    sounds = kart->getCues().soundCount, events = e.perkMachine.eventCount;
    raise(e, c.writable, false);
    frame(kDt);
    EXPECT_FALSE(kart->getStates().isActive(c.kind)) << c.kind << ": a lowered flag ends the state in the same frame";
    EXPECT_FALSE(e.readablePerkFlag(c.readable)) << c.kind;
    EXPECT_EQ(eventsSince(e, events), c.endEvents) << c.kind;
    EXPECT_EQ(soundsSince(*kart, sounds), c.endSounds) << c.kind;
  }
  EXPECT_FALSE(kart->getCues().invulnerableEffect);
  EXPECT_FALSE(KartTestAccess::steeringReversed(*kart));
}

// The ghosted state starts at 0 and is 2.5 s old at the second frame, past its two-second limit.
// That frame posts only the end event, so the restart waits for a later frame although the flag
// was never lowered.
TEST_F(KartStates, ATimedOutStateBeginsAgainWhileItsFlagStaysRaised) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  raise(entrants[0], 8, true);
  frame(kDt);
  KartState* ghosted = kart->getStates().get(KartState::kGhosted);
  EXPECT_EQ(ghosted->startTime, 0.0f);
  clock(2.5);
  const uint32_t events = entrants[0].perkMachine.eventCount;
  frame(kDt);
  EXPECT_FALSE(ghosted->active) << "two seconds of real time: it timed out";
  EXPECT_EQ(eventsSince(entrants[0], events), std::vector<int32_t>{158});
  clock(2.6);
  frame(kDt);
  EXPECT_TRUE(ghosted->active);
  EXPECT_FLOAT_EQ(ghosted->startTime, 2.6f) << "a new start time";
}

// Dazed starts at 0 and still runs at 1.0, but has ended at exactly 2.0, so reaching the limit is
// enough to end it.
TEST_F(KartStates, StatesRunOnRealTimeThroughAPause) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  raise(entrants[0], 9, true);
  frame(kDt);
  EXPECT_TRUE(KartTestAccess::steeringReversed(*kart));
  // Paused frames step no game time, but the real clock runs on.
  clock(1.0);
  frame(0.0f);
  EXPECT_TRUE(kart->getStates().get(KartState::kDazed)->active);
  clock(2.0);
  frame(0.0f);
  EXPECT_FALSE(kart->getStates().get(KartState::kDazed)->active);
  EXPECT_FALSE(KartTestAccess::steeringReversed(*kart));
}

TEST_F(KartStates, AResetEndsARequestedStateWithItsEnd) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  raise(entrants[0], 7, true);
  frame(kDt);
  ASSERT_TRUE(kart->getCues().invulnerableEffect);
  const uint32_t events = entrants[0].perkMachine.eventCount;
  // The kart is reset where it stands, and no frame follows, so the end event and the lowered flag
  // must come from the reset itself.
  kart->reset(*kart->getWorldTransform(), true);
  EXPECT_FALSE(kart->getCues().invulnerableEffect);
  EXPECT_EQ(eventsSince(entrants[0], events), std::vector<int32_t>{160});
  EXPECT_FALSE(entrants[0].readablePerkFlag(30));
  EXPECT_FALSE(kart->getStates().get(KartState::kInvulnerability)->requested);
}

// Respite until 1 s, a cough from 1 s to 2 s at half speed, but the state's 1.5 s end comes
// first: the cough effect stops before the state ends.
TEST_F(KartStates, BadFuelCoughsAtItsSpeedFloorAndStopsTheCoughBeforeItEnds) {
  useDrivingTuning();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  raise(entrants[0], 10, true);
  frame(kDt);
  EXPECT_FALSE(kart->getCues().badFuelEffect) << "respite";
  // Inside the cough, which runs from 1 s to 2 s.
  clock(1.2);
  frame(kDt);
  EXPECT_TRUE(kart->getCues().badFuelEffect);
  // Slot 1 holds the multiplier the state contributed in the last frame, here the 0.5 from SetUp.
  EXPECT_FLOAT_EQ(kart->getHandling().previousMultipliers[1], 0.5f);
  EXPECT_EQ(entrants[0].perkMachine.getEvent(entrants[0].perkMachine.eventCount - 1)->id, 55);
  // Past the 1.5 s total but before the cough's own end at 2 s, so only the state's end can have
  // stopped the effect.
  clock(1.6);
  frame(kDt);
  EXPECT_FALSE(kart->getCues().badFuelEffect);
  EXPECT_FALSE(kart->getStates().get(KartState::kBadFuel)->active);
  // The end event is the newest, so nothing was posted after it by stopping the cough.
  EXPECT_EQ(entrants[0].perkMachine.getEvent(entrants[0].perkMachine.eventCount - 1)->id, 156);
}

// An absent multiplier would stop the kart: it reads 1, with one log line.
TEST_F(KartStates, AnAbsentSpeedMultiplierReadsOneWithALogLine) {
  struct Case {
    const char* key;
    int flag;
    // When the multiplier is in force: bad fuel slows the kart only during a cough, dazed from its
    // start.
    double coughAt;
  };
  const Case cases[] = {{"kart_states.BadFuel.bad_fuel_0.maxSpeedMultiplier", 10, 1.2},
                        {"kart_states.Dazed.dazed_0.aiMaxSpeedMult", 9, 0.0}};
  for (const Case& c : cases) {
    // SetUp has already set both keys, so they are taken out and the remaining values published
    // before the kart spawns.
    pendingValues.erase(GameValueDatabase::hashName(c.key));
    publishValues();
  }
  useDrivingTuning();
  Kart* kart = spawn(1, &entrants[1]);  // a computer kart: dazed slows it
  ASSERT_NE(kart, nullptr);
  for (const Case& c : cases) {
    // A new capture for each case, so the log line found belongs to this key and not to the
    // previous one.
    KtCaptureLog log;
    // The previous case may have moved the clock on; starting from 0 puts 1.2 inside the cough.
    clock(0.0);
    raise(entrants[1], c.flag, true);
    frame(kDt);
    clock(c.coughAt);
    frame(kDt);
    EXPECT_FLOAT_EQ(kart->getHandling().previousMultipliers[1], 1.0f) << c.key;
    EXPECT_TRUE(log.contains("is absent: it reads 1")) << c.key << log.text();
    // The state must end here, or its multiplier could still be in force in the next case.
    raise(entrants[1], c.flag, false);
    frame(kDt);
  }
}
} // namespace

namespace {
// The collision-ghost word frame by frame: the ghosted state (only while the race runs), a reset
// under way, the race over for the kart, and the kart's own finish.
TEST_F(KartStates, TheGhostWordFollowsTheStateTheRaceAndTheFinish) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  struct Step {
    const char* what;
    int32_t flow;
    bool ghostFlag, resetting, raceOver, finished;
    // The expected bits: 3 is bits 0 and 1 for the ghosted state, 1 is bit 0 for a reset, and 5 is
    // bits 0 and 2 for the race being over.
    uint32_t word;
  };
  // The steps share one kart, so each starts from what the last one left. The flag stays raised
  // from the second step to the third, where the change of race flow alone takes the word from 0
  // to 3.
  const Step steps[] = {
      {"nothing", 4, false, false, false, false, 0},
      {"ghosted outside a running race", 3, true, false, false, false, 0},
      {"ghosted", 4, true, false, false, false, 3},
      {"ghosted ends: bits 0 and 1 toggle", 4, false, false, false, false, 0},
      {"a reset under way", 4, false, true, false, false, 1},
      {"the reset done", 4, false, false, false, false, 0},
      {"the race is over for the kart", 4, false, false, true, false, 5},
      {"the kart finished", 4, false, false, true, true, 0},
  };
  for (const Step& s : steps) {
    race.raceFlowState = s.flow;
    raise(entrants[0], 8, s.ghostFlag);
    kart->getProgress().resetPhase = s.resetting ? KartProgress::kGhosted : KartProgress::kNone;
    kart->setRaceOver(s.raceOver);
    kart->setFinished(s.finished);
    frame(kDt);
    EXPECT_EQ(kart->getGhostFlags().flags, s.word) << s.what;
    // Mode 4 goes with a nonzero word and mode 1 with the rest; a finished kart is back at 1.
    EXPECT_EQ(kart->getMaterialModule().mode, s.word != 0 && !s.finished ? 4 : 1) << s.what;
  }
}

TEST_F(KartStates, TheEntrantsIdleStateIsRaisedPastTheIdleTimeAndLoweredOnActivity) {
  setValue("kart_input.idleTime", "0.5");
  publishValues();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  // Already beyond the 0.5 s limit, so a single frame is enough to raise the idle state.
  kart->getInput().idleTime = 0.6f;
  kart->getInput().wasActive = false;
  KartInputGlue glue;  // no controls: idle
  kart->getInput().glue = &glue;
  frame(kDt);
  EXPECT_EQ(entrants[0].idle, 1);
  glue.touchWheel = 0.5f;
  players[0].controller = 1;
  players[0].controlScheme = 2;
  frame(kDt);
  EXPECT_EQ(entrants[0].idle, 0);
  // The glue is a local, so the kart must let go of it before the test returns.
  kart->getInput().glue = nullptr;
}

// The race resumed from its pause page: a player still idle gets the whole idle time again before
// the page comes back, rather than the page returning on the next frame.
TEST_F(KartStates, AResumedRaceGivesTheIdlePlayerTheWholeIdleTimeAgain) {
  setValue("kart_input.idleTime", "0.5");
  publishValues();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  KartInputGlue glue;  // no controls: idle throughout
  kart->getInput().glue = &glue;
  kart->getInput().wasActive = false;
  kart->getInput().idleTime = 0.6f;
  frame(kDt);
  ASSERT_EQ(entrants[0].idle, 1);
  // The request is a counter, so raising it by one asks for a single new idle period.
  ++RaceFlowRequests::get().inputRearms;
  frame(kDt);
  EXPECT_EQ(entrants[0].idle, 0);
  // Starts at 1 because the frame that handled the request already counts toward the new period.
  int frames = 1;
  // The cap keeps a kart that never turns idle again from hanging the test.
  while (entrants[0].idle == 0 && frames < 1000) {
    frame(kDt);
    ++frames;
  }
  // Had the old 0.6 s survived, idle would return almost at once and the total would fall far
  // short of 0.5 s.
  EXPECT_NEAR(frames * kDt, 0.5f, 2 * kDt) << "idle again once the whole idle time has gone";
  // The requests are shared across tests, so the raised counter is cleared here.
  RaceFlowRequests::get().reset();
  kart->getInput().glue = nullptr;
}
} // namespace

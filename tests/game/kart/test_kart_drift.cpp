// The drift module: the lock decision's cases with their event bits, the turn mapping for both
// lock sides, the drift-lock grip (dry, wet, and outside the lock), and a kart drifting through
// the test track's banked bend.
#include "base/core/kt_log.h"
#include "kart_drift_fixture.h"
#include "support/kt_test_step.h"

#include "framework/debug_dashboard.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "kart/kart_drift.h"
#include "support/kt_capture_log.h"
#include "kt_kart_circuit.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
using kt_test::kDt;
// Event bits are ORed together, so a change of state shows as one leave bit and one enter bit,
// with a further bit for some causes.
constexpr uint32_t kEnter0 = KartHandlingModule::kEnter0, kLeave0 = KartHandlingModule::kLeave0;
constexpr uint32_t kEnter1 = KartHandlingModule::kEnter1, kLeave1 = KartHandlingModule::kLeave1;
constexpr uint32_t kEnter2 = KartHandlingModule::kEnter2, kLeave2 = KartHandlingModule::kLeave2;
constexpr uint32_t kLock = KartHandlingModule::kLockChange, kGround = KartHandlingModule::kLeftGround;
constexpr uint32_t kDrop = KartHandlingModule::kDropRequested;

// One step of the decision: the state and time to start from, a single change to an input that is
// otherwise sliding, and the state and exact event bits expected after it.
struct DecisionCase {
  const char* name;
  int32_t from;
  float timeInState;
  void (*change)(KartHandlingModuleInput&);
  int32_t expectedState;
  uint32_t expectedEvents;
  float exitTimer = 0.0f;
};

TEST_F(KartDrift, LockDecisionRaisesTheEventsOfEachCase) {
  // The cause decides the extra bit. A hit, a bump, lost throttle, low speed or the bubble ends
  // the lock with kLock. Losing the ground gives kGround instead, and running out of slip time
  // gives neither. The input clock stands at 10 s, so a hit at 9.6 is 0.4 s old.
  const DecisionCase cases[] = {
      {"throttle exactly at the minimum enters", 0, 1.0f, [](KartHandlingModuleInput& in) { in.throttle = 0.5f; }, 1, kLeave0 | kEnter1},
      {"throttle just short stays dormant", 0, 1.0f, [](KartHandlingModuleInput& in) { in.throttle = 0.49f; }, 0, 0},
      {"too slow to engage", 0, 1.0f, [](KartHandlingModuleInput& in) { in.bodyVelocity.z = 11.0f; }, 0, 0},
      {"not sliding enough", 0, 1.0f, [](KartHandlingModuleInput& in) { in.slip = 0.25f; }, 0, 0},
      {"a hit 0.4 s ago blocks entry", 0, 1.0f, [](KartHandlingModuleInput& in) { in.lastHitTime = 9.6f; }, 0, 0},
      {"a hit 0.4 s ago ends awakening", 1, 0.1f, [](KartHandlingModuleInput& in) { in.lastHitTime = 9.6f; }, 0,
       kLock | kLeave1 | kEnter0},
      {"a hit 0.4 s ago ends the lock", 2, 1.0f, [](KartHandlingModuleInput& in) { in.lastHitTime = 9.6f; }, 0,
       kLock | kLeave2 | kEnter0},
      {"a bump 0.05 s ago ends the lock", 2, 1.0f, [](KartHandlingModuleInput& in) { in.lastBumpTime = 9.95f; }, 0,
       kLock | kLeave2 | kEnter0},
      {"awakening not yet long enough", 1, 0.1f, [](KartHandlingModuleInput&) {}, 1, 0},
      {"awakening past the enter time locks", 1, 0.25f, [](KartHandlingModuleInput&) {}, 2, kLock | kLeave1 | kEnter2},
      {"awakening that stops sliding goes dormant", 1, 0.1f, [](KartHandlingModuleInput& in) { in.slip = 0.25f; }, 0,
       kLeave1 | kEnter0},
      {"throttle released in the lock", 2, 1.0f, [](KartHandlingModuleInput& in) { in.throttle = 0.0f; }, 0,
       kLock | kLeave2 | kEnter0},
      {"below the disengage speed", 2, 1.0f, [](KartHandlingModuleInput& in) { in.bodyVelocity.z = 7.0f; }, 0,
       kLock | kLeave2 | kEnter0},
      {"the bubble shows", 2, 1.0f, [](KartHandlingModuleInput& in) { in.bubbleShown = true; }, 0, kLock | kLeave2 | kEnter0},
      {"leaving the ground", 2, 1.0f, [](KartHandlingModuleInput& in) { in.grounded = false; }, 0, kGround | kLeave2 | kEnter0},
      {"too high above the ground", 2, 1.0f, [](KartHandlingModuleInput& in) { in.heightAboveGround = 2.5f; }, 0,
       kGround | kLeave2 | kEnter0},
      {"on a spline jump", 2, 1.0f, [](KartHandlingModuleInput& in) { in.onSplineJump = true; }, 0, kGround | kLeave2 | kEnter0},
      {"a drop request while locked", 2, 1.0f, [](KartHandlingModuleInput& in) { in.dropRequested = true; }, 2, kDrop},
      {"slip below the exit but the timer holds", 2, 1.0f, [](KartHandlingModuleInput& in) { in.slip = 0.1f; }, 2, 0, 0.2f},
      {"the exit timer runs out", 2, 1.0f, [](KartHandlingModuleInput& in) { in.slip = 0.1f; }, 0, kLeave2 | kEnter0, 0.29f},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.from, c.timeInState);
    // Only the two low-slip rows set this timer. A lock starting the step at 0.2 survives it, and
    // one starting at 0.29 is ended.
    drift.exitTimer = c.exitTimer;
    drift.input = sliding();
    c.change(drift.input);
    drift.update(kDt);
    EXPECT_EQ(drift.state, c.expectedState);
    EXPECT_EQ(drift.events, c.expectedEvents) << std::hex << drift.events;
    // The lock side is taken in the step after the lock is reached.
    EXPECT_EQ(drift.isActive(), c.expectedState == 2 && c.from == 2);
    // The step that changes state already counts toward the new one. Going from 1 to 2 after 0.25
    // s, the two times must add up to one step, so the time in state 1 has to be cleared as well.
    if (c.expectedState != c.from) {
      EXPECT_FLOAT_EQ(c.expectedState == 0 ? drift.timeInState0 : drift.timeInState1 + drift.timeInState2, kDt);
    }
  }
}

// The expected side is relative to the lock: 1 for steering into it, 2 for steering against it, 0
// for no steering.
struct TurnCase {
  int32_t lockSide;
  float steer;
  float expectedTurn;
  int32_t expectedSide;
};

TEST_F(KartDrift, TurnMappingForBothLockSides) {
  // Inside a lock the turn never changes direction. In a right lock, steering 0.5 gives 0.75, and
  // steering -0.5 still gives +0.4. A left lock mirrors both, with -0.75 and -0.4. Zero steering
  // gives exactly zero, not a value between the two.
  const TurnCase cases[] = {
      {2, 0.5f, 0.5f * 0.5f + 0.5f * 1.0f, 1},    // into a right lock
      {2, -0.5f, 0.5f * 0.3f + 0.5f * 0.5f, 2},   // against it
      {1, 0.5f, -(0.5f * 0.3f) - 0.5f * 0.5f, 2}, // against a left lock
      {1, -0.5f, -(0.5f * 1.0f) - 0.5f * 0.5f, 1},
      {2, 0.0f, 0.0f, 0},
      {1, 0.0f, 0.0f, 0},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lockSide << " steer " << c.steer);
    // Starting in state 2 with the side already chosen lets a single update reach the mapping.
    place(2, 1.0f, c.lockSide);
    drift.input = sliding();
    drift.input.steer = c.steer;
    drift.update(kDt);
    ASSERT_EQ(drift.state, 2);
    EXPECT_EQ(drift.lockSide, c.lockSide);
    EXPECT_NEAR(drift.turnSteering, c.expectedTurn, 1e-6f);
    EXPECT_EQ(drift.turnSide, c.expectedSide);
    // The lock time advances in the zero-steering rows too.
    EXPECT_FLOAT_EQ(drift.lockSteerTime, kDt);
  }
  // Out of the lock the steering passes and the lock time is cleared.
  place(0, 0.0f);
  // A non-zero time is planted so that the later zero proves a reset. Without throttle the module
  // stays dormant, where the slide would otherwise wake it.
  drift.lockSteerTime = 3.0f;
  drift.input = sliding();
  drift.input.throttle = 0.0f;
  drift.input.steer = 0.7f;
  drift.update(kDt);
  EXPECT_FLOAT_EQ(drift.turnSteering, 0.7f);
  EXPECT_EQ(drift.turnSide, 0);
  EXPECT_FLOAT_EQ(drift.lockSteerTime, 0.0f);
}

// The grip is called directly, with no update between, so it depends only on the fields set here.
// It returns the state it acted in and writes the lateral value through its reference.
TEST_F(KartDrift, DriftLockGripOnlyInTheLockAndWetWhileSlippery) {
  drift.input = sliding();
  drift.input.slip = 0.5f;
  drift.input.steer = 0.5f;
  drift.lockTween = 1.0f;
  // Outside the lock the call reports the state and leaves the caller's 7 untouched.
  for (int32_t state : {0, 1}) {
    drift.state = state;
    float lateral = 7.0f;
    EXPECT_EQ(drift.driftLockGrip(lateral, 2.0f, 10.0f, 20.0f), state);
    EXPECT_FLOAT_EQ(lateral, 7.0f);
  }
  drift.state = 2;
  float lateral = 7.0f;
  // grip 20 x 0.5 + 60 x 0.5 = 40; full speed share; push 5.
  EXPECT_EQ(drift.driftLockGrip(lateral, 2.0f, 10.0f, 20.0f), 2);
  // The first term is -120 x 40 x 0.01 = -48 and the push takes off 1.25 more, giving -49.25. The
  // 7 passed in leaves no trace, as the result replaces the value.
  EXPECT_NEAR(lateral, -2.0f / 0.016666668f * 40.0f * 0.01f - 0.5f * 5.0f * 0.5f, 1e-4f);
  drift.input.slippery = true;  // grip 5 x 0.5 + 15 x 0.5 = 10; push 8
  EXPECT_EQ(drift.driftLockGrip(lateral, 2.0f, 10.0f, 20.0f), 2);
  // On a slippery surface the grip term falls to -12 and the push to -2, giving -14.
  EXPECT_NEAR(lateral, -2.0f / 0.016666668f * 10.0f * 0.01f - 0.5f * 8.0f * 0.5f, 1e-4f);
  // No maximum speed: no push.
  EXPECT_EQ(drift.driftLockGrip(lateral, 2.0f, 10.0f, 0.0f), 2);
  // The surface is still slippery, so the -12 of the grip term is what remains.
  EXPECT_NEAR(lateral, -2.0f / 0.016666668f * 10.0f * 0.01f, 1e-4f);
}
} // namespace

namespace {
// Grid kart 0 races into the first (banked) bend at top speed and turns in hard: it slides,
// wakes the drift, locks, and drops back to dormant when the bend's crest lifts it off.
TEST_F(KartDrift, AKartTurningHardIntoTheBankedBendLocksAndComesBack) {
  for (int i = 0; i < 30; ++i) drive(kDt);
  // This walks the centre line in half-metre steps to the first frame in part 1, so the bend's
  // start is found to within half a metre.
  float bendStart = 0.0f;
  while (KtKartCircuit::centre(bendStart).part != 1) bendStart += 0.5f;
  const KtKartCircuit::Frame bend = KtKartCircuit::centre(bendStart);
  // The starting state is recorded first, so each later change adds one state and one event word:
  // events[i] belongs to the change from states[i] to states[i + 1].
  std::vector<int32_t> states{kart->getHandling().drift.state};
  std::vector<uint32_t> events;
  int lockedFrames = 0;
  for (int i = 0; i < 60 * 20 && states.size() < 4; ++i) {
    const KtVector4 p = kart->getWorldTransform()->col[3];
    // The kart's offset from the bend's start, projected on the track direction there, turns
    // positive once it crosses that line. Steering then goes from straight to full.
    const bool inBend = (p.x - bend.x) * bend.fx + (p.z - bend.z) * bend.fz > 0.0f;
    pedals(kart, 1.0f, 0.0f, inBend ? 1.0f : 0.0f);
    drive(kDt);
    const KartDriftModule& d = kart->getHandling().drift;
    // The event word is read right after the step that changed the state, because it describes
    // that step.
    if (d.state != states.back()) {
      states.push_back(d.state);
      events.push_back(d.events);
    }
    // The step that reaches state 2 is not yet active, as the side is taken one step later.
    // Checking only active frames keeps the side test from reading it too early.
    if (d.isActive()) {
      ++lockedFrames;
      EXPECT_EQ(d.lockSide, 2);  // positive steering
      EXPECT_TRUE(kart->getHandling().brakeLights);
      EXPECT_FLOAT_EQ(kart->getHandling().extraGfxRotation, d.extraGfxRotation);
    }
  }
  // This must stop the test on a mismatch, because the lines below index three events. A run that
  // times out after 20 s with fewer states ends here.
  ASSERT_EQ(states, (std::vector<int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(events[0], kLeave0 | kEnter1);
  EXPECT_EQ(events[1], kLock | kLeave1 | kEnter2);
  EXPECT_EQ(events[2], kGround | kLeave2 | kEnter0);
  EXPECT_GT(lockedFrames, 0);
}

} // namespace

namespace {
// Kart 0's two handling pages print their lines in order, one a row.
TEST_F(KartDrift, Kart0ShowsTheDriftAndSteeringAidPages) {
  // The fields are written straight into the kart's module and no step runs before printing, so
  // the pages show exactly these values.
  KartDriftModule& d = kart->getHandling().drift;
  d.state = 2;
  d.lockSide = 1;
  d.input.slip = 0.5f;
  d.turnSteering = -0.25f;
  // The page prints the word in decimal: 0x220 is 512 + 32 = 544.
  d.events = 0x220;
  // This local pointer hides the fixture's drift module of the same name for the rest of the test.
  DebugDashboardPanel* drift = DebugDashboard::get().findPanel("kartdrift");
  DebugDashboardPanel* aid = DebugDashboard::get().findPanel("kartsteeringaid");
  ASSERT_NE(drift, nullptr);
  ASSERT_NE(aid, nullptr);
  KtCaptureLog log;
  // The switch is global, so it is on only around the two callbacks and turned off again before
  // the lines are compared.
  KtLog::setFrameTraces(true);  // the rows are per-frame traces, printed when asked for
  drift->callback(drift);
  aid->callback(aid);
  KtLog::setFrameTraces(false);
  std::vector<std::string> printed;
  for (const KtLogLine& line : log.lines())
    if (line.channel == "DASHBOARD") printed.push_back(line.text);
  // The drift rows come first because its callback ran first. The whole list is compared, so an
  // extra, missing or reordered row fails.
  const std::vector<std::string> expected = {
      "kartdrift row 0 col 0.00: Drift System\n",
      "kartdrift row 1 col 0.00: Engaged: 1\n",
      "kartdrift row 2 col 0.00: State: 2, DriftLock: 1\n",
      "kartdrift row 3 col 0.00: Slip\n",
      "kartdrift row 4 col 0.00: tween: 0.50\n",
      "kartdrift row 5 col 0.00: Turn Steering: -0.25\n",
      "kartdrift row 6 col 0.00: Kart Yaw: 0.00, D.Lock Str Spd: 0.00\n",
      "kartdrift row 7 col 0.00: Awk: 0.00 Drft: 0.00 Dmt: 0.00, DL: 0.00\n",
      "kartdrift row 8 col 0.00: Events: 544\n",
      "kartsteeringaid row 0 col 0.00: dpTangent: 0.000\n",
      "kartsteeringaid row 1 col 0.00: m_assistMode: 0, m_turnOnTransitionTween=0.000\n",
      "kartsteeringaid row 2 col 0.00: m_steeringInput: 0.000\n",
      "kartsteeringaid row 3 col 0.00: m_error = 0.000\n",
      "kartsteeringaid row 4 col 0.00: m_steeringCorrection: 0.000\n",
      "kartsteeringaid row 5 col 0.00: m_totalSteering: 0.000\n",
      "kartsteeringaid row 6 col 0.00: m_numQueryResults: 0\n",
  };
  EXPECT_EQ(printed, expected);
  // Kart 0 takes its pages away when it goes.
  remove(kart);
  // The fixture's pointer is cleared because the kart it named has just been removed.
  kart = nullptr;
  EXPECT_EQ(DebugDashboard::get().findPanel("kartdrift"), nullptr);
  EXPECT_EQ(DebugDashboard::get().findPanel("kartsteeringaid"), nullptr);
}
} // namespace

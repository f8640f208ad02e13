// The physics smoothing of remote bodies: targets only from states of the owner's reset count,
// the blend of corrective and own velocities, the cut to the largest impulse, the short way
// round, the snaps, runs begun by snap-flagged states, derived velocities, the prediction's
// limit, bad reset counts, and a remote kart's speed for its animation.
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "kart_presentation_fixture.h"
#include "network/net_physics_smoothing.h"
#include "framework/network_synchronized_clock.h"
#include "race/flow/race_flow_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <string>

namespace {
constexpr float kPi = 3.14159265f;

NetKinematicState stateAt(float time, KtVector4 position, KtVector4 velocity = {}, uint32_t reset = 0, bool snap = false) {
  NetKinematicState s;
  s.time = time;
  s.position = position;
  s.velocity = velocity;
  s.resetCounter = reset;
  s.flag = snap;
  return s;
}

class NetPhysicsSmoothingTest : public ::testing::Test {
protected:
  NetPhysicsSmoothingTest() {
    flow.raceManager = &race;
    NetworkSynchronizedClock::get().setSeconds(0.0);
    flow.setState(eRaceEnter, 0.0f);
    flow.setState(eRaceRunning, 0.0f);
  }
  // The race clock at t seconds.
  void at(float t) { NetworkSynchronizedClock::get().setSeconds(t); }
  struct Result {
    int32_t returned;
    uint8_t snap;
    KtMatrix4 transform;
    KtVector4 linear, angular;
  };
  Result correct(NetPhysicsSmoothing& s, const KtMatrix4& body, KtVector4 linear, uint32_t reset, KtVector4 angular = {}) {
    s.update(body, linear, angular, reset);
    Result r{};
    r.returned = s.getCorrection(r.transform, r.snap, r.linear, r.angular);
    return r;
  }

  RaceManagerSystem race;
  RaceFlowSystem flow;
  NetPhysicsSmoothing smoothing{NetPhysicsSmoothing::kKartPhysics, false, &KtMemorySystem::getDefault()};
  KtMatrix4 body;  // the identity at the origin
};

TEST_F(NetPhysicsSmoothingTest, OnlyStatesOfTheOwnersResetCountGiveATarget) {
  at(2.0f);
  KtMatrix4 unused;
  uint8_t snap = 7;
  KtVector4 l, a;
  EXPECT_EQ(smoothing.getCorrection(unused, snap, l, a), 0) << "nothing yet";
  EXPECT_EQ(snap, 0);
  ASSERT_EQ(smoothing.addState(stateAt(1.0f, {1, 0, 0, 0}, {}, 2)), 0);
  EXPECT_EQ(correct(smoothing, body, {}, 0).returned, 0) << "only states of reset count 2";
  EXPECT_EQ(correct(smoothing, body, {}, 2).returned, 1);
  EXPECT_EQ(smoothing.addState(stateAt(1.5f, {}, {}, 4)), KtErr::kInvalid) << "a reset count past 3 is dropped";
  EXPECT_EQ(smoothing.getHistoryCount(), 1u);
}

// Defaults: act over 0.2 s, 80 % corrective, impulse cap 1000, snap beyond 100 m or a quarter turn.
TEST_F(NetPhysicsSmoothingTest, CorrectionsBlendSnapAndTakeTheShortWayRound) {
  struct Case {
    const char* what;
    KtVector4 statePosition, stateVelocity;
    KtQuaternion stateOrientation;
    KtVector4 bodyVelocity;
    bool secondUpdate;  // the first update after a reset snaps whatever the error
    uint8_t snap;
    KtVector4 linear;  // expected
  };
  const float s = std::sin(kPi / 8), c = std::cos(kPi / 8);  // an eighth of a turn about y
  const Case cases[] = {
      {"blend", {1, 0, 0, 0}, {}, {}, {5, 0, 0, 0}, true, 0, {0.8f * 5.0f + 0.2f * 5.0f, 0, 0, 0}},
      {"far away", {0, 0, 150, 0}, {3, 0, 0, 0}, {}, {}, true, 1, {3, 0, 0, 0}},
      {"turned too far", {}, {}, {0, std::sin(kPi / 3), 0, std::cos(kPi / 3)}, {}, true, 1, {}},
      {"the first update", {1, 0, 0, 0}, {}, {}, {}, false, 1, {}},
      {"the long way given", {}, {}, {0, -s, 0, -c}, {}, true, 0, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    smoothing.reset();
    at(1.0f);
    NetKinematicState state = stateAt(1.0f, t.statePosition, t.stateVelocity);
    state.orientation = t.stateOrientation;
    ASSERT_EQ(smoothing.addState(state), 0);
    // the target lies T = 0.2 s of the run's velocity ahead of the run's start
    if (t.secondUpdate) correct(smoothing, body, t.bodyVelocity, 0);
    const Result r = correct(smoothing, body, t.bodyVelocity, 0);
    ASSERT_EQ(r.returned, 1);
    EXPECT_EQ(r.snap, t.snap);
    EXPECT_NEAR(r.linear.x, t.linear.x, 1e-3f);
    EXPECT_NEAR(r.linear.z, t.linear.z, 1e-3f);
    EXPECT_EQ(r.linear.w, 0.0f);
    if (t.snap != 0) {
      EXPECT_NEAR(r.transform.col[3].z, t.statePosition.z + 0.2f * t.stateVelocity.z, 1e-4f);
      EXPECT_EQ(r.angular.y, 0.0f) << "no spin after a snap";
    }
    if (std::string(t.what) == "the long way given") {
      // negated first: the eighth of a turn, not seven eighths, over 0.2 s, 80 % of it
      EXPECT_NEAR(r.angular.y, 0.8f * (kPi / 4) / 0.2f, 1e-3f);
    }
  }
}

// Frames of a second (a loaded machine): a body the correction moves for a whole frame closes on
// its peer's kart, moving at 2 m/s, instead of overshooting further each frame until it snaps.
TEST_F(NetPhysicsSmoothingTest, LongFramesStillCloseOnThePeersKart) {
  GameClock frame;
  frame.dt = 1.0f;
  const KtVector4 velocity{2, 0, 0, 0};
  KtMatrix4 moved = body;
  moved.col[3].x = 5.0f;  // 5 m beside the kart at first
  KtVector4 own{};
  float error = 0.0f;
  for (int i = 1; i <= 12; ++i) {
    const float t = static_cast<float>(i);
    at(t);
    ASSERT_EQ(smoothing.addState(stateAt(t, {2 * t, 0, 0, 0}, velocity)), 0);
    const Result r = correct(smoothing, moved, own, 0);
    ASSERT_EQ(r.returned, 1);
    if (i > 1) {
      EXPECT_EQ(r.snap, 0) << "frame " << i;
    }
    if (r.snap != 0) moved = r.transform;
    own = r.linear;
    moved.col[3].x += own.x * frame.dt;
    error = moved.col[3].x - 2 * (t + frame.dt);
  }
  EXPECT_LT(std::fabs(error), 0.5f);
}

// A reset count other than the previous update's snaps once to its slot's target, with the slot's
// newest velocity and no spin; the next update with it blends again.
TEST_F(NetPhysicsSmoothingTest, AChangedResetCountSnapsOnceToItsSlot) {
  at(1.0f);
  ASSERT_EQ(smoothing.addState(stateAt(1.0f, {1, 0, 0, 0}, {2, 0, 0, 0}, 0)), 0);
  ASSERT_EQ(smoothing.addState(stateAt(1.0f, {5, 0, 0, 0}, {-3, 0, 0, 0}, 1)), 0);
  correct(smoothing, body, {}, 0);
  EXPECT_EQ(correct(smoothing, body, {}, 0).snap, 0);
  const Result changed = correct(smoothing, body, {}, 1, {0, 4, 0, 0});
  ASSERT_EQ(changed.returned, 1);
  EXPECT_EQ(changed.snap, 1);
  EXPECT_FLOAT_EQ(changed.transform.col[3].x, 5.0f - 3.0f * 0.2f);
  EXPECT_FLOAT_EQ(changed.linear.x, -3.0f);
  EXPECT_EQ(changed.angular.y, 0.0f);
  EXPECT_EQ(correct(smoothing, body, {}, 1).snap, 0);
}

// Rotations a rounding error apart give a finite correction with no spin to speak of.
TEST_F(NetPhysicsSmoothingTest, NearlyEqualOrientationsGiveNoNaN) {
  at(1.0f);
  NetKinematicState state = stateAt(1.0f, {}, {});
  const float n = std::sqrt(1.0f + 1e-14f);
  state.orientation = {1e-7f / n, 0.0f, 0.0f, 1.0f / n};
  ASSERT_EQ(smoothing.addState(state), 0);
  correct(smoothing, body, {}, 0);
  const Result r = correct(smoothing, body, {}, 0);
  ASSERT_EQ(r.returned, 1);
  EXPECT_EQ(r.snap, 0);
  for (float v : {r.angular.x, r.angular.y, r.angular.z, r.linear.x}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LT(std::fabs(r.angular.x), 1e-3f);
}

TEST_F(NetPhysicsSmoothingTest, ASnapFlaggedStateStartsARunThatPredictsFromIt) {
  at(3.0f);
  ASSERT_EQ(smoothing.addState(stateAt(1.0f, {0, 0, 0, 0}, {10, 0, 0, 0})), 0);
  ASSERT_EQ(smoothing.addState(stateAt(2.0f, {10, 0, 0, 0}, {10, 0, 0, 0}, 0, true)), 0);
  EXPECT_EQ(smoothing.getNewestVelocity().x, 0.0f) << "a snap starts from rest";
  correct(smoothing, body, {}, 0);
  Result r = correct(smoothing, body, {}, 0);
  // target 10 + 0 x age: the body at 0 is 10 away, 50 a second over 0.2 s, 80 %
  EXPECT_NEAR(r.linear.x, 40.0f, 1e-3f);
  ASSERT_EQ(smoothing.addState(stateAt(2.5f, {15, 0, 0, 0}, {10, 0, 0, 0})), 0);
  EXPECT_EQ(smoothing.getNewestVelocity().x, 10.0f) << "a later state of the run brings its velocity";
}

TEST_F(NetPhysicsSmoothingTest, DerivedVelocitiesComeFromPositionsAndThePredictionIsBounded) {
  NetPhysicsSmoothing derived{NetPhysicsSmoothing::kKartPhysics, true, &KtMemorySystem::getDefault()};
  ASSERT_EQ(derived.addState(stateAt(1.0f, {2, 0, 0, 0}, {99, 0, 0, 0})), 0);
  EXPECT_EQ(derived.getNewestVelocity().x, 0.0f) << "one state: no velocity, the target is its position";
  ASSERT_EQ(derived.addState(stateAt(1.5f, {4, 0, 0, 0}, {99, 0, 0, 0})), 0);
  EXPECT_FLOAT_EQ(derived.getNewestVelocity().x, 4.0f) << "2 m in 0.5 s";
  at(100.0f);
  const Result r = correct(derived, body, {}, 0);
  ASSERT_EQ(r.snap, 1) << "the first update after a reset";
  EXPECT_FLOAT_EQ(r.transform.col[3].x, 22.0f) << "5 s of prediction at most: 2 + 4 x 5";
  EXPECT_FLOAT_EQ(r.linear.x, 4.0f);
}

// Loaded settings: a corrective velocity past maxVelImpulse keeps its direction at that length.
TEST_F(NetPhysicsSmoothingTest, ALoadedImpulseCapCutsTheCorrection) {
  std::map<uint32_t, std::pair<const char*, const char*>> values;
  const char* const settings[][2] = {{"max_recorded_state", "1.0"},           {"maxVelImpulse", "2.0"},
                                     {"velocityTimeToActOver", "0.5"},        {"angularVelocityTimeToActOver", "0.5"},
                                     {"maxPosDistanceTolerance", "100.0"},    {"maxAngleTolerance", "90.0"},
                                     {"velocityTween", "1.0"},                {"angularVelocityTween", "1.0"}};
  for (const auto& v : settings) {
    const std::string name = std::string("network.smoothing.kart_physics.") + v[0];
    values[GameValueDatabase::hashName(name.c_str())] = {v[0], v[1]};
  }
  GameValueDatabase db(&KtMemorySystem::getDefault(), nullptr);
  for (const auto& [hash, v] : values) ASSERT_EQ(db.setValue(hash, GameValueCode::kFloat, v.second, GameValueDatabase::kMain), 0);
  ASSERT_EQ(smoothing.initialise(), 0);
  EXPECT_FLOAT_EQ(smoothing.setting(NetPhysicsSmoothing::kMaxAngle), 0.5f * kPi) << "read in degrees";
  EXPECT_FLOAT_EQ(NetPhysicsSmoothing::maxPredictionTime(), 0.0f) << "unset once loaded";
  at(1.0f);
  ASSERT_EQ(smoothing.addState(stateAt(1.0f, {3, 0, 4, 0})), 0);
  correct(smoothing, body, {}, 0);
  const Result r = correct(smoothing, body, {}, 0);
  ASSERT_EQ(r.snap, 0);
  EXPECT_NEAR(r.linear.x, 1.2f, 1e-5f) << "(3, 4) / 0.5 = (6, 8), cut to length 2";
  EXPECT_NEAR(r.linear.z, 1.6f, 1e-5f);
}

// A database made where a freed one was is another database: the settings looked up in the
// old one (freed with it) are not read, its defaults are, until an initialise looks them up.
TEST_F(NetPhysicsSmoothingTest, ADatabaseAtAFreedOnesAddressIsNotTakenForIt) {
  alignas(GameValueDatabase) unsigned char storage[sizeof(GameValueDatabase)];
  auto* first = new (storage) GameValueDatabase(&KtMemorySystem::getDefault(), nullptr);
  const uint32_t tween = GameValueDatabase::hashName("network.smoothing.kart_physics.velocityTween");
  ASSERT_EQ(first->setValue(tween, GameValueCode::kFloat, "0.25", GameValueDatabase::kMain), 0);
  ASSERT_EQ(smoothing.initialise(), 0);
  EXPECT_FLOAT_EQ(smoothing.setting(NetPhysicsSmoothing::kVelocityTween), 0.25f);
  first->~GameValueDatabase();
  auto* second = new (storage) GameValueDatabase(&KtMemorySystem::getDefault(), nullptr);
  ASSERT_EQ(GameValueDatabase::instance(), second);
  EXPECT_FLOAT_EQ(smoothing.setting(NetPhysicsSmoothing::kVelocityTween), 0.8f) << "the default, not the freed entry";
  second->~GameValueDatabase();
}

TEST_F(NetPhysicsSmoothingTest, TheHistoryKeepsTimeOrderAndItsSpan) {
  for (float t : {1.0f, 3.0f, 2.0f, 0.5f}) ASSERT_EQ(smoothing.addState(stateAt(t, {t, 0, 0, 0}, {t, 0, 0, 0})), 0);
  // 0.5 and 1.0 fall out of the 1 s span once 3.0 is in; the newest in time order is 3.0
  EXPECT_EQ(smoothing.getHistoryCount(), 2u);
  EXPECT_EQ(smoothing.getNewestVelocity().x, 3.0f);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(smoothing.addState(stateAt(3.0f + 0.001f * i, {}, {})), 0);
  EXPECT_EQ(smoothing.getHistoryCount(), NetPhysicsSmoothing::kMaxHistory);
}

// A remote kart's "speed" comes from the newest velocity its smoothing received.
TEST_F(KartPresentationTest, ARemoteKartsSpeedIsTheNewestVelocityItsPeerSent) {
  Object& k = kartObject();
  activate(k);
  Kart* kart = kartOf(k);
  KartSkinningTest* c = controllerOf(k);
  kart->setLocal(false);
  ASSERT_EQ(kart->getNetSmoothing().initialise(), 0);
  NetKinematicState state;
  state.time = 1.0f;
  state.velocity = {3, 0, 4, 0};
  ASSERT_EQ(kart->addNetworkState(state), 0);
  ASSERT_EQ(kart->addNetworkState(stateAt(1.5f, {2.5f, 0, 0, 0}, {3, 0, 4, 0})), 0);
  EXPECT_FLOAT_EQ(kart->getNetSmoothing().getNewestVelocity().x, 5.0f) << "the kart's smoothing derives its velocity";
  c->update(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(c->previousSpeed, 5.0f);
}
} // namespace

// Karts on the race's clock: the race flow entered and running, so the race time counts, for
// the drift's wall-touch block and a remote kart's body following its peer's states.
#include "kart_drift_fixture.h"
#include "kart_driving_fixture.h"
#include "kart_test_access.h"

#include "framework/game_clock.h"
#include "framework/network_synchronized_clock.h"
#include "kt_kart_circuit.h"
#include "race/flow/race_flow_system.h"
#include "support/kt_capture_log.h"
#include "world/camera/kt_camera_component.h"

#include <string>

namespace {
using kt_test::kDt;

// With the race clock running, a wall touch just as the sliding kart wakes the drift sends it
// back to dormant for half a second of race time, and no longer: then it wakes again.
TEST_F(KartDrift, AWallTouchBlocksTheDriftOnlyForHalfASecondOfRaceTime) {
  RaceFlowSystem flow;
  flow.raceManager = &race;
  NetworkSynchronizedClock& clock = NetworkSynchronizedClock::get();
  clock.setSeconds(0.0);
  flow.setState(eRaceEnter, 0.0f);  // the race time counts from the entry
  flow.setState(eRaceRunning, 0.0f);
  race.raceFlowState = 4;
  auto step = [&] {
    clock.update(kDt);
    drive(kDt);
  };
  for (int i = 0; i < 30; ++i) step();
  float bendStart = 0.0f;
  while (KtKartCircuit::centre(bendStart).part != 1) bendStart += 0.5f;
  const KtKartCircuit::Frame bend = KtKartCircuit::centre(bendStart);
  const KartDriftModule& d = kart->getHandling().drift;
  float touch = -1.0f;
  float wokeAgain = -1.0f;
  for (int i = 0; i < 60 * 20 && wokeAgain < 0.0f; ++i) {
    const KtVector4 p = kart->getWorldTransform()->col[3];
    const bool inBend = (p.x - bend.x) * bend.fx + (p.z - bend.z) * bend.fz > 0.0f;
    pedals(kart, 1.0f, 0.0f, inBend ? 1.0f : 0.0f);
    step();
    const float now = GameClock::getRaceTime();
    if (touch < 0.0f && d.state == 1) {
      KartTestAccess::lastWallContactTime(*kart) = touch = now;
    } else if (touch >= 0.0f && wokeAgain < 0.0f) {
      if (d.state != 0) wokeAgain = now;
    }
  }
  ASSERT_GT(touch, 0.0f) << "the race clock runs";
  ASSERT_GT(wokeAgain, 0.0f) << "the drift wakes once the touch is old";
  EXPECT_GE(wokeAgain - touch, 0.5f);
  EXPECT_LT(wokeAgain - touch, 0.5f + 3 * kDt) << "the kart slides all along: only the touch holds it";
}

// A remote kart's body follows the states its peer sends: the first update after a reset places
// it at the peer's state, later ones blend its velocity toward the prediction, and a state too
// far away places it again; each placement is counted and logged.
TEST_F(KartDriving, ARemoteKartsBodyIsSteeredTowardItsPeersStates) {
  RaceManagerSystem race;
  RaceFlowSystem flow;
  flow.raceManager = &race;
  NetworkSynchronizedClock::get().setSeconds(0.0);
  flow.setState(eRaceEnter, 0.0f);
  flow.setState(eRaceRunning, 0.0f);
  NetworkSynchronizedClock::get().setSeconds(1.0);

  // the sample data's settings; unset they would read 0 (no correction, a snap at any error)
  const char* const settings[][2] = {{"max_recorded_state", "1.0"},        {"maxVelImpulse", "1000.0"},
                                     {"velocityTimeToActOver", "0.2"},      {"angularVelocityTimeToActOver", "0.2"},
                                     {"maxPosDistanceTolerance", "100.0"},  {"maxAngleTolerance", "90.0"},
                                     {"velocityTween", "0.8"},              {"angularVelocityTween", "0.8"}};
  for (const auto& v : settings) setValue((std::string("network.smoothing.kart_physics.") + v[0]).c_str(), v[1]);
  setValue("network.smoothing.max_prediction_time", "5.0");
  useDrivingTuning();  // published with the tuning, whose handles a bare publish would leave behind
  Kart* kart = settled();
  kart->setLocal(false);
  ASSERT_EQ(kart->getNetSmoothing().initialise(), 0);
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const auto state = [&](float time, float dx, float dz) {
    NetKinematicState s;
    s.time = time;
    s.position = {body.col[3].x + dx, body.col[3].y, body.col[3].z + dz, 0.0f};
    s.orientation = KtCameraMath::quaternionOf(body);
    s.resetCounter = static_cast<uint32_t>(kart->getResetCounter());
    return s;
  };
  KtCaptureLog log;
  ASSERT_EQ(kart->addNetworkState(state(1.0f, 0.0f, 2.0f)), 0);
  drive(kDt);
  EXPECT_EQ(kart->getNetSnapCount(), 1u) << "the first update after a reset";
  EXPECT_NEAR(kart->getPhysics().getTransform().col[3].z, body.col[3].z + 2.0f, 0.1f);
  EXPECT_TRUE(log.contains("placed at its peer's state (snap 1)")) << log.text();

  // 1 m along x in 0.5 s: the body is pushed that way, without a snap
  ASSERT_EQ(kart->addNetworkState(state(1.5f, 1.0f, 2.0f)), 0);
  NetworkSynchronizedClock::get().setSeconds(1.5);
  drive(kDt);
  EXPECT_EQ(kart->getNetSnapCount(), 1u);
  EXPECT_EQ(kart->getNetSmoothing().getMode(), NetPhysicsSmoothing::kBlend);
  EXPECT_GT(kart->getPhysics().getLinearVelocity().x, 1.0f);

  ASSERT_EQ(kart->addNetworkState(state(1.6f, 300.0f, 2.0f)), 0);
  drive(kDt);
  EXPECT_EQ(kart->getNetSnapCount(), 2u) << "beyond the distance tolerance";
}
} // namespace

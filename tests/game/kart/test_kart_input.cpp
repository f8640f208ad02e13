// The kart input through real action maps: computer drivers never read them, the steering's
// activity threshold and the idle time, the pad's automatic throttle, mirror mode before the
// kart's own sign rules, and what the AI reads of the karts.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "ai/ai_race_view.h"
#include "framework/input/device_game_system.h"
#include "kart_action_maps.h"
#include "race_mode_state.h"
#include "support/kt_test_step.h"

namespace {
using kt_test::kDt;

void scriptedDriver(void*, const Kart&, AIManagerSystem::Outputs& out) {
  out.throttle = 0.3f;
  out.steer = -0.25f;
}

class KartInputTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    kart->getInput().actionMap = maps.component;
    kart->setControlsEnabled(1);
  }
  void TearDown() override {
    setCurrentRaceMirrored(false);
    KartTestWorld::TearDown();
  }
  void step() {
    maps.update();
    frame(kDt);
  }

  KartActionMaps maps;
  Kart* kart = nullptr;
};

TEST_F(KartInputTest, AComputerDriverNeverReadsTheActionMap) {
  maps.press("x_a", 1.0f);
  step();
  EXPECT_FLOAT_EQ(kart->getInput().getActionValue(KartInput::kAccelerate), 1.0f);
  EXPECT_FLOAT_EQ(kart->getHandling().throttleInput, 1.0f);
  ai.setScriptedDriver(kart->getIndex(), &scriptedDriver, nullptr);
  step();
  EXPECT_TRUE(KartTestAccess::aiActive(*kart));
  EXPECT_EQ(kart->getInput().getActionValue(KartInput::kAccelerate), 0.0f);
  EXPECT_FLOAT_EQ(kart->getHandling().throttleInput, 0.3f);
  EXPECT_FLOAT_EQ(kart->getHandling().steerInput, -0.25f);
  EXPECT_EQ(kart->getInput().getActionValue(7), 0.0f) << "past the indexed actions";
  ai.setScriptedDriver(kart->getIndex(), nullptr, nullptr);
}

// The touch wheel's value frame by frame, and the idle time after each frame.
TEST_F(KartInputTest, SteeringPastAHundredthIsActivityAndIdleTimeGrowsFromTheSecondIdleFrame) {
  players[0].controller = 1;
  players[0].controlScheme = 2;
  KartInputGlue glue;
  kart->getInput().glue = &glue;
  const struct {
    float wheel;
    float idle;  // in frames
  } kFrames[] = {{0.01f, 0}, {0.01f, 1}, {0.01f, 2}, {-0.01f, 3}, {0.0101f, 0}, {0.0f, 0}, {0.0f, 1}, {-0.0101f, 0}};
  for (const auto& f : kFrames) {
    glue.touchWheel = f.wheel;
    step();
    EXPECT_NEAR(kart->getInput().idleTime, f.idle * kDt, 1e-6f) << f.wheel;
  }
  EXPECT_FLOAT_EQ(kart->getHandling().steerInput, -0.0101f);
  kart->getInput().glue = nullptr;
}

TEST_F(KartInputTest, AGamePadThrottlesByItself) {
  players[0].controller = 1;
  players[0].controlScheme = 4;
  KartInputGlue glue;
  kart->getInput().glue = &glue;
  maps.press("x_a", 1.0f);
  step();
  EXPECT_EQ(kart->getHandling().throttleInput, 0.0f) << "before the green light, holding Accelerate does nothing";
  kart->getInput().autoAccelerate = true;
  maps.press("x_a", 0.0f);
  glue.padHeld = 0x80;
  step();
  EXPECT_FLOAT_EQ(kart->getHandling().throttleInput, 1.0f);
  EXPECT_FLOAT_EQ(kart->getHandling().steerInput, 1.0f) << "the pad's right button";
  kart->getInput().glue = nullptr;
}

// A player's kart with no readings of its own steers by the device's touch stick once its
// player is on this device and has its devices (the race set-up gives them); a kart raced from
// another device never does. The stick at its default place steers as the floating one.
TEST_F(KartInputTest, APlayersKartOnThisDeviceSteersByTheDevicesTouchStick) {
  DeviceGameSystem devices;  // no handlers made: the system latches no readings of its own
  system->setDevices(&devices);
  kart->getInput().actionMap = nullptr;
  kart->getInput().autoAccelerate = true;
  const Player before = players[0];
  struct Case {
    const char* what;
    uint8_t controller, remote;
    int32_t scheme;
    float steer, throttle;
  };
  const Case cases[] = {
      {"the floating stick", 1, 0, 2, 0.5f, 1.0f},
      {"the stick at its default place", 1, 0, 0, 0.5f, 1.0f},
      {"tilt reads no stick", 1, 0, 1, 0.0f, 1.0f},
      {"a player without its devices yet", 0, 0, 2, 0.0f, 0.0f},
      {"a player on another device", 1, 1, 2, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    players[0].controller = c.controller, players[0].remote = c.remote, players[0].controlScheme = c.scheme;
    kart->getHandling().steerInput = kart->getHandling().throttleInput = 0.0f;
    KartTestAccess::deviceReadings(*system).touchWheel = 0.5f;
    step();
    EXPECT_FLOAT_EQ(kart->getHandling().steerInput, c.steer);
    EXPECT_FLOAT_EQ(kart->getHandling().throttleInput, c.throttle);
  }
  players[0] = before;
  system->setDevices(nullptr);
}

TEST_F(KartInputTest, MirrorModeReversesSteeringBeforeTheKartsSignRules) {
  struct Case {
    bool mirrored, dazed;
    float expected;
  };
  const Case cases[] = {{false, false, 1.0f}, {true, false, -1.0f}, {true, true, 1.0f}, {false, true, -1.0f}};
  maps.press("x_right", 1.0f);
  for (const Case& c : cases) {
    setCurrentRaceMirrored(c.mirrored);
    kart->setSteeringReversed(c.dazed);
    step();
    EXPECT_FLOAT_EQ(kart->getHandling().steerInput, c.expected) << c.mirrored << c.dazed;
  }
  kart->setSteeringReversed(false);
}

TEST_F(KartInputTest, UseFiresOnReleaseAndAnUnarmedKartDoesNotSteer) {
  maps.press("x_use", 1.0f);
  step();
  EXPECT_EQ(KartTestAccess::useCount(*kart), 0u);
  maps.press("x_use", 0.0f);
  step();
  EXPECT_EQ(KartTestAccess::useCount(*kart), 1u);
  kart->setControlsEnabled(0);
  maps.press("x_left", 1.0f);
  step();
  EXPECT_EQ(kart->getHandling().steerInput, 0.0f);
}
} // namespace

// What the AI manager reads of the karts: who drives each, a kart or entrant named by an event,
// and nothing for a pointer that is no kart of the race.
TEST_F(KartInputTest, TheAiReadsTheKartsThroughItsView) {
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(other, nullptr);
  AIRaceView* view = ai.getRaceView();
  ASSERT_NE(view, nullptr);
  AIKartState player, computer;
  ASSERT_TRUE(view->getKartState(kart->getIndex(), player));
  ASSERT_TRUE(view->getKartState(other->getIndex(), computer));
  EXPECT_TRUE(player.controlledByPlayer);
  EXPECT_FALSE(player.aiFlag);
  EXPECT_TRUE(computer.aiFlag);
  EXPECT_EQ(computer.entrantId, 101u);
  EXPECT_FALSE(view->getKartState(7, computer));
  EXPECT_EQ(view->findKartIndex(other), other->getIndex());
  EXPECT_EQ(view->findEntrantKartIndex(&entrants[1]), other->getIndex());
  EXPECT_EQ(view->findKartIndex(&entrants[1]), -1);
  EXPECT_EQ(view->findEntrantKartIndex(nullptr), -1);
  other->getDamage().repairing = true, other->getDamage().repairKind = 1;
  ASSERT_TRUE(view->getKartState(other->getIndex(), computer));
  EXPECT_TRUE(computer.inPits);
  other->getDamage().repairing = false;
}

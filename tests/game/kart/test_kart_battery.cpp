// The racing-line battery: charging from a slipstream through the smoothing delays, the levels
// and their one-time charged events, release by a drop request or the tutorial, draining, the
// bubble that empties it, and the battery model's shader parameters and visibility.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "track/effects/attachment_helper.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "player.h"
#include "race/first_event_tutorial.h"

#include <string>
#include <vector>

namespace {
constexpr float kBatteryDt = 0.05f;

struct Charged {
  void onPost(MessageRecord* record) {
    struct Payload {
      MessageRecord header;
      Kart* kart;
      int32_t level;
      int32_t source;
    };
    levels.push_back(reinterpret_cast<const Payload*>(record)->level);
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &Charged::onPost)};
  std::vector<int32_t> levels;
};

class KartBatteryTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("_kart._Common_instancebitmask0_", 0x1);
    const char* values[][2] = {{"buildUpBoostRate", "10.0"},     {"steerIntoMultiplier", "1.0"}, {"steerOutOfMultiplier", "1.0"},
                               {"lowBoostThreshold", "10.0"},    {"mediumBoostThreshold", "20.0"}, {"highBoostThreshold", "30.0"},
                               {"dischargeRate", "5.0"},         {"inAirMultiplier", "1.0"},     {"slipstreamMultiplier", "1.0"},
                               {"smoothDelayEnter", "0.2"},      {"smoothDelayExit", "0.3"},     {"kartOnStraightTolerance", "10.0"},
                               {"kartIsBoostingMultiplier", "1.0"}};
    for (const auto& v : values) setValue((std::string("_kart.Common_0.driftboost.DBP_") + v[0]).c_str(), v[1]);
    setMask("racingline._state_instancebitmask0_", 0x3);
    setTyped("racingline.state_0._metadata_", GameValueCode::kString, "noBoost");
    setTyped("racingline.state_1._metadata_", GameValueCode::kString, "shortBoost");
    setTyped("racingline.state_1.colour", GameValueCode::kUnsigned, "0x80402010");
    setValue("racingline.global.batteryMaxScale", "0.5");
    setValue("racingline.global.rotationDamping", "10.0");
    publishValues();
    KartParameterTable::unload();
    race.raceFlowState = 4;
    system->raceManager = &race;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(bus->subscribe("DRIFTBOOSTCHARGED", &charged.delegate), 0);
    player.clearCalls();
  }
  void TearDown() override {
    bus->unsubscribe(charged.delegate.hash, &charged.delegate);
    KartTestWorld::TearDown();
  }
  // Steps the battery for seconds, in or out of a slipstream; a drop request on the last step.
  void run(float seconds, bool slipstream, bool drop = false) {
    const int steps = static_cast<int>(seconds / kBatteryDt + 0.5f);
    for (int i = 0; i < steps; ++i) {
      kart->getPhysics().inAir = 0;
      KartTestAccess::slipstreaming(*kart) = slipstream ? 1 : 0;
      kart->getHandling().drift.events = drop && i == steps - 1 ? KartDriftModule::kDropRequested : 0;
      battery().update(kBatteryDt);
    }
    kart->getHandling().drift.events = 0;
  }
  RacingLineBatteryPoint& battery() { return kart->getBatteryPoint(); }
  int postsOf(int32_t event) const {
    int n = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      n += player.getCall(i)->call == AudioEventPlayer::Call::Post && player.getCall(i)->events[0] == event ? 1 : 0;
    return n;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
  Charged charged;
  Kart* kart = nullptr;
};

TEST_F(KartBatteryTest, ADropAtLevelZeroKeepsTheChargeAtLevelTwoItBoostsAndEmpties) {
  struct Case {
    float chargeSeconds;  // after the 0.2 s enter delay, 10 a second
    int32_t level;
    uint32_t boost;  // the request made, 0 none
  };
  const Case cases[] = {{0.5f, 0, 0}, {2.2f, 2, 0x14000002u}, {1.2f, 1, 0x14000001u}, {3.2f, 3, 0x14000004u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    battery().reset();
    KartTestAccess::lastBoostRequest(*kart) = 0;
    run(0.2f + c.chargeSeconds, true);
    ASSERT_EQ(battery().battery.level, c.level);
    const float before = battery().charge;
    run(kBatteryDt, true, true);
    EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), c.boost);
    if (c.boost == 0) {
      EXPECT_GE(battery().charge, before);
    } else {
      EXPECT_EQ(battery().charge, 0.0f);
      EXPECT_EQ(battery().battery.level, 0);
      EXPECT_EQ(entrants[0].score.racingLineBoostUsed, 1);
    }
    run(1.0f, false);
  }
}

TEST_F(KartBatteryTest, WithoutADropTheLevelStaysWhileTheChargeDrainsThenEmptiesOnce) {
  run(2.7f, true);  // 25: level 2
  ASSERT_EQ(battery().battery.level, 2);
  run(0.25f, false);  // within the exit delay it still charges
  EXPECT_GT(battery().charge, 25.0f);
  const float peak = battery().charge;
  run(2.0f, false);
  EXPECT_LT(battery().charge, peak);
  EXPECT_EQ(battery().battery.level, 2);
  player.clearCalls();
  run(6.0f, false);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(postsOf(203), 1);
  EXPECT_EQ(players[0].sessionCounters[2], 1);
  EXPECT_EQ(battery().battery.level, 0);
  EXPECT_EQ(charged.levels, (std::vector<int32_t>{1, 2}));  // on the way up only
}

// The rear wheels' drift effects follow the level while charging, and go when charging stops.
TEST_F(KartBatteryTest, ChargingSetsTheKartsPowerslideEffectLevel) {
  EXPECT_EQ(kart->getVfx().powerslideLevel, 5);
  run(0.2f + 0.5f, true);  // 5: below the low threshold
  EXPECT_EQ(kart->getVfx().powerslideLevel, 0);
  run(1.7f, true);  // 22: level 2
  EXPECT_EQ(kart->getVfx().powerslideLevel, 2);
  run(1.0f, false);  // past the exit delay
  EXPECT_EQ(kart->getVfx().powerslideLevel, 5);
}

TEST_F(KartBatteryTest, AChargeBelowTheLowThresholdDrainsSilently) {
  run(0.7f, true);  // 5
  ASSERT_GT(battery().charge, 0.0f);
  player.clearCalls();
  run(3.0f, false);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(postsOf(203), 0);
  EXPECT_EQ(players[0].sessionCounters[2], 0);
  EXPECT_TRUE(charged.levels.empty());
}

TEST_F(KartBatteryTest, TheEnterDelayHoldsTheChargeBackAndEachLevelIsAnnouncedOnce) {
  run(0.15f, true);
  EXPECT_EQ(battery().charge, 0.0f);
  run(0.1f, true);
  EXPECT_GT(battery().charge, 0.0f);
  run(4.0f, true);
  EXPECT_EQ(battery().battery.level, 3);
  EXPECT_EQ(charged.levels, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(KartBatteryTest, ABubbleEmptiesTheBatteryWithoutABoost) {
  run(1.5f, true);
  ASSERT_EQ(battery().battery.level, 1);
  KartTestAccess::bubbleActive(*kart) = true;
  run(kBatteryDt, true);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0u);
  EXPECT_FALSE(battery().battery.shown);
  KartTestAccess::bubbleActive(*kart) = false;
}

TEST_F(KartBatteryTest, TheTutorialDischargeBoostsOnlyFromLevelOne) {
  run(0.5f, true);
  battery().discharge();
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0u);
  EXPECT_GT(battery().charge, 0.0f);
  run(3.5f, true);
  battery().discharge();
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0x14000004u);
  EXPECT_EQ(battery().charge, 0.0f);
}

TEST_F(KartBatteryTest, TheModelShowsItsFillAndColourAndHidesWhileHeldOrDematerialised) {
  // the kart template's "battery_point", 1 m over the seat, read by its attachment component
  ASSERT_NE(KartTestAccess::attachments(*kart), nullptr);
  EXPECT_EQ(battery().attachPoint, KartTestAccess::attachments(*kart)->findPointIndex("BATTERY_POINT"));
  ASSERT_GE(battery().attachPoint, 0);
  run(1.7f, true);  // 15 of 30: level 1
  ASSERT_EQ(battery().battery.level, 1);
  const RacingLineBattery& model = battery().battery;
  ASSERT_TRUE(model.shown);
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kBatteryParameters][0], model.fill);
  EXPECT_NEAR(model.fill, 0.5f, 0.02f);
  const float colour[4] = {0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kChargedColour][i], colour[i]);
    EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kChargingColour][i], colour[i]);
  }
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kLockAxis][3], 1.5f);
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kAlphaOverride][0], 1.0f);
  const KtVector4 at = kart->getObjectTransform()->col[3];
  EXPECT_NEAR(model.position.y, at.y + 1.0f, 1e-3f);  // the point through the kart's (upright) transform
  int held = 0;
  KartTestAccess::heldBy(*kart) = &held;
  run(kBatteryDt, true);
  EXPECT_FALSE(model.shown);
  KartTestAccess::heldBy(*kart) = nullptr;
  KartTestAccess::dematerialised(*kart) = true;
  run(kBatteryDt, true);
  EXPECT_FALSE(model.shown);
  KartTestAccess::dematerialised(*kart) = false;
}
} // namespace

// The first event's tutorial releases the lead kart's stored boost at its boost stage, then
// waits for the race to finish.
TEST_F(KartBatteryTest, TheFirstEventReleasesTheLeadKartsBoostAtItsBoostStageThenEndsWithTheRace) {
  struct Case {
    const char* what;
    bool running;
    uint32_t stage;
    float charging;  // seconds in a slipstream first
    int32_t raceFlow;
    bool withKart;
    uint32_t boost;  // the boost asked for
    bool emptied;
    uint32_t activeAfter, stageAfter;
  };
  const Case cases[] = {
      {"boost stage, charged", true, 6, 4.0f, 4, true, 0x14000004u, true, 1, 7},
      {"boost stage, below the first level", true, 6, 0.5f, 4, true, 0, false, 1, 7},
      {"stopped", false, 6, 4.0f, 4, true, 0, false, 0, 0},
      {"no lead kart", true, 6, 4.0f, 4, false, 0, false, 1, 6},
      {"waiting, race running", true, 7, 4.0f, 4, true, 0, false, 1, 7},
      {"waiting, race finished", true, 7, 4.0f, FirstEventTutorial::kRaceFinished, true, 0, false, 0, 0},
      {"past the end", true, 8, 4.0f, 4, true, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    battery().reset();
    KartTestAccess::lastBoostRequest(*kart) = 0;
    kart->getEntrant()->score.racingLineBoostUsed = 0;
    run(c.charging, true);
    const float charge = battery().charge;
    FirstEventTutorial tutorial;
    tutorial.start(c.running, c.stage);
    Player lead;
    tutorial.update(0.0f, FirstEventTutorial::Frame{&lead, c.withKart ? kart : nullptr, c.raceFlow, false});
    EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), c.boost) << c.what;
    EXPECT_EQ(kart->getEntrant()->score.racingLineBoostUsed, c.boost != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(battery().charge, c.emptied ? 0.0f : charge) << c.what;
    EXPECT_EQ(tutorial.active, c.activeAfter) << c.what;
    EXPECT_EQ(tutorial.stage, c.stageAfter) << c.what;
  }
  // The lead kart is the one the lead player drives.
  Player lead;
  EXPECT_EQ(FirstEventTutorial::kartOf(&lead), nullptr);
  EXPECT_EQ(FirstEventTutorial::kartOf(nullptr), nullptr);
  Player* before = kart->getEntrant()->player;
  kart->getEntrant()->player = &lead;
  EXPECT_EQ(FirstEventTutorial::kartOf(&lead), kart);
  kart->getEntrant()->player = before;
}

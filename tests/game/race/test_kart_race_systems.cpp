// What the slipstream race system does to the karts: cones behind other karts, the warm-up and
// cool-down, the posts and the sound.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/network/network_messaging.h"
#include "kart/presentation/kart_skinning_test.h"
#include "framework/race_settings.h"
#include "race/race_system_race_modifier.h"
#include "track/environment/environment_system.h"
#include "race/race_system_slipstream.h"

#include <vector>

namespace {
class KartRaceSystemsTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    race.raceFlowState = 4;
    system->raceManager = &race;
    spawnGrid();
    for (Kart* kart : karts) ASSERT_NE(kart, nullptr);
    ASSERT_EQ(system->onRaceLoaded(), 0);
  }
  void TearDown() override {
    system->onRaceUnloaded();
    KartTestWorld::TearDown();
  }
  // Kart i at (x, 0.5, z) facing +z, moving forward at speed and sliding along +x at side.
  void place(int i, float x, float z, float speed, float side = 0.0f) {
    KtMatrix4 m;
    m.col[3] = {x, 0.5f, z, 1.0f};
    karts[i]->getPhysics().setTransform(m);
    karts[i]->getPhysics().setLinearVelocity(KtVector4{side, 0.0f, speed, 0.0f});
    karts[i]->getHandling().setVelocity(KtVector4{side, 0.0f, speed, 0.0f});
    karts[i]->getHandling().localVelocity = KtVector4{side, 0.0f, speed, 0.0f};  // the basis is the world's
    karts[i]->setLocal(true);
  }
  // The slipstream tuning of the tests (kart 2 and 3 stand far off); no disabled time.
  void tune(RaceSystemSlipstream& slipstreams, float warmUp, float coolDown) {
    slipstreams.minimumVelocity = 5.0f;
    slipstreams.zoneRadius = 14.0f;
    slipstreams.zoneAngle = 60.0f;
    slipstreams.coneOriginOffset = 0.0f;
    slipstreams.warmUpTime = warmUp;
    slipstreams.coolDownTime = coolDown;
    place(2, 40.0f, 0.0f, 0.0f);
    place(3, -40.0f, 0.0f, 0.0f);
  }
  static std::vector<int32_t> events(const Entrant& e, uint32_t from) {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < e.perkMachine.eventCount; ++i) out.push_back(e.perkMachine.getEvent(i)->id);
    return out;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
};

// The kart hears only changes: a second "in" keeps the slipstream's running time.
TEST_F(KartRaceSystemsTest, TheSlipstreamRaceTellsAKartOnlyWhenItsSlipstreamChanges) {
  Kart* kart = karts[0];
  const uint32_t from = entrants[0].perkMachine.eventCount;
  struct Case {
    bool on;
    float timeAfter;  // slipstreamTime after the call, 2.5 set before it
    std::vector<int32_t> events;
  };
  const Case cases[] = {{true, 0.0f, {165}}, {true, 2.5f, {165}}, {false, 0.0f, {165, 166}}, {false, 2.5f, {165, 166}}};
  for (const Case& c : cases) {
    KartTestAccess::slipstreamTime(*kart) = 2.5f;
    RaceSystemSlipstream::setInSlipstream(kart, c.on);
    EXPECT_EQ(kart->isSlipstreaming() != 0, c.on);
    EXPECT_EQ(KartTestAccess::slipstreamTime(*kart), c.timeAfter);
    EXPECT_EQ(events(entrants[0], from), c.events);
  }
  RaceSystemSlipstream::setInSlipstream(nullptr, true);  // no kart: nothing
}

// The cone behind kart 1 (at (0, 20), 20 m/s along +z; apex offset 0, 60 degrees, 14 m): kart 0
// straight behind is in, level beside or too far is out, a kart standing still is never in nor
// behind a slipstream, and a slow pair (or a kart that slides fast but drives forward slowly) is
// in the zone without a slipstream.
TEST_F(KartRaceSystemsTest, TheSlipstreamConeHoldsAKartStraightBehindAtSpeed) {
  RaceSystemSlipstream slipstreams;
  tune(slipstreams, 0.0f, 0.0f);
  struct Case {
    const char* name;
    float x, z, speed, leaderSpeed;
    uint32_t zone0, slip0, zone1;  // kart 0's masks, kart 1's zone mask
    float side = 0.0f;  // kart 0's sideways speed
  };
  const Case cases[] = {
      {"6 m straight behind", 0.0f, 14.0f, 20.0f, 20.0f, 0x2u, 0x2u, 0u},
      {"level beside", 3.0f, 20.0f, 20.0f, 20.0f, 0u, 0u, 0u},
      {"15 m behind", 0.0f, 5.0f, 20.0f, 20.0f, 0u, 0u, 0u},
      {"6 m ahead", 0.0f, 26.0f, 20.0f, 20.0f, 0u, 0u, 0x1u},
      {"standing still behind", 0.0f, 14.0f, 0.0f, 20.0f, 0u, 0u, 0u},
      {"behind a kart standing still", 0.0f, 14.0f, 20.0f, 0.0f, 0u, 0u, 0u},
      {"both slower than the minimum", 0.0f, 14.0f, 4.0f, 4.0f, 0x2u, 0u, 0u},
      {"sliding: 12 m/s sideways, 4 m/s forward", 0.0f, 14.0f, 4.0f, 20.0f, 0x2u, 0u, 0u, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(1, 0.0f, 20.0f, c.leaderSpeed);
    place(0, c.x, c.z, c.speed, c.side);
    ASSERT_EQ(slipstreams.update(0.1f), 0);
    EXPECT_EQ(slipstreams.record(0).zoneMask, c.zone0);
    EXPECT_EQ(slipstreams.record(0).slipstreamMask, c.slip0);
    EXPECT_EQ(slipstreams.record(1).zoneMask, c.zone1);
    EXPECT_EQ(karts[0]->isSlipstreaming() != 0, c.slip0 != 0) << "no delays: the effect follows at once";
  }
}

// Warm-up 0.5 s, cool-down 0.375 s, frames of 0.125 s: losing the slipstream during the warm-up
// restarts the timer with the cool-down, and the effect is judged only when it runs out; every
// "SLIPSTREAMING" record is as large as its struct; the sound follows the effect once each way.
TEST_F(KartRaceSystemsTest, TheSlipstreamEffectWaitsForItsWarmUpAndCoolDown) {
  RaceSystemSlipstream slipstreams;
  tune(slipstreams, 0.5f, 0.375f);
  KartPostCapture<SlipstreamingMessage> posts(*bus, "SLIPSTREAMING");
  place(1, 0.0f, 20.0f, 20.0f);
  auto step = [&](bool behind) {
    place(0, behind ? 0.0f : 6.0f, 14.0f, 20.0f);
    EXPECT_EQ(slipstreams.update(0.125f), 0);
  };
  step(true);
  step(true);
  EXPECT_EQ(karts[0]->isSlipstreaming(), 0);
  EXPECT_EQ(slipstreams.record(0).timer, 0.25f);
  step(false);  // lost during the warm-up
  EXPECT_EQ(slipstreams.record(0).timer, 0.25f) << "restarted with the cool-down";
  step(false);
  step(false);
  EXPECT_EQ(slipstreams.record(0).timer, 0.0f);
  EXPECT_EQ(karts[0]->isSlipstreaming(), 0);
  ASSERT_FALSE(posts.posts.empty());
  const SlipstreamingMessage& judged = posts.posts.back();
  EXPECT_EQ(judged.kart, karts[0]);
  EXPECT_EQ(judged.settled, 1);
  EXPECT_EQ(judged.kartSlipstreaming, 0);
  const uint32_t soundsBefore = player.getCallCount();
  for (int i = 0; i < 3; ++i) step(true);
  EXPECT_EQ(karts[0]->isSlipstreaming(), 0);
  step(true);
  EXPECT_EQ(karts[0]->isSlipstreaming(), 1);
  for (int i = 0; i < 3; ++i) step(false);
  EXPECT_EQ(karts[0]->isSlipstreaming(), 0);
  std::vector<int32_t> sounds;
  for (uint32_t i = soundsBefore; i < player.getCallCount(); ++i)
    if (const AudioEventPlayer::Record* call = player.getCall(i)) sounds.push_back(call->events[0]);
  EXPECT_EQ(sounds, (std::vector<int32_t>{25, 26}));
  for (const SlipstreamingMessage& post : posts.posts) EXPECT_EQ(post.header.size, sizeof(SlipstreamingMessage));
}

// No "SLIPSTREAMING" during the initial disabled time after the race starts; a restart stops
// every running slipstream sound once and clears the records.
TEST_F(KartRaceSystemsTest, TheSlipstreamRestsAfterTheStartAndARestartStopsItsSounds) {
  RaceSystemSlipstream slipstreams;
  tune(slipstreams, 0.0f, 0.0f);
  slipstreams.initialDisabledTime = 1.0f;
  KartEventCount posts(*bus, "SLIPSTREAMING");
  place(1, 0.0f, 20.0f, 20.0f);
  place(0, 0.0f, 14.0f, 20.0f);
  slipstreams.onRaceStart(nullptr);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(slipstreams.update(0.25f), 0);
  EXPECT_EQ(posts.count, 0);
  ASSERT_EQ(slipstreams.update(0.25f), 0);
  EXPECT_GT(posts.count, 0);
  ASSERT_EQ(slipstreams.record(0).soundPlaying, 1);
  const uint32_t before = player.getCallCount();
  slipstreams.onRaceRestart(nullptr);
  slipstreams.onRaceRestart(nullptr);
  std::vector<int32_t> sounds;
  for (uint32_t i = before; i < player.getCallCount(); ++i)
    if (const AudioEventPlayer::Record* call = player.getCall(i)) sounds.push_back(call->events[0]);
  EXPECT_EQ(sounds, (std::vector<int32_t>{26}));
  EXPECT_EQ(slipstreams.record(0).slipstreamMask, 0u);
  EXPECT_EQ(slipstreams.record(0).soundPlaying, 0);
  EXPECT_EQ(slipstreams.disabledTimer, 1.0f);
}

// Twelve karts in a column 5 m apart at speed: every one of the 12 x 11 pairs is judged each
// frame (a kart is in the slipstream of the two ahead within 14 m), and no frame allocates.
TEST_F(KartRaceSystemsTest, TwelveKartsArePairedEveryFrameWithoutAllocating) {
  RaceSystemSlipstream slipstreams;
  tune(slipstreams, 0.0f, 0.0f);
  std::vector<Kart*> column(karts, karts + kGridKarts);
  for (int i = kGridKarts; i < RaceSystemSlipstream::kMaxKarts; ++i) {
    column.push_back(spawn(i, nullptr));
    ASSERT_NE(column.back(), nullptr);
  }
  for (size_t i = 0; i < column.size(); ++i) {
    KtMatrix4 m;
    m.col[3] = {0.0f, 0.5f, 5.0f * static_cast<float>(i), 1.0f};
    column[i]->getPhysics().setTransform(m);
    column[i]->getHandling().setVelocity(KtVector4{0.0f, 0.0f, 20.0f, 0.0f});
    column[i]->getHandling().localVelocity = KtVector4{0.0f, 0.0f, 20.0f, 0.0f};
    column[i]->getPhysics().setLinearVelocity(KtVector4{0.0f, 0.0f, 20.0f, 0.0f});
    column[i]->setLocal(true);
  }
  ASSERT_EQ(slipstreams.update(0.1f), 0);  // the first frame's posts and sounds
  failFrom(0);
  for (int frame = 0; frame < 30; ++frame) ASSERT_EQ(slipstreams.update(0.1f), 0);
  EXPECT_EQ(pool.allocationsSeen(), 0) << "the pair test allocates nothing";
  failFrom(KtFailingPool::kNever);
  for (uint32_t i = 0; i < column.size(); ++i) {
    uint32_t ahead = 0;
    for (uint32_t j = i + 1; j <= i + 2 && j < column.size(); ++j) ahead |= 1u << j;
    EXPECT_EQ(slipstreams.record(i).slipstreamMask, ahead) << "kart " << i;
    EXPECT_EQ(column[i]->isSlipstreaming() != 0, ahead != 0) << "kart " << i;
  }
}

// The modifiers of a race on the grid: kart 0 human, karts 1-3 computer drivers.
class KartRaceModifiersTest : public KartRaceSystemsTest {
protected:
  void SetUp() override {
    KartRaceSystemsTest::SetUp();
    modifiers.modifierFlags = flags;
    modifiers.environment = &environment;
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    KartRaceSystemsTest::TearDown();
  }
  // Kart leader leads; the others follow in index order.
  void lead(int leader) {
    int next = 1;
    for (int i = 0; i < kGridKarts; ++i) karts[i]->getRacePosition().position = i == leader ? 0 : next++;
  }
  void step(float dt) {
    for (Kart* kart : karts) kart->getHandling().multipliers[0] = kart->getHandling().multipliers[1] = 1.0f;
    ASSERT_EQ(modifiers.update(dt), 0);
  }

  uint8_t flags[RaceSettings::kModifiers] = {};
  EnvironmentSystem environment;
  RaceSystemRaceModifier modifiers;
};

// A new leader is punch drunk within one cool-down and the old one is cleared in the same step;
// an AI leader gets the speed factor every frame, a human one never.
TEST_F(KartRaceModifiersTest, PunchDrunkFollowsTheLeaderAndSlowsOnlyAComputerDriver) {
  flags[RaceSettings::kPunchDrunk] = 1;
  modifiers.punchDrunkCooldown = 1.0f;
  modifiers.punchDrunkAiSpeed = 0.5f;
  lead(1);
  step(0.25f);
  EXPECT_EQ(modifiers.punchDrunkTarget, karts[1]);
  EXPECT_EQ(karts[1]->getPunchDrunkAI(), 1);
  EXPECT_EQ(karts[1]->getPunchDrunkHuman(), 0);
  EXPECT_EQ(karts[1]->getHandling().multipliers[1], 0.5f);
  lead(0);  // the human overtakes
  for (int i = 0; i < 3; ++i) {
    step(0.25f);
    EXPECT_EQ(karts[1]->getPunchDrunkAI(), 1) << "the cool-down runs";
    EXPECT_EQ(karts[0]->getPunchDrunkHuman(), 0);
  }
  step(0.25f);
  EXPECT_EQ(karts[0]->getPunchDrunkHuman(), 1);
  EXPECT_EQ(karts[1]->getPunchDrunkAI(), 0) << "cleared in the same step";
  EXPECT_EQ(karts[0]->getHandling().multipliers[1], 1.0f) << "a human leader is never slowed";
  modifiers.reset();
  EXPECT_EQ(karts[0]->getPunchDrunkHuman(), 0);
  EXPECT_EQ(modifiers.punchDrunkTarget, nullptr);
}

// "WETWEATHERSTART" once per race start and the environment wet; the finish keeps the rain, a
// restart ends it and the next start begins it again; karts under cover stay dry.
TEST_F(KartRaceModifiersTest, MonsoonRainsFromEachStartUntilARestart) {
  flags[RaceSettings::kMonsoon] = 1;
  KartEventCount starts(*bus, "WETWEATHERSTART"), ends(*bus, "WETWEATHEREND");
  modifiers.onRaceActivate();
  modifiers.onRaceStart(nullptr);
  modifiers.onRaceStart(nullptr);
  EXPECT_EQ(starts.count, 1);
  EXPECT_TRUE(environment.wetWeatherActive);
  step(0.1f);
  for (Kart* kart : karts) EXPECT_TRUE(kart->isRoadWet());
  modifiers.onRaceFinished(nullptr);
  EXPECT_EQ(ends.count, 0);
  EXPECT_EQ(modifiers.wetWeatherStarted, 1);
  MessageRecord flow;
  bus->post(&flow, "RACE_FLOW_RESTART", sizeof(flow));
  EXPECT_EQ(ends.count, 1);
  EXPECT_TRUE(environment.rampingOut);
  bus->post(&flow, "RACE_FLOW_START", sizeof(flow));
  EXPECT_EQ(starts.count, 2);
  modifiers.onRaceDeactivate();
  EXPECT_EQ(ends.count, 2);
}

// Rush Hour: with two devices in the session the interval is twice the single device's; with no
// kart simulated here the horn waits (no draw from an empty range) until there is one; the
// horn's record is as large as its struct.
TEST_F(KartRaceModifiersTest, RushHourHornsAtIntervalsThatGrowWithTheDevices) {
  flags[RaceSettings::kRushHour] = 1;
  modifiers.rushHourInitial = 0.5f;
  modifiers.rushHourMin = modifiers.rushHourMax = 2.0f;
  struct Horn {
    MessageRecord header;
    Kart* kart;
  };
  KartPostCapture<Horn> horns(*bus, "HONKHORN");
  for (Kart* kart : karts) kart->setLocal(false);
  modifiers.onRaceStart(nullptr);
  step(1.0f);
  EXPECT_TRUE(horns.posts.empty()) << "no kart of this device: no horn";
  karts[2]->setLocal(true);
  step(0.1f);
  ASSERT_EQ(horns.posts.size(), 1u);
  EXPECT_EQ(horns.posts[0].kart, karts[2]);
  EXPECT_EQ(horns.posts[0].header.size, sizeof(Horn));
  EXPECT_TRUE(karts[2]->isHornPending());
  EXPECT_EQ(modifiers.rushHourTimer, 2.0f) << "one device";
  LoopbackNetworkHub hub(1);
  NetworkMessaging here(&hub, 1), there(&hub, 2);
  NetworkMessaging::install(&here);
  ASSERT_EQ(NetworkMessaging::get().peerCount(), 2u);
  step(2.0f);
  ASSERT_EQ(horns.posts.size(), 2u);
  EXPECT_EQ(modifiers.rushHourTimer, 4.0f) << "two devices";
  modifiers.reset();
  EXPECT_EQ(modifiers.rushHourTimer, RaceSystemRaceModifier::kNever);
}

// Mirror Mode: the environment's view is mirrored for the race and no longer after it.
TEST_F(KartRaceModifiersTest, MirrorModeMirrorsTheEnvironmentForTheRace) {
  flags[RaceSettings::kMirrorMode] = 1;
  modifiers.onRaceActivate();
  EXPECT_TRUE(environment.mirrorMode);
  modifiers.onRaceDeactivate();
  EXPECT_FALSE(environment.mirrorMode);
}

} // namespace

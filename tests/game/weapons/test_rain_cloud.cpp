// The rain cloud: whom it rains on, what the rain does to the victim (wet or only slowed, the
// strongest slow-down of a frame kept), a rain of no time, the wait for message 26 on a device
// that does not own the cloud, and the end of its life.
#include "race_weapons_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "kart/kart_net_messages.h"
#include "network/net_field_schema.h"
#include "weapons/weapons/rain_cloud_powerup_component.h"

#include <vector>

namespace {
constexpr float kStep = 0.25f;

class RainCloudTest : public RaceWeaponsTest {
public:
  void SetUp() override {
    RaceWeaponsTest::SetUp();
    if (HasFatalFailure()) return;
    // frames of 0.25 s: forming 2, raising 2, choosing 1, falling 2, then 2 s of rain
    const char* values[][2] = {{"weapon.rain_cloud.heightAboveKart", "3.0"},  {"weapon.rain_cloud.upHeight", "2.0"},
                               {"weapon.rain_cloud.formingTime", "0.5"},      {"weapon.rain_cloud.raisingMotionTime", "0.5"},
                               {"weapon.rain_cloud.victimSpawnDelay", "0.25"}, {"weapon.rain_cloud.fallingMotionTime", "0.5"},
                               {"weapon.rain_cloud.rainingTime", "2.0"},      {"weapon.rain_cloud.speedMult", "0.5"},
                               {"weapon.rain_cloud.dissipateDelay", "0.5"},   {"weapon.rain_cloud.dissipateMotionTime", "0.5"},
                               {"weapon.rain_cloud.movementSmoothing", "0.5"}, {"powerup_limits.cooldowns.RainCloud", "15.0"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    publishValues();
    weapons->activate();
    manager->loadTweakables();
    spawns->setTypeSettings(kWOSSRainCloud, {2});
    spawns->requestType(kWOSSRainCloud);
    for (int i = 0; i < 2; ++i) {
      made.push_back(std::make_unique<RainCloudPowerupComponent>(weapons.get()));
      objects.nextComponents.push_back({made.back().get()});
    }
    spawns->buildPools();
    for (auto& w : made) ASSERT_EQ(w->activate(), 0);
    // kart 2 leads, then 0, 1, 3
    const int positions[4] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i) karts[i]->getRacePosition().position = positions[i];
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    RainCloudTuning::get() = RainCloudTuning();
    RaceWeaponsTest::TearDown();
  }
  RainCloudPowerupComponent* launchFrom(Kart* owner) {
    return static_cast<RainCloudPowerupComponent*>(weapons->spawnWeapon(kWeaponRainCloud, use(owner, kRainCloud)));
  }
  // One frame: the karts' speed factors start afresh (as the karts' frame does), then the cloud.
  void step(RainCloudPowerupComponent& cloud, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (Kart* kart : karts) kart->getHandling().multipliers[0] = kart->getHandling().multipliers[1] = 1.0f;
      cloud.update(kStep);
    }
  }
  // Frames until the rain starts (the frame the falling ends).
  static constexpr int kToRain = 7;
  std::vector<int32_t> cues(uint32_t from) const {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < playerKit.player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* call = playerKit.player.getCall(i); call != nullptr && call->call == AudioEventPlayer::Call::Post)
        out.push_back(call->events[0]);
    return out;
  }
  void deliver26(const RainCloudPowerupComponent& cloud, uint32_t kartIndex, uint32_t sequence) {
    PowerupNetMessage message(26);
    message.ownerPeer = cloud.ownerPeerId;
    message.ownerSequence = sequence;
    message.kartIndex = kartIndex;
    message.flag = 1;
    NetworkMessage received;
    received.id = 26;
    received.payload = NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(26));
    handlers->onMessage(received);
  }

  ActiveAudioPlayer playerKit;
};

// The leader is the victim, or the kart in second place when the owner leads; the hit is posted
// once with the cloud's kind and a record as large as its struct; the victim is marked.
TEST_F(RainCloudTest, TheCloudRainsOnTheLeaderOrOnSecondPlaceWhenItsOwnerLeads) {
  struct Case {
    int owner, victim;
  };
  const Case cases[] = {{1, 2}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
    RainCloudPowerupComponent* cloud = launchFrom(karts[c.owner]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kForming);
    step(*cloud, 4);
    EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kChoosing);
    EXPECT_EQ(cloud->victim, nullptr);
    step(*cloud);
    EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kFalling);
    ASSERT_EQ(cloud->victim, karts[c.victim]);
    ASSERT_EQ(hits.posts.size(), 1u);
    EXPECT_EQ(hits.posts[0].kind, static_cast<uint32_t>(kRainCloud));
    EXPECT_EQ(hits.posts[0].attacker, karts[c.owner]);
    EXPECT_EQ(hits.posts[0].victim, karts[c.victim]);
    EXPECT_EQ(hits.posts[0].header.size, sizeof(WeaponHitMessage));
    EXPECT_TRUE(karts[c.victim]->getEntrant()->readablePerkFlag(RainCloudPowerupComponent::kUnderCloudFlag));
    cloud->despawn();
    ASSERT_EQ(spawns->update(0.0f), 0);
    EXPECT_FALSE(karts[c.victim]->getEntrant()->readablePerkFlag(RainCloudPowerupComponent::kUnderCloudFlag));
  }
}

// The rain: rain on the tyres and the speed factor for every victim; the wet flag only for one
// that is not protected from wet weather; a victim already slowed harder keeps its factor.
TEST_F(RainCloudTest, TheRainSlowsItsVictimAndWetsItUnlessProtected) {
  struct Case {
    const char* name;
    bool protectedKart;
    float slowedBefore;  // the frame's lowest factor before the cloud acts (1: none)
    bool wet;
    float multiplier;
  };
  const Case cases[] = {{"plain", false, 1.0f, true, 0.5f},
                        {"protected from wet weather", true, 1.0f, false, 0.5f},
                        {"already slowed harder", false, 0.3f, true, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kart& victim = *karts[2];
    victim.setWeatherProtected(c.protectedKart);
    RainCloudPowerupComponent* cloud = launchFrom(karts[1]);
    ASSERT_NE(cloud, nullptr);
    step(*cloud, kToRain);
    ASSERT_EQ(cloud->state, RainCloudPowerupComponent::kRaining);
    EXPECT_EQ(victim.getRainCloud(), 1);
    EXPECT_EQ(victim.getTyreRainFlags() & 1u, 1u);
    EXPECT_EQ(victim.isRoadWet(), c.wet);
    victim.getHandling().multipliers[0] = victim.getHandling().multipliers[1] = c.slowedBefore;
    cloud->update(kStep);
    EXPECT_FLOAT_EQ(victim.getHandling().multipliers[1], c.multiplier);
    cloud->despawn();
    ASSERT_EQ(spawns->update(0.0f), 0);
    EXPECT_EQ(victim.getRainCloud(), 0);
    EXPECT_FALSE(victim.isRoadWet());
    victim.setWeatherProtected(false);
  }
}

// An owner's rain-time perk of 0 or less rains for no time: the rain starts and stops on one frame.
TEST_F(RainCloudTest, ARainTimePerkOfZeroStartsAndStopsTheRainOnOneFrame) {
  for (float perk : {0.0f, -1.0f}) {
    SCOPED_TRACE(perk);
    ASSERT_TRUE(karts[1]->getEntrant()->setPerkValue(RainCloudPowerupComponent::kRainTimePerk, perk));
    RainCloudPowerupComponent* cloud = launchFrom(karts[1]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->rainDuration(), 0.0f);
    step(*cloud, kToRain);
    EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kLingering);
    EXPECT_EQ(karts[2]->getTyreRainFlags() & 1u, 1u) << "the rain started";
    EXPECT_FALSE(karts[2]->isRoadWet()) << "and stopped";
    cloud->despawn();
    ASSERT_EQ(spawns->update(0.0f), 0);
  }
}

// On a device that does not own the cloud it waits in state 2 until message 26 names the victim;
// a message naming an unknown cloud or kart changes nothing.
TEST_F(RainCloudTest, AnotherDevicesCloudWaitsForMessage26ThenFalls) {
  RainCloudPowerupComponent* cloud = launchFrom(karts[1]);
  ASSERT_NE(cloud, nullptr);
  LoopbackNetworkHub hub(1);
  NetworkMessaging here(&hub, 5);
  NetworkMessaging::install(&here);
  ASSERT_FALSE(cloud->isOwnerLocal());
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  step(*cloud, 12);
  EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kChoosing);
  EXPECT_TRUE(hits.posts.empty()) << "only the owner chooses";
  const uint32_t victimIndex = KartNetMessages::getKartNetIndex(karts[3]);
  deliver26(*cloud, victimIndex, cloud->ownerSequence + 7);  // no such cloud
  deliver26(*cloud, 12, cloud->ownerSequence);               // no such kart
  step(*cloud);
  EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kChoosing);
  deliver26(*cloud, victimIndex, cloud->ownerSequence);
  EXPECT_EQ(cloud->victim, karts[3]);
  step(*cloud);
  EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kFalling);
  step(*cloud, 16);
  EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kDissipating) << "only the owner's device ends it";
  NetworkMessaging::install(nullptr);
  cloud->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);
}

// A despawn while it rains clears the victim's flags, plays cue 51 and starts the RainCloud cooldown.
TEST_F(RainCloudTest, ADespawnWhileRainingClearsTheVictimPlaysItsEndAndStartsTheCooldown) {
  RainCloudPowerupComponent* cloud = launchFrom(karts[1]);
  ASSERT_NE(cloud, nullptr);
  step(*cloud, kToRain + 1);
  ASSERT_EQ(cloud->state, RainCloudPowerupComponent::kRaining);
  ASSERT_TRUE(karts[2]->isRoadWet());
  const uint32_t from = playerKit.player.getCallCount();
  const uint32_t events = karts[2]->getEntrant()->perkMachine.eventCount;
  cloud->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);
  EXPECT_EQ(cloud->state, RainCloudPowerupComponent::kEnded);
  EXPECT_EQ(karts[2]->getRainCloud(), 0);
  EXPECT_FALSE(karts[2]->isRoadWet());
  EXPECT_EQ(cues(from), (std::vector<int32_t>{RainCloudPowerupComponent::kCueEnd}));
  ASSERT_GT(karts[2]->getEntrant()->perkMachine.eventCount, events);
  EXPECT_EQ(karts[2]->getEntrant()->perkMachine.getEvent(events)->id, RainCloudPowerupComponent::kPerkRainEnds);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kRainCloud], 1);
}

// The whole flight on the owner's device: every state in order, and back in the pool at the end.
TEST_F(RainCloudTest, TheOwnersCloudFliesThroughEveryStateAndGoesBackToItsPool) {
  RainCloudPowerupComponent* cloud = launchFrom(karts[1]);
  ASSERT_NE(cloud, nullptr);
  std::vector<int32_t> seen{cloud->state};
  for (int i = 0; i < 40 && cloud->isLive(); ++i) {
    step(*cloud);
    if (cloud->state != seen.back()) seen.push_back(cloud->state);
    const KtVector4 at = cloud->position;
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
  }
  ASSERT_EQ(spawns->update(0.0f), 0);
  if (cloud->state != seen.back()) seen.push_back(cloud->state);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(cloud->isLive());
}
} // namespace

// The balloon over karts with bodies: cluster sizes by the perk, the first balloon riding behind
// its owner and placed later, the karts its hit cylinder meets, a touch stopping the expansion,
// the owner's protection, the clash that pops every balloon near it, placement through message
// 27 (a value that is not a number refused) and the confetti of a hit.
#include "race_weapons_test_world.h"

#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "ui/utils/utils_text.h"

#include <cmath>
#include <limits>

namespace {
class BalloonTest : public RaceWeaponsTest {
public:
  BalloonTest() { kartBodies = true; }
  void SetUp() override {
    RaceWeaponsTest::SetUp();
    if (HasFatalFailure()) return;
    buildWeaponPools();
    Utils::seedRandom(118u);
    owner = karts[1];
    moveKart(owner, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  uint32_t cluster() { return weapons->balloonState.startCluster(use(owner, kBalloon)); }
  // The first balloon of a fresh cluster carried past its attached time: placed and expanding.
  BalloonPowerupComponent* placedBalloon() {
    EXPECT_EQ(cluster(), 3u);
    moveKart(owner, {300.0f, 0.0f, 0.0f, 1.0f});  // out of the way of the expansion
    std::vector<BalloonPowerupComponent*> live = liveBalloons();
    return live.size() == 3 ? live[1] : nullptr;
  }
  Kart* owner = nullptr;
};

TEST_F(BalloonTest, ThePerkTimesTheCountSetsTheClusterSize) {
  struct Case {
    float perk;
    uint32_t balloons;
  };
  // 3 per group: a perk of 0.3 gives 0.9 balloons, which is none
  const Case cases[] = {{1.0f, 3}, {0.3f, 0}, {0.5f, 1}, {1.5f, 4}};
  for (const Case& c : cases) {
    ASSERT_TRUE(owner->getEntrant()->setPerkValue(BalloonHitState::kCountPerk, c.perk));
    EXPECT_EQ(cluster(), c.balloons) << "perk " << c.perk;
    EXPECT_EQ(liveBalloons().size(), c.balloons);
    for (BalloonPowerupComponent* b : liveBalloons()) b->despawn();
    ASSERT_EQ(spawns->update(0.0f), 0);
    EXPECT_TRUE(liveBalloons().empty());
  }
}

TEST_F(BalloonTest, TheFirstBalloonRidesBehindItsOwnerThenTakesAPlaceOfItsOwn) {
  ASSERT_EQ(cluster(), 3u);
  std::vector<BalloonPowerupComponent*> live = liveBalloons();
  ASSERT_EQ(live.size(), 3u);
  BalloonPowerupComponent& first = *live[0];
  EXPECT_EQ(first.attached, 1);
  EXPECT_EQ(first.placed, 0);
  for (size_t i = 1; i < live.size(); ++i) EXPECT_EQ(live[i]->placed, 1) << "the others expand at once";
  // a kart right behind the owner, on the attached balloon: no contact before 0.3 s
  Kart* victim = karts[2];
  moveKart(victim, {0.0f, 0.0f, -4.0f, 1.0f});
  first.update(0.25f);
  EXPECT_NEAR(first.getPosition().z, -4.0f, 1e-4f) << "it rides groupAttachedOffset behind";
  EXPECT_EQ(first.expandTimer, 0.0f) << "an attached balloon never expands";
  EXPECT_TRUE(first.isLive()) << "contacts wait 0.3 s";
  moveKart(victim, {500.0f, 0.0f, 0.0f, 1.0f});
  for (int i = 0; i < 7; ++i) first.update(0.25f);  // 2.0 s attached
  EXPECT_EQ(first.attached, 0);
  EXPECT_EQ(first.placed, 1) << "placed at random after groupAttachedTimer";
  const KtVector4 d = Utils::sub(first.targetPosition, first.startPosition);
  EXPECT_GT(Utils::length(d), 0.0f);
  EXPECT_LE(Utils::length(d), 8.0f) << "within groupRadius";
}

TEST_F(BalloonTest, AnAttachedBalloonHitsAKartOnceItsContactsStart) {
  ASSERT_EQ(cluster(), 3u);
  BalloonPowerupComponent& first = *liveBalloons()[0];
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  Kart* victim = karts[2];
  first.update(0.35f);
  moveKart(victim, {0.0f, 0.0f, -4.0f, 1.0f});
  first.update(0.05f);
  ASSERT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(hits.posts[0].victim, victim);
  EXPECT_EQ(hits.posts[0].attacker, owner);
  EXPECT_FALSE(first.isLive()) << "the hit pops it";
  EXPECT_EQ(victim->getBalloonEffect(), 1);
  EXPECT_EQ(victim->getEntrant()->powerupStatus.balloon, 1);
  const BalloonConfetti& c = weapons->balloonState.confetti[victim->getEntrant()->slotIndex];
  EXPECT_FLOAT_EQ(c.lifetime, 2.0f);
  EXPECT_FLOAT_EQ(c.activeTime, 0.5f);
  EXPECT_FLOAT_EQ(c.emissionRate, 80.0f) << "40 particles over 0.5 s times the neutral perk";
  // the timer is lifetime x (1 + variance); its end clears the flags
  weapons->balloonState.update(2.9f);
  EXPECT_EQ(victim->getBalloonEffect(), 1);
  weapons->balloonState.update(0.2f);
  EXPECT_EQ(victim->getBalloonEffect(), 0);
  EXPECT_EQ(victim->getEntrant()->powerupStatus.balloon, 0);
}

TEST_F(BalloonTest, ItsHitCylinderDecidesWhichKartsItMeets) {
  BalloonPowerupComponent* b = placedBalloon();
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->body.exists());
  for (int i = 0; i < 4; ++i) b->update(0.3f);  // at rest
  const KtVector4 at = b->getPosition();
  Kart* victim = karts[2];
  // the cylinder stands 1.5 above the balloon, 2 up and down, 1 about it
  struct Case {
    KtVector4 offset;
    bool hit;
  } const cases[] = {{{0.0f, 8.0f, 0.0f, 0.0f}, false}, {{6.0f, 0.0f, 0.0f, 0.0f}, false}, {{0.0f, 3.0f, 0.0f, 0.0f}, true}};
  for (const Case& c : cases) {
    moveKart(victim, Utils::add(at, c.offset));
    b->update(0.0f);
    EXPECT_EQ(!b->isLive(), c.hit) << "offset " << c.offset.x << ", " << c.offset.y;
  }
}

TEST_F(BalloonTest, ATouchWhileExpandingStopsTheBalloonWhereItIs) {
  BalloonPowerupComponent* b = placedBalloon();
  ASSERT_NE(b, nullptr);
  b->update(0.5f);
  ASSERT_LT(b->expandTimer, 1.0f);
  // the owner touches it during its protection: no hit, but the expansion ends
  moveKart(owner, b->getPosition());
  b->update(0.1f);
  EXPECT_TRUE(b->isLive());
  EXPECT_GT(b->expandTimer, 1.0f);
  const KtVector4 at = b->getPosition();
  moveKart(owner, {300.0f, 0.0f, 0.0f, 1.0f});
  b->update(0.2f);
  EXPECT_NEAR(b->getPosition().x, at.x, 1e-4f);
  EXPECT_NEAR(b->getPosition().z, at.z, 1e-4f) << "it stays where it was touched";
}

// The contact cylinder's contacts come from the physics step: a wall it reaches ends the
// expansion there, as a touch does; open ground around it changes nothing.
TEST_F(BalloonTest, AWallItsContactCylinderMeetsInTheStepStopsTheExpansion) {
  BalloonPowerupComponent* b = placedBalloon();
  ASSERT_NE(b, nullptr);
  b->update(0.5f);
  stepPhysics(0.02f);
  const float duration = BalloonTuning::get().groupExpandDuration;
  ASSERT_LT(b->expandTimer, duration) << "nothing met yet";
  const KtVector4 p = b->getPosition();
  const float r = BalloonTuning::get().physRadius;
  // a wall whose face stands 0.2 inside the cylinder, level with it
  KtPhysicsFixedObject* wall = fixedBox({0.5f, 2.0f, 2.0f, 0.0f}, {p.x + r + 0.3f, p.y + 2.0f, p.z, 1.0f}, "WALL");
  ASSERT_NE(wall, nullptr);
  stepPhysics(0.02f);
  EXPECT_GT(b->expandTimer, duration) << "the step's contact ended the expansion";
  const KtVector4 at = b->getPosition();
  b->update(0.2f);
  EXPECT_NEAR(b->getPosition().x, at.x, 1e-4f) << "it stays where the wall stopped it";
  KtVector4 bodyAt;
  b->body.getRigidBody()->getPosition(bodyAt);
  EXPECT_NEAR(bodyAt.x, at.x, 1e-4f) << "nothing pushed it";
  KartTestWorld::world->destroyObject(wall);
}

TEST_F(BalloonTest, TheOwnerIsHitOnlyOnceItsProtectionRanOut) {
  BalloonPowerupComponent* b = placedBalloon();
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 4; ++i) b->update(0.3f);  // fully expanded
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  moveKart(owner, b->getPosition());
  b->update(0.1f);
  EXPECT_TRUE(b->isLive()) << "protection 2.5 s, 1.3 s spent";
  EXPECT_GT(b->ownerProtection, 0.0f);
  moveKart(owner, {300.0f, 0.0f, 0.0f, 1.0f});
  for (int i = 0; i < 5; ++i) b->update(0.3f);
  EXPECT_EQ(b->ownerProtection, 0.0f);
  moveKart(owner, b->getPosition());
  b->update(0.1f);
  EXPECT_FALSE(b->isLive());
  ASSERT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(hits.posts[0].victim, owner);
}

TEST_F(BalloonTest, AProjectileClashPopsEveryBalloonNearItThisOneToo) {
  ASSERT_EQ(cluster(), 3u);
  std::vector<BalloonPowerupComponent*> live = liveBalloons();
  moveKart(owner, {300.0f, 0.0f, 0.0f, 1.0f});
  for (BalloonPowerupComponent* b : live) b->update(2.0f);  // the first placed, the others still
  // one far from the others
  BalloonPowerupComponent& far = *live[2];
  far.position = {40.0f, 0.0f, 0.0f, 1.0f};
  live[1]->position = Utils::add(live[0]->position, KtVector4{3.0f, 0.0f, 0.0f, 0.0f});
  live[1]->position.w = 1.0f;
  BareWeapon* bubble = bare(kWeaponEnergyProjectile, karts[3], live[0]->position);
  ASSERT_NE(bubble, nullptr);
  live[0]->update(0.1f);
  EXPECT_FALSE(bubble->isLive()) << "the projectile is destroyed";
  EXPECT_FALSE(live[0]->isLive()) << "the touched balloon pops";
  EXPECT_FALSE(live[1]->isLive()) << "a balloon within the radius pops";
  EXPECT_TRUE(far.isLive()) << "one outside it stays";
}

TEST_F(BalloonTest, AShockwaveDestroysTheBalloonAndBalloonsNeverClash) {
  ASSERT_EQ(cluster(), 3u);
  std::vector<BalloonPowerupComponent*> live = liveBalloons();
  for (BalloonPowerupComponent* b : live) b->update(2.0f);
  live[1]->position = live[0]->position;  // two balloons on one spot
  live[0]->update(0.1f);
  EXPECT_TRUE(live[0]->isLive());
  EXPECT_TRUE(live[1]->isLive());
  BareWeapon* wave = bare(kWeaponShockwave, karts[3], live[0]->position);
  ASSERT_NE(wave, nullptr);
  live[0]->update(0.1f);
  EXPECT_FALSE(live[0]->isLive());
  EXPECT_TRUE(wave->isLive()) << "the shockwave goes on";
}

TEST_F(BalloonTest, PlacementTravelsAsMessage27AndANonFiniteVectorIsRefused) {
  ASSERT_EQ(cluster(), 3u);
  BalloonPowerupComponent& b = *liveBalloons()[2];
  // what a peer receives: the owner's identity, start, turn, sound flag, target
  auto send = [&](float startX, float targetX) {
    PowerupNetMessage message(27);
    message.ownerPeer = b.ownerPeerId;
    message.ownerSequence = b.ownerSequence;
    message.vectors[0][0] = startX;
    message.vectors[1][1] = 1.0f;
    message.vectors[2][0] = targetX, message.vectors[2][2] = 5.0f;
    NetworkMessage received;
    received.id = 27;
    received.payload = NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(27));
    handlers->onMessage(received);
  };
  send(10.0f, 20.0f);
  EXPECT_EQ(b.placed, 1);
  EXPECT_FLOAT_EQ(b.getPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(b.targetPosition.x, 20.0f);
  EXPECT_FLOAT_EQ(b.expandVelocity.x, 10.0f) << "(target - start) / groupExpandDuration";
  send(std::numeric_limits<float>::quiet_NaN(), 30.0f);
  EXPECT_FLOAT_EQ(b.getPosition().x, 10.0f) << "a start that is not a number is refused";
  send(11.0f, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(b.targetPosition.x, 20.0f) << "an infinite target is refused";
  EXPECT_TRUE(std::isfinite(b.getPosition().x));
}

// The owner's device sends an expanding balloon's position as message 19 on its "balloon" ticket
// (its turn went with message 27), its rest once as a reliable 19, then nothing; a copy takes the
// state into its smoothing.
TEST_F(BalloonTest, AnExpandingBalloonSendsItsPositionAsMessage19AndItsRestOnce) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1), peer(&hub, 2);
  std::vector<NetworkMessage> received;
  struct Recorder {
    std::vector<NetworkMessage>* into;
    void on(const NetworkMessage& m) { into->push_back(m); }
  } recorder{&received};
  for (uint32_t id : {19u, 20u, 21u})
    ASSERT_EQ(peer.router().registerHandler(id, NetworkMessageRouter::Handler::fromMember(&recorder, &Recorder::on)), 0);
  BalloonPowerupComponent* b = placedBalloon();  // placed offline: message 27 comes back at once
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->placed, 1);
  b->ownerPeerId = 1;
  NetworkMessaging::install(&device);
  for (int32_t frame = 0; frame < 30; ++frame) b->update(0.05f);  // past the one-second expansion
  hub.pump();
  NetworkMessaging::install(nullptr);
  EXPECT_EQ(b->sendTicket.kind, BalloonPowerupComponent::kTicketKind);
  EXPECT_EQ(b->sendTicket.registered, 0) << "given back once the rest went out";
  ASSERT_GE(received.size(), 2u);
  for (const NetworkMessage& m : received) EXPECT_EQ(m.id, 19u);
  std::vector<uint8_t> flags;
  PowerupNetMessage last(19);
  for (const NetworkMessage& m : received) {
    ASSERT_EQ(NetFieldSchema::fromBytes(m.payload, &last, PowerupNetMessage::schema(19), "test"), 0);
    flags.push_back(last.positionRecord.flag);
  }
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 1) << "the rest is sent once, last";
  EXPECT_EQ(flags.back(), 1);
  EXPECT_EQ(last.ownerPeer, 1u);
  EXPECT_EQ(last.ownerSequence, b->ownerSequence);
  EXPECT_NEAR(last.positionRecord.position[0], b->getPosition().x, 0.01f);
  // the same message on a device that does not simulate the balloon feeds its smoothing
  NetworkMessaging copy(&hub, 3);
  NetworkMessaging::install(&copy);
  b->smoothing.reset();
  last.ownerPeer = 0;  // the pool filed it offline, under peer 0
  NetworkMessage again;
  again.id = 19;
  again.payload = NetFieldSchema::toBytes(&last, PowerupNetMessage::schema(19));
  handlers->onMessage(again);
  NetworkMessaging::install(nullptr);
  ASSERT_EQ(b->smoothing.count(), 1u);
}

TEST_F(BalloonTest, DisabledConfettiStillHitsButSetsNothing) {
  weapons->balloonState.onRaceActivate(0, true);
  ASSERT_EQ(cluster(), 3u);
  BalloonPowerupComponent& first = *liveBalloons()[0];
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  first.update(0.35f);
  moveKart(karts[2], first.getPosition());
  first.update(0.05f);
  EXPECT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(karts[2]->getBalloonEffect(), 0);
  EXPECT_EQ(weapons->balloonState.hitTimers[karts[2]->getEntrant()->slotIndex], 0.0f);
}
} // namespace

namespace {
// Balloons made while an audio player runs, so each has its sound object.
class BalloonSoundTest : public BalloonTest {
public:
  void SetUp() override {
    audio = std::make_unique<ActiveAudioPlayer>();
    BalloonTest::SetUp();
  }
  void TearDown() override {
    BalloonTest::TearDown();
    audio.reset();
  }
  std::unique_ptr<ActiveAudioPlayer> audio;
};

// Each placed balloon plays its placement cue; a popped one shows its pop effect and plays its pop
// cue; a balloon that was never out pops silently.
TEST_F(BalloonSoundTest, APlacedBalloonCuesItsPlaceAndAPoppedOneShowsAndCuesItsPop) {
  using B = BalloonPowerupComponent;
  uint32_t calls = audio->player.getCallCount();
  ASSERT_EQ(cluster(), 3u);
  std::vector<B*> live = liveBalloons();
  ASSERT_EQ(live.size(), 3u);
  ASSERT_NE(live[0]->soundObject, nullptr);
  EXPECT_STREQ(live[0]->soundObject->name, "BalloonPowerup");
  EXPECT_EQ(audio->cuesSince(calls), (std::vector<int32_t>{B::kCuePlace, B::kCuePlace, B::kCuePlace}));
  calls = audio->player.getCallCount();
  live[1]->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);
  EXPECT_EQ(live[1]->pops, 1u);
  EXPECT_EQ(audio->cuesSince(calls), std::vector<int32_t>{B::kCuePop});
  for (BalloonPowerupComponent* b : liveBalloons()) b->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);
  calls = audio->player.getCallCount();
  B* idle = live[1];
  idle->clearState();
  EXPECT_EQ(idle->pops, 1u) << "back in its pool: nothing to pop";
  EXPECT_TRUE(audio->cuesSince(calls).empty());
}
} // namespace

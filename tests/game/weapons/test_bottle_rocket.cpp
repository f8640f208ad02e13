// The bottle rocket: a ride along the ring's route line that runs on until a sample allows the
// end, the rider kept on the road over a hill and round the test track, its length by the perk
// (never below a second), once-a-ride hits of the karts that touch the riding kart (never one of
// the owner's team, a thirteenth remembered by none), the box the balloons meet, the exhaust
// stream's speed factor, no spline at launch, the mover it passes ghosted, and the cork that only
// parks.
#include "race_weapons_test_world.h"

#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "game/track/track_space_documents.h"
#include "kart/kart_holder.h"
#include "kart/kart_state.h"
#include "kt_kart_circuit.h"
#include "track/track_space_volume.h"

#include <algorithm>
#include <cmath>

namespace {
class BottleRocketTest : public RaceWeaponsTest {
public:
  void SetUp() override {
    RaceWeaponsTest::SetUp();
    if (HasFatalFailure()) return;
    buildWeaponPools(2, 2);
    owner = karts[1];
  }
  BottleRocketPowerupComponent* launchRocket() {
    auto* rocket = static_cast<BottleRocketPowerupComponent*>(weapons->spawnWeapon(kWeaponBottleRocket, use(owner, kBottleRocket)));
    return rocket != nullptr && rocket->isLive() ? rocket : nullptr;
  }
  Kart* owner = nullptr;
};

TEST_F(BottleRocketTest, ARideCarriesItsKartAlongTheLineAndLetsItGoWithTheRocketsVelocity) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(owner->getActiveBottleRocket(), rocket);
  EXPECT_EQ(owner->getHolder(), rocket);
  EXPECT_FLOAT_EQ(rocket->rideTimeLeft, 3.0f);
  EXPECT_NEAR(Utils::length(Utils::sub(owner->getWorldTransform()->col[3], rocket->getPosition())), 0.4f, 1e-3f) << "on its back";
  const KtVector4 start = rocket->getPosition();
  stepWeapons(0.5f);
  // a step is cut to 0.15 s: at most 4.5 units along the line (a chord of the curve a little less)
  const float moved = Utils::length(Utils::sub(rocket->getPosition(), start));
  EXPECT_GT(moved, 3.0f);
  EXPECT_LE(moved, 4.55f);
  for (int i = 0; i < 30 && rocket->isLive(); ++i) stepWeapons(0.1f);
  EXPECT_FALSE(rocket->isLive());
  EXPECT_EQ(owner->getActiveBottleRocket(), nullptr);
  EXPECT_EQ(owner->getHolder(), nullptr);
  EXPECT_NEAR(Utils::length(owner->getHandling().velocity), 30.0f, 1e-3f) << "dropped with the rocket's speed";
  EXPECT_FLOAT_EQ(owner->getPowerupUseLockTime(), 2.0f);
}

// A rider reset elsewhere (a respawn) is let go where the reset put it: the rocket despawns, and
// its return to the pool does not carry the kart back to the rocket.
TEST_F(BottleRocketTest, AResetRiderIsLetGoWhereTheResetPutIt) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  stepWeapons(0.5f);
  KtMatrix4 away;
  away.col[3] = KtVector4{40.0f, 2.0f, -40.0f, 1.0f};
  owner->reset(away, true);
  EXPECT_FALSE(owner->isHeld());
  EXPECT_EQ(owner->getActiveBottleRocket(), nullptr);
  EXPECT_FALSE(rocket->isLive()) << "the rocket despawns";
  for (int i = 0; i < 3; ++i) stepWeapons(0.1f);
  EXPECT_FLOAT_EQ(owner->getWorldTransform()->col[3].x, 40.0f) << "the pool's reset of the rocket leaves the kart where it is";
  EXPECT_FLOAT_EQ(owner->getWorldTransform()->col[3].z, -40.0f);
}

// A hill on the ring: 3 m up over 24 m (up to a 1 in 5 slope), level for 18 m, then down over 18 m.
float hill(float a) {
  const auto smooth = [](float t) { return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t)); };
  return 3.0f * (smooth((a - 0.2f) / 0.4f) - smooth((a - 0.9f) / 0.3f));
}

// Where the road runs over a hill, the route line does too, and the rider rides on the road:
// its wheels just above it, its body tilted with the slope, up and down.
TEST_F(BottleRocketTest, ARideOverAHillKeepsItsKartOnTheRoad) {
  ASSERT_NE(ring(hill), nullptr);
  owner->placeAt(track_test::frame(track_test::onCircle(kRingRadius, 0.0f, 0.5f), track_test::tangent(0.0f)));
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  float top = 0.0f, lastA = 0.0f;
  bool down = false;
  for (int i = 0; i < 90 && rocket->isLive(); ++i) {
    stepWeapons(1.0f / 30.0f);
    if (!rocket->isLive()) break;
    const KtMatrix4& at = *owner->getWorldTransform();
    const float a = std::atan2(at.col[3].z, at.col[3].x);
    // the road's up there: the slope along the ring's tangent
    const float slope = (hill(a + 1e-3f) - hill(a - 1e-3f)) / (2e-3f * kRingRadius);
    const KtVector4 normal = Utils::normalise(Utils::sub(KtVector4{0.0f, 1.0f, 0.0f, 0.0f}, Utils::scale(track_test::tangent(a), slope)));
    const float above = at.col[3].y - hill(a);
    EXPECT_GE(above, 0.0f) << "inside the hill at " << a;
    EXPECT_LE(above, 0.2f) << "over the hill at " << a;
    EXPECT_GT(Utils::dot(at.col[1], normal), 0.995f) << "tilted with the road at " << a;
    top = std::max(top, at.col[3].y);
    down = down || (a > 1.2f && hill(a) == 0.0f);
    lastA = a;
  }
  EXPECT_GT(top, 3.0f) << "over the top";
  EXPECT_TRUE(down) << "and down the far side (at " << lastA << ")";
}

// The ring's route line, and the kept test track's, carry the rider; on the test track as the
// program races it, the power-up line runs on the road all the way round: up the slope, over the
// plateau and the kicker, and down to the flat half.
class BottleRocketOnTheTestTrack : public BottleRocketTest {
protected:
  void SetUp() override {
    BottleRocketTest::SetUp();
    if (HasFatalFailure()) return;
    trackSpaces = std::make_unique<TrackSpaceSystem>();
    ASSERT_EQ(trackSpaces->create(&pool, &pool), 0);
    const std::string splines = trackFile("splines.xml");
    KtMemoryReadStream stream(splines.data(), static_cast<uint32_t>(splines.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(trackSpaces->loadSplines(reader), 0);
    ASSERT_EQ(track_test::loadDocument(*trackSpaces, 0, trackFile("trackspace.xml")), 0);
  }
  void TearDown() override {
    if (trackSpaces != nullptr) trackSpaces->unloadTrackSpace(0), trackSpaces->unloadSplines();
    BottleRocketTest::TearDown();
  }
  // The distance round the circuit's centre line nearest (x, z), searched from s - 5 to s + 15.
  static float nearestAlong(float x, float z, float s) {
    float best = s, bestD = 1e30f;
    for (float t = s - 5.0f; t <= s + 15.0f; t += 0.05f) {
      const KtKartCircuit::Frame f = KtKartCircuit::centre(t);
      const float d = (f.x - x) * (f.x - x) + (f.z - z) * (f.z - z);
      if (d < bestD) bestD = d, best = t;
    }
    return best;
  }
};

TEST_F(BottleRocketOnTheTestTrack, ARideALapLongKeepsItsKartOnTheRoad) {
  setValue("weapon.bottlerocket.duration", "40.0");  // 1200 m: more than a lap
  publishValues();
  BottleRocketTuning::load();
  const KtKartCircuit::Frame start = KtKartCircuit::centre(0.0f);
  owner->placeAt(track_test::frame({start.x, start.y + 0.5f, start.z, 1.0f}, {start.fx, 0.0f, start.fz, 0.0f}));
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  float s = 0.0f, travelled = 0.0f, top = 0.0f;
  float lowest = 1e30f, highest = -1e30f, lowestAt = 0.0f, highestAt = 0.0f;  // the rider's height over the road
  for (int i = 0; i < 40 * 30 && rocket->isLive() && travelled < KtKartCircuit::length(); ++i) {
    stepWeapons(1.0f / 30.0f);
    const KtVector4 at = owner->getWorldTransform()->col[3];
    const float next = nearestAlong(at.x, at.z, s);
    travelled += next - s;
    s = next;
    const float above = at.y - KtKartCircuit::centre(s).y;
    if (above < lowest) lowest = above, lowestAt = travelled;
    if (above > highest) highest = above, highestAt = travelled;
    top = std::max(top, at.y);
  }
  EXPECT_GE(travelled, KtKartCircuit::length() - 1.0f) << "a whole lap";
  // a few centimetres of slack for the line's curve between its knots; it rounds the kicker's
  // sharp edges from above
  EXPECT_GE(lowest, -0.05f) << "under the road " << lowestAt << " m round";
  EXPECT_LE(highest, 0.6f) << "over the road " << highestAt << " m round";
  EXPECT_GT(top, 6.5f) << "over the kicker";
}

TEST_F(BottleRocketTest, ARidingRocketsBoxIsWhatTheBalloonsMeet) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  ASSERT_TRUE(rocket->body.exists());
  ASSERT_GE(weapons->balloonState.startCluster(use(karts[2], kBalloon)), 2u);
  std::vector<BalloonPowerupComponent*> live = liveBalloons();
  ASSERT_GE(live.size(), 2u);
  // the box reaches 1.8 about the rocket, the balloon's cylinder 1 about the balloon
  const float offsets[2] = {2.5f, 4.0f};
  for (int i = 0; i < 2; ++i) {
    live[i]->attached = 0, live[i]->placed = 1;
    live[i]->expandTimer = 10.0f;  // at rest
    live[i]->position = Utils::add(rocket->getPosition(), KtVector4{offsets[i], 0.0f, 0.0f, 0.0f});
    live[i]->position.w = 1.0f;
    live[i]->update(0.0f);
  }
  EXPECT_FALSE(live[0]->isLive()) << "the rocket destroys the balloon its box meets";
  EXPECT_TRUE(live[1]->isLive()) << "one clear of the box stays";
  EXPECT_TRUE(rocket->isLive());
}

TEST_F(BottleRocketTest, ARideRunsOnUntilASampleAllowsTheEnd) {
  TrackSpace* space = ring();
  ASSERT_NE(space, nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  TrackSpaceVolumeList* main = space->findVolumeList(TrackSpaceVolumeList::kMain, 0);
  main->noReset = 1;  // nowhere to drop a kart
  for (int i = 0; i < 40; ++i) stepWeapons(0.1f);
  EXPECT_TRUE(rocket->isLive()) << "time ran out, but no sample allowed the end";
  EXPECT_LT(rocket->rideTimeLeft, 0.0f);
  main->noReset = 0;
  stepWeapons(0.1f);
  EXPECT_FALSE(rocket->isLive());
}

TEST_F(BottleRocketTest, ThePerkSetsTheRideTimeButNeverBelowOneSecond) {
  ASSERT_NE(ring(), nullptr);
  struct Case {
    const char* duration;
    float perk;
    float ride;
  };
  const Case cases[] = {{"3.0", 1.0f, 3.0f}, {"3.0", 2.0f, 6.0f}, {"3.0", 0.2f, 1.0f}, {"0", 1.0f, 1.0f}};
  for (const Case& c : cases) {
    setValue("weapon.bottlerocket.duration", c.duration);
    publishValues();
    BottleRocketTuning::load();
    ASSERT_TRUE(owner->getEntrant()->setPerkValue(BottleRocketPowerupComponent::kRideTimePerk, c.perk));
    onRing(owner, 0.0f);
    BottleRocketPowerupComponent* rocket = launchRocket();
    ASSERT_NE(rocket, nullptr);
    EXPECT_FLOAT_EQ(rocket->rideTimeLeft, c.ride) << "duration " << c.duration << " perk " << c.perk;
    rocket->despawn();
    ASSERT_EQ(spawns->update(0.0f), 0);
  }
}

TEST_F(BottleRocketTest, NoSplineAtLaunchLetsTheKartGoAtOnce) {
  moveKart(owner, {0.0f, 0.0f, 0.0f, 1.0f});  // no track space at all
  owner->lockPowerupUse(0.0f);
  auto* rocket = static_cast<BottleRocketPowerupComponent*>(weapons->spawnWeapon(kWeaponBottleRocket, use(owner, kBottleRocket)));
  ASSERT_NE(rocket, nullptr);
  EXPECT_FALSE(rocket->isLive());
  ASSERT_EQ(spawns->update(0.0f), 0);
  EXPECT_EQ(owner->getActiveBottleRocket(), nullptr);
  EXPECT_EQ(owner->getHolder(), nullptr);
  EXPECT_FLOAT_EQ(owner->getWorldTransform()->col[3].x, 0.0f);
  EXPECT_FLOAT_EQ(owner->getPowerupUseLockTime(), 0.0f) << "a kart never taken is not let go";
}

TEST_F(BottleRocketTest, AKartTouchingTheRiderIsHitOnceATeamMateNever) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  owner->getEntrant()->team = 2;
  karts[3]->getEntrant()->team = 2;
  for (int i = 0; i < 3; ++i) {
    KartHolder::onKartsCollide(*owner, *karts[2]);
    KartHolder::onKartsCollide(*karts[3], *owner);
  }
  ASSERT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(hits.posts[0].victim, karts[2]);
  EXPECT_EQ(hits.posts[0].attacker, owner);
  EXPECT_EQ(rocket->hitKartCount, 2u) << "the team-mate is remembered too";
  EXPECT_TRUE(rocket->isLive()) << "the rocket goes on";
}

TEST_F(BottleRocketTest, AThirteenthKartIsNotRememberedAndCanBeHitAgain) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  for (uint32_t i = 0; i < BottleRocketPowerupComponent::kMaxHitKarts; ++i) rocket->hitKarts[i] = owner;  // stand-ins
  rocket->hitKartCount = BottleRocketPowerupComponent::kMaxHitKarts;
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  KtErrorScope scope;
  EXPECT_EQ(rocket->hitKart(*karts[2]), 1);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(rocket->hitKartCount, 12u);
  EXPECT_EQ(rocket->hitKart(*karts[2]), 1) << "still hittable";
  EXPECT_EQ(hits.posts.size(), 2u);
}

TEST_F(BottleRocketTest, AKartRightBehindGetsTheStreamFactorOneBesideOrAheadDoesNot) {
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  struct Case {
    float back, side;
    bool boosted;
  };
  // radius 12, cone 40 degrees: half 20 degrees off the backward axis
  const Case cases[] = {{6.0f, 0.0f, true}, {10.0f, 2.0f, true}, {6.0f, 4.0f, false}, {-6.0f, 0.0f, false}, {14.0f, 0.0f, false}};
  for (const Case& c : cases) {
    const KtMatrix4 p = rocket->poseTransform();
    moveKart(karts[2], Utils::add(Utils::add(p.col[3], Utils::scale(p.col[2], -c.back)), Utils::scale(p.col[0], c.side)));
    karts[2]->getHandling().multipliers[0] = 1.0f, karts[2]->getHandling().multipliers[1] = 1.0f;
    rocket->rideTimeLeft = 10.0f;
    rocket->update(0.0f);
    EXPECT_FLOAT_EQ(karts[2]->getHandling().multipliers[1], c.boosted ? 1.25f : 1.0f) << "back " << c.back << " side " << c.side;
  }
}

TEST_F(BottleRocketTest, AMoverTheRocketOverlapsIsGhostedForTheGhostTime) {
  ASSERT_NE(ring(), nullptr);
  MoverManagerSystem movers(&pool);
  movers.setGhostTimes(3.0f, 1.0f);
  weapons->setMovers(&movers);
  onRing(owner, 0.0f);
  BottleRocketPowerupComponent* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  MoverBaseClass near(&movers, &pool), far(&movers, &pool);
  const KtVector4 at = rocket->getPosition();
  near.worldBoundsMin = Utils::sub(at, KtVector4{1.0f, 1.0f, 1.0f, 0.0f});
  near.worldBoundsMax = Utils::add(at, KtVector4{1.0f, 1.0f, 1.0f, 0.0f});
  far.worldBoundsMin = {500.0f, 0.0f, 500.0f, 0.0f};
  far.worldBoundsMax = {510.0f, 10.0f, 510.0f, 0.0f};
  ASSERT_EQ(movers.addMover(&near), 0);
  ASSERT_EQ(movers.addMover(&far), 0);
  rocket->update(0.0f);
  EXPECT_EQ(near.disabledByHit, 1);
  EXPECT_FLOAT_EQ(near.ghostTimer, 3.0f);
  EXPECT_EQ(near.ghostRequested, 1);
  EXPECT_EQ(far.disabledByHit, 0);
  (void)movers.removeMover(&near);
  (void)movers.removeMover(&far);
  weapons->setMovers(nullptr);
}

TEST(Cork, OnlyParksItself) {
  CorkPowerupComponent cork;
  EXPECT_EQ(cork.weaponType, kWeaponBottleRocket);
  cork.launchWeapon();
  EXPECT_EQ(cork.state, 0);
  cork.updateState(0.1f);
  EXPECT_FLOAT_EQ(cork.getPosition().x, WorldObjectSpawnSystem::kParked);
  cork.resetState();
  EXPECT_EQ(cork.state, 2);
  EXPECT_EQ(cork.released, 1);
}
} // namespace

namespace {
// The ride as it is seen and heard: the spawn, the fizz and both ribbons at launch, the
// collision effect on each confirmed hit, and at the end the disappear effect, the ride's end cue
// on the kart and its end-of-ride animation request.
TEST_F(BottleRocketTest, ItsEffectsFollowTheLaunchHitsAndEndOfTheRide) {
  ActiveAudioPlayer audio;
  using B = BottleRocketPowerupComponent;
  ASSERT_NE(ring(), nullptr);
  onRing(owner, 0.0f);
  B* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->effectPlays[B::kSpawn], 1u);
  EXPECT_EQ(rocket->effectPlays[B::kFizz], 1u);
  EXPECT_EQ(rocket->visuals, 1);
  rocket->applyRemoteHit(*karts[2], rocket->launch, KtVector4{}, 0);
  EXPECT_EQ(rocket->effectPlays[B::kCollision], 1u);
  const uint32_t calls = audio.player.getCallCount();
  rocket->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);  // the pool takes it back: the end of the ride
  EXPECT_FALSE(rocket->isLive());
  EXPECT_EQ(rocket->effectPlays[B::kDisappear], 1u);
  EXPECT_EQ(rocket->effectPlays[B::kReappear], 0u) << "held, never played";
  EXPECT_EQ(rocket->visuals, 0) << "the fizz and the ribbons stop";
  const std::vector<int32_t> cues = audio.cuesSince(calls);
  EXPECT_NE(std::find(cues.begin(), cues.end(), B::kCueRideEnd), cues.end());
  EXPECT_EQ(owner->getCues().request, static_cast<int32_t>(B::kRideEndRequest));
}

// The ride as it is heard: the rider's boost roar starts with the ride, the rider is routed (once)
// while it rides, and the end takes it out of the router, posts the ride's end cue on its own
// sound object and lets the roar fade.
TEST_F(BottleRocketTest, TheRiderIsRoutedWhileItRidesAndItsRoarFadesAtTheEnd) {
  ActiveAudioPlayer audio;
  AudioViewportRouter router(audio.player);
  using B = BottleRocketPowerupComponent;
  ASSERT_NE(ring(), nullptr);
  KartAudio& sound = owner->getAudio();
  sound.primarySound = audio.player.createSoundObject("Kart_1", -1, 0, 0);
  ASSERT_NE(sound.primarySound, nullptr);
  const auto postsOnRider = [&](uint32_t from) {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < audio.player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* call = audio.player.getCall(i);
          call != nullptr && call->call == AudioEventPlayer::Call::Post && call->object == sound.primarySound)
        out.push_back(call->events[0]);
    return out;
  };
  const uint32_t listed = router.emitterCount();
  const uint32_t calls = audio.player.getCallCount();
  onRing(owner, 0.0f);
  B* rocket = launchRocket();
  ASSERT_NE(rocket, nullptr);
  EXPECT_TRUE(sound.boostSoundOn);
  EXPECT_FALSE(sound.boostSoundFading);
  for (int i = 0; i < 3; ++i) {
    stepWeapons(0.1f);
    ASSERT_TRUE(rocket->isLive());
    EXPECT_EQ(router.emitterCount(), listed + 1) << "frame " << i << ": listed once";
    EXPECT_TRUE(router.hasEmitter(sound.primarySound));
  }
  rocket->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);
  EXPECT_EQ(router.emitterCount(), listed);
  EXPECT_FALSE(router.hasEmitter(sound.primarySound));
  EXPECT_EQ(postsOnRider(calls), std::vector<int32_t>{B::kCueRideEnd});
  EXPECT_FALSE(sound.boostSoundOn);
  EXPECT_TRUE(sound.boostSoundFading);

  audio.player.releaseSoundObject(sound.primarySound);
  sound.primarySound = nullptr;
}
} // namespace

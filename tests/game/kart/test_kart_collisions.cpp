// What collisions do to karts: the world response to walls and bouncy walls, the kart-to-kart
// response with its cap, yaw and slow-downs, the hit reaction's thresholds; the ghost word and
// the material switch; jostle events and the last-place hint.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "support/kt_test_step.h"

#include "framework/gamevalues/game_value.h"
#include "kart/kart_handling.h"
#include "physics/collision/kt_collision_geometry.h"
#include "logic/vehicle/kt_physics_vehicle_module.h"
#include "physics/kt_physics_object.h"
#include "ui/utils/utils.h"

#include <cmath>

namespace {
using kt_test::kDt;

KtMatrix4 placedAt(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

uint32_t groupOf(const KtPhysicsGeometry* box) { return box->getRecord()->collisionGroup; }

class KartCollision : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useCollisionTuning();
    setValue("tutorials.lastPositionTime", "1.0");
    setValue("kart_global.race.12th_pos_min_distance_to_score", "10.0");
    useDrivingTuning();
    race.raceFlowState = 4;
  }
  // Kart i standing level at (x, y, z) facing +z, at rest, its frame the world's.
  Kart* place(int i, float x, float y, float z) {
    Kart* kart = karts[i] != nullptr ? karts[i] : spawn(i, &entrants[i]);
    if (kart == nullptr) return nullptr;
    kart->getPhysics().setTransform(placedAt(x, y, z));
    kart->getPhysics().setLinearVelocity(KtVector4{});
    kart->getHandling().kartBasis = kart->getHandling().kartBasisInverse = KtMatrix4{};
    kart->getHandling().velocity = kart->getHandling().localVelocity = KtVector4{};
    kart->getHandling().kartToKartResponseVelocity = KtVector4{};
    kart->getHandling().collisionYawRate = kart->getHandling().collisionYawRateNext = 0.0f;
    return kart;
  }
  // A at the origin (5 m up), B 3 m ahead of it on its own forward axis.
  void placePair(Kart*& a, Kart*& b) {
    a = place(0, 0.0f, 5.0f, 0.0f);
    b = place(1, 0.0f, 5.0f, 3.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
};

TEST_F(KartCollision, WallsPushAndBouncyWallsPushOnlySideways) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  const float mass = kart->getPhysics().getMass();
  ASSERT_GT(mass, 0.0f);
  const struct Case {
    const char* what;
    bool bouncy;
    KtVector4 normal;
    KtVector4 push;
  } kCases[] = {
      {"a wall takes the whole normal", false, {-0.6f, 0.0f, -0.8f, 0.0f}, {-30.0f, 0.0f, -40.0f, 0.0f}},
      {"a bouncy wall only the part along the right axis", true, {-0.6f, 0.0f, -0.8f, 0.0f}, {-30.0f, 0.0f, 0.0f, 0.0f}},
      {"a bouncy wall met head-on does not push", true, {0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : kCases) {
    kart->getHandling().velocity = KtVector4{0.0f, 0.0f, 6.0f, 0.0f};  // s = 6 / 30 = 0.2
    kart->getHandling().worldImpact(KtVector4{0.0f, 5.0f, 1.0f, 1.0f}, c.normal, c.bouncy, 50.0f);
    const KtVector4& v = kart->getHandling().velocity;
    EXPECT_NEAR((v.x - 0.0f) * mass, c.push.x, 1e-3f) << c.what;
    EXPECT_NEAR(v.y * mass, c.push.y, 1e-3f) << c.what;
    EXPECT_NEAR((v.z - 6.0f) * mass, c.push.z, 1e-3f) << c.what;
  }
}

TEST_F(KartCollision, ABounceChangesTheVelocityAndIsBookedAsAContact) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  ASSERT_EQ(kart->getPhysics().body->setMassProperties(10.0f, KtMatrix4{}), 0);
  KartHandling& h = kart->getHandling();
  h.applyBounceImpact(KtVector4{0.0f, 0.0f, -20.0f, 0.0f}, KtVector4{0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(h.velocity.z, -2.0f);
  EXPECT_FLOAT_EQ(h.contactPointSum.z, 2.0f) << "the point one unit back along the push";
  EXPECT_FLOAT_EQ(h.maxContactImpulse, 2.0f);
  EXPECT_FLOAT_EQ(h.totalContactImpulse, 2.0f);
  EXPECT_EQ(h.contactCount, 1);
}

TEST_F(KartCollision, AWallPushOffTheCentreTurnsTheKart) {
  // With identity frames a push of (0, 0, -1) at (1, 0, 1) spins the body at (0, 1, 0): one
  // radian of yaw, taken off the collision yaw.
  const KtMatrix4 identity;
  EXPECT_NEAR(KartHandling::wallImpactYaw(KtVector4{1.0f, 0.0f, 1.0f, 0.0f}, KtVector4{0.0f, 0.0f, -1.0f, 0.0f}, identity, identity,
                                          identity),
              1.0f, 1e-5f);
  EXPECT_NEAR(KartHandling::wallImpactYaw(KtVector4{0.0f, 0.0f, 1.0f, 0.0f}, KtVector4{0.0f, 0.0f, -1.0f, 0.0f}, identity, identity,
                                          identity),
              0.0f, 1e-6f)
      << "a push through the centre does not turn";
}

TEST_F(KartCollision, OnlyContactsWithSurfacesThatAreNotDriveableRespond) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  Kart* other = place(1, 10.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  ASSERT_NE(other, nullptr);
  kart->getPhysics().inAir = 0;
  const struct Case {
    const char* what;
    KtPhysicsGeometry* geometry;
    const char* material;
    bool responds;
  } kCases[] = {
      {"another kart's box", other->getPhysics().kartBox, "KART", false},
      {"the road", nullptr, "ROAD", false},
      {"a wall", nullptr, "WALL", true},
      {"a bouncy wall", nullptr, "BNCE", true},
  };
  for (const Case& c : kCases) {
    kart->getHandling().velocity = KtVector4{0.0f, 0.0f, 6.0f, 0.0f};
    KartHandling::onContact(KtVector4{}, kart, &kart->getHandling(), c.geometry, KtVector4{0.0f, 5.0f, 1.0f, 1.0f},
                            KtVector4{-0.6f, 0.0f, -0.8f, 0.0f}, material(c.material), 1, 50.0f);
    EXPECT_EQ(kart->getHandling().velocity.x != 0.0f, c.responds) << c.what;
  }
  kart->getPhysics().inAir = 1;
  kart->getHandling().velocity = KtVector4{};
  KartHandling::onContact(KtVector4{}, kart, &kart->getHandling(), nullptr, KtVector4{0.0f, 5.0f, 1.0f, 1.0f},
                          KtVector4{-0.6f, 0.0f, -0.8f, 0.0f}, material("WALL"), 1, 50.0f);
  EXPECT_EQ(kart->getHandling().velocity.x, 0.0f) << "an airborne kart";
}

// A stands at the origin, B 3 m ahead on its own forward axis (+z): the push runs along
// (2 R + d) / 3 with R = B's right axis (1, 0, 0) and d = (0, 0, 1), of length sqrt(5) / 3.
TEST_F(KartCollision, KartToKartResponseTable) {
  Kart *a = nullptr, *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(placePair(a, b));
  const struct Case {
    const char* what;
    KtVector4 before;  // A's response before the hit
    float vA, vB;      // forward speeds
    float length;      // A's response length after
    float returned;
    bool yaw;
  } kCases[] = {
      {"from rest: 7.5 along the push, of length 5.59", {}, 0.0f, 0.0f, 5.5902f, 5.5902f, false},
      {"over the cap: limited, the length before returned", {-4.0f, 0.0f, -4.0f, 0.0f}, 0.0f, 0.0f, 8.0f, 11.1018f, false},
      {"a moving other kart turns", {}, 0.0f, 10.0f, 5.5902f, 5.5902f, true},
  };
  for (const Case& c : kCases) {
    a->getHandling().kartToKartResponseVelocity = c.before;
    a->getHandling().collisionYawRateNext = 0.0f;
    a->getHandling().localVelocity = KtVector4{0.0f, 0.0f, c.vA, 0.0f};
    b->getHandling().localVelocity = KtVector4{0.0f, 0.0f, c.vB, 0.0f};
    b->getHandling().kartToKartResponseVelocity = KtVector4{};
    const float returned = a->getHandling().computeKartToKartResponse(*b);
    EXPECT_NEAR(Utils::length(a->getHandling().kartToKartResponseVelocity), c.length, 1e-3f) << c.what;
    EXPECT_NEAR(returned, c.returned, 1e-3f) << c.what;
    EXPECT_EQ(a->getHandling().collisionYawRateNext != 0.0f, c.yaw) << c.what;
    EXPECT_NEAR(Utils::length(b->getHandling().kartToKartResponseVelocity), 2.5f * std::sqrt(5.0f) / 3.0f, 1e-3f)
        << c.what << ": B takes the attacker's share";
  }
  const KtVector4 push = a->getHandling().kartToKartResponseVelocity;
  EXPECT_LT(push.x, 0.0f) << "A is pushed away from B's side";
  EXPECT_LT(push.z, 0.0f) << "and back from B";
}

// The kart-to-kart response sounds the bump on the other kart: at most once per 0.5 s of the
// hitting kart's timer, never while either kart runs Tailwind.
TEST_F(KartCollision, TheResponseSoundsTheBumpOnTheOtherKartOncePerHalfSecond) {
  ActiveAudioPlayer playerKit;
  AudioEventPlayer& player = playerKit.player;
  Kart *a = nullptr, *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(placePair(a, b));
  a->getAudio().shutdown();
  a->getAudio().initialise(a);
  b->getAudio().shutdown();
  b->getAudio().initialise(b);
  ASSERT_NE(b->getAudio().primarySound, nullptr);
  const struct Case {
    const char* what;
    float since;  // seconds since a's last kart-to-kart sound
    bool tailwindA, tailwindB;
    bool sounded;
  } kCases[] = {
      {"first bump", 0.6f, false, false, true},
      {"0.4 s later", 0.4f, false, false, false},
      {"the other kart under Tailwind", 0.6f, false, true, false},
      {"this kart under Tailwind", 0.6f, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    a->getAudio().kartCollisionSoundTimer = c.since;
    a->getTailwindEffect().active = c.tailwindA;
    b->getTailwindEffect().active = c.tailwindB;
    player.clearCalls();
    a->getHandling().collideWithKart(*b);
    int bumps = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i) {
      const AudioEventPlayer::Record* r = player.getCall(i);
      if (r->call == AudioEventPlayer::Call::Post && r->events[0] == 144) {
        EXPECT_EQ(r->object, b->getAudio().primarySound) << "on the other kart";
        ++bumps;
      }
    }
    EXPECT_EQ(bumps, c.sounded ? 1 : 0);
    EXPECT_EQ(a->getAudio().kartCollisionSoundTimer, 0.0f);
  }
  a->getTailwindEffect().active = b->getTailwindEffect().active = false;
}

// Karts that keep touching: the physics contacts and the response between them sound the bump
// once per half second of each kart's timer, not every frame.
TEST_F(KartCollision, KartsThatKeepTouchingSoundTheBumpOncePerHalfSecond) {
  ActiveAudioPlayer playerKit;
  AudioEventPlayer& player = playerKit.player;
  Kart* kart = spawn(0, &entrants[0]);
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  ASSERT_NE(other, nullptr);
  for (Kart* k : {kart, other}) {
    k->getAudio().shutdown();
    k->getAudio().initialise(k);
  }
  for (int i = 0; i < 30; ++i) drive(kDt);
  KtMatrix4 beside = kart->getPhysics().getTransform();
  beside.col[3] = Utils::add(beside.col[3], Utils::scale(beside.col[0], 0.8f));
  beside.col[3].w = 1.0f;
  other->getPhysics().setTransform(beside);  // the boxes overlap
  player.clearCalls();
  int touchingFrames = 0;
  for (int i = 0; i < 20; ++i) {
    kart->getAudio().kartCollisionSoundTimer = other->getAudio().kartCollisionSoundTimer = i == 0 ? 1.0f : 0.0f;
    kart->getPhysics().collisionSoundTimer = other->getPhysics().collisionSoundTimer = i == 0 ? 1.0f : 0.0f;
    drive(kDt);
    touchingFrames += kart->getPhysics().touchingKart || other->getPhysics().touchingKart ? 1 : 0;
  }
  ASSERT_GT(touchingFrames, 1);
  int bumps = 0;
  for (uint32_t i = 0; i < player.getCallCount(); ++i)
    bumps += player.getCall(i)->call == AudioEventPlayer::Call::Post && player.getCall(i)->events[0] == 144 ? 1 : 0;
  EXPECT_GE(bumps, 1);
  EXPECT_LE(bumps, 2) << "one a kart at most, whatever the frames of contact";
}

// The defender's slow-down: 2 m/s off a forward speed, never below 3 m/s (a slower kart is raised
// to it); a kart going backward keeps its velocity.
TEST_F(KartCollision, ABumpSlowsTheDefenderDownToItsFloor) {
  Kart *a = nullptr, *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(placePair(a, b));
  const struct Case {
    float before, after;
  } kCases[] = {{10.0f, 8.0f}, {4.0f, 3.0f}, {1.0f, 3.0f}, {-2.0f, -2.0f}};
  for (const Case& c : kCases) {
    a->getHandling().localVelocity = KtVector4{0.0f, 0.0f, c.before, 0.0f};
    a->getHandling().velocity = a->getHandling().localVelocity;
    (void)a->getHandling().computeKartToKartResponse(*b);
    EXPECT_FLOAT_EQ(a->getHandling().velocity.z, c.after) << "from " << c.before;
  }
  KartTestAccess::splineJumpActive(*a) = true;
  a->getHandling().localVelocity = a->getHandling().velocity = KtVector4{0.0f, 0.0f, 10.0f, 0.0f};
  (void)a->getHandling().computeKartToKartResponse(*b);
  EXPECT_FLOAT_EQ(a->getHandling().velocity.z, 10.0f) << "a spline-jumping kart is not slowed";
}

TEST_F(KartCollision, TheHitReactionFollowsItsThresholds) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  const struct Case {
    float impulse;
    int32_t request;  // -1 none
    int32_t rules;
  } kCases[] = {{2.0f, -1, 0}, {2.5f, 19, 0}, {5.0f, 19, 0}, {5.01f, 21, 0}, {5.01f, -1, 3}};
  for (const Case& c : kCases) {
    race.raceRules = c.rules;
    kart->getHandling().animation.lastRequest = -1;
    kart->getHandling().playHitReaction(KtVector4{0.0f, 5.0f, 2.0f, 1.0f}, c.impulse);
    EXPECT_EQ(kart->getHandling().animation.lastRequest, c.request) << c.impulse << " rules " << c.rules;
  }
  EXPECT_EQ(kart->getHandling().animation.controls[11], 3.0f) << "a hit from ahead (code 2 is from behind)";
  race.raceRules = 0;
}

// An animated object's hit pushes the kart away from the contact like a kart would (at most
// responseSpeedMax), unless a weapon holds the kart or its bottle rocket runs.
TEST_F(KartCollision, AMoverHitPushesUnlessTheKartIsHeldOrRocketing) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  int held = 0;
  const struct Case {
    const char* what;
    bool held, rocket;
    float length;
  } kCases[] = {{"free", false, false, 8.0f}, {"held by a weapon", true, false, 0.0f}, {"on a bottle rocket", false, true, 0.0f}};
  for (const Case& c : kCases) {
    kart->getHandling().kartToKartResponseVelocity = KtVector4{};
    KartTestAccess::heldBy(*kart) = c.held ? &held : nullptr;
    kart->getBottleRocketEffect().active = c.rocket;
    kart->getHandling().applyMoverHit(KtVector4{-1.0f, 5.0f, 0.0f, 1.0f});  // from the left
    EXPECT_NEAR(Utils::length(kart->getHandling().kartToKartResponseVelocity), c.length, 1e-4f) << c.what;
    if (c.length > 0.0f) {
      EXPECT_GT(kart->getHandling().kartToKartResponseVelocity.x, 0.0f) << "pushed to the right";
    }
  }
  KartTestAccess::heldBy(*kart) = nullptr;
  kart->getBottleRocketEffect().active = false;
}

TEST_F(KartCollision, GhostBitsMoveTheBoxesOnlyWhenBitZeroDecides) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  KartGhostFlags& ghost = kart->getGhostFlags();
  const auto groups = [&] { return std::make_pair(groupOf(kart->getPhysics().worldBox), groupOf(kart->getPhysics().kartBox)); };
  const auto normal = std::make_pair(1u, 6u), ghosted = std::make_pair(7u, 7u);
  ghost.set(2);
  EXPECT_EQ(groups(), normal) << "bit 1 alone leaves the groups";
  ghost.toggle(1);
  EXPECT_EQ(groups(), ghosted);
  ghost.toggle(1);
  EXPECT_EQ(groups(), ghosted) << "bit 1 is still set: no restore";
  ghost.set(0);
  ghost.toggle(1);
  EXPECT_EQ(groups(), ghosted);
  EXPECT_TRUE(ghost.isGhostedOnly());
  ghost.toggle(1);
  EXPECT_EQ(groups(), normal) << "nothing left: restored";
  ghost.set(5);
  EXPECT_TRUE(ghost.hasFlags(4));
  EXPECT_FALSE(ghost.isGhostedOnly());
  ghost.reset();
  EXPECT_EQ(groups(), normal);
  EXPECT_EQ(ghost.flags, 0u);
}

TEST_F(KartCollision, MaterialModesApplyTheirTechnique) {
  Kart* kart = place(0, 0.0f, 5.0f, 0.0f);
  ASSERT_NE(kart, nullptr);
  KartMaterialModule& look = kart->getMaterialModule();
  const struct Case {
    int32_t mode, reads;
    const char* technique;
  } kCases[] = {{2, 2, "chrome"}, {4, 4, "ghost"}, {3, 0, "ghost"}, {1, 1, "default"}, {0, 0, "default"}};
  for (const Case& c : kCases) {
    look.setMode(c.mode);
    EXPECT_EQ(look.getMode(), c.reads) << c.mode;
    EXPECT_STREQ(look.technique, c.technique) << c.mode << ": another mode applies nothing";
  }
}

// Driving the wrong way past the ghost time moves the kart to the ghost group: another kart
// standing half into it is neither listed as touching nor pushed; once the kart turns round it
// is solid again and the two push apart.
TEST_F(KartCollision, AWrongWayKartIsAGhostUntilItTurnsRound) {
  // The ghost group meets no kart box (the fixture's world lets every group meet by default).
  for (uint32_t g : {1u, 6u, 7u}) ASSERT_EQ(world->setGroupsCollide(7, g, 0), 0);
  Kart* kart = spawn(0, &entrants[0]);
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 30; ++i) drive(kDt);
  const auto apart = [&] {
    const KtVector4 d = Utils::sub(other->getPhysics().getTransform().col[3], kart->getPhysics().getTransform().col[3]);
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  KtMatrix4 beside = kart->getPhysics().getTransform();
  beside.col[3] = Utils::add(beside.col[3], Utils::scale(beside.col[0], 0.8f));
  beside.col[3].w = 1.0f;
  other->getPhysics().setTransform(beside);  // the boxes overlap by 0.4 m
  uint32_t touching = 0;
  for (int i = 0; i < 20; ++i) {
    KartTestAccess::wrongWayTime(*kart) = 1.5f;  // past the 1 s ghost time
    drive(kDt);
    EXPECT_TRUE(kart->getGhostFlags().isGhosted());
    touching += other->getPhysics().touchingCount;
  }
  EXPECT_EQ(groupOf(kart->getPhysics().kartBox), 7u);
  EXPECT_EQ(touching, 0u);
  EXPECT_NEAR(apart(), 0.8f, 0.05f) << "nothing pushed the karts apart";
  drive(kDt);
  EXPECT_FALSE(kart->getGhostFlags().isGhosted()) << "facing the right way again";
  EXPECT_EQ(groupOf(kart->getPhysics().kartBox), 6u);
  for (int i = 0; i < 20; ++i) drive(kDt);
  EXPECT_GT(apart(), 1.0f) << "solid again: the karts push apart";
}

// Under the program's own filter (the vehicle module's): a ghosted kart half inside another
// kart neither touches nor pushes it, and keeps standing on the track it drives on.
TEST_F(KartCollision, UnderTheVehicleFilterAGhostPassesThroughKartsButNotTheTrack) {
  KtPhysicsVehicleModule::setCollisionFilter(*world);
  Kart* kart = spawn(0, &entrants[0]);
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 30; ++i) drive(kDt);
  KtMatrix4 beside = kart->getPhysics().getTransform();
  const float height = beside.col[3].y;
  beside.col[3] = Utils::add(beside.col[3], Utils::scale(beside.col[0], 0.8f));
  beside.col[3].w = 1.0f;
  other->getPhysics().setTransform(beside);  // both pairs of boxes overlap by 0.4 m
  uint32_t touching = 0;
  for (int i = 0; i < 20; ++i) {
    KartTestAccess::wrongWayTime(*kart) = 1.5f;
    drive(kDt);
    ASSERT_TRUE(kart->getGhostFlags().isGhosted());
    touching += other->getPhysics().touchingCount + kart->getPhysics().touchingCount;
  }
  EXPECT_EQ(groupOf(kart->getPhysics().worldBox), 7u);
  EXPECT_EQ(touching, 0u) << "neither kart sees the other";
  const KtVector4 d = Utils::sub(other->getPhysics().getTransform().col[3], kart->getPhysics().getTransform().col[3]);
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 0.8f, 0.05f) << "nothing pushed the karts apart";
  EXPECT_NEAR(kart->getPhysics().getTransform().col[3].y, height, 0.1f) << "the ghost still stands on the track";
  EXPECT_EQ(kart->getPhysics().inAir, 0);
}

TEST_F(KartCollision, OneJostleAnOpponentEveryThreeSeconds) {
  Kart *a = nullptr, *b = nullptr;
  ASSERT_NO_FATAL_FAILURE(placePair(a, b));
  KartEventCount jostles(*bus, "KART_JOSTLE");
  const auto bump = [&] {
    KartPairMessage message;
    message.kart = a;
    message.other = b;
    bus->post(&message.header, "KARTTOKARTCOLLISION", sizeof(message));
  };
  const struct Step {
    float after;  // seconds since the last bump
    int jostles;
  } kSteps[] = {{0.0f, 1}, {1.0f, 1}, {2.5f, 2}, {0.5f, 2}};
  for (const Step& s : kSteps) {
    a->getJostleModule().update(s.after);
    bump();
    EXPECT_EQ(jostles.count, s.jostles) << "after " << s.after << " s";
  }
  a->getJostleModule().reset();
  bump();
  EXPECT_EQ(jostles.count, 3) << "a reset unlocks every opponent";
}

// Kart 0, a local player's, last of four and 50 m behind the third: the hint shows after the
// 1 s countdown, only in "Gates", stays at least 3 s after the kart leaves last place and hides
// with kind 26 flag 0.
TEST_F(KartCollision, TheLastPlaceHintShowsOnlyInGatesAndStaysThreeSeconds) {
  for (int i = 0; i < kGridKarts; ++i) ASSERT_NE(spawn(i, &entrants[i]), nullptr);
  for (int i = 0; i < kGridKarts; ++i) {
    karts[i]->getRacePosition().position = 3 - i;
    karts[i]->getRacePosition().raceDistance = 50.0f * static_cast<float>(i);
  }
  for (const char* mode : {"Challenge", "Gates"}) {
    race.raceMode = mode;
    KartEventCount hints(*bus, "OSDONSCREENMESSAGE", 1);
    KartTutorialModule& tutorial = karts[0]->getTutorialModule();
    tutorial.reset();
    tutorial.lastPlaceHintTime = 0.0f;
    karts[0]->startRace();
    for (int i = 0; i < 12; ++i) tutorial.update(0.1f);
    if (mode[0] == 'C') {
      EXPECT_EQ(hints.count, 0) << "no hint outside Gates";
      continue;
    }
    ASSERT_EQ(hints.count, 1);
    EXPECT_EQ(hints.flag, 1u);
    karts[0]->getRacePosition().position = 2;  // no longer last
    for (int i = 0; i < 25; ++i) tutorial.update(0.1f);
    EXPECT_EQ(hints.count, 1) << "still shown 2.5 s later";
    for (int i = 0; i < 10; ++i) tutorial.update(0.1f);
    EXPECT_EQ(hints.count, 2);
    EXPECT_EQ(hints.flag, 0u) << "hidden";
  }
  race.raceMode = nullptr;
}
} // namespace

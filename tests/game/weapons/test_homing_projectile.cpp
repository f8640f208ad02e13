// The homing projectile: launch and its first 0.4 s, the target choice as a table, losing a
// target whose aim point falls behind, the pass-through perk, wall slides and bursts, the gravity
// boxes' floor and the weapons that end it.
#include "bubble_test_world.h"
#include "kart_test_access.h"

#include "base/math/kt_math.h"
#include "kart/kart_damage.h"
#include "physics/kt_physics_contact.h"
#include "support/kt_capture_log.h"
#include "track/surface_material_properties.h"
#include "track/track_space.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Radians in one degree, so the tests can give angles in degrees: 22.5 x kDegree is about 0.3927.
constexpr float kDegree = KtMath::kPi / 180.0f;

// The terrain share reached directly, with a surface of a test's making.
class OpenHoming : public HomingProjectilePowerupComponent {
public:
  using HomingProjectilePowerupComponent::HomingProjectilePowerupComponent;
  using HomingProjectilePowerupComponent::touchTerrain;
};

// Tests get a bubble in two ways. fire() goes through a real launch, so speed, velocity and launch
// timer are set; searching() builds one by hand, and a test then sets the fields it needs.
class HomingTest : public BubbleTestWorld {
public:
  // The expected numbers below rest on these values: a start at 30 plus the owner's speed, limits
  // of 10 and 50, half the target's speed while homing, and spawn offsets of 2 ahead and 3 behind.
  // loadTuning() comes last, once every value is in place.
  void SetUp() override {
    BubbleTestWorld::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code would run on with a half-built world.
    if (HasFatalFailure()) return;
    setValue("weapon_debug.ricochetprojectile.offsety", "0.5");
    setValue("weapon_debug.ricochetprojectile.offsetzfront", "2.0");
    setValue("weapon_debug.ricochetprojectile.offsetzrear", "-3.0");
    setValue("weapon_debug.ricochetprojectile.collisionradiuskart", "1.0");
    setValue("weapon_debug.ricochetprojectile.startcooldown", "5.0");
    setValue("weapon_debug.homingprojectile.speedstarting", "30.0");
    setTyped("weapon_debug.homingprojectile.speedaddkartspeed", GameValueCode::kBool, "true");
    setValue("weapon_debug.homingprojectile.maxspeedlimit", "50.0");
    setValue("weapon_debug.homingprojectile.minspeedlimit", "10.0");
    setValue("weapon_debug.homingprojectile.targettingSpeedMult", "0.5");
    loadTuning();
  }
  // A searching bubble of kart 1 at the origin facing +z, its opponents karts 0, 2 and 3.
  std::unique_ptr<OpenHoming> searching(float weight) {
    // No launch runs here, so speed, velocity and launch timer keep whatever the constructor gave
    // them. The launch record still names kart 1 as the owner, which the team and race-distance
    // checks need.
    auto bubble = make<OpenHoming>();
    bubble->launch = WeaponLaunchRecord::build(*karts[1], kHomingProjectile, 0.0f);
    bubble->position = {0.0f, 0.0f, 0.0f, 1.0f};
    bubble->orientation = KtQuaternion{};
    bubble->searchWeight = weight;
    bubble->buildBody();  // as a launch does
    // Each call parks the three opponents again, behind the bubble and more than 140 units off, so
    // a test must place its karts after this call. Kart 2, for example, goes to x = 120, z = -100.
    for (int i : {0, 2, 3}) standAt(karts[i], 100.0f + 10.0f * static_cast<float>(i), -100.0f);  // out of reach
    return bubble;
  }
  // The angle is measured at the origin from +z towards +x, so it is also the angle off the
  // searching bubble's nose. 90 degrees at 20 gives x = 20 and z near 0; a negative angle puts the
  // kart on the -x side, and 180 puts it behind.
  static void standAtAngle(Kart* kart, float degrees, float distance) {
    standAt(kart, std::sin(degrees * kDegree) * distance, std::cos(degrees * kDegree) * distance);
  }
};

TEST_F(HomingTest, ItLeavesAtItsStartingSpeedPlusTheOwnersAlsoToTheRear) {
  Kart* owner = karts[1];
  // An owner moving at 8 makes the launch speed 30 + 8 = 38, which tells the sum apart from the
  // starting speed alone.
  owner->getHandling().velocity = {0.0f, 0.0f, 8.0f, 0.0f};
  const float z = owner->getWorldTransform()->col[3].z;
  auto ahead = fire<HomingProjectilePowerupComponent>(owner, 0, 1);  // mode 1 without the perk
  EXPECT_EQ(ahead->speed, 38.0f);
  EXPECT_EQ(ahead->firedBackwards, 0);
  EXPECT_FLOAT_EQ(ahead->position.z, z + 2.0f);
  EXPECT_FLOAT_EQ(ahead->velocity.z, 38.0f);
  EXPECT_EQ(ahead->launchTimer, 0.4f);
  perk(owner, HomingProjectilePowerupComponent::kRearPerk);
  // With the perk on, modes 1 and 3 both fire to the rear. The owner's 8 is still added rather
  // than subtracted, so the bubble leaves backwards at 38.
  for (uint32_t mode : {1u, 3u}) {
    auto rear = fire<HomingProjectilePowerupComponent>(owner, 0, mode);
    EXPECT_EQ(rear->firedBackwards, 1) << mode;
    EXPECT_EQ(rear->speed, 38.0f) << mode;
    EXPECT_FLOAT_EQ(rear->position.z, z - 3.0f) << mode;
    EXPECT_FLOAT_EQ(rear->velocity.z, -38.0f) << mode;
    // The third column is the forward axis: the bubble is turned round to face its travel, not
    // just given a negative velocity.
    EXPECT_NEAR(rear->frame().col[2].z, -1.0f, 1e-6f) << mode;
  }
  // The perk is still active here, so the mode alone decides the direction.
  auto straight = fire<HomingProjectilePowerupComponent>(owner, 0, 2);
  EXPECT_EQ(straight->firedBackwards, 0) << "mode 2 fires ahead";
}

TEST_F(HomingTest, ForTheFirstFourTenthsItRunsAtTheLimitThenMatchesTheTarget) {
  Kart* owner = karts[1];
  owner->getHandling().velocity = KtVector4{};
  // Karts 0 and 3 stand 200 to the side, beyond the 40-unit reach, which leaves kart 2 as the one
  // possible target.
  for (int i : {0, 3}) standAt(karts[i], 200.0f, 0.0f);
  // The bubble starts 2 ahead of its owner, so kart 2 is 34 away and within reach. At 50 a second,
  // 0.4 s covers about 20 of that, so the target is still in front when the timer ends.
  standAt(karts[2], 0.0f, owner->getWorldTransform()->col[3].z + 36.0f);
  karts[2]->getHandling().velocity = {0.0f, 0.0f, 30.0f, 0.0f};
  auto bubble = fire<HomingProjectilePowerupComponent>(owner);
  const float dt = 1.0f / 60.0f;
  int frames = 0;
  KtCaptureLog log;
  // The loop follows the bubble's own timer instead of a fixed count, because repeated subtraction
  // of 1/60 may need one frame more or less. The capture log is opened first so that it catches
  // the lock-on message.
  for (; bubble->launchTimer > 0.0f; ++frames) {
    bubble->updateState(dt);
    EXPECT_EQ(bubble->speed, 50.0f) << "frame " << frames;
  }
  EXPECT_EQ(bubble->homingTarget, karts[2]);
  EXPECT_EQ(bubble->lockState, 1);
  EXPECT_TRUE(log.contains("homing bubble of kart 1 locks on kart 2")) << log.text();
  // This is the first update with the launch timer run out. From here on the speed is the target's
  // speed times 0.5, held between 10 and 50, and it is set afresh in each update with no gradual
  // change.
  bubble->updateState(dt);
  EXPECT_EQ(bubble->speed, 15.0f) << "30 x 0.5";
  // 0 x 0.5 = 0 is raised to the minimum of 10, so the bubble keeps closing in on a kart that has
  // stopped.
  karts[2]->getHandling().velocity = KtVector4{};
  bubble->updateState(dt);
  EXPECT_EQ(bubble->speed, 10.0f) << "a target at rest: the minimum";
  // 300 x 0.5 = 150 is cut to the maximum of 50.
  karts[2]->getHandling().velocity = {0.0f, 0.0f, 300.0f, 0.0f};
  bubble->updateState(dt);
  EXPECT_EQ(bubble->speed, 50.0f) << "the maximum";
  EXPECT_EQ(bubble->removing, 0);
}

TEST_F(HomingTest, TheTargetChoice) {
  struct Case {
    const char* name;
    float weight;
    float degrees, distance;  // where kart 2 stands
    Kart* expected2;          // kart 2 chosen (else nothing)
  };
  // The weight widens the cone: at 0 its half-angle is 22.5 degrees, so 20 passes and 25 fails; at
  // 1 the bound lies between 80 and 87. The distance is compared as a square, and 40 x 40 = 1600
  // is already out.
  const Case cases[] = {
      {"just after launch, 20 degrees at 30", 0.0f, 20.0f, 30.0f, karts[2]},
      {"just after launch, 25 degrees at 30", 0.0f, 25.0f, 30.0f, nullptr},
      {"full cone, 80 degrees at 30", 1.0f, 80.0f, 30.0f, karts[2]},
      {"full cone, 87 degrees at 30", 1.0f, 87.0f, 30.0f, nullptr},
      {"straight ahead at 39.9", 0.0f, 0.0f, 39.9f, karts[2]},
      {"straight ahead at exactly 40 (squared 1600)", 0.0f, 0.0f, 40.0f, nullptr},
      {"behind", 1.0f, 180.0f, 10.0f, nullptr},
  };
  for (const Case& c : cases) {
    // A new bubble for each row keeps a lock or weight from carrying over. searching() also parks
    // kart 2 again, so the kart has to be placed after it.
    auto bubble = searching(c.weight);
    standAtAngle(karts[2], c.degrees, c.distance);
    EXPECT_EQ(bubble->selectTarget(), c.expected2) << c.name;
  }
  auto onBound = searching(0.0f);
  // 12.4264097 / 30 is the tangent of 22.5 degrees. The comparison is strict, so a kart exactly on
  // the bound is refused; 12.42 / 30 is about 22.49 degrees and gets in.
  standAt(karts[2], 12.4264097f, 30.0f);  // its cosine is exactly cos 22.5 degrees in single precision
  EXPECT_EQ(onBound->selectTarget(), nullptr) << "exactly on the cone's bound";
  standAt(karts[2], 12.42f, 30.0f);
  EXPECT_EQ(onBound->selectTarget(), karts[2]) << "just inside it";
}

TEST_F(HomingTest, KartsThatAreNeverChosen) {
  // The setters are lambdas without captures, which can convert to plain function pointers; that
  // is why the fixture and the bubble are passed in as arguments.
  struct Case {
    const char* name;
    void (*set)(HomingTest& t, HomingProjectilePowerupComponent& bubble);
    bool chosen;
  };
  // The first row changes nothing and shows that the placement itself gives a valid target, so
  // each refusal below comes from that row's single change. The lead limit is inclusive: 1000 -
  // 200 = 800 is still chosen, 1000 - 199.9 is not.
  const Case cases[] = {
      {"a fair target", [](HomingTest&, HomingProjectilePowerupComponent&) {}, true},
      {"the use's target", [](HomingTest& t, HomingProjectilePowerupComponent& b) { b.launch.target = t.karts[2]; }, false},
      {"a teammate",
       [](HomingTest& t, HomingProjectilePowerupComponent&) { t.karts[1]->getEntrant()->team = t.karts[2]->getEntrant()->team = 3; }, false},
      {"in a hit reaction", [](HomingTest& t, HomingProjectilePowerupComponent&) { KartTestAccess::hitReaction(*t.karts[2]) = 1; }, false},
      {"refusing hits", [](HomingTest& t, HomingProjectilePowerupComponent&) { t.karts[2]->getDamage().state = KartDamage::kWrecked; }, false},
      {"behind a wall", [](HomingTest& t, HomingProjectilePowerupComponent&) { t.wall.on = true; }, false},
      {"passed through", [](HomingTest& t, HomingProjectilePowerupComponent& b) { b.hitKarts[0] = t.karts[2]; }, false},
      {"ghosted", [](HomingTest& t, HomingProjectilePowerupComponent&) { t.karts[2]->getGhostFlags().flags = 1; }, false},
      {"an owner lead of exactly 800",
       [](HomingTest& t, HomingProjectilePowerupComponent&) { t.karts[1]->getProgress().raceDistance = 1000.0f, t.karts[2]->getProgress().raceDistance = 200.0f; },
       true},
      {"an owner lead above 800",
       [](HomingTest& t, HomingProjectilePowerupComponent&) { t.karts[1]->getProgress().raceDistance = 1000.0f, t.karts[2]->getProgress().raceDistance = 199.9f; },
       false},
  };
  // Kart 2 stands at z = 20 x cos 10, about 19.7, so a wall at z = 10 cuts the line from the
  // bubble at the origin. It has no effect until a row switches it on.
  wall.normal = {0.0f, 0.0f, -1.0f, 0.0f};
  wall.d = -10.0f;  // the plane z = 10, met from the bubble's side
  for (const Case& c : cases) {
    auto bubble = searching(1.0f);
    standAtAngle(karts[2], 10.0f, 20.0f);
    c.set(*this, *bubble);
    EXPECT_EQ(bubble->selectTarget(), c.chosen ? karts[2] : nullptr) << c.name;
    // The bubble is new for each row, but the wall and the karts are shared. Whatever a row
    // changed on them must be undone here, or the next row would be refused for the wrong reason.
    wall.on = false;
    karts[1]->getEntrant()->team = karts[2]->getEntrant()->team = 0;
    KartTestAccess::hitReaction(*karts[2]) = 0;
    karts[2]->getDamage().state = KartDamage::kDriveable;
    karts[2]->getGhostFlags().flags = 0;
    karts[1]->getProgress().raceDistance = karts[2]->getProgress().raceDistance = 0.0f;
  }
}

TEST_F(HomingTest, EqualScoresTakeTheEarlierOpponentAndTheNearerScoresLower) {
  auto bubble = searching(1.0f);
  // The score is the squared distance times (1 - cos angle), and the lowest wins. The cosine is
  // the same for -15 and +15, so both karts score alike and the first one examined is kept.
  standAtAngle(karts[0], -15.0f, 20.0f);
  standAtAngle(karts[2], 15.0f, 20.0f);
  EXPECT_EQ(bubble->selectTarget(), karts[0]);
  // In numbers: 100 x 0.0603 is about 6.0 against 400 x 0.0341, about 13.6. The nearer kart wins
  // although it stands further off the nose.
  standAtAngle(karts[3], 20.0f, 10.0f);  // 10 x 10 x (1 - cos 20) is below 20 x 20 x (1 - cos 15)
  EXPECT_EQ(bubble->selectTarget(), karts[3]);
}

TEST_F(HomingTest, ATargetWhoseAimPointFallsBehindIsDroppedAndTheSearchResumesWide) {
  auto bubble = searching(0.0f);
  standAtAngle(karts[2], 0.0f, 20.0f);
  // The first update finds kart 2 straight ahead, which even the narrow cone of weight 0 accepts,
  // and locks on.
  bubble->updateHoming(0.01f);
  ASSERT_EQ(bubble->homingTarget, karts[2]);
  ASSERT_EQ(bubble->lockState, 1);
  bubble->lockTime = 0.3f;
  standAt(karts[2], 0.0f, -20.0f);  // now behind the bubble
  // This update only releases the lock; the new search waits for the next one. In between,
  // homingTarget still points at the old kart, so lockState is what tells whether the bubble is
  // homing.
  bubble->updateHoming(0.01f);
  EXPECT_EQ(bubble->lockState, 0);
  EXPECT_EQ(bubble->homingTarget, karts[2]) << "kept until the next search";
  // 80 degrees is far outside the 22.5-degree cone this bubble started with, so choosing kart 0
  // shows that the search after a loss uses the full cone.
  standAtAngle(karts[0], 80.0f, 20.0f);  // only the full cone holds it
  bubble->updateHoming(0.01f);
  EXPECT_EQ(bubble->searchWeight, 1.0f);
  EXPECT_EQ(bubble->homingTarget, karts[0]);
}

TEST_F(HomingTest, ThePassThroughPerkGoesThroughTwoKartsThatAreNotLeading) {
  perk(karts[1], HomingProjectilePowerupComponent::kPassThroughPerk);
  // Race positions count from 0, which is the leader, so none of the karts is leading in this
  // first part.
  karts[0]->getRacePosition().position = 3;
  karts[2]->getRacePosition().position = 1;
  karts[3]->getRacePosition().position = 2;
  karts[1]->getRacePosition().position = 3;
  auto bubble = searching(1.0f);
  // The lock is set by hand to show that passing through the target releases it. Otherwise the
  // bubble would turn back to a kart it can no longer hit.
  bubble->homingTarget = karts[2], bubble->lockState = 1;
  // hitKart() returns 1 when the hit counts and 0 when it is ignored; whether the bubble ends is
  // told separately by removing.
  EXPECT_EQ(bubble->hitKart(*karts[2]), 1);
  EXPECT_EQ(bubble->removing, 0);
  EXPECT_EQ(bubble->homingTarget, nullptr);
  EXPECT_EQ(bubble->lockState, 0);
  EXPECT_EQ(bubble->hitKart(*karts[2]), 0) << "a passed kart is not hit again";
  EXPECT_EQ(bubble->hitKart(*karts[3]), 1);
  EXPECT_EQ(bubble->removing, 0);
  EXPECT_EQ(bubble->hitCount, 2u);
  // Both karts stand in easy reach, near the middle of the cone, and kart 0 is still parked far
  // away. Only the list of passed karts can make the search come back empty.
  standAtAngle(karts[2], 0.0f, 10.0f);
  standAtAngle(karts[3], 5.0f, 12.0f);
  EXPECT_EQ(bubble->selectTarget(), nullptr) << "passed karts are never targeted again";
  // Kart 0 is not leading here, so it is the used-up allowance of two passes that ends the bubble.
  EXPECT_EQ(bubble->hitKart(*karts[0]), 1);
  EXPECT_EQ(bubble->removing, 1) << "the third kart ends it";

  karts[0]->getRacePosition().position = 0;  // leading
  // The second bubble has an empty list and its full allowance, so the end at the first hit comes
  // from the victim's position alone.
  auto second = searching(1.0f);
  EXPECT_EQ(second->hitKart(*karts[0]), 1);
  EXPECT_EQ(second->removing, 1) << "the leader ends it at once";
}

TEST_F(HomingTest, AGrazingWallTurnsItAlongAtItsSpeedAndASteeperOneBurstsIt) {
  struct Case {
    float offWall;  // degrees between the travel direction and the wall's plane
    bool bursts;
  } cases[] = {{5.0f, false}, {9.5f, false}, {10.5f, true}, {45.0f, true}, {90.0f, true}};
  // The turning point lies between 9.5 and 10.5 degrees off the wall's plane; the rows on either
  // side pin it down.
  for (const Case& c : cases) {
    auto bubble = searching(0.0f);
    bubble->speed = 40.0f;
    const float a = c.offWall * kDegree;
    // The wall faces -x, so the sine is the part of the motion into it: at 5 degrees about 3.5 of
    // the 40 goes into the wall and 39.8 along it.
    bubble->velocity = {std::sin(a) * 40.0f, 0.0f, std::cos(a) * 40.0f, 0.0f};
    KtPhysicsContact contact;
    contact.position = {5.0f, 0.0f, 0.0f, 1.0f};
    bubble->touchTerrain(contact, {-1.0f, 0.0f, 0.0f, 0.0f}, nullptr);
    const std::string name = std::to_string(c.offWall) + " degrees";
    EXPECT_EQ(bubble->removing != 0, c.bursts) << name;
    // The wall takes the direction but not the speed: the length stays 40 and nothing is left
    // pointing into the wall. Both also hold in the rows where the bubble bursts.
    EXPECT_NEAR(length(bubble->velocity), 40.0f, 1e-3f) << name;
    EXPECT_LE(bubble->velocity.x, 0.0f) << name;
  }
}

TEST_F(HomingTest, AGroundContactAtRestKeepsTheLastOrientation) {
  auto bubble = searching(0.0f);
  SurfaceMaterialProperties road;
  const KtQuaternion before = bubble->orientation;
  // A bubble at rest has no travel direction to build a frame from, so its orientation must stay
  // as it was, while the landing still clears the fall speed and sets onGround.
  bubble->velocity = KtVector4{};
  bubble->verticalSpeed = -4.0f;
  bubble->touchTerrain(KtPhysicsContact(), {0.0f, 0.8f, 0.6f, 0.0f}, &road);
  EXPECT_EQ(bubble->orientation.w, before.w);
  EXPECT_EQ(bubble->onGround, 1);
  EXPECT_EQ(bubble->verticalSpeed, 0.0f);
  // Once it moves, the same kind of contact does turn it: the up axis takes the ground's normal,
  // whose y is 0.8.
  bubble->velocity = {0.0f, 0.0f, 10.0f, 0.0f};
  bubble->touchTerrain(KtPhysicsContact(), {0.0f, 0.8f, -0.6f, 0.0f}, &road);
  EXPECT_NEAR(bubble->frame().col[1].y, 0.8f, 1e-5f);
}

TEST_F(HomingTest, InAGravityBoxItFallsNoFasterThanTheBoxAllows) {
  // A strong gravity makes the fall reach its floor well within the test. The new value needs
  // another loadTuning() to take effect.
  setValue("weapon_debug.ricochetprojectile.gravitypower", "200.0");
  loadTuning();
  for (float m : {0.25f, 0.5f, 1.0f}) {
    auto bubble = fire<HomingProjectilePowerupComponent>(karts[1]);
    // The opponents are moved far away before the first update, so no lock or hit can disturb the
    // fall.
    for (int i : {0, 2, 3}) standAt(karts[i], 300.0f, 0.0f);
    bubble->setParameter(m);
    // Two seconds of updates. The floor scales with the box's parameter, -25 for 0.25 and -100 for
    // 1, and it is checked at every step, so a brief overshoot would show too.
    for (int i = 0; i < 120; ++i) {
      bubble->updateState(1.0f / 60.0f);
      ASSERT_GE(bubble->verticalSpeed, -100.0f * m) << m;
    }
    EXPECT_EQ(bubble->verticalSpeed, -100.0f * m) << m;
    // A reset puts the modifier back to 1, so a later use does not start with the last box's
    // gravity.
    bubble->resetState();
    EXPECT_EQ(bubble->gravityModifier, 1.0f);
  }
}

TEST_F(HomingTest, OnlyASafetyCarOrABottleRocketEndsItInItsOwnCheck) {
  // Every weapon type is tried, so a newly added one must also leave the bubble alone in this
  // check or be listed in ends below.
  for (int32_t type = 0; type < static_cast<int32_t>(RaceSystemWeapons::kTypes); ++type) {
    auto bubble = searching(0.0f);
    BareWeapon other(type, world.get(), weapons.get());
    other.standAt({0.5f, 0.0f, 0.0f, 0.0f});
    // The launch record is the same for every type and belongs to kart 2, not to the bubble's
    // owner. The difference between rows is therefore the type given to the constructor.
    other.launch = WeaponLaunchRecord::build(*karts[2], kSafetyCar, 0.0f);
    // The registry now refers to a local object, which must be unregistered at the end of the loop
    // body before it is destroyed. The checks in between are EXPECTs, since an ASSERT would return
    // early and skip that.
    weapons->registerWeapon(&other);
    KtCaptureLog log;
    bubble->checkContacts();
    const bool ends = type == kWeaponSafetyCar || type == kWeaponBottleRocket;
    EXPECT_EQ(bubble->removing != 0, ends) << RaceSystemWeapons::typeName(type);
    // The check is one-sided: it ends the bubble and leaves the other weapon as it is.
    EXPECT_EQ(other.removing, 0) << RaceSystemWeapons::typeName(type);
    EXPECT_EQ(log.contains(" clash"), type == kWeaponBottleRocket) << "no clash message against a safety car";
    (void)weapons->unregisterWeapon(&other);
  }
}
} // namespace

namespace {
TEST_F(HomingTest, TheSplineSteeringFollowsTheNearestKartAheadOrNearTheLapsEndTheFirstPastTheLine) {
  TrackSpace* space = buildRing(8, 400.0f);
  ASSERT_NE(space, nullptr);
  // The lambda returns a matrix, and ASSERT works only in functions returning void, hence the
  // EXPECT.
  auto at = [space](float d) {
    KtMatrix4 m;
    EXPECT_NE(space->getTransformAtDistance(m, d, space->findVolumeAtDistance(d, nullptr)), 0) << d;
    return m;
  };
  // The ring must exist before this launch, because the launch is what ties the steering to the
  // track.
  auto bubble = fire<HomingProjectilePowerupComponent>(karts[1]);
  ASSERT_EQ(bubble->splineSteering.trackSpace, space) << "bound at launch";
  // Distances run round a 400-unit lap. In the last row the bubble is at 380, so kart 2 at 20 is
  // 40 ahead across the line and kart 0 at 50 is 70 ahead, while kart 3 at 300 is behind.
  struct Case {
    const char* name;
    float bubbleAt, kart0At, kart2At, kart3At;
    int expected;  // the kart's index in karts, -1 none
  } cases[] = {
      {"the nearest ahead", 100.0f, 50.0f, 180.0f, 130.0f, 3},
      {"the earlier on a tie", 100.0f, 130.0f, 250.0f, 130.0f, 0},
      {"near the lap's end: the first past the line", 380.0f, 50.0f, 20.0f, 300.0f, 2},
  };
  for (const Case& c : cases) {
    bubble->placeAt(at(c.bubbleAt));
    // Index 1 is the owner and is not read; the filler keeps the array lined up with karts.
    const float where[] = {c.kart0At, 0.0f, c.kart2At, c.kart3At};
    for (int i : {0, 2, 3}) standAt(karts[i], 0.0f, 0.0f), karts[i]->placeAt(at(where[i]));
    EXPECT_EQ(bubble->findTrackKartAhead(), c.expected < 0 ? nullptr : karts[c.expected]) << c.name;
  }
  // All three opponents are now ruled out, two as passed karts and one by its hit reaction, so
  // nothing is left to follow.
  bubble->hitKarts[0] = karts[0], bubble->hitKarts[1] = karts[2];
  KartTestAccess::hitReaction(*karts[3]) = 1;
  EXPECT_EQ(bubble->findTrackKartAhead(), nullptr) << "passed karts and karts in a hit reaction are left out";
  KartTestAccess::hitReaction(*karts[3]) = 0;
}
} // namespace

namespace {
using Cues = std::vector<int32_t>;

// The red bubble's launch pair with its fire, trail and ribbons; the lock-on cue for the target's
// entrant; the transition and the hit cue on a struck kart; the burst and the end cue at its end.
TEST_F(HomingTest, ItsCuesAndEffectsFollowItsLaunchLockOnHitAndEnd) {
  ActiveAudioPlayer audio;  // before the bubble: it makes its sound object
  using H = HomingProjectilePowerupComponent;
  Kart* owner = karts[1];
  owner->getHandling().velocity = KtVector4{};
  for (int i : {0, 3}) standAt(karts[i], 200.0f, 0.0f);
  standAt(karts[2], 0.0f, owner->getWorldTransform()->col[3].z + 36.0f);
  // The call count is read before each step, so cuesSince() gives only the cues that step caused,
  // in their order.
  uint32_t calls = audio.player.getCallCount();
  auto bubble = fire<H>(owner);
  ASSERT_NE(bubble->presentation.soundObject, nullptr);
  EXPECT_STREQ(bubble->presentation.soundObject->name, "HomingProjectile");
  EXPECT_EQ(audio.cuesSince(calls), (Cues{H::kCueLaunch, H::kCueFlight}));
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kFire], 1u);
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kTrail], 1u);
  EXPECT_EQ(bubble->presentation.trailing, 1);

  calls = audio.player.getCallCount();
  // Thirty frames are 0.5 s, a little more than the 0.4 s launch phase. The loop stops at the
  // lock, so cues of later updates cannot mix in.
  for (int i = 0; i < 30 && bubble->lockState == 0; ++i) bubble->updateState(1.0f / 60.0f);
  ASSERT_EQ(bubble->homingTarget, karts[2]);
  EXPECT_EQ(audio.cuesSince(calls), Cues{H::kCueLockOn});

  calls = audio.player.getCallCount();
  // The hit is applied directly, without any contact, so the transition and the hit cue can be
  // checked apart from the bubble's end.
  bubble->applyRemoteHit(*karts[2], bubble->launch, KtVector4{}, 0);
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kTransition], 1u);
  EXPECT_EQ(audio.cuesSince(calls), Cues{H::kCueHit});

  calls = audio.player.getCallCount();
  // The burst and the end cue belong to the clearing itself, so they follow whatever the reason
  // for the bubble's end.
  bubble->clearState();
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kBurst], 1u);
  EXPECT_EQ(bubble->presentation.trailing, 0) << "the trail and the ribbons stop";
  EXPECT_EQ(audio.cuesSince(calls), Cues{H::kCueEnd});
}
} // namespace

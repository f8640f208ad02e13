// The ricochet projectile: launch speed and direction, volleys, the wall bounce and the ground
// contact as tables, the generator that runs on across uses, the perk that ends it at a wall,
// clashes with every other weapon type, the hit event and a remote copy's contacts.
#include "game/perk_test_flags.h"
#include "base/math/kt_math.h"
#include "bubble_test_world.h"
#include "kart_test_access.h"

#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "physics/kt_physics_contact.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr float kDegree = KtMath::kPi / 180.0f;

// SetUp stores the game values but does not load them. Each test calls loadTuning itself, so it
// can change a value first, as the test of the short offset list does.
class RicochetTest : public BubbleTestWorld {
public:
  void SetUp() override {
    BubbleTestWorld::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the flag is checked
    // here before the half-built world is used.
    if (HasFatalFailure()) return;
    setValue("weapon_debug.ricochetprojectile.offsety", "0.5");
    // The front and rear offsets differ in size as well as in sign, so a bubble's z alone tells
    // which of them its launch used.
    setValue("weapon_debug.ricochetprojectile.offsetzfront", "2.0");
    setValue("weapon_debug.ricochetprojectile.offsetzrear", "-3.0");
    setValue("weapon_debug.ricochetprojectile.speedreduction", "0.5");
    // With the reduction of 0.5 these limits give every bounce result below: 30 halves to 15 and
    // is raised to 20, and 100 halves to 50 and is cut to 40.
    setValue("weapon_debug.ricochetprojectile.minspeedlimit", "20.0");
    setValue("weapon_debug.ricochetprojectile.maxspeedlimit", "40.0");
    setValue("weapon_debug.ricochetprojectile.collisionradiuskart", "1.0");
    setTyped("weapon_debug.ricochetprojectile.speedaddkartspeed", GameValueCode::kBool, "true");
    setValue("team_modifiers.TripleBubble.twoSpreadAngle", "10.0");
    setValue("team_modifiers.TripleBubble.threeSpreadAngle", "20.0");
    // Each list is x, y, z. Left and right differ in the sign of x, and the middle one has its own
    // z, so a start position identifies its list.
    setTyped("team_modifiers.TripleBubble.leftOffset", GameValueCode::kFloatList, "-1.0,0.5,2.0");
    setTyped("team_modifiers.TripleBubble.rightOffset", GameValueCode::kFloatList, "1.0,0.5,2.0");
    setTyped("team_modifiers.TripleBubble.middleOffset", GameValueCode::kFloatList, "0.0,0.5,3.0");
    setValue("team_modifiers.TripleBubble.bubbleImmuneTime", "0.5");
  }
  // A bubble at (50, 0, 0), away from every kart, running at speed along direction.
  std::unique_ptr<RicochetProjectilePowerupComponent> running(const KtVector4& direction, float speed) {
    // The bubble goes through a real launch first; the fields that the bounce reads are then
    // overwritten. The launch position has to move along with the position, because the travelled
    // distance is measured from it. The direction must be of unit length, or speed and velocity
    // would disagree.
    auto bubble = fire<RicochetProjectilePowerupComponent>(karts[1]);
    bubble->position = {50.0f, 0.0f, 0.0f, 1.0f};
    bubble->launchPosition = {50.0f, 0.0f, 0.0f, 0.0f};
    bubble->orientation = KtQuaternion{};
    bubble->speed = speed;
    bubble->velocity = {direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
    return bubble;
  }
  // Only the position is filled in, because bounceOffWall takes the wall's normal as an argument
  // of its own.
  static KtPhysicsContact wallAt(const KtVector4& p) {
    KtPhysicsContact contact;
    contact.position = p;
    return contact;
  }
};

// The expected speed is 1.1 times the top speed plus the owner's own speed, which is left out for
// a backward shot. That needs both the perk and a backward mode: mode 1 without the perk still
// flies forward and adds the 12. While boosting, the boost speed takes the place of the top speed.
TEST_F(RicochetTest, TheLaunchSpeedIsTheOwnersTopSpeedAndItsOwnSpeedUnlessFiredBackwards) {
  loadTuning();
  Kart* owner = karts[1];
  const float top = owner->getMaxForwardSpeed();
  ASSERT_GT(top, 0.0f);
  const float boosted = owner->getBoostSpeedModifier();
  struct Case {
    const char* name;
    float ownerSpeed;
    uint32_t mode;
    bool backPerk;
    bool boost;
    float expected;
    bool backwards;
  } cases[] = {
      {"at rest", 0.0f, 0, false, false, 1.1f * top, false},
      {"moving", 12.0f, 0, false, false, 1.1f * top + 12.0f, false},
      {"moving, mode 1 without the perk", 12.0f, 1, false, false, 1.1f * top + 12.0f, false},
      {"moving, fired backwards", 12.0f, 1, true, false, 1.1f * top, true},
      {"moving, mode 3 backwards", 12.0f, 3, true, false, 1.1f * top, true},
      {"at rest while boosting", 0.0f, 0, false, true, 1.1f * boosted, false},
  };
  for (const Case& c : cases) {
    // The flags are written for every case, with 0 when the perk is off, so the perk of one row
    // does not carry over into the next.
    setWritablePerkFlags(*owner->getEntrant(), c.backPerk ? uint64_t{1} << RicochetProjectilePowerupComponent::kBackwardsPerk : 0);
    owner->getHandling().velocity = {0.0f, 0.0f, c.ownerSpeed, 0.0f};
    KartTestAccess::boostType(*owner) = c.boost ? 1u : 0u;
    auto bubble = fire<RicochetProjectilePowerupComponent>(owner, 0, c.mode);
    EXPECT_EQ(bubble->speed, c.expected) << c.name;
    EXPECT_EQ(bubble->firedBackwards != 0, c.backwards) << c.name;
    const float z = owner->getWorldTransform()->col[3].z;
    EXPECT_FLOAT_EQ(bubble->position.z, z + (c.backwards ? -3.0f : 2.0f)) << c.name;
    EXPECT_FLOAT_EQ(bubble->position.y, 0.5f) << c.name;
    EXPECT_FLOAT_EQ(bubble->velocity.z, c.backwards ? -c.expected : c.expected) << c.name;
    EXPECT_EQ(bubble->ricochetCount, 0) << c.name;
    EXPECT_EQ(bubble->launchPosition.z, bubble->position.z) << c.name;
  }
  // The last row leaves the owner boosting, so the boost is switched off again here.
  KartTestAccess::boostType(*owner) = 0;
}

// Positions 1 and 2 use the two-bubble angle of 10 degrees, and 3 to 5 the three-bubble angle of
// 20 with 4 in the middle. A positive angle goes with the right list and a negative one with the
// left. Positions outside 1 to 5, here 6 and 9, fly straight from the right offset.
TEST_F(RicochetTest, AVolleyPositionPicksItsSpreadAngleAndOffsetList) {
  loadTuning();
  Kart* owner = karts[1];
  const KtVector4 o = owner->getWorldTransform()->col[3];
  struct Case {
    uint32_t position;
    float angle;  // degrees, toward -x for a positive one
    float x, z;   // the offset's
  } cases[] = {{1, 10.0f, 1.0f, 2.0f}, {2, -10.0f, -1.0f, 2.0f}, {3, 20.0f, 1.0f, 2.0f}, {4, 0.0f, 0.0f, 3.0f},
               {5, -20.0f, -1.0f, 2.0f}, {6, 0.0f, 1.0f, 2.0f}, {9, 0.0f, 1.0f, 2.0f}};
  for (const Case& c : cases) {
    auto bubble = fire<RicochetProjectilePowerupComponent>(owner, c.position);
    const std::string name = "position " + std::to_string(c.position);
    const float s = bubble->speed;
    // Turning by a positive angle moves the heading from +z toward -x, hence the minus sign:
    // position 1 gets x = -sin(10 degrees) times the speed, about -0.17 of it.
    EXPECT_NEAR(bubble->velocity.x, -std::sin(c.angle * kDegree) * s, 1e-3f) << name;
    EXPECT_NEAR(bubble->velocity.z, std::cos(c.angle * kDegree) * s, 1e-3f) << name;
    EXPECT_FLOAT_EQ(bubble->position.x, o.x + c.x) << name;
    EXPECT_FLOAT_EQ(bubble->position.y, o.y + 0.5f) << name;
    EXPECT_FLOAT_EQ(bubble->position.z, o.z + c.z) << name;
    EXPECT_EQ(bubble->volleyImmunity, 0.5f) << name;
    EXPECT_EQ(bubble->tagSphereQueryable, 0) << name;
  }
}

TEST_F(RicochetTest, AShortOffsetListAndAMinimumAboveTheMaximumAreLoggedAtLoad) {
  setTyped("team_modifiers.TripleBubble.leftOffset", GameValueCode::kFloatList, "1.5");
  setValue("weapon_debug.ricochetprojectile.minspeedlimit", "50.0");
  // The capture has to be in place before loadTuning, since both messages are written while the
  // values load.
  KtCaptureLog log;
  loadTuning();
  const RicochetTuning& t = RicochetTuning::get();
  // The one value given lands in x, and the two absent ones read as 0.
  EXPECT_EQ(t.leftOffset[0], 1.5f);
  EXPECT_EQ(t.leftOffset[1], 0.0f);
  EXPECT_EQ(t.leftOffset[2], 0.0f);
  EXPECT_TRUE(log.contains("team_modifiers.TripleBubble.leftOffset holds 1 of its 3 values")) << log.text();
  // The minimum of 50 is brought down to the maximum of 40; the maximum itself stays.
  EXPECT_EQ(t.minSpeed, 40.0f);
  EXPECT_TRUE(log.contains("minspeedlimit 50.00 is above")) << log.text();
  // a volley bubble from the short list starts with no forward offset: it still flies straight on
  auto bubble = fire<RicochetProjectilePowerupComponent>(karts[1], 2);
  EXPECT_EQ(bubble->velocity.x, 0.0f);
  EXPECT_EQ(bubble->velocity.z, 0.0f);
}

// The wall's normal is -x; the bubble comes in along (cos a, 0, sin a), a degrees off head-on.
TEST_F(RicochetTest, AWallBounceTurnsSlowsAndCountsByItsAngle) {
  // The rows stand on both sides of two limits. Between 29 and 31 degrees off head-on the random
  // turn stops, and between 45 and 82 the slow-down and the ricochet sound stop. A grazing contact
  // is still counted and measured.
  loadTuning();
  struct Case {
    const char* name;
    float offHeadOn;  // degrees
    float speed;
    bool draws;
    bool passing;
    float expectedSpeed;
  } cases[] = {
      {"head-on", 0.0f, 30.0f, true, true, 20.0f},
      {"29 degrees off head-on", 29.0f, 30.0f, true, true, 20.0f},
      {"31 degrees off head-on", 31.0f, 30.0f, false, true, 20.0f},
      {"45 degrees, fast", 45.0f, 100.0f, false, true, 40.0f},
      {"grazing, 82 degrees off head-on", 82.0f, 30.0f, false, false, 30.0f},
  };
  // This generator follows the bubble's own. It is copied from the bubble just before the bounce,
  // so it can repeat the draw and then show, by comparing the next number of both, how many draws
  // the bounce made.
  KtRandom shadow(RicochetProjectilePowerupComponent::kSeed);
  for (const Case& c : cases) {
    const float a = c.offHeadOn * kDegree;
    auto bubble = running({std::cos(a), 0.0f, std::sin(a), 0.0f}, c.speed);
    shadow = bubble->random;  // each bubble starts its own sequence
    const KtVector4 n{-1.0f, 0.0f, 0.0f, 0.0f};
    // The normal lies along x, so a mirror reflection flips x and keeps z.
    const KtVector4 reflected{-std::cos(a), 0.0f, std::sin(a), 0.0f};
    bubble->bounceOffWall(wallAt({60.0f, 0.0f, 0.0f, 1.0f}), n);
    EXPECT_EQ(bubble->ricochetCount, 1) << c.name;
    EXPECT_FLOAT_EQ(bubble->travelDistance, 10.0f) << c.name;
    EXPECT_EQ(bubble->speed, c.expectedSpeed) << c.name;
    EXPECT_NEAR(length(bubble->velocity), c.expectedSpeed, 1e-3f) << c.name << ": the speed is kept";
    EXPECT_EQ(bubble->ricochetSounds, c.passing ? 1u : 0u) << c.name;
    const KtVector4 out = bubble->outgoingDirection;
    if (!c.draws) {
      // Equal next numbers mean that the bounce left the generator untouched.
      EXPECT_EQ(bubble->random.nextUInt32(), shadow.nextUInt32()) << c.name << ": no draw";
      EXPECT_NEAR(dot(out, reflected), 1.0f, 1e-5f) << c.name;
      continue;
    }
    // turned about k = v x r, whose length is the sine of the angle between v and r
    const float vr = -std::cos(2.0f * a);
    // The draw is scaled by 15 degrees and by 1 + |vr|, so theta reaches up to 30 degrees head-on
    // and about 22.9 at 29 degrees. The copy has to make this one draw before the last check of
    // the loop compares the generators.
    const float theta = shadow.rangeFloat(-1.0f, 1.0f) * (KtMath::kPi / 12.0f) * (1.0f + std::fabs(vr));
    // The angle between v and r is pi - 2a. Head-on its sine is 0, so the bubble comes straight
    // back although a number was drawn; at 29 degrees it is about 0.85.
    const float k = std::sin(KtMath::kPi - 2.0f * a);
    // Rounding can lift the dot product of two unit vectors just above 1, where acos would give
    // NaN.
    const float turned = std::acos(std::fmin(1.0f, dot(out, reflected)));
    // The turn is smaller than theta because the turning axis is shorter than 1: the largest theta
    // at 29 degrees, about 22.9, turns the bubble by about 19.8 degrees. The tolerance is wide
    // because acos is imprecise near 1.
    EXPECT_NEAR(turned, std::atan(std::fabs(std::tan(theta)) * k), 2e-3f) << c.name;
    EXPECT_EQ(bubble->random.nextUInt32(), shadow.nextUInt32()) << c.name << ": one draw";
  }
  EXPECT_NEAR(std::sin(58.0f * kDegree), std::sin(KtMath::kPi - 58.0f * kDegree), 1e-6f);
}

// The angle is 10 degrees and not 0, because a head-on bounce does not show its draw in the
// direction.
TEST_F(RicochetTest, TwoUsesOfOnePooledBubbleDrawDifferentTurns) {
  loadTuning();
  const float a = 10.0f * kDegree;
  auto bubble = running({std::cos(a), 0.0f, std::sin(a), 0.0f}, 30.0f);
  bubble->bounceOffWall(wallAt({60.0f, 0.0f, 0.0f, 1.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
  const KtVector4 first = bubble->outgoingDirection;
  // This second launch must not restart the generator, or both bounces would draw the same number.
  // It also places the bubble anew, so position and velocity are set back to those of the first
  // bounce.
  bubble->launchWeapon();  // the pool hands it out again
  bubble->position = {50.0f, 0.0f, 0.0f, 1.0f};
  bubble->velocity = {std::cos(a) * 30.0f, 0.0f, std::sin(a) * 30.0f, 0.0f};
  bubble->bounceOffWall(wallAt({60.0f, 0.0f, 0.0f, 1.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
  // A dot product below 0.99999 means the two directions differ by more than about a quarter of a
  // degree.
  EXPECT_LT(dot(first, bubble->outgoingDirection), 0.99999f);
}

TEST_F(RicochetTest, TheWallPerkEndsTheBubbleAtTheFirstWallWithTheWallCounted) {
  loadTuning();
  perk(karts[1], RicochetProjectilePowerupComponent::kWallEndPerk);
  auto bubble = running({1.0f, 0.0f, 0.0f, 0.0f}, 30.0f);
  // The wall point is 4 along x and 3 along z from the launch position, so the distance is 5.
  // Count and distance are brought up to date even though the bubble ends here.
  bubble->bounceOffWall(wallAt({54.0f, 0.0f, 3.0f, 1.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(bubble->removing, 1);
  EXPECT_EQ(bubble->ricochetCount, 1);
  EXPECT_FLOAT_EQ(bubble->travelDistance, 5.0f);
}

TEST_F(RicochetTest, AGroundContactOnlySettlesAndAContactOfAnotherGeometryOrMovingAwayIsIgnored) {
  loadTuning();
  // The velocity lies in the slope's plane: -0.6 x 0.8 + 0.8 x 0.6 is 0. Settling therefore has
  // nothing to redirect; it clears the vertical speed and turns the bubble's up axis onto the
  // normal.
  auto bubble = running({0.0f, -0.6f, 0.8f, 0.0f}, 30.0f);
  bubble->verticalSpeed = -5.0f;
  bubble->onGround = 0;
  const KtVector4 before = bubble->velocity;
  const KtVector4 slope{0.0f, 0.8f, 0.6f, 0.0f};
  bubble->settleOnGround(slope);
  EXPECT_EQ(bubble->onGround, 1);
  EXPECT_EQ(bubble->verticalSpeed, 0.0f);
  EXPECT_EQ(bubble->speed, 30.0f);
  EXPECT_EQ(bubble->velocity.y, before.y);
  EXPECT_NEAR(dot(bubble->frame().col[1], slope), 1.0f, 1e-5f);
  EXPECT_EQ(bubble->ricochetCount, 0);
  // at rest the forward axis falls back to +x
  bubble->velocity = KtVector4{};
  bubble->settleOnGround({0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(bubble->frame().col[2].x, 1.0f, 1e-5f);

  // the terrain sphere on the second side: the normal turns; no material is met as a wall
  int sphere = 0;
  bubble->terrainSphere = reinterpret_cast<KtPhysicsGeometry*>(&sphere);
  bubble->velocity = {30.0f, 0.0f, 0.0f, 0.0f};
  KtPhysicsContact contact = wallAt({60.0f, 0.0f, 0.0f, 1.0f});
  // Taken as given, this normal points the way the bubble flies and the contact would count as
  // moving away. With the bubble's sphere on the second side it is turned to -x and meets the
  // flight.
  contact.normal = {1.0f, 0.0f, 0.0f, 0.0f};
  contact.geometryB = bubble->terrainSphere;
  bubble->onContact(contact, 0, true);
  EXPECT_EQ(bubble->ricochetCount, 1);
  EXPECT_LT(bubble->velocity.x, 0.0f);
  bubble->onContact(contact, 0, true);  // now moving away from it
  contact.geometryB = nullptr;
  // The velocity is pointed at the wall again, so the foreign geometry is the one reason left for
  // ignoring the contact.
  bubble->velocity = {30.0f, 0.0f, 0.0f, 0.0f};
  bubble->onContact(contact, 0, true);  // not its sphere
  EXPECT_EQ(bubble->ricochetCount, 1);
}

// There are three outcomes: both fly on, the bubble alone ends, or both end. The clash is reported
// in the last case only. Each row fires a new bubble, since removing stays set on one that has
// ended.
TEST_F(RicochetTest, OtherWeaponsEndTheBubbleAloneOrBothWithAClashReport) {
  loadTuning();
  struct Case {
    int32_t type;
    bool bubbleEnds;
    bool otherEnds;
    bool clash;
  } cases[] = {
      {kWeaponRicochetProjectile, false, false, false}, {kWeaponShockwave, false, false, false},
      {kWeaponSafetyCar, true, false, false},           {kWeaponRainCloud, true, false, false},
      {kWeaponBottleRocket, true, false, false},        {kWeaponHomingProjectile, true, true, true},
      {kWeaponEnergyProjectile, true, true, true},      {kWeaponOilSlick, true, true, true},
  };
  for (const Case& c : cases) {
    auto bubble = running({0.0f, 0.0f, 1.0f, 0.0f}, 30.0f);
    BareWeapon other(c.type, world.get(), weapons.get());
    other.standAt({50.5f, 0.0f, 0.0f, 0.0f});
    // The other weapon belongs to kart 2 and the bubble to kart 1, so the two have different
    // owners.
    other.launch = WeaponLaunchRecord::build(*karts[2], kHomingProjectile, 0.0f);
    // checkContacts finds the other weapon through this registration. It is a local of the loop
    // body, so it has to be unregistered before the row ends.
    weapons->registerWeapon(&other);
    KtCaptureLog log;
    bubble->checkContacts();
    const std::string name = RaceSystemWeapons::typeName(c.type);
    EXPECT_EQ(bubble->removing != 0, c.bubbleEnds) << name;
    EXPECT_EQ(other.removing != 0, c.otherEnds) << name;
    EXPECT_EQ(log.contains(" clash"), c.clash) << name;
    (void)weapons->unregisterWeapon(&other);
  }
}

TEST_F(RicochetTest, ADirectHitCountsOneContactOverTheLaunchDistanceAndARemoteCopyOnlyCounts) {
  loadTuning();
  std::vector<WeaponHitMessage> hits;
  struct Listener {
    std::vector<WeaponHitMessage>* into;
    // The message is copied, because the test reads it after the post has returned. The cast
    // relies on the record being the header at the start of the hit message.
    void on(MessageRecord* record) { into->push_back(*reinterpret_cast<WeaponHitMessage*>(record)); }
  } listener{&hits};
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(&listener, &Listener::on)};
  ASSERT_EQ(bus->subscribe("WEAPONHIT", &delegate), 0);
  auto bubble = fire<RicochetProjectilePowerupComponent>(karts[1]);
  const KtVector4 target = karts[2]->getWorldTransform()->col[3];
  const KtVector4 start = bubble->launchPosition;
  // The distance runs from the launch position to the kart's own position, not to the bubble,
  // which is put 0.5 short of it.
  const float expected = length({target.x - start.x, target.y - start.y, target.z - start.z, 0.0f});
  bubble->position = {target.x, target.y, target.z - 0.5f, 1.0f};
  bubble->checkContacts();
  EXPECT_EQ(bubble->removing, 1);
  EXPECT_EQ(bubble->ricochetCount, 1);
  EXPECT_FLOAT_EQ(bubble->travelDistance, expected);
  hits.clear();  // what the hit message did here
  // Applying the hit reports the contact already counted: the message still carries 1 and the same
  // distance.
  bubble->applyRemoteHit(*karts[2], bubble->launch, KtVector4{}, 0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].words[0], 1u);
  float distance = 0.0f;
  // The word holds the bits of a float, so they are copied over rather than converted as a number.
  std::memcpy(&distance, &hits[0].words[1], sizeof(distance));
  EXPECT_FLOAT_EQ(distance, expected);
  EXPECT_EQ(hits[0].victim, karts[2]);

  LoopbackNetworkHub hub(2);
  NetworkMessaging device(&hub, 2);
  // This device is peer 2 and the bubble's owner becomes peer 1, which makes the bubble a remote
  // copy. The local messaging object has to be uninstalled before it goes out of scope.
  NetworkMessaging::install(&device);
  auto remote = fire<RicochetProjectilePowerupComponent>(karts[1]);
  remote->ownerPeerId = 1;
  remote->position = bubble->position;
  // Two passes over the same kart count two contacts, and the copy does not end itself on either.
  remote->checkContacts();
  remote->checkContacts();
  NetworkMessaging::install(nullptr);
  EXPECT_EQ(remote->ricochetCount, 2);
  EXPECT_EQ(remote->removing, 0);
  bus->unsubscribe(delegate.hash, &delegate);
}
} // namespace

namespace {
using Cues = std::vector<int32_t>;

// The blue bubble's launch pair with its fire and trail; the ricochet effect and cue off a wall it
// meets steeply (none off a grazing one); the transition and the hit cue on a struck kart; the
// burst and the end cue at its end.
TEST_F(RicochetTest, ItsCuesAndEffectsFollowItsLaunchRicochetsHitAndEnd) {
  ActiveAudioPlayer audio;  // before the bubble: it makes its sound object
  using R = RicochetProjectilePowerupComponent;
  loadTuning();
  // The call count is taken again before each step, so that cuesSince returns the cues of that
  // step alone.
  uint32_t calls = audio.player.getCallCount();
  auto bubble = running({1.0f, 0.0f, 0.0f, 0.0f}, 30.0f);
  ASSERT_NE(bubble->presentation.soundObject, nullptr);
  EXPECT_STREQ(bubble->presentation.soundObject->name, "RicochetProjectile");
  EXPECT_EQ(audio.cuesSince(calls), (Cues{R::kCueLaunch, R::kCueFlight}));
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kFire], 1u);
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kTrail], 1u);

  calls = audio.player.getCallCount();
  bubble->bounceOffWall(wallAt({60.0f, 0.0f, 0.0f, 1.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(audio.cuesSince(calls), Cues{R::kCueRicochet});
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kRicochet], 1u);
  auto grazing = running({std::cos(82.0f * kDegree), 0.0f, std::sin(82.0f * kDegree), 0.0f}, 30.0f);
  // Firing the second bubble posts launch cues of its own, so the count is taken after it and not
  // before.
  calls = audio.player.getCallCount();
  grazing->bounceOffWall(wallAt({60.0f, 0.0f, 0.0f, 1.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(audio.cuesSince(calls), Cues{}) << "a grazing wall is passed silently";
  EXPECT_EQ(grazing->presentation.plays[BubbleEffectValues::kRicochet], 0u);

  calls = audio.player.getCallCount();
  bubble->applyRemoteHit(*karts[2], bubble->launch, KtVector4{}, 0);
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kTransition], 1u);
  EXPECT_EQ(audio.cuesSince(calls), Cues{R::kCueHit});

  calls = audio.player.getCallCount();
  // Clearing the state stops the trail as well as playing the burst and the end cue.
  bubble->clearState();
  EXPECT_EQ(bubble->presentation.plays[BubbleEffectValues::kBurst], 1u);
  EXPECT_EQ(bubble->presentation.trailing, 0);
  EXPECT_EQ(audio.cuesSince(calls), Cues{R::kCueEnd});
}
} // namespace

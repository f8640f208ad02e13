// The ground under a kart and its flight: the physics object's ground plane and records, the
// landing probe, the ride-height spring, the air events, and the drive state with its start line.
#include "kart_test_world.h"

#include "kart/kart_handling_math.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_ray_query.h"
#include "support/kt_test_step.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <vector>

namespace {
using kt_test::kDt;

// Every test starts from one kart that has already driven 30 steps, so its wheels hold real ground
// records. Tests either rely on those records or overwrite them by hand.
class KartGround : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    kart = spawn(0, &entrants[0]);
    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests use
    // kart without a null check.
    ASSERT_NE(kart, nullptr);
    for (int i = 0; i < 30; ++i) drive(kDt);
  }
  // A valid ground record at the point with the normal.
  static void place(KartWheelContact& contact, KtVector4 point, KtVector4 normal, float distanceSquared) {
    contact.valid = 1;
    contact.fresh = 1;
    contact.age = 0.0f;
    contact.point = point;
    contact.normal = normal;
    // The distance is taken as given, not worked out from the point, so the caller decides which
    // contact ranks as the farthest.
    contact.distanceSquared = distanceSquared;
    contact.surface = nullptr;
  }
  Kart* kart = nullptr;
};

// Wheel 2 hangs 0.4 lower than the others and has the largest squared distance, 0.81 (0.9 squared)
// against 0.25 (0.5 squared). Dropping it leaves three points at y = 0, whose plane is level; a
// plane through the low point would lean.
TEST_F(KartGround, OfFourContactsTheFarthestLeavesThePlane) {
  KartPhysics& physics = kart->getPhysics();
  const KtMatrix4 body = physics.getTransform();
  const KtVector4 p = body.col[3];
  const KtVector4 up{0, 1, 0, 0};
  place(physics.ground[0], {p.x - 0.6f, 0.0f, p.z + 0.9f, 1}, up, 0.25f);
  place(physics.ground[1], {p.x + 0.6f, 0.0f, p.z + 0.9f, 1}, up, 0.25f);
  place(physics.ground[2], {p.x + 0.6f, -0.4f, p.z - 0.9f, 1}, up, 0.81f);  // over a kerb
  place(physics.ground[3], {p.x - 0.6f, 0.0f, p.z - 0.9f, 1}, up, 0.25f);
  ASSERT_TRUE(physics.updateGroundPlane(body, 1.0f));
  EXPECT_NEAR(physics.groundNormal.y, 1.0f, 1e-5f) << "the hanging wheel does not tilt the plane";
  EXPECT_NEAR(physics.heldGroundNormal.y, 1.0f, 1e-5f);
  // Three contacts: the mean of their normals.
  physics.ground[2].valid = 0;
  // The three remaining points are still level, so a plane through them would give x = 0. Only the
  // mean of the normals can make x positive: the tilted one has x = 0.3 / 1.044 = 0.287, and a
  // third of that is about 0.096.
  physics.ground[0].normal = Utils::normalise(KtVector4{0.3f, 1, 0, 0});
  ASSERT_TRUE(physics.updateGroundPlane(body, kDt));
  EXPECT_GT(physics.groundNormal.x, 0.0f);
  for (KartWheelContact& contact : physics.ground) contact.valid = 0;
  EXPECT_FALSE(physics.updateGroundPlane(body, kDt));
}

// On a near-vertical plane the kart stays grounded from a speed of 10 upwards, the limit included
// (9.99 fails, 10.0 passes), or at lower speed when the surface is super-sticky.
TEST_F(KartGround, AWallHoldsOnlyAFastOrSuperStickyKart) {
  KartPhysics& physics = kart->getPhysics();
  const KtMatrix4 body = physics.getTransform();
  const KtVector4 p = body.col[3];
  // All three contacts share one point, which spans no plane, so the normal has to come from the
  // records. Scaled to unit length its y is about 0.05, under the 0.1 asserted below.
  for (int i = 0; i < 3; ++i) place(physics.ground[i], {p.x, p.y - 0.1f, p.z, 1}, {1, 0.05f, 0, 0}, 0.1f);
  physics.ground[3].valid = 0;
  ASSERT_TRUE(physics.updateGroundPlane(body, kDt));
  ASSERT_LE(physics.groundNormal.y, 0.1f);
  struct Case {
    float speed;
    bool sticky;
    bool grounded;
  };
  const Case cases[] = {{5.0f, false, false}, {9.99f, false, false}, {10.0f, false, true}, {5.0f, true, true}};
  for (const Case& c : cases) {
    physics.superStickyUnder = c.sticky;
    EXPECT_EQ(physics.resolveGrounded(body, true, c.speed), c.grounded) << c.speed << " " << c.sticky;
    // resolveGrounded also writes the clearance: it holds the kNoGround marker exactly when the
    // ground is refused, so the two results must agree.
    EXPECT_EQ(physics.groundClearance == KartPhysics::kNoGround, !c.grounded);
  }
}

// Time is fed in two long updates, 0.6 s and then 0.5 s, to check both sides of the limit: the
// record outlives the first and is dropped once its age passes one second.
TEST_F(KartGround, AnUnconfirmedGroundRecordExpiresAfterOneSecond) {
  KartPhysics& physics = kart->getPhysics();
  physics.setWheelPosition(3, KtVector4{});  // a wheel without a hub is never probed
  // The record comes from the steps in SetUp. Without it the later check for an expired record
  // would pass for the wrong reason.
  ASSERT_EQ(physics.ground[3].valid, 1);
  physics.update(0.6f, 0.0f, true);
  EXPECT_EQ(physics.ground[3].valid, 1);
  physics.update(0.5f, 0.0f, true);
  EXPECT_EQ(physics.ground[3].valid, 0) << "1.1 s without a probe";
  EXPECT_EQ(physics.ground[0].valid, 1) << "probed wheels stay confirmed";
}

// A block under one wheel: a wall material is seen but never ground; a face steeper than the
// 0.3 dot keeps the earlier contact only (not refreshed).
TEST_F(KartGround, WheelRaysOnNonDriveableOrSteepSurfacesNeverMakeGround) {
  struct Case {
    const char* name;
    const char* material;  // null: a block of no known material
    float tilt;            // radians about the kart's forward axis
    uint8_t valid, fresh;
  };
  // The two refusals leave different traces. The wall rewrites the record as fresh but not valid;
  // the steep face leaves the old contact valid and only clears fresh. A tilt of 1.31 radians is
  // about 75 degrees, and its cosine of 0.258 lies just under the 0.3 limit.
  const Case cases[] = {{"a wall", "WALL", 0.0f, 0, 1}, {"a steep face", nullptr, 1.31f, 1, 0}};
  for (const Case& c : cases) {
    KartPhysics& physics = kart->getPhysics();
    for (int i = 0; i < 5; ++i) drive(kDt);  // every wheel on the road again
    ASSERT_EQ(physics.ground[0].valid, 1) << c.name;
    const KtMatrix4 body = physics.getTransform();
    const KtVector4 hub = physics.getWheelPosition(0);
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = {0.3f, 0.05f, 0.3f, 1};
    g.materialId = c.material != nullptr ? material(c.material)->name : 0;
    g.rayQueryable = 1;
    g.hasLocalTransform = 1;
    KtMatrix4::makeRotationFromEuler(g.localTransform, KtVector4{0, 0, c.tilt, 0});
    // The wheel's offset is added without turning it by the body's rotation, so the block sits
    // under wheel 0 only while the kart stands square to the world axes.
    g.localTransform.col[3] = {body.col[3].x + hub.x, body.col[3].y + 0.1f, body.col[3].z + hub.z, 1};
    KtPhysicsGeometry* box = world->createBoxGeometry(g, nullptr);
    ASSERT_NE(box, nullptr);
    KtPhysicsFixedObjectDesc fixed;
    fixed.geometries[0] = box;
    fixed.geometryCount = 1;
    KtPhysicsFixedObject* block = world->createFixedObject(fixed);
    ASSERT_NE(block, nullptr);
    physics.update(kDt, 0.0f, true);
    // The probe keeps the raw hit even when the ground record refuses it. A fraction in the first
    // half of the ray shows that it stopped at the raised block, not at the road beneath.
    EXPECT_EQ(physics.probes[0].valid, 1) << c.name << ": the ray hits the block";
    EXPECT_LT(physics.probes[0].ray.fraction, 0.5f) << c.name;
    if (c.material != nullptr) {
      ASSERT_NE(physics.probes[0].surface, nullptr);
      EXPECT_EQ(physics.probes[0].surface->driveable, 0);
    }
    EXPECT_EQ(physics.ground[0].valid, c.valid) << c.name;
    EXPECT_EQ(physics.ground[0].fresh, c.fresh) << c.name;
    EXPECT_EQ(physics.ground[1].valid, 1) << c.name;
    // The block has to go before the next pass, or the five settling steps there would still find
    // it under wheel 0 and the record would not become valid road again.
    world->destroyObject(block);
  }
}

// A ray's surface is the material of the triangle it struck: the circuit's wall round the
// second bend is a wall, not the grass at its foot that the ground straight below would give.
TEST_F(KartGround, ARaysSurfaceIsTheMaterialOfTheTriangleItStruck) {
  struct Case {
    const char* name;
    KtVector4 from, to;
    const char* material;
  };
  // 225 degrees round the second bend (centre (0, -125), radius 80): the wall stands 96 m out.
  const float c = -0.70710678f;
  // Sine and cosine of 225 degrees are equal, so one factor serves both x and z: at(100, 0.5) is
  // about (-70.7, 0.5, -195.7). The wall ray runs level from 90 to 100 and so crosses 96, while
  // the grass ray drops straight down at 93, short of the wall.
  auto at = [&](float radius, float y) { return KtVector4{radius * c, y, -125.0f + radius * c, 1.0f}; };
  const Case cases[] = {{"the wall", at(90.0f, 0.5f), at(100.0f, 0.5f), "WALL"},
                        {"the road", {80.0f, 2.0f, -100.0f, 1.0f}, {80.0f, -2.0f, -100.0f, 1.0f}, "ROAD"},
                        {"the grass", at(93.0f, 2.0f), at(93.0f, -2.0f), "GRSS"}};
  KtPhysicsRayQuery query;
  query.setWorld(world.get());
  for (const Case& k : cases) {
    KtPhysicsRayResult hit;
    ASSERT_EQ(query.castRay(k.from, k.to, hit, 3), 1) << k.name;
    EXPECT_EQ(KartPhysics::surfaceOf(hit), SurfaceMaterialProperties::get(material(k.material))) << k.name;
  }
}

TEST_F(KartGround, TheLandingMarchCastsOnlyDescendingSegments) {
  KartGroundProbeRequest request;
  request.position = {80.0f, 5.0f, 0.0f, 1};
  request.velocity = {0, -10.0f, 0, 0};
  request.airborne = request.falling = request.predict = true;
  request.aheadTime = 1.0f;
  float first = 0.0f;
  // The count 1 must come first because it sets the time the others are compared with. Each count
  // gets a new probe, so nothing carries over from the last one.
  for (int steps : {1, 0, -3}) {
    KartGroundProbe probe;
    request.steps = steps;
    probe.update(request, world.get(), kDt);
    ASSERT_LT(probe.timeToGround, KartGroundProbe::kNoLanding) << steps;
    if (steps == 1) first = probe.timeToGround;
    EXPECT_EQ(probe.timeToGround, first) << "steps " << steps << " act as one";
  }
  // Of the 24.715 m, 10 m come from the starting speed and 14.715 m from the acceleration over one
  // second (half of 29.43). The time is the hit's share of that straight segment, 5 / 24.715 =
  // 0.202 s, which is shorter than the 0.335 s of the true curved fall.
  EXPECT_NEAR(first, 5.0f / 24.715f, 1e-3f);  // 5 m down a 24.7 m segment of 1 s
  KartGroundProbe rising;
  // At 20 m/s upwards the kart would peak after 20 / 29.43 = 0.68 s, beyond the 0.5 s looked
  // ahead, so all four segments still rise. The request keeps its falling flag, so it is the
  // direction of the segments that prevents the cast.
  request.velocity = {0, 20.0f, 0, 0};
  request.aheadTime = 0.5f;
  request.steps = 4;
  rising.update(request, world.get(), kDt);
  EXPECT_EQ(rising.timeToGround, KartGroundProbe::kNoLanding);
  EXPECT_EQ(rising.groundHit.hitGeometry, nullptr) << "no ray was cast";
}

TEST_F(KartGround, TheSpringLiftsBelowTheLowestHeightInOneStep) {
  const KartSuspensionParameters params{5.0f, 0.5f, 0.05f};
  struct Case {
    const char* name;
    float height;
    bool active, sticky;
    float correction, spring;
  };
  // A correction closes the whole gap in one step: 0.05 - 0.049 = 0.001 m, divided by the step
  // time. The sticky case does the same down to height 0. In the last row the bracket is -1.0 from
  // the height and -0.2 from damping the starting speed of 0.4, together -1.2.
  const Case cases[] = {
      {"just below the lowest height", 0.049f, true, false, 0.001f / kDt, 0.0f},
      {"in the air", 0.3f, false, false, 0.0f, 0.0f},
      {"super-sticky pulls down at once", 0.2f, true, true, -0.2f / kDt, 0.0f},
      {"the spring pulls toward the ground", 0.2f, true, false, 0.0f, kDt * (-(5.0f * 0.2f) - 0.5f * 0.4f) * 60.0f + 0.4f},
  };
  for (const Case& c : cases) {
    KartSuspensionState state;
    // Starting from a moving spring shows that the first three cases clear the speed to 0, and
    // gives the last case something to damp.
    state.springSpeed = 0.4f;
    KartSuspensionRequest request;
    request.height = c.height;
    request.active = c.active;
    request.superSticky = c.sticky;
    state.update(request, params, kDt);
    EXPECT_NEAR(state.correctionSpeed, c.correction, 1e-4f) << c.name;
    EXPECT_NEAR(state.springSpeed, c.spring, 1e-4f) << c.name;
  }
}

struct AirTimes {
  // The bus passes only the common header. The cast holds only for a record that begins a
  // KartAirTimeMessage, so this listener may be subscribed to AIRTIME alone.
  void onAirTime(MessageRecord* record) { seen.push_back(reinterpret_cast<KartAirTimeMessage*>(record)->airTime); }
  std::vector<float> seen;
};

TEST_F(KartGround, LandingAnglesPickTheAnimationAndAirTimeCarriesTheFlight) {
  KartHandling& handling = kart->getHandling();
  // With a level ground normal, the angle of the velocity below the horizontal is the landing
  // angle itself.
  kart->getPhysics().groundNormal = {0, 1, 0, 0};
  kart->placeAt(KtMatrix4());
  struct Case {
    float degrees;
    int32_t request;
    float control;
  };
  // Landings under 10 degrees request 18; from 10 degrees on they request 17 with a control that
  // drops from 2 to 0 as the angle steepens. The control is not checked in the rows with 18.
  const Case cases[] = {{0.0f, 18, 0.0f}, {9.9f, 18, 0.0f}, {10.0f, 17, 2.0f}, {26.565f, 17, 1.0f}, {60.0f, 17, 0.0f}};
  for (const Case& c : cases) {
    const double a = c.degrees * 3.14159265358979 / 180.0;
    handling.groundProbe.airVelocity = {0, static_cast<float>(-std::sin(a)) * 10.0f, static_cast<float>(std::cos(a)) * 10.0f, 0};
    handling.animation.controls[10] = -1.0f;
    handling.landingAnimation();
    EXPECT_EQ(handling.animation.lastRequest, c.request) << c.degrees;
    if (c.request == 17) {
      EXPECT_EQ(handling.animation.controls[10], c.control) << c.degrees;
    }
  }
  // Land and take off in alternate frames: every landing posts the flight that just ended.
  AirTimes times;
  MessageDelegate listener(MessageDelegate::Callback::fromMember(&times, &AirTimes::onAirTime));
  ASSERT_EQ(bus->subscribe("AIRTIME", &listener), 0);
  // The second flight lasts a sixtieth of a second, which shows that even so short a hop is
  // posted. The take-off closing each pass lets the next one land anew.
  for (float flight : {0.5f, 1.0f / 60.0f}) {
    handling.groundProbe.lastAirTime = flight;
    handling.airEvents(true, true);
    handling.airEvents(false, true);
    EXPECT_EQ(handling.animation.lastRequest, 16) << "take-off";
  }
  EXPECT_EQ(times.seen, (std::vector<float>{0.5f, 1.0f / 60.0f}));
  // The listener and its target are locals, so they must leave the bus before the test returns, or
  // it would keep a pointer to a dead object.
  bus->unsubscribe(listener.hash, &listener);
}

// Start line: what the throttle did around the green light.
TEST_F(KartGround, TheStartOutcomeFollowsTheThrottleAroundTheGreenLight) {
  struct Case {
    const char* name;
    int releasedFrames, pressedFrames;  // before the light, in this order
    int afterFrames;                     // frames after the light before pressing (-1: never)
    int32_t outcome;
    uint32_t boost;
    int32_t animation;
  };
  // Before the light, six pressed frames boost only after a long rest; after it, a press following
  // 6 idle frames still boosts but one following 30 does not. A late boost changes the outcome and
  // the boost word, yet the animation stays at 7, requested when the light found no throttle.
  const Case cases[] = {
      {"a short press after a long rest boosts", 60, 6, -1, 1, 0x40000020u, -1},
      {"a long press spins the wheels", 10, 60, -1, 2, 0u, 10},
      {"a short press after a short rest spins too", 6, 6, -1, 2, 0u, 10},
      {"no throttle: a normal start", 60, 0, -1, 0, 0u, 7},
      {"pressed just after the light", 60, 0, 6, 1, 0x40000020u, 7},
      {"pressed too late after the light", 60, 0, 30, 0, 0u, 7},
  };
  for (const Case& c : cases) {
    KartHandling& handling = kart->getHandling();
    handling.reset();
    handling.driveState.armed = false;
    handling.startHandled = false;
    // No case expects -1, so a result left over from the previous case cannot pass for a new
    // decision.
    handling.lastStartOutcome = -1;
    handling.startBoostWord = 0;
    handling.animation = KartAnimationRequests();
    pedals(kart, 0.0f, 0.0f, 0.0f);
    // Cleared again after the pedals call, so that the released and pressed frames below start
    // with the drive unarmed, as before a green light.
    handling.driveState.armed = false;
    for (int i = 0; i < c.releasedFrames; ++i) drive(kDt);
    handling.throttleInput = 1.0f;
    for (int i = 0; i < c.pressedFrames; ++i) drive(kDt);
    // No step has run since the throttle was set to 1, so the drive never sees that press.
    if (c.pressedFrames == 0) handling.throttleInput = 0.0f;
    // This test calls the green light handler directly, so it arms the drive itself; the race
    // start test below gets there through the message.
    handling.driveState.armed = true;
    handling.onStartLightsGo();
    EXPECT_TRUE(handling.startHandled) << c.name;
    for (int i = 0; c.afterFrames >= 0 && i < c.afterFrames; ++i) drive(kDt);
    if (c.afterFrames >= 0) {
      handling.throttleInput = 1.0f;
      drive(kDt);
    }
    EXPECT_EQ(handling.lastStartOutcome, c.outcome) << c.name;
    EXPECT_EQ(handling.startBoostWord, c.boost) << c.name;
    EXPECT_EQ(handling.animation.lastRequest, c.animation) << c.name;
  }
}

TEST_F(KartGround, TheRaceStartArmsTheDriveAndRunsTheStartLineOnce) {
  KartHandling& handling = kart->getHandling();
  EXPECT_FALSE(handling.driveState.armed);
  ASSERT_EQ(system->onRaceLoaded(), 0);
  MessageRecord start;
  bus->post(&start, "RACE_FLOW_START", sizeof(start));
  // No step runs between the post and this check, so the message must take effect within the post
  // itself.
  EXPECT_TRUE(handling.driveState.armed);
  EXPECT_EQ(handling.lastStartOutcome, 0) << "no throttle at the light";
  // The marker exposes a second decision: with no throttle, another run of the start line would
  // write 0 over it. Only restartForRace clears startHandled for the next green light.
  handling.lastStartOutcome = -1;
  kart->startRace();
  EXPECT_EQ(handling.lastStartOutcome, -1) << "one decision per green light";
  kart->restartForRace();
  EXPECT_FALSE(handling.startHandled);
  system->onRaceUnloaded();
}

TEST_F(KartGround, WithoutGearListsTheRevsRunFromIdleToTheTopWithSpeed) {
  KartHandling& handling = kart->getHandling();
  EXPECT_EQ(handling.driveState.driveDirection, KartDriveState::kNone);
  EXPECT_EQ(handling.driveState.speedLimit, 0.0f) << "standing, no pedal";
  pedals(kart, 1.0f, 0.0f, 0.0f);
  float last = 0.0f;
  for (int i = 0; i < 90; ++i) {
    // The drive reads the speed the body had when the step began.
    const float speed = std::fabs(handling.getLocalForward(kart->getPhysics().getLinearVelocity()));
    drive(kDt);
    // Revs grow in a straight line from 1000 at rest to 11000 at a speed of 20 and stay there
    // beyond it; a speed of 10 gives 6000.
    const float expected = 1000.0f + std::fmin(speed / 20.0f, 1.0f) * (11000.0f - 1000.0f);
    EXPECT_NEAR(handling.driveState.rpm, expected, 1.0f) << i;
    EXPECT_GE(handling.driveState.rpm, last);
    last = handling.driveState.rpm;
  }
  // Holds only if the kart reaches a speed of about 20 within the 90 steps, so a tuning with
  // weaker acceleration would break it.
  EXPECT_NEAR(last, 11000.0f, 1.0f);
  EXPECT_EQ(handling.driveState.reportedGear(KartDriveParameters::read(kart->getParameters())), 1);
}

} // namespace

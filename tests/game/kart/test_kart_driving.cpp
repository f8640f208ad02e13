// Karts driving on the test track: the physics object and its wheel probes, the handling's
// speed, braking, steering and air rules, the drive state and the start line.
#include "kart_driving_fixture.h"
#include "kart_test_access.h"

#include "framework/network_synchronized_clock.h"
#include "kart/kart_handling_math.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"
#include "track/surface_material_properties.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>
#include <string>

namespace {
using kt_test::kDt;

float flatSpeed(const KtVector4& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

TEST_F(KartDriving, AKartRestsOnTheRoadOnFourWheels) {
  Kart* kart = settled();
  KartPhysics& physics = kart->getPhysics();
  EXPECT_EQ(physics.inAir, 0);
  EXPECT_EQ(physics.getGravityScale(), 0.0f) << "the ground carries no gravity";
  for (const KartWheelContact& contact : physics.ground) {
    EXPECT_EQ(contact.valid, 1);
    ASSERT_NE(contact.surface, nullptr);
    EXPECT_EQ(contact.surface->nameTag, material("ROAD")->name);
  }
  EXPECT_NEAR(physics.groundNormal.y, 1.0f, 1e-4f);
  const KtCollisionGeometry* worldBox = physics.worldBox->getRecord();
  const KtCollisionGeometry* kartBox = physics.kartBox->getRecord();
  EXPECT_EQ(worldBox->collisionGroup, KartPhysics::kWorldGroup);
  EXPECT_EQ(kartBox->collisionGroup, KartPhysics::kKartGroup);
  ASSERT_NE(worldBox->material, nullptr);
  EXPECT_EQ(worldBox->material->name, KtPhysics::makeTag("KART"));
  EXPECT_TRUE(kartBox->material == nullptr || kartBox->material->name != KtPhysics::makeTag("KART"));
  const float height = physics.getTransform().col[3].y;
  for (int i = 0; i < 60; ++i) drive(kDt);
  EXPECT_NEAR(physics.getTransform().col[3].y, height, 0.02f) << "the spring holds the ride height";
  EXPECT_GE(physics.groundClearance, 0.0f);
  EXPECT_LT(physics.groundClearance, 0.3f);
  EXPECT_LT(flatSpeed(physics.getLinearVelocity()), 0.01f);
}

TEST_F(KartDriving, FullThrottleReachesTheTopSpeedAndNoMore) {
  players[0].level = 15;  // halfway between the classes: 20 and 24 blend to 22
  Kart* kart = settled();
  pedals(kart, 1.0f, 0.0f, 0.0f);
  const float top = kart->getParameters().getMaxForwardSpeed();
  EXPECT_FLOAT_EQ(top, 22.0f);
  float fastest = 0.0f;
  for (int i = 0; i < 75; ++i) {
    drive(kDt);
    fastest = std::fmax(fastest, flatSpeed(kart->getHandling().velocity));
    EXPECT_LE(flatSpeed(kart->getHandling().velocity), top + 1e-3f) << i;
  }
  EXPECT_NEAR(fastest, top, 1e-3f);
  EXPECT_EQ(kart->getHandling().driveState.driveDirection, KartDriveState::kForward);
  EXPECT_GT(forward(kart), top * 0.95f) << "the body moves at the handling's speed";
}

// A replica's handling never integrates its own speed; the body moves as the peer's states
// had it. Taken over (its peer left the race), the kart drives on at the body's speed, not from
// rest, or a computer kart would crawl off where its host left it.
TEST_F(KartDriving, AReplicaTakenOverDrivesOnAtTheSpeedItHad) {
  Kart* kart = settled();
  pedals(kart, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 75; ++i) drive(kDt);
  const float speed = forward(kart);
  ASSERT_GT(speed, 15.0f);
  kart->setLocal(false);
  kart->getHandling().velocity = KtVector4{};  // what a replica's handling holds
  kart->takeOverFromPeer();
  EXPECT_TRUE(kart->isLocal());
  for (int i = 0; i < 3; ++i) {
    drive(kDt);
    EXPECT_GT(forward(kart), speed * 0.95f) << i;
  }
}

// A replica steers and leans by its sideways motion: -2 x the share of its velocity along its
// right axis, clamped to -1..1, 0 standing still; its pedals stay clear.
TEST_F(KartDriving, AReplicaSteersByItsSidewaysMotion) {
  Kart* kart = settled();
  kart->setLocal(false);
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const KtVector4 right = body.col[0], ahead = body.col[2];
  const struct Case {
    float sideways, forwards, steer;
  } kCases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {3.0f, 4.0f, -1.0f}, {-1.0f, 4.0f, 2.0f / std::sqrt(17.0f)}};
  for (const Case& c : kCases) {
    kart->getPhysics().setTransform(body);
    kart->getPhysics().setLinearVelocity({right.x * c.sideways + ahead.x * c.forwards, right.y * c.sideways + ahead.y * c.forwards,
                                          right.z * c.sideways + ahead.z * c.forwards, 0.0f});
    kart->getHandling().throttleInput = 1.0f;
    const float lean = kart->getVisualLean();
    kart->update(kDt);
    // the frame's ground step moves the body a little
    EXPECT_NEAR(kart->getSteerAmount(), c.steer, 2e-3f) << c.sideways << " " << c.forwards;
    EXPECT_EQ(kart->getHandling().throttleInput, 0.0f);
    if (c.steer != 0.0f) EXPECT_LT((kart->getVisualLean() - lean) * c.steer, 0.0f) << "the lean eases toward the steer";
  }
  kart->setLocal(true);
}

TEST_F(KartDriving, BrakingStopsWithoutReversingAndHoldingItThenReverses) {
  Kart* kart = settled();
  pedals(kart, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 40; ++i) drive(kDt);
  pedals(kart, 0.0f, 1.0f, 0.0f);
  int stoppedAt = -1;
  for (int i = 0; i < 120 && stoppedAt < 0; ++i) {
    drive(kDt);
    EXPECT_GE(kart->getHandling().localVelocity.z, 0.0f) << "never through zero within a step, frame " << i;
    if (kart->getHandling().localVelocity.z == 0.0f) stoppedAt = i;
  }
  ASSERT_GE(stoppedAt, 0);
  for (int i = 0; i < 30; ++i) drive(kDt);
  EXPECT_EQ(kart->getHandling().driveState.driveDirection, KartDriveState::kReverse);
  EXPECT_LT(kart->getHandling().localVelocity.z, 0.0f);
  EXPECT_GE(kart->getHandling().localVelocity.z, -8.0f - 1e-3f) << "the reverse limit";
}

// The kart's speed as its readers ask for it: signed from the handling for a kart simulated here,
// a ratio clamped to 0..1 (0 backward), its magnitude over the forward or the backward top speed;
// a replica's from its body, negative backward and unclamped.
TEST_F(KartDriving, TheSpeedQueriesTellSignDirectionAndSource) {
  Kart* kart = settled();
  pedals(kart, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 40; ++i) drive(kDt);
  const float top = kart->getMaxForwardSpeed();
  const float ahead = kart->getHandling().localVelocity.z;
  ASSERT_GT(ahead, 5.0f);
  EXPECT_EQ(kart->getSpeed(), ahead);
  EXPECT_FLOAT_EQ(kart->getSpeedRatio(), ahead / top);
  EXPECT_FLOAT_EQ(kart->getAbsSpeedRatio(), ahead / top);
  EXPECT_FLOAT_EQ(kart->getDirectionalSpeedRatio(), ahead / top);
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const KtVector4 v = kart->getPhysics().getLinearVelocity();
  EXPECT_FLOAT_EQ(kart->getForwardVelocity(), v.x * body.col[2].x + v.y * body.col[2].y + v.z * body.col[2].z);
  KtMatrix4 physicsTransform;
  kart->getPhysicsTransform(physicsTransform);
  EXPECT_EQ(physicsTransform.col[3].z, body.col[3].z);
  KtMatrix4 aligned;
  kart->getGroundAlignedTransform(aligned);
  EXPECT_EQ(aligned.col[3].z, body.col[3].z) << "at the body while no blend runs";
  EXPECT_NEAR(aligned.col[1].y, 1.0f, 1e-3f) << "upright on the flat road";

  pedals(kart, 0.0f, 1.0f, 0.0f);
  for (int i = 0; i < 150; ++i) drive(kDt);
  ASSERT_EQ(kart->getHandling().driveState.driveDirection, KartDriveState::kReverse);
  const float back = kart->getHandling().localVelocity.z;
  ASSERT_LT(back, -1.0f);
  EXPECT_EQ(kart->getSpeed(), back);
  EXPECT_EQ(kart->getSpeedRatio(), 0.0f) << "backward is no forward speed";
  EXPECT_FLOAT_EQ(kart->getAbsSpeedRatio(), -back / top);
  EXPECT_FLOAT_EQ(kart->getDirectionalSpeedRatio(), -back / 8.0f) << "over the backward top speed";

  kart->setLocal(false);
  kart->applyNetworkInput(false, true, false, false);
  const KtVector4 w = kart->getPhysics().getLinearVelocity();
  const float forward = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  EXPECT_FLOAT_EQ(kart->getSpeed(), forward) << "a replica reads the peers' flag, not its own drive state";
  kart->applyNetworkInput(false, true, true, false);
  const float bodySpeed = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  EXPECT_FLOAT_EQ(kart->getSpeed(), -bodySpeed) << "a replica reversing";
  EXPECT_FLOAT_EQ(kart->getSpeedForAI(kDt), -bodySpeed);
  kart->getPhysics().setLinearVelocity({0.0f, 0.0f, 2.0f * top, 0.0f});
  EXPECT_FLOAT_EQ(kart->getAbsSpeedRatio(), 2.0f) << "a replica's ratio is not clamped";
  kart->setLocal(true);
}

// A pushed kart is not driving faster: the computer drivers read its speed less the displacement
// the handling turns into velocity this frame.
TEST_F(KartDriving, TheDriversSpeedLeavesOutAPendingDisplacement) {
  Kart* kart = settled();
  pedals(kart, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 40; ++i) drive(kDt);
  KartHandling& h = kart->getHandling();
  EXPECT_EQ(kart->getSpeedForAI(kDt), h.localVelocity.z) << "nothing pending";
  h.addPendingDisplacement({0.0f, 0.0f, 0.1f, 0.0f}, {});
  const KtVector4 v = kart->getPhysics().getLinearVelocity();
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float along = (h.velocity.x * v.x + h.velocity.y * v.y + h.velocity.z * v.z) / length;
  EXPECT_FLOAT_EQ(kart->getSpeedForAI(kDt), along - 0.1f / kDt);
  EXPECT_EQ(kart->getSpeedForAI(0.0f), h.localVelocity.z) << "no time: the handling's speed";
}

TEST_F(KartDriving, StepsOfNoTimeDoNothingAndAnUnarmedKartDoesNotTurn) {
  Kart* kart = settled();
  KartHandling& handling = kart->getHandling();
  handling.steerInput = 1.0f;
  handling.throttleInput = 1.0f;
  const float since = handling.timeSinceReset;
  for (float dt : {0.0f, -0.5f}) {
    handling.step(dt);
    EXPECT_EQ(handling.timeSinceReset, since);
    EXPECT_EQ(handling.yawRate, 0.0f);
  }
  for (int i = 0; i < 20; ++i) drive(kDt);
  EXPECT_FALSE(handling.driveState.armed);
  EXPECT_EQ(handling.yawRate, 0.0f) << "not armed: no steering";
  EXPECT_EQ(handling.driveState.driveDirection, KartDriveState::kNone) << "nor any drive";
  pedals(kart, 1.0f, 0.0f, 1.0f);
  for (int i = 0; i < 20; ++i) drive(kDt);
  EXPECT_GT(handling.yawRate, 0.0f);
}

TEST_F(KartDriving, GravityScaleThreeInTheAirAndNoneOnTheGround) {
  Kart* kart = settled();
  KtMatrix4 high = kart->getPhysics().getTransform();
  high.col[3].y += 6.0f;
  kart->resetTo(high);
  drive(kDt);
  drive(kDt);
  EXPECT_EQ(kart->getPhysics().inAir, 1);
  EXPECT_EQ(kart->getPhysics().getGravityScale(), KartHandling::kAirGravityScale);
  int landed = -1;
  for (int i = 0; i < 120 && landed < 0; ++i) {
    drive(kDt);
    if (kart->getPhysics().inAir == 0) landed = i;
  }
  ASSERT_GE(landed, 0) << "the kart falls back onto the road";
  drive(kDt);
  EXPECT_EQ(kart->getPhysics().getGravityScale(), 0.0f);
  EXPECT_GT(kart->getHandling().groundProbe.lastAirTime, 0.3f);
}

// A reset between the karts' step and the physics step (where a race puts its karts on the grid)
// leaves nothing of before: a kart that rested on the road, with its gravity off, falls on that
// step exactly as one reset from the air does.
TEST_F(KartDriving, AResetKartFallsTheSameWhereverItWasBefore) {
  Kart* kart = settled();
  ASSERT_EQ(kart->getPhysics().getGravityScale(), 0.0f);
  KtMatrix4 grid = kart->getPhysics().getTransform();
  grid.col[3].y += 0.5f;
  float fall[2] = {};
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {  // the same reset from the air
      KtMatrix4 high = grid;
      high.col[3].y += 6.0f;
      kart->resetTo(high);
      drive(kDt);
      drive(kDt);
      ASSERT_EQ(kart->getPhysics().inAir, 1);
    }
    frame(kDt);
    kart->resetTo(grid);
    world->step(kDt);
    for (int phase = 0; phase < 5; ++phase) world->advanceStep();
    world->finishStep();
    fall[run] = kart->getPhysics().getLinearVelocity().y;
  }
  EXPECT_LT(fall[0], 0.0f) << "the reset kart is in the air and falls";
  EXPECT_EQ(fall[0], fall[1]);
}

TEST_F(KartDriving, ABodyWhoseTransformIsNotANumberIsRebuiltWhereItLastWasGood) {
  Kart* kart = settled();
  const KtMatrix4 good = kart->getPhysics().getTransform();
  KtMatrix4 broken = good;
  broken.col[3].x = std::nanf("");
  kart->getPhysics().body->setTransform(broken, 1);
  KtCaptureLog log;
  drive(kDt);
  EXPECT_TRUE(log.contains("not a number; rebuilding"));
  ASSERT_NE(kart->getPhysics().body, nullptr);
  EXPECT_TRUE(KartPhysics::isFinite(kart->getPhysics().getTransform()));
  EXPECT_NEAR(kart->getPhysics().getTransform().col[3].x, good.col[3].x, 0.01f);
  for (int i = 0; i < 30; ++i) drive(kDt);
  EXPECT_EQ(kart->getPhysics().inAir, 0) << "back on the road";
}

// Without tuning (no box size) a kart gets no body, says so, and stays where it was placed.
TEST_F(KartTestWorld, AKartWithoutTuningHasNoBodyAndStaysPut) {
  system->setPhysicsWorld(world.get());
  KtCaptureLog log;
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(kart->getPhysics().body, nullptr);
  EXPECT_TRUE(log.contains("no physics body"));
  const KtVector4 placed = kart->getWorldTransform()->col[3];
  for (int i = 0; i < 10; ++i) drive(kDt);
  EXPECT_EQ(kart->getWorldTransform()->col[3].y, placed.y);
}

struct TerrainHits {
  void onHit(MessageRecord* record) {
    const auto* message = reinterpret_cast<KartTerrainCollisionMessage*>(record);
    ++count;
    intensity = std::fmax(intensity, message->intensity);
    kart = message->kart;
  }
  int count = 0;
  float intensity = 0.0f;
  Kart* kart = nullptr;
};

// Driving into the wall round the second bend: a wall contact with its time and the terrain
// message; two karts pushed together touch without that message.
TEST_F(KartDriving, WallsAndOtherKartsAreTouchedAndToldApart) {
  Kart* kart = settled();
  KtMatrix4 facingWall;  // at the second bend's apex, nose toward the wall 9 m away
  facingWall.col[0] = {-1, 0, 0, 0};
  facingWall.col[2] = {0, 0, -1, 0};
  facingWall.col[3] = {0.0f, 0.3f, -212.0f, 1};
  kart->resetTo(facingWall);
  TerrainHits hits;
  MessageDelegate listener(MessageDelegate::Callback::fromMember(&hits, &TerrainHits::onHit));
  ASSERT_EQ(bus->subscribe("COLLISIONWITHTERRAIN", &listener), 0);
  pedals(kart, 1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 90 && hits.count == 0; ++i) drive(kDt);
  EXPECT_GT(hits.count, 0);
  EXPECT_EQ(hits.kart, kart);
  EXPECT_GT(hits.intensity, 0.0f);
  EXPECT_LE(hits.intensity, 10.0f);
  EXPECT_GE(KartTestAccess::lastWallContactTime(*kart), 0.0f);
  EXPECT_GT(kart->getPhysics().getTransform().col[3].z, -221.0f) << "the wall holds";

  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(other, nullptr);
  KtMatrix4 beside = facingWall;
  beside.col[3].x += 1.1f;  // the kart-to-kart boxes overlap
  beside.col[3].z += 4.0f;
  facingWall.col[3].z += 4.0f;
  kart->resetTo(facingWall);
  other->resetTo(beside);
  pedals(kart, 0.0f, 0.0f, 0.0f);
  hits.count = 0;
  for (int i = 0; i < 3; ++i) drive(kDt);
  EXPECT_GE(KartTestAccess::lastKartContactTime(*kart), 0.0f);
  EXPECT_TRUE(kart->getPhysics().touchingKart);
  ASSERT_EQ(kart->getPhysics().touchingCount, 1u);
  EXPECT_EQ(kart->getPhysics().touchingObjects[0], other->getGameObject());
  EXPECT_EQ(hits.count, 0) << "karts are no terrain";
  bus->unsubscribe(listener.hash, &listener);
}

TEST_F(KartDriving, CollisionYawDecaysToZeroAndNeverPast) {
  Kart* kart = settled();
  kart->getHandling().collisionYawRate = 50.0f;
  kart->getHandling().step(0.25f);
  EXPECT_EQ(kart->getHandling().collisionYawRate, 25.0f);
  EXPECT_EQ(kart->getHandling().collisionYawRateNext, 0.0f);
  kart->getHandling().step(0.25f);
  EXPECT_EQ(kart->getHandling().collisionYawRate, 0.0f);
}

TEST_F(KartDriving, WheelRaysSkipTheKartsOwnBoxesAndComputerKartsProbeTwoWheelsAFrame) {
  Kart* human = settled();
  Kart* computer = spawn(1, &entrants[1]);
  ASSERT_NE(computer, nullptr);
  for (int i = 0; i < 30; ++i) drive(kDt);
  for (const KartWheelContact& contact : human->getPhysics().probes) EXPECT_EQ(contact.age, 0.0f);
  int fresh = 0;
  for (const KartWheelContact& contact : computer->getPhysics().probes) fresh += contact.age == 0.0f ? 1 : 0;
  EXPECT_EQ(fresh, 2) << "two of four wheels probed this frame";
  EXPECT_EQ(computer->getPhysics().inAir, 0);
}

} // namespace

// Snapping puts the kart on the road under its last safe transform; with no ground within 3 m
// it still goes there, unchanged.
TEST_F(KartDriving, SnappingToTheGroundTeleportsEitherWay) {
  Kart* kart = settled();
  const KtMatrix4 resting = kart->getPhysics().getTransform();
  struct Case {
    const char* name;
    float raise;
    bool grounded;
  };
  const Case cases[] = {{"a metre above the road", 1.0f, true}, {"far above it", 50.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KartEventCount resets(*bus, "KARTRESETTRIGGERED");
    const int32_t counter = kart->getResetCounter();
    KtMatrix4 target = resting;
    target.col[3].y += c.raise;
    KartTestAccess::lastSafeTransform(*kart) = target;
    kart->snapToGround();
    EXPECT_EQ(resets.count, 1);
    EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4);
    const KtVector4 at = kart->getPhysics().getTransform().col[3];
    EXPECT_NEAR(at.x, resting.col[3].x, 1e-3f);
    EXPECT_NEAR(at.z, resting.col[3].z, 1e-3f);
    if (c.grounded) {
      EXPECT_LT(at.y, target.col[3].y - 0.5f) << "brought down to the road";
      EXPECT_NEAR(at.y, resting.col[3].y, 0.5f);
      EXPECT_NEAR(KartTestAccess::lastSafeTransform(*kart).col[1].y, 1.0f, 0.05f) << "upright on the flat road";
    } else {
      EXPECT_FLOAT_EQ(at.y, target.col[3].y);
    }
    for (int i = 0; i < 30; ++i) drive(kDt);
  }
}

// Simulated bodies over time: integration under gravity, rotation and its orthonormality,
// drag, the wake rule, sleep timers, kinds and freeze distances.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Body = KtPhysicsSimBody;

class SimBodyTest : public KtTestWorld {
protected:
  // A body of one sphere of the given mass; adjust tunes the description first.
  KtPhysicsRigidBody* massBody(float mass, void (*adjust)(KtPhysicsRigidBodyDesc&) = nullptr) {
    KtPhysicsGeometryDesc g;
    g.typeParams.f[0] = 0.5f;
    g.massOrDensity = mass;
    KtPhysicsRigidBodyDesc d;
    d.geometries[0] = world->createSphereGeometry(g);
    d.geometryCount = 1;
    d.startSimulated = 1;
    if (adjust != nullptr) adjust(d);
    return world->createRigidBody(d);
  }

  // What the island solver does with the accumulated force over one step.
  static void applyForce(Body* b, float dt) {
    b->linearVelocity.x += b->force.x * b->inverseMass * dt;
    b->linearVelocity.y += b->force.y * b->inverseMass * dt;
    b->linearVelocity.z += b->force.z * b->inverseMass * dt;
    Body::clearForce(b);
  }

  static float columnDot(const KtMatrix4& m, int a, int b) {
    return m.col[a].x * m.col[b].x + m.col[a].y * m.col[b].y + m.col[a].z * m.col[b].z;
  }
};

TEST_F(SimBodyTest, FallingBodyMatchesTheStepByStepSum) {
  KtPhysicsRigidBody* handle = massBody(2.0f);
  ASSERT_NE(handle, nullptr);
  Body* b = handle->getRecord();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 60; ++i) {
    Body::applyWorldForces(b, dt, simulation().gravity);
    applyForce(b, dt);
    Body::integrate(b, dt, nullptr, 1);
  }
  // v_k = k g dt, y = sum of v_k dt = g dt^2 n (n + 1) / 2.
  const double g = -9.81, h = 1.0 / 60.0;
  EXPECT_NEAR(b->linearVelocity.y, g * h * 60, 1e-4);
  EXPECT_NEAR(b->comFrame.col[3].y, g * h * h * 60 * 61 / 2, 1e-4);
  KtVector4 position;
  handle->getPosition(position);
  EXPECT_FLOAT_EQ(position.y, b->comFrame.col[3].y);  // centre of mass at the origin
  KtMatrix4 geometryAt;
  handle->getFirstGeometry()->getTransform(geometryAt);
  EXPECT_FLOAT_EQ(geometryAt.col[3].y, position.y);
  EXPECT_NEAR(b->firstGeometry->sweep.y, -g * h * h * 60, 1e-4) << "previous minus new centre";
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, SpinningNomineeKeepsOrthonormalColumns) {
  KtPhysicsRigidBody* handle = massBody(1.0f);
  Body* b = handle->getRecord();
  b->angularVelocity = {0.3f, 11.0f, -7.0f, 0.0f};
  for (int i = 0; i < 5000; ++i) Body::integrate(b, 1.0f / 60.0f, b, 0);
  const KtMatrix4& m = b->comFrame;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(columnDot(m, c, c), 1.0f, 1e-5f) << "column " << c;
  EXPECT_NEAR(columnDot(m, 0, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(columnDot(m, 0, 2), 0.0f, 1e-5f);
  EXPECT_NEAR(columnDot(m, 1, 2), 0.0f, 1e-5f);
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, MirroredMatrixStaysMirrored) {
  KtPhysicsRigidBody* handle = massBody(1.0f);
  Body* b = handle->getRecord();
  b->comFrame.col[0] = {1.1f, 0.1f, 0.0f, 0.0f};
  b->comFrame.col[1] = {0.0f, 0.9f, 0.2f, 0.0f};
  b->comFrame.col[2] = {0.0f, 0.0f, -1.0f, 0.0f};
  Body::orthonormalise(b);
  const KtMatrix4& m = b->comFrame;
  const float handedness = m.col[2].x * (m.col[0].y * m.col[1].z - m.col[0].z * m.col[1].y) +
                           m.col[2].y * (m.col[0].z * m.col[1].x - m.col[0].x * m.col[1].z) +
                           m.col[2].z * (m.col[0].x * m.col[1].y - m.col[0].y * m.col[1].x);
  EXPECT_NEAR(handedness, -1.0f, 1e-5f);
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, TinyAngularSpeedKeepsTheRotationExactly) {
  KtPhysicsRigidBody* handle = massBody(1.0f);
  Body* b = handle->getRecord();
  b->comFrame.col[0] = {0.6f, 0.8f, 0.0f, 0.0f};
  b->comFrame.col[1] = {-0.8f, 0.6f, 0.0f, 0.0f};
  b->angularVelocity = {1e-17f, 0.0f, 0.0f, 0.0f};
  KtMatrix4 before = b->comFrame;
  for (int i = 0; i < 1000; ++i) Body::integrate(b, 1.0f / 60.0f, b, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(memcmp(&before.col[c], &b->comFrame.col[c], sizeof(KtVector4)), 0);
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, WholeTurnsAreReducedAway) {
  KtPhysicsRigidBody* a = massBody(1.0f);
  KtPhysicsRigidBody* b = massBody(1.0f);
  const float dt = 0.5f;
  a->getRecord()->angularVelocity = {0.0f, 0.0f, 0.4f / dt, 0.0f};
  b->getRecord()->angularVelocity = {0.0f, 0.0f, (0.4f + 3.0f * 6.28318530718f) / dt, 0.0f};
  Body::integrate(a->getRecord(), dt, nullptr, 0);
  Body::integrate(b->getRecord(), dt, nullptr, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(a->getRecord()->comFrame.col[c].x, b->getRecord()->comFrame.col[c].x, 1e-5f);
    EXPECT_NEAR(a->getRecord()->comFrame.col[c].y, b->getRecord()->comFrame.col[c].y, 1e-5f);
  }
  EXPECT_NEAR(a->getRecord()->comFrame.col[0].y, std::sin(0.4f), 1e-5f);
  world->destroyObject(a);
  world->destroyObject(b);
}

TEST_F(SimBodyTest, HugeLinearDragStopsWithoutReversing) {
  KtPhysicsRigidBody* handle = massBody(3.0f, [](KtPhysicsRigidBodyDesc& d) {
    d.linearDrag = 1e6f;
    d.gravityScale = 0.0f;
  });
  Body* b = handle->getRecord();
  b->linearVelocity = {10.0f, 0.0f, 0.0f, 0.0f};
  const float dt = 1.0f / 60.0f;
  Body::applyWorldForces(b, dt, simulation().gravity);
  applyForce(b, dt);
  EXPECT_NEAR(b->linearVelocity.x, 0.0f, 1e-5f);
  EXPECT_GE(b->linearVelocity.x, -1e-5f);
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, DirectionalDragTakesTheNegativeCoefficientOnlyForNegativeSpeed) {
  KtPhysicsRigidBody* handle = massBody(1.0f, [](KtPhysicsRigidBodyDesc& d) {
    d.dragPositive[0] = 1.0f;
    d.dragNegative[0] = 5.0f;
    d.gravityScale = 0.0f;
  });
  Body* b = handle->getRecord();
  const float dt = 1.0f / 60.0f;
  b->linearVelocity = {2.0f, 0.0f, 0.0f, 0.0f};
  Body::applyWorldForces(b, dt, simulation().gravity);
  EXPECT_FLOAT_EQ(b->force.x, -4.0f);
  Body::clearForce(b);
  b->linearVelocity = {-2.0f, 0.0f, 0.0f, 0.0f};
  Body::applyWorldForces(b, dt, simulation().gravity);
  EXPECT_FLOAT_EQ(b->force.x, 20.0f);
  world->destroyObject(handle);
}

TEST_F(SimBodyTest, SleepingBodyUnderGravityWakesOnlyAtTheForceThreshold) {
  KtPhysicsRigidBody* below = massBody(2.0f, [](KtPhysicsRigidBodyDesc& d) {
    d.startSimulated = 0;
    d.sleepForce = 19.7f;
  });
  Body* b = below->getRecord();
  Body::applyWorldForces(b, 1.0f / 60.0f, simulation().gravity);
  EXPECT_EQ(b->listIndex, -1);
  EXPECT_EQ(b->force.y, 0.0f);
  EXPECT_FALSE(b->hasState(KtPhysicsBodyStateFlags::forceApplied));

  KtPhysicsRigidBody* at = massBody(2.0f, [](KtPhysicsRigidBodyDesc& d) {
    d.startSimulated = 0;
    d.sleepForce = 19.62f;
  });
  KtPhysicsRigidBody* partner = massBody(1.0f, [](KtPhysicsRigidBodyDesc& d) { d.startSimulated = 0; });
  Body* a = at->getRecord();
  Body* p = partner->getRecord();
  KtPhysicsIsland::addBody(&a->island, p);
  a->linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  p->angularVelocity = {0.0f, 2.0f, 0.0f, 0.0f};
  Body::applyWorldForces(a, 1.0f / 60.0f, simulation().gravity);
  EXPECT_EQ(a->listIndex, 0);
  EXPECT_EQ(p->listIndex, 0) << "the whole island wakes";
  EXPECT_EQ(a->linearVelocity.x, 0.0f);
  EXPECT_EQ(p->angularVelocity.y, 0.0f);
  EXPECT_FLOAT_EQ(a->force.y, -19.62f);
  world->destroyObject(below);
  world->destroyObject(at);
  world->destroyObject(partner);
}

struct SleepCase {
  const char* name;
  float timeToSleep;
  int steps;
  int expected;
  float timer;
};

TEST_F(SimBodyTest, SleepTimer) {
  const SleepCase cases[] = {
      {"never", FLT_MAX, 100, 0, 0.0f},
      {"not yet", 1.0f, 30, 0, 0.5f},
      {"asleep, timer clamped", 0.25f, 30, 1, 0.25f},
  };
  for (const SleepCase& c : cases) {
    KtPhysicsRigidBody* handle = massBody(1.0f);
    Body* b = handle->getRecord();
    b->timeToSleep = c.timeToSleep;
    b->sleepThresholds[0] = 0.01f;
    b->sleepThresholds[1] = 0.01f;
    int result = 0;
    for (int i = 0; i < c.steps; ++i) result = Body::updateSleepTimer(b, 1.0f / 60.0f);
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_NEAR(b->sleepTimer, c.timer, 1e-5f) << c.name;
    b->linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Body::updateSleepTimer(b, 1.0f / 60.0f), 0) << c.name;
    EXPECT_EQ(b->sleepTimer, 0.0f) << c.name << ": moving resets the timer";
    world->destroyObject(handle);
  }
}

struct KindCase {
  int32_t kind;
  uint32_t flags;
  bool infinite;
};

TEST_F(SimBodyTest, KindsSetFlagsAndInfiniteMass) {
  const KindCase cases[] = {{0, 31u, false}, {1, 8u, true}, {2, 0u, true}, {3, 29u, false}, {7, 0xffffffffu, false}};
  for (const KindCase& c : cases) {
    static int32_t kind;
    kind = c.kind;
    KtPhysicsRigidBody* handle = massBody(2.0f, [](KtPhysicsRigidBodyDesc& d) { d.motionType = kind; });
    Body* b = handle->getRecord();
    EXPECT_EQ(b->kindFlags, c.flags) << "kind " << c.kind;
    EXPECT_EQ(b->mass, c.infinite ? FLT_MAX : 2.0f) << "kind " << c.kind;
    EXPECT_EQ(b->inverseMass, c.infinite ? 0.0f : 0.5f) << "kind " << c.kind;
    EXPECT_EQ(b->gravityScale, c.infinite ? 0.0f : 1.0f) << "kind " << c.kind;
    if (c.kind == 3) {
      b->angularDrag = 1.0f;
      b->angularVelocity = {0.0f, 5.0f, 0.0f, 0.0f};
      Body::applyWorldForces(b, 1.0f / 60.0f, simulation().gravity);
      EXPECT_EQ(b->torque.y, 0.0f) << "a body that never rotates takes no torque";
    }
    world->destroyObject(handle);
  }
}

struct FreezeCase {
  const char* name;
  float given;
  float stored;
  uint32_t observers;
  float observerDistance;
  int32_t beyond;
};

TEST_F(SimBodyTest, FreezeDistances) {
  const FreezeCase cases[] = {
      {"negative: never", -1.0f, -1.0f, 0, 0.0f, 0},
      {"unset, no observers", FLT_MAX, FLT_MAX, 0, 0.0f, 1},
      {"unset, far observer", FLT_MAX, FLT_MAX, 1, 1e6f, 0},
      {"near observer", 10.0f, 100.0f, 1, 5.0f, 0},
      {"far observer", 10.0f, 100.0f, 1, 20.0f, 1},
  };
  for (const FreezeCase& c : cases) {
    static float given;
    given = c.given;
    KtPhysicsRigidBody* handle = massBody(1.0f, [](KtPhysicsRigidBodyDesc& d) { d.freezeDistance = given; });
    Body* b = handle->getRecord();
    EXPECT_EQ(b->freezeDistance, c.stored) << c.name;
    EXPECT_EQ(Body::hasFreezeDistance(b), c.given >= 0.0f ? 1 : 0) << c.name;
    const KtVector4 observer = {c.observerDistance, 0.0f, 0.0f, 1.0f};
    const float scaleOne = 1.0f;
    EXPECT_EQ(Body::isBeyondFreezeDistance(b, c.observers, &observer, &scaleOne), c.beyond) << c.name;
    world->destroyObject(handle);
  }
}

TEST_F(SimBodyTest, DecelerationAndLimits) {
  KtPhysicsRigidBody* handle = massBody(1.0f, [](KtPhysicsRigidBodyDesc& d) {
    d.linearDeceleration = 6.0f;
    d.angularDeceleration[1] = 60.0f;
    d.maxLinearSpeed = 2.0f;
    d.maxAngularSpeed[0] = 1.0f;
  });
  Body* b = handle->getRecord();
  b->linearVelocity = {3.0f, 4.0f, 0.0f, 0.0f};
  b->angularVelocity = {-5.0f, 0.5f, 0.0f, 0.0f};
  Body::applyDeceleration(b, 0.5f);  // d = 3 along the velocity, 30 on y
  EXPECT_NEAR(b->linearVelocity.x, 1.2f, 1e-5f);
  EXPECT_NEAR(b->linearVelocity.y, 1.6f, 1e-5f);
  EXPECT_EQ(b->angularVelocity.y, 0.0f);
  EXPECT_EQ(b->angularVelocity.x, -5.0f) << "axes without deceleration keep their speed";
  Body::clampVelocities(b);
  EXPECT_NEAR(std::sqrt(b->linearVelocity.x * b->linearVelocity.x + b->linearVelocity.y * b->linearVelocity.y), 2.0f,
              1e-5f);
  EXPECT_EQ(b->angularVelocity.x, -1.0f) << "limited with its sign";
  world->destroyObject(handle);
}

} // namespace

namespace {

uint64_t fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Five spinning, dragged bodies under gravity for four seconds; the nominee walks the
// all-bodies list as the step pipeline will.
TEST_F(SimBodyTest, FourSecondsOfBodiesGiveTheGoldenHash) {
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < 5; ++i) {
    static int index;
    index = i;
    bodies.push_back(massBody(1.0f + static_cast<float>(i), [](KtPhysicsRigidBodyDesc& d) {
      const float f = static_cast<float>(index);
      d.linearDrag = 0.01f * f;
      d.angularDrag = 0.02f;
      d.dragNegative[1] = 0.05f;
      d.linearDeceleration = 0.1f;
      d.maxAngularSpeed[2] = 3.0f;
      d.angularVelocity = {0.5f * f, 1.0f + f, -2.0f + 0.3f * f, 0.0f};
      d.linearVelocity = {f, 2.0f, -f, 0.0f};
      d.transform = ktTranslation(f, 10.0f, 0.0f);
      d.hasTransform = 1;
    }));
  }
  const float dt = 1.0f / 60.0f;
  Body* nominee = nullptr;
  for (int step = 0; step < 240; ++step) {
    nominee = nominee != nullptr && nominee->nextInAll != nullptr ? nominee->nextInAll : simulation().allBodies;
    for (KtPhysicsRigidBody* h : bodies) Body::integrate(h->getRecord(), dt, nominee, 1);
    for (KtPhysicsRigidBody* h : bodies) {
      Body* b = h->getRecord();
      Body::applyWorldForces(b, dt, simulation().gravity);
      applyForce(b, dt);
      Body::clearTorque(b);
      Body::applyDeceleration(b, dt);
      Body::clampVelocities(b);
    }
  }
  uint64_t hash = 14695981039346656037ull;
  for (KtPhysicsRigidBody* h : bodies) {
    const Body* b = h->getRecord();
    hash = fnv(hash, &b->comFrame, sizeof(b->comFrame));
    hash = fnv(hash, &b->linearVelocity, sizeof(b->linearVelocity));
    hash = fnv(hash, &b->angularVelocity, sizeof(b->angularVelocity));
  }
  EXPECT_EQ(hash, 4800201594459522914ull) << hash;
  for (KtPhysicsRigidBody* h : bodies) world->destroyObject(h);
}

} // namespace

// The kart run of the track benchmark: a 150 kg box driven for a minute of steps around a
// cooked track of about 50,000 triangles, four wheel rays a step; one golden hash of the final
// state with the pass on the stepping thread and on three workers.
#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_test_world.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
using namespace KtPhysicsMath;

constexpr float kRadius = 150.0f;
constexpr int kSteps = 3600;

const std::vector<uint8_t>& trackBlock() {
  static const std::vector<uint8_t> block = ktCookMesh(ktTrackSoup(kRadius, 14.0f, 2100, 10));
  return block;
}

struct RunResult {
  uint64_t hash = 1469598103934665603ull;
  uint32_t rayHits = 0;
  KtVector4 position;
};

RunResult runTrack(KtWorkerSet* workers) {
  RunResult result;
  KtPhysicsWorldDesc desc = ktWorkerWorldDesc(workers);
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  const std::vector<uint8_t>& block = trackBlock();
  KtPhysicsFixedObject* track = ktMakeFixedMesh(world, block);
  EXPECT_NE(track, nullptr);
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = {0.75f, 0.25f, 0.5f, 0};
  g.massOrDensity = 150.0f;
  g.rayQueryable = 1;
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = world.createBoxGeometry(g, nullptr);
  d.geometryCount = 1;
  d.transform = ktTranslation(kRadius, 0.6f, 0);
  d.hasTransform = 1;
  d.startSimulated = 1;
  KtPhysicsRigidBody* kart = world.createRigidBody(d);
  EXPECT_NE(kart, nullptr);
  const float corners[4][2] = {{-0.7f, -0.45f}, {0.7f, -0.45f}, {-0.7f, 0.45f}, {0.7f, 0.45f}};
  for (int s = 0; s < kSteps; ++s) {
    KtMatrix4 pose;
    kart->getTransform(pose);
    KtVector4 v;
    kart->getLinearVelocity(v);
    float impulse[3];
    ktTrackDriveImpulse(&pose.col[3].x, &v.x, 150.0f, kRadius, impulse);
    const KtVector4 j = direction(impulse[0], impulse[1], impulse[2]);
    kart->applyImpulse(&j);
    for (const auto& c : corners) {
      const KtVector4 start = transform(pose, point(c[0], 0.0f, c[1]));
      const KtVector4 end = sub(start, direction(0, 1.5f, 0));
      float fraction = 1.0f;
      KtVector4 normal;
      uint32_t surface = 0;
      if (world.castRay(start, end, 0x40, fraction, normal, surface) != nullptr) ++result.rayHits;
      ktMixFloat(result.hash, fraction);
    }
    world.step(1.0f / 60.0f);
    for (int k = 0; k < 5; ++k) world.advanceStep();
    world.finishStep();
  }
  KtMatrix4 pose;
  kart->getTransform(pose);
  KtVector4 v;
  kart->getLinearVelocity(v);
  for (const KtVector4& c : pose.col)
    for (float x : {c.x, c.y, c.z}) ktMixFloat(result.hash, x);
  for (float x : {v.x, v.y, v.z}) ktMixFloat(result.hash, x);
  result.position = pose.col[3];
  world.destroyObject(kart);
  world.destroyObject(track);
  return result;
}

TEST(TrackRun, TheKartLapsTheCookedTrackWithOneHashOnAnyWorkerCount) {
  const RunResult alone = runTrack(nullptr);
  KtTestWorkers workers(3);
  const RunResult threaded = runTrack(workers.set());
  // A minute at 12 m/s is about three quarters of a lap, on the road the whole way.
  const float r = std::sqrt(alone.position.x * alone.position.x + alone.position.z * alone.position.z);
  EXPECT_NEAR(r, kRadius, 5.0f);
  EXPECT_GT(alone.position.y, -1.0f);
  EXPECT_GT(alone.rayHits, 4u * kSteps * 9 / 10);
  EXPECT_EQ(alone.hash, threaded.hash);
  EXPECT_EQ(alone.hash, 0x669dbaa5fa67ef57ull) << std::hex << alone.hash;
}
} // namespace

// A kart-sized box (1.5 x 0.5 x 1 m, 150 kg) driven for 3,600 steps of 1/60 s around a cooked
// track of about 50,000 triangles with four wheel rays a step, through the world's step, beside
// Bullet with the same triangles as a BVH triangle mesh, the same driver and the same rays.
// Bullet's box catches on the seams between the track's triangles and tumbles off the road
// unless its contacts are adjusted with the mesh's internal-edge info, so the reference row
// uses that info: both karts then drive the whole lap upright on the road. The row without
// it is kept, named apart, to show the difference (its kart is mostly in the air).
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

#include "kt_physics_cook.h"

#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {
constexpr float kRadius = 150.0f;
constexpr int kSteps = 3600;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kMass = 150.0f;
constexpr float kCorners[4][2] = {{-0.7f, -0.45f}, {0.7f, -0.45f}, {-0.7f, 0.45f}, {0.7f, 0.45f}};

const KtCookSoup& trackSoup() {
  static const KtCookSoup soup = ktTrackSoup(kRadius, 14.0f, 2100, 10);
  return soup;
}

const std::vector<uint8_t>& trackBlock() {
  static const std::vector<uint8_t> block = ktCookMesh(trackSoup());
  return block;
}

KtVector4 at(const KtMatrix4& m, float x, float y, float z) {
  KtVector4 p;
  p.x = m.col[0].x * x + m.col[1].x * y + m.col[2].x * z + m.col[3].x;
  p.y = m.col[0].y * x + m.col[1].y * y + m.col[2].y * z + m.col[3].y;
  p.z = m.col[0].z * x + m.col[1].z * y + m.col[2].z * z + m.col[3].z;
  p.w = 1.0f;
  return p;
}

void KovaTrack(benchmark::State& state) {
  const std::vector<uint8_t>& block = trackBlock();
  uint32_t hits = 0;
  uint32_t upright = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KtPhysicsWorldDesc desc;
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = &KtMemorySystem::getDefault();
    auto world = std::make_unique<KtPhysicsWorld>(desc);
    if (world->init(desc) != KtErr::kOk) {
      state.SkipWithError("world");
      return;
    }
    KtPhysicsGeometryDesc m;
    m.typeParams.p[0] = block.data();
    m.typeParams.u[2] = static_cast<uint32_t>(block.size());
    m.rayQueryable = 1;
    KtPhysicsFixedObjectDesc f;
    f.geometries[0] = world->createMeshGeometry(m);
    f.geometryCount = 1;
    f.hasTransform = 1;
    (void)world->createFixedObject(f);  // the world ends it
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = {0.75f, 0.25f, 0.5f, 0};
    g.massOrDensity = kMass;
    g.rayQueryable = 1;
    KtPhysicsRigidBodyDesc d;
    d.geometries[0] = world->createBoxGeometry(g, nullptr);
    d.geometryCount = 1;
    d.transform.col[3] = {kRadius, 0.6f, 0, 1};
    d.hasTransform = 1;
    d.startSimulated = 1;
    KtPhysicsRigidBody* kart = world->createRigidBody(d);
    hits = 0;
    upright = 0;
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) {
      KtMatrix4 pose;
      kart->getTransform(pose);
      if (pose.col[1].y > 0.9f) ++upright;
      KtVector4 v;
      kart->getLinearVelocity(v);
      float impulse[3];
      ktTrackDriveImpulse(&pose.col[3].x, &v.x, kMass, kRadius, impulse);
      const KtVector4 j = {impulse[0], impulse[1], impulse[2], 0};
      kart->applyImpulse(&j);
      for (const auto& c : kCorners) {
        const KtVector4 start = at(pose, c[0], 0.0f, c[1]);
        const KtVector4 end = {start.x, start.y - 1.5f, start.z, 1};
        float fraction = 1.0f;
        KtVector4 normal;
        uint32_t surface = 0;
        if (world->castRay(start, end, 0x40, fraction, normal, surface) != nullptr) ++hits;
      }
      world->step(kDt);
      for (int k = 0; k < 5; ++k) world->advanceStep();
      world->finishStep();
    }
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["rayHits"] = static_cast<double>(hits);
  state.counters["uprightSteps"] = static_cast<double>(upright);
}

// Bullet's hook for contacts against meshes: the contact's normal is bent back to the face
// where it came from an internal edge, as Bullet's own demos of vehicles on meshes do.
bool adjustEdgeContact(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                       const btCollisionObjectWrapper* second, int part, int index) {
  btAdjustInternalEdgeContacts(point, second, first, part, index);
  return true;
}

void runRefTrack(benchmark::State& state, bool edgeInfo) {
  const KtCookSoup& soup = trackSoup();
  std::vector<int> indices(soup.indices.begin(), soup.indices.end());
  btTriangleIndexVertexArray array(static_cast<int>(soup.triangleCount()), indices.data(), 3 * sizeof(int),
                                   static_cast<int>(soup.vertexCount()), const_cast<float*>(soup.vertices.data()),
                                   3 * sizeof(float));
  btBvhTriangleMeshShape trackShape(&array, true);
  btTriangleInfoMap edges;
  if (edgeInfo) btGenerateInternalEdgeInfo(&trackShape, &edges);
  ContactAddedCallback previousCallback = gContactAddedCallback;
  gContactAddedCallback = edgeInfo ? adjustEdgeContact : nullptr;
  uint32_t hits = 0;
  uint32_t upright = 0;
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    auto world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    btRigidBody track(0.0f, nullptr, &trackShape);
    if (edgeInfo) track.setCollisionFlags(track.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world->addRigidBody(&track);
    btBoxShape box(btVector3(0.77f, 0.27f, 0.52f));
    box.setMargin(0.02f);
    btVector3 inertia;
    box.calculateLocalInertia(kMass, inertia);
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(kRadius, 0.6f, 0));
    btDefaultMotionState motion(t);
    btRigidBody kart(kMass, &motion, &box, inertia);
    kart.setActivationState(DISABLE_DEACTIVATION);
    world->addRigidBody(&kart);
    hits = 0;
    upright = 0;
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) {
      const btTransform& pose = kart.getWorldTransform();
      if (pose.getBasis().getColumn(1).y() > 0.9f) ++upright;
      const btVector3& o = pose.getOrigin();
      const btVector3& lv = kart.getLinearVelocity();
      const float p[3] = {o.x(), o.y(), o.z()};
      const float v[3] = {lv.x(), lv.y(), lv.z()};
      float impulse[3];
      ktTrackDriveImpulse(p, v, kMass, kRadius, impulse);
      kart.applyCentralImpulse(btVector3(impulse[0], impulse[1], impulse[2]));
      for (const auto& c : kCorners) {
        const btVector3 start = pose * btVector3(c[0], 0.0f, c[1]);
        const btVector3 end = start - btVector3(0, 1.5f, 0);
        btCollisionWorld::ClosestRayResultCallback ray(start, end);
        ray.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;  // the track, not the kart
        world->rayTest(start, end, ray);
        if (ray.hasHit() && ray.m_collisionObject == &track) ++hits;
      }
      world->stepSimulation(kDt, 0, kDt);
    }
    state.PauseTiming();
    world->removeRigidBody(&kart);
    world->removeRigidBody(&track);
    world.reset();
    state.ResumeTiming();
  }
  gContactAddedCallback = previousCallback;
  state.counters["rayHits"] = static_cast<double>(hits);
  state.counters["uprightSteps"] = static_cast<double>(upright);
}

void RefTrack(benchmark::State& state) { runRefTrack(state, true); }
void RefTrackWithoutEdgeInfo(benchmark::State& state) { runRefTrack(state, false); }
} // namespace

BENCHMARK(KovaTrack)->Name("Kova/KartOnTrackMesh3600Steps")->Unit(benchmark::kMillisecond);
BENCHMARK(RefTrack)->Name("Ref/KartOnTrackMesh3600Steps")->Unit(benchmark::kMillisecond);
BENCHMARK(RefTrackWithoutEdgeInfo)->Name("RefTumbling/KartOnTrackMesh3600Steps")->Unit(benchmark::kMillisecond);

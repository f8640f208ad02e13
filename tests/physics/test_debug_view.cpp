// The physics debug view: one query body while enabled, gathering filtered by the group
// mask, the query sphere following the camera, and the draw calls each geometry type makes.
#include "physics/debug/kt_physics_debug_view.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Camera : KtIPhysicsDebugCameraSource {
  void getTransform(KtMatrix4& out) const override { out = pose; }
  KtMatrix4 pose;
};

struct RecordingDrawer : KtIPhysicsDebugDrawer {
  void beginFrame() override { ++frames; }
  void drawBox(const KtMatrix4& t, const KtVector4& h, uint32_t) override {
    ++boxes;
    boxAt.push_back(t.col[3].x);
    lastHalfExtent = h.x;
  }
  void drawSphere(const KtMatrix4&, float radius, uint32_t) override {
    ++spheres;
    lastRadius = radius;
  }
  void drawCapsule(const KtMatrix4&, float, float, uint32_t) override { ++capsules; }
  int frames = 0, boxes = 0, spheres = 0, capsules = 0;
  float lastHalfExtent = 0.0f, lastRadius = 0.0f;
  std::vector<float> boxAt;
};

constexpr uint32_t kGroupZero = 1u;

class DebugView : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    view.setWorld(world.get(), &drawer);
    view.setCameraSource(&camera);
  }
  void TearDown() override {
    view.setEnabled(false);
    KtTestWorld::TearDown();
  }
  void withGroupMask(uint32_t mask, float radius = 5.0f) {
    KtPhysicsDebugViewSettings s;
    s.groupMask = mask;
    s.radius = radius;
    view.applySettings(s);
  }

  Camera camera;
  RecordingDrawer drawer;
  KtPhysicsDebugView view;
};

}  // namespace

TEST_F(DebugView, EnablingTwiceMakesOneQueryBodyAndDisablingRemovesIt) {
  const uint32_t before = world->getBodyPool()->getUsed();
  view.setEnabled(true);
  view.setEnabled(true);
  EXPECT_EQ(world->getBodyPool()->getUsed(), before + 1);
  ASSERT_NE(view.getQueryBody(), nullptr);
  EXPECT_FALSE(view.getQuerySphere()->isRayQueryable()) << "the sphere only queries while drawing";
  view.setEnabled(false);
  EXPECT_EQ(world->getBodyPool()->getUsed(), before);
  EXPECT_EQ(view.getQueryBody(), nullptr);
}

TEST_F(DebugView, WithoutAWorldEnablingDoesNothing) {
  KtPhysicsDebugView lone;
  lone.setEnabled(true);
  EXPECT_FALSE(lone.isEnabled());
  lone.draw();  // no world, no camera: nothing happens
}

TEST_F(DebugView, GroupMaskZeroGathersNothing) {
  KtPhysicsFixedObject* box = ktMakeFixedBox(*world, {1, 1, 1, 0}, ktPose(1, 0, 0));
  withGroupMask(0);
  view.setEnabled(true);
  view.draw();
  EXPECT_EQ(world->getGatheredContactCount(0), 0u);
  EXPECT_EQ(view.getDrawnCount(), 0u);
  EXPECT_EQ(drawer.boxes, 0);
  EXPECT_EQ(drawer.frames, 1);
  withGroupMask(kGroupZero);  // replaces the sphere on the same body
  view.draw();
  EXPECT_EQ(world->getGatheredContactCount(0), 1u);
  EXPECT_EQ(drawer.boxes, 1);
  view.setEnabled(false);
  world->destroyObject(box);
}

TEST_F(DebugView, GatheredGeometriesFollowTheCamera) {
  KtPhysicsFixedObject* near = ktMakeFixedBox(*world, {1, 1, 1, 0}, ktPose(0, 0, 0));
  KtPhysicsFixedObject* far = ktMakeFixedBox(*world, {1, 1, 1, 0}, ktPose(100, 0, 0));
  withGroupMask(kGroupZero);
  view.setEnabled(true);
  view.draw();
  ASSERT_EQ(drawer.boxAt.size(), 1u);
  EXPECT_EQ(drawer.boxAt[0], 0.0f);
  camera.pose = ktPose(100, 0, 0);
  view.draw();
  ASSERT_EQ(drawer.boxAt.size(), 2u);
  EXPECT_EQ(drawer.boxAt[1], 100.0f);
  KtMatrix4 at;
  view.getQueryBody()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 100.0f);
  view.setCameraSource(nullptr);
  view.getQueryBody()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 0.0f) << "without a camera the body goes back to the origin";
  view.draw();
  EXPECT_EQ(drawer.frames, 2) << "no camera, no drawing";
  view.setEnabled(false);
  world->destroyObject(near);
  world->destroyObject(far);
}

TEST_F(DebugView, EachGeometryTypeReachesItsPrimitiveUnlessFiltered) {
  KtPhysicsFixedObject* box = ktMakeFixedBox(*world, {0.5f, 0.5f, 0.5f, 0}, ktPose(1, 0, 0));
  KtPhysicsRigidBody* ball = ktMakeSphere(*world, 0.5f, ktPose(-1, 0, 0));
  KtPhysicsGeometryDesc cd;
  cd.typeParams.f[0] = 0.3f;
  cd.typeParams.f[1] = 0.6f;
  cd.massOrDensity = 1.0f;
  cd.isDensity = 1;
  cd.rayQueryable = 1;
  KtPhysicsRigidBodyDesc bd;
  bd.geometries[0] = world->createCapsuleGeometry(cd);
  bd.geometryCount = 1;
  bd.hasTransform = 1;
  bd.transform = ktPose(0, 1, 0);
  KtPhysicsRigidBody* capsule = world->createRigidBody(bd);
  ASSERT_NE(capsule, nullptr);
  withGroupMask(kGroupZero);
  view.setEnabled(true);
  view.draw();
  EXPECT_EQ(view.getDrawnCount(), 3u);
  EXPECT_EQ(drawer.boxes, 1);
  EXPECT_FLOAT_EQ(drawer.lastHalfExtent, 0.5f + box->getFirstGeometry()->getRecord()->shellRadius);
  EXPECT_EQ(drawer.capsules, 1);
  EXPECT_EQ(drawer.spheres, 2) << "the ball and the query sphere";
  EXPECT_FLOAT_EQ(drawer.lastRadius, 5.0f + view.getQuerySphere()->getRecord()->shellRadius);

  view.drawFixedGeometries = 0;
  view.drawBodyGeometries = 0;
  view.drawQuerySphere = 0;
  view.draw();
  EXPECT_EQ(view.getDrawnCount(), 0u);
  EXPECT_EQ(drawer.boxes, 1);
  EXPECT_EQ(drawer.spheres, 2);
  view.setEnabled(false);
  world->destroyObject(capsule);
  world->destroyObject(ball);
  world->destroyObject(box);
}

TEST_F(DebugView, DestroyingTheViewGivesTheQueryBodyBack) {
  const uint32_t before = world->getBodyPool()->getUsed();
  {
    KtPhysicsDebugView other;
    other.setWorld(world.get());
    other.setEnabled(true);
    EXPECT_EQ(world->getBodyPool()->getUsed(), before + 1);
  }
  EXPECT_EQ(world->getBodyPool()->getUsed(), before);
}

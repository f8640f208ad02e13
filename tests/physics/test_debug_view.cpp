// The physics debug view: one query body while enabled, gathering filtered by the group
// mask, the query sphere following the camera, and the draw calls each geometry type makes.
#include "physics/debug/kt_physics_debug_view.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The tests write `pose` directly, and the view reads it through the interface.
struct Camera : KtIPhysicsDebugCameraSource {
  void getTransform(KtMatrix4& out) const override { out = pose; }
  KtMatrix4 pose;
};

// Keeps running totals over all draws, so a test compares against the sum so far or clears the
// maps first. Lines and points are counted by colour, which tells apart the parts of a joint; the
// last radius and half extent show the sizes that reached the drawer.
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
  void drawLine(const KtVector4& from, const KtVector4& to, uint32_t colour) override {
    ++lines[colour];
    lastFrom = from;
    lastTo = to;
  }
  void drawPoint(const KtVector4&, uint32_t colour) override { ++points[colour]; }
  int frames = 0, boxes = 0, spheres = 0, capsules = 0;
  std::map<uint32_t, int> lines, points;  // by colour
  KtVector4 lastFrom, lastTo;
  float lastHalfExtent = 0.0f, lastRadius = 0.0f;
  std::vector<float> boxAt;
};

// The mask has one bit a group, so group 0 is bit 0.
constexpr uint32_t kGroupZero = 1u;

class DebugView : public KtTestWorld {
protected:
  void SetUp() override {
    // The base class makes the world, so it must run before the view is handed that world.
    KtTestWorld::SetUp();
    view.setWorld(world.get(), &drawer);
    view.setCameraSource(&camera);
  }
  void TearDown() override {
    // The query body lives in the world, so the view has to let go of it before the base class
    // tears the world down. Tests that disabled the view themselves make this a second call, which
    // must do no harm.
    view.setEnabled(false);
    KtTestWorld::TearDown();
  }
  // Starts from default settings, so a call replaces everything set by an earlier one and not just
  // the mask and radius.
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
  // The second enable must find the body already there; a leak would show as before + 2.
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
  // A frame is begun even when the mask lets nothing through, unlike the case without a camera
  // further down.
  EXPECT_EQ(drawer.frames, 1);
  // Applied while the view is enabled: the next draw has to work with the new mask without
  // switching the view off and on.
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
  // The boxes are 100 apart and the query radius is 5, so one position of the camera can reach
  // only one of them.
  view.draw();
  ASSERT_EQ(drawer.boxAt.size(), 1u);
  EXPECT_EQ(drawer.boxAt[0], 0.0f);
  camera.pose = ktPose(100, 0, 0);
  // The body has to move to the camera before gathering in the same draw, or this call would still
  // find the box at the origin.
  view.draw();
  ASSERT_EQ(drawer.boxAt.size(), 2u);
  EXPECT_EQ(drawer.boxAt[1], 100.0f);
  KtMatrix4 at;
  view.getQueryBody()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 100.0f);
  view.setCameraSource(nullptr);
  // Read before any further draw, so dropping the camera must move the body at once.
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
  // The box, the ball and the capsule; the query sphere is drawn too but isn't part of this count.
  EXPECT_EQ(view.getDrawnCount(), 3u);
  EXPECT_EQ(drawer.boxes, 1);
  // Shapes are drawn with their shell: the half extent that arrives is 0.5 plus the shell radius.
  EXPECT_FLOAT_EQ(drawer.lastHalfExtent, 0.5f + box->getFirstGeometry()->getRecord()->shellRadius);
  EXPECT_EQ(drawer.capsules, 1);
  EXPECT_EQ(drawer.spheres, 2) << "the ball and the query sphere";
  // Holds the radius of the last sphere drawn, so this also needs the query sphere to come after
  // the ball.
  EXPECT_FLOAT_EQ(drawer.lastRadius, 5.0f + view.getQuerySphere()->getRecord()->shellRadius);

  view.drawFixedGeometries = 0;
  view.drawBodyGeometries = 0;
  view.drawQuerySphere = 0;
  view.draw();
  EXPECT_EQ(view.getDrawnCount(), 0u);
  // The drawer's counters are totals, so 1 box and 2 spheres again mean that the filtered draw
  // added none.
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
    // Left enabled on purpose of the check: the end of the block destroys the view, and its
    // destructor alone has to remove the body.
    other.setEnabled(true);
    EXPECT_EQ(world->getBodyPool()->getUsed(), before + 1);
  }
  EXPECT_EQ(world->getBodyPool()->getUsed(), before);
}

TEST_F(DebugView, JointsMarkedForDrawingShowWithinTheDrawDistance) {
  std::vector<KtPhysicsRigidBody*> bodies;
  for (float x : {0.0f, 2.0f, 4.0f, 6.0f, 500.0f})
    for (float y : {1.0f, 2.0f}) bodies.push_back(ktMakeSphere(*world, 0.25f, ktPose(x, y, 0)));
  // A cone, a hinge, a rope, an unmarked cone and a cone far from the camera.
  auto general = [&](int pair, int32_t rotationType, int32_t draw) {
    KtPhysicsConstraintDesc d;
    // Bodies are stored in pairs, the lower at y = 1 and the upper at y = 2. Pair 1 is bodies 2
    // and 3 at x = 2, with the joint frames halfway between them at y = 1.5.
    d.bodyA = bodies[2 * pair + 1];
    d.other = bodies[2 * pair];
    d.debugDraw = draw;
    const float x = pair == 4 ? 500.0f : 2.0f * static_cast<float>(pair);
    d.linearFrame = d.childFrame = d.parentFrame = ktPose(x, 1.5f, 0);
    d.zAxisRotationType = rotationType;
    d.zAxisRotationLimitAngle = 0.6f;
    d.zAxisTwistType = 1;
    d.zAxisTwistLimitAngle = 0.3f;
    return world->createConstraint(d);
  };
  KtPhysicsConstraintDesc r;
  r.bodyA = bodies[5];
  r.other = bodies[4];
  r.distanceMode = 1;
  r.debugDraw = 1;
  std::vector<KtPhysicsConstraint*> joints = {general(0, 2, 1), general(1, 1, 1), world->createConstraint(r),
                                              general(3, 2, 0), general(4, 2, 1)};
  for (KtPhysicsConstraint* j : joints) ASSERT_NE(j, nullptr);
  // The joint colour with its colour bits inverted and an alpha of 0x32; a joint colour of
  // 0xff00ff00 would give 0x32ff00ff.
  const uint32_t twistColour = (~view.jointColour & 0x00ffffffu) | 0x32000000u;
  view.setEnabled(true);
  std::vector<unsigned char> before(sizeof(KtPhysicsJoint));
  // A byte copy of the joint's record, compared after the draw, so a change to any field would
  // show and not only to those the test knows.
  memcpy(before.data(), static_cast<const void*>(joints[0]->getRecord()), before.size());
  view.draw();
  EXPECT_EQ(memcmp(before.data(), static_cast<const void*>(joints[0]->getRecord()), before.size()), 0)
      << "drawing changes no joint";
  EXPECT_EQ(drawer.lines[0xff00ff00u], 2) << "x axes of the near marked cone and hinge only";
  EXPECT_EQ(drawer.lines[0xffff0000u], 2);
  EXPECT_EQ(drawer.lines[0xffffff00u], 2);
  EXPECT_EQ(drawer.lines[0xff000000u], 1) << "the rope: one line";
  EXPECT_GT(drawer.lines[view.jointColour], 0);
  EXPECT_GT(drawer.lines[twistColour], 0);
  // The cone and the hinge have two each; the rope adds a line but no points.
  EXPECT_EQ(drawer.points[view.jointColour], 4) << "two anchors each";

  // Body A out of the simulation's lists: its joint is greyed.
  drawer.lines.clear();
  drawer.points.clear();
  // This is body A of the cone only, so the hinge keeps its normal colours while the cone's lines
  // and points move to the grey ones.
  bodies[1]->setSimulated(0);
  view.drawJoints = 1;
  view.draw();
  EXPECT_GT(drawer.lines[0x64000000u], 0);
  EXPECT_GT(drawer.lines[0x32000000u], 0);
  EXPECT_EQ(drawer.points[0x64ffffffu], 2);
  EXPECT_EQ(drawer.points[view.jointColour], 2) << "the hinge's anchors only";

  // Clearing also removes the zero entries that looking up a colour with [] puts into the map;
  // without it the empty check below would fail even if nothing was drawn.
  drawer.lines.clear();
  view.drawJoints = 0;
  view.draw();
  EXPECT_TRUE(drawer.lines.empty());
  view.setEnabled(false);
  // The joints go first, while the bodies they link still exist.
  for (KtPhysicsConstraint* j : joints) world->destroyObject(j);
  for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
}

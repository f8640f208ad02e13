// Moving collision: the velocities that reach a placement, mover components driven by the
// animated-collision module, and what rides a moving platform.
#include "base/core/memory/kt_memory_system.h"
#include "kt_rigid_body_model_builder.h"
#include "physics/components/kt_animated_collision_module.h"
#include "physics/components/kt_mover_collision_component.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_platform_scene.h"
#include "physics/components/kt_simple_physics_component.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Builds a placement that turns by angle about y and then moves to (x, y, z). A positive angle
// tips the x axis towards -z, which the velocity cases expect as a positive angular y. Column 1 is
// left as the matrix's own constructor sets it.
KtMatrix4 turnY(float angle, float x, float y, float z) {
  KtMatrix4 m;
  m.col[0] = KtVector4{std::cos(angle), 0.0f, -std::sin(angle), 0.0f};
  m.col[2] = KtVector4{std::sin(angle), 0.0f, std::cos(angle), 0.0f};
  m.col[3] = KtVector4{x, y, z, 1.0f};
  return m;
}

// The 91 here has to match the id that SetUp gives to addModelAsset, or the platform's component
// finds no model. The count covers the two templates, which the tests build by the names
// "Platform" and "Box".
const std::string kMoverTemplates = "<templates count=\"2\">\n" + ktPlatformAndBoxTemplates(91) + "</templates>";

} // namespace

TEST(MoverVelocities, TheyReachThePlacementInOneStep) {
  // Expected values are the difference between the placements divided by dt: 1 / 0.05 = 20, and
  // (0.52 - 0.5) / 0.5 = 0.04. The third case starts already turned, so a result taken from the
  // end angle alone would give 1.04 and fail.
  const struct {
    const char* what;
    KtMatrix4 from, to;
    float dt;
    KtVector4 linear, angular;
  } cases[] = {
      {"1 unit in 0.05 s", turnY(0, 0, 0, 0), turnY(0, 1, 0, 0), 0.05f, {20, 0, 0, 0}, {0, 0, 0, 0}},
      {"a small turn about y", turnY(0, 0, 0, 0), turnY(0.01f, 0, 0, 0), 0.1f, {0, 0, 0, 0}, {0, 0.1f, 0, 0}},
      {"a turn from a turned start", turnY(0.5f, 2, 0, 0), turnY(0.52f, 2, 1, 0), 0.5f, {0, 2, 0, 0}, {0, 0.04f, 0, 0}},
      {"dt 0 gives nothing", turnY(0, 0, 0, 0), turnY(0.3f, 5, 0, 0), 0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a negative dt gives nothing", turnY(0, 0, 0, 0), turnY(0.3f, 5, 0, 0), -1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    KtVector4 linear;
    KtVector4 angular;
    // The answer is 1 for a zero or negative dt as well, so a caller can tell those cases only by
    // the zero velocities.
    EXPECT_EQ(KtPhysics::velocitiesToReach(linear, angular, c.from, c.to, c.dt), 1) << c.what;
    EXPECT_NEAR(linear.x, c.linear.x, 1e-3f) << c.what;
    EXPECT_NEAR(linear.y, c.linear.y, 1e-3f) << c.what;
    EXPECT_NEAR(linear.z, c.linear.z, 1e-3f) << c.what;
    EXPECT_NEAR(angular.x, c.angular.x, 1e-3f) << c.what;
    EXPECT_NEAR(angular.y, c.angular.y, 1e-3f) << c.what;
    EXPECT_NEAR(angular.z, c.angular.z, 1e-3f) << c.what;
  }
}

class Movers : public KtPhysicsModuleTest {
protected:
  // The base fixture goes first because the movers module is handed its heap, world and
  // definitions.
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    ASSERT_EQ(movers.initialiseWith(&heap, &world(), &defs), 0);
    addModelAsset(91, ktPlatformModelFile());
    ASSERT_EQ(readTemplates(kMoverTemplates), 0);
  }
  // Objects are destroyed while the module still runs, since each mover has to take itself off the
  // module's list before the count is checked and the module shuts down.
  void TearDown() override {
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    EXPECT_EQ(movers.getMoverCount(), 0u) << "destroyed movers leave the list";
    EXPECT_EQ(movers.shutdown(), 0);
    KtPhysicsModuleTest::TearDown();
  }
  // Activation tells the listeners where the object is: that first transform places the body.
  KtMoverCollisionComponent* platform(KtGameComponentHierarchy*& root, const KtMatrix4& at) {
    // gtest's ASSERT macros need a function returning void, so a failed build is reported with
    // EXPECT and then answered with null, which each caller checks.
    root = build("Platform");
    EXPECT_NE(root, nullptr) << lastCode;
    if (root == nullptr) return nullptr;
    static_cast<KtWorldObjectComponent*>(root)->transform = at;
    EXPECT_EQ(root->activate(), 0);
    // The cast is unchecked and relies on the Platform template having the mover as the first
    // child of its root.
    return static_cast<KtMoverCollisionComponent*>(root->children[0]);
  }
  // Writing the transform alone tells nobody; the notification is what carries the new placement
  // to the listening components.
  static void place(KtGameComponentHierarchy* root, const KtMatrix4& m) {
    auto* object = static_cast<KtWorldObjectComponent*>(root);
    object->transform = m;
    object->notifyListeners();
  }

  KtAnimatedCollisionModule movers;
};

TEST_F(Movers, TheFirstTransformPlacesTheBodyAndLaterOnesDriveIt) {
  KtGameComponentHierarchy* root = nullptr;
  KtMoverCollisionComponent* mover = platform(root, turnY(0, 3, 0, 0));
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(movers.getMoverCount(), 1u);
  for (KtPhysicsGeometry* g = mover->getBody()->getFirstGeometry(); g != nullptr; g = g->getNext())
    EXPECT_EQ(g->getUserData(), reinterpret_cast<uintptr_t>(root)) << "what touches it finds its object";
  KtMatrix4 at;
  mover->getBody()->getTransform(at);
  EXPECT_NEAR(at.col[3].x, 3.0f, 1e-5f) << "placed at once";
  // The object stands at y 0, so the whole -0.25 comes from the body's own transform in the model.
  EXPECT_NEAR(at.col[3].y, -0.25f, 1e-5f) << "at its rest transform in the model";
  place(root, turnY(0, 4, 0, 0));
  mover->getBody()->getTransform(at);
  EXPECT_NEAR(at.col[3].x, 3.0f, 1e-5f) << "a later transform only moves the target";
  // The body is at 3 and its target at 4, so one unit in 0.05 s has to give a velocity of 20.
  movers.drive(0.05f);
  KtVector4 v;
  mover->getBody()->getLinearVelocity(v);
  EXPECT_NEAR(v.x, 20.0f, 1e-3f);
  // deactivated and activated again, it is placed, not swept
  ASSERT_EQ(root->deactivate(), 0);
  EXPECT_EQ(movers.getMoverCount(), 0u);
  // No notification follows, as the object is inactive; activate delivers this transform, and
  // since drive is not called again, reaching -6 proves a direct placement.
  static_cast<KtWorldObjectComponent*>(root)->transform = turnY(0, -6, 0, 0);
  ASSERT_EQ(root->activate(), 0);
  mover->getBody()->getTransform(at);
  EXPECT_NEAR(at.col[3].x, -6.0f, 1e-5f);
  KtMoverCollisionComponent* stranger = nullptr;
  EXPECT_EQ(movers.removeMover(stranger), KtErr::kNotFound);
}

TEST_F(Movers, ADestroyedMoverLeavesTheModulesList) {
  KtGameComponentHierarchy* root = nullptr;
  ASSERT_NE(platform(root, turnY(0, 0, 0, 0)), nullptr);
  EXPECT_EQ(movers.getMoverCount(), 1u);
  ASSERT_EQ(defs.destroyInstance(root), 0);
  // The root is already destroyed, so it must leave the list that TearDown destroys from.
  roots.clear();
  EXPECT_EQ(movers.getMoverCount(), 0u);
  movers.drive(0.1f);  // nothing left to reach a freed component
}

TEST_F(Movers, ABoxRestingOnAMovingPlatformIsCarriedAlong) {
  KtGameComponentHierarchy* root = nullptr;
  KtMoverCollisionComponent* mover = platform(root, turnY(0, 0, 0, 0));
  ASSERT_NE(mover, nullptr);
  KtGameComponentHierarchy* box = build("Box");
  ASSERT_NE(box, nullptr) << lastCode;
  ASSERT_EQ(box->activate(), 0);
  place(box, turnY(0, 0, 0.3f, 0));
  const double dt = 1.0 / 60.0;
  for (int f = 0; f < 60; ++f) frame(dt);  // settle
  // Taken after the settling second, so that sideways drift during the landing does not count as
  // being carried.
  const float startX = static_cast<KtWorldObjectComponent*>(box)->transform.col[3].x;
  for (int f = 1; f <= 90; ++f) {
    // The order matters: the target moves, drive turns the gap into a velocity, and only then does
    // the world step. At frame 90 the target is 90 / 60 = 1.5 units from the start, the distance
    // expected of the box.
    place(root, turnY(0, static_cast<float>(f) / 60.0f, 0, 0));  // 1 m/s along x
    movers.drive(static_cast<float>(dt));
    frame(dt);
  }
  const KtMatrix4& boxAt = static_cast<KtWorldObjectComponent*>(box)->transform;
  EXPECT_NEAR(boxAt.col[3].x - startX, 1.5f, 0.3f) << "carried about as far as the platform went";
  EXPECT_GT(boxAt.col[3].y, 0.1f) << "still on top";
}

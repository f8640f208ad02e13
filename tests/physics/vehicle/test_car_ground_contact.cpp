// Wheel rays on a box floor and on a triangle track in a small world: candidates before the
// world, steep hits refused, the ground level along the ray, the surface block of the hit
// material; value noise, angular samples, tyre inertia and the impulse helpers.
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"

#include "physics/kt_physics.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "support/kt_load_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
class GroundContact : public KtTestWorld {
protected:
  void SetUp() override {
    // The base set-up runs first because the library is built on its heap and world. The extension
    // is registered before the materials are loaded, so that its reader can take the MECHANICS
    // elements and its offset is known when the contact needs it.
    KtTestWorld::SetUp();
    library = std::make_unique<KtPhysicsMaterialLibrary>(&heap, world.get(), 2);
    const int32_t slot = library->registerExtension(KtSurfaceMechanics::kBlockSize, KtSurfaceMechanics::read, 0);
    ASSERT_EQ(slot, 0);
    auto doc = ktLoadXml("<MATERIALS><MATERIAL name=\"TARM\"/>"
                         "<MATERIAL name=\"GRAV\"><MECHANICS name=\"gravel\" grip=\"0.6\" hardness=\"2\"/></MATERIAL>"
                         "<MATERIAL name=\"BUMP\"><MECHANICS bumpsmagnitude=\"0.1\" bumpsrealproportion=\"1\" "
                         "bumpstimebased=\"false\" bumpswavelength=\"0.5\"/></MATERIAL></MATERIALS>");
    ASSERT_EQ(library->load(doc->getRootElement()), 0);
    contact.init(world.get());
    contact.setSurfaceOffset(library->getExtension(slot)->offset);
    // With the chassis 0.5 up, the mount at height 0 and a radius of 0.3, the wheel's lowest point
    // is at 0.2, the figure behind the expected levels and distances.
    car.chassis.col[3] = {0.0f, 0.5f, 0.0f, 1.0f};
    car.wheelCount = 1;
    KtGroundContactWheel& w = car.wheels[0];
    w.mount = {0.5f, 0.0f, 1.0f, 1.0f};
    w.suspensionAxis = {0.0f, 1.0f, 0.0f, 0.0f};
    w.radius = 0.3f;
    w.maxHeight = 0.3f;
    w.minHeight = -0.3f;
    // The car is attached by address, and tests change its axis, speed and switches afterwards,
    // expecting the next update to see them.
    contact.attach(&car);
  }
  void TearDown() override {
    // Objects are destroyed while their world still exists, and the library is released before the
    // base tears down the heap and world it was given.
    for (KtPhysicsFixedObject* o : objects) world->destroyObject(o);
    library.reset();
    KtTestWorld::TearDown();
  }
  // A fixed box of the material, its top at height top.
  KtPhysicsFixedObject* floor(const char* material, float top, int queryable = 1) {
    // The box is 0.5 thick on each side of its centre, hence the pose at top - 0.5: a top of 0.2
    // puts the centre at -0.3. The object is also kept in objects, so callers must not destroy it
    // themselves.
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = {5.0f, 0.5f, 5.0f, 1.0f};
    g.rayQueryable = queryable;
    g.materialId = KtPhysics::makeTag(material);
    KtPhysicsFixedObjectDesc d;
    d.geometries[0] = world->createBoxGeometry(g, nullptr);
    d.geometryCount = 1;
    d.transform = ktPose(0.0f, top - 0.5f, 0.0f);
    d.hasTransform = 1;
    objects.push_back(world->createFixedObject(d));
    return objects.back();
  }

  std::unique_ptr<KtPhysicsMaterialLibrary> library;
  std::vector<KtPhysicsFixedObject*> objects;
  KtGroundContactCar car;
  KtCarGroundContact contact;
};

// The ray runs from 0.55 above the wheel's lowest point to 0.55 below it.
float levelOver(float floorTop) { return 0.55f - (0.75f - floorTop) / 1.1f * 1.1f; }

TEST_F(GroundContact, AWheelFindsTheFloorAndItsSurface) {
  floor("GRAV", 0.0f);
  contact.update(1.0f / 60.0f);
  const KtGroundSample& s = contact.getSample(0);
  ASSERT_EQ(s.hit, 1);
  EXPECT_NEAR(s.groundLevel, levelOver(0.0f), 1e-5f);
  EXPECT_NEAR(s.point.y, 0.0f, 1e-5f);
  EXPECT_NEAR(s.normal.y, 1.0f, 1e-5f);
  // Measured from the ray's start at height 0.75, not from the wheel, which is why it differs from
  // the size of the ground level.
  EXPECT_NEAR(s.distance, 0.75f, 1e-5f);
  ASSERT_NE(s.surface, nullptr);
  EXPECT_STREQ(s.surface->name, "gravel");
  EXPECT_FLOAT_EQ(s.surface->getGrip(), 0.6f);
  EXPECT_FLOAT_EQ(s.reciprocalHardness, 0.5f);
  EXPECT_EQ(s.materialTag, KtPhysics::makeTag("GRAV"));
  EXPECT_EQ(s.bumpOffset, 0.0f);  // no bumps, no waves: flat
}

TEST_F(GroundContact, CandidatesAreCastBeforeTheWorld) {
  floor("GRAV", 0.0f);
  // As only the candidate list can find this box, a level of 0 and not -0.2 proves that the list
  // was used and that its hit was taken over the world's.
  KtPhysicsFixedObject* raised = floor("TARM", 0.2f, 0);  // the world's casts do not see it
  KtPhysicsGeometry* candidates[] = {raised->getFirstGeometry()};
  contact.setCandidates(candidates, 1);
  contact.update(0.01f);
  EXPECT_NEAR(contact.getSample(0).groundLevel, levelOver(0.2f), 1e-5f);
  // TARM has no MECHANICS element, yet a hit on it still yields a surface block, with a
  // placeholder name, and not null.
  EXPECT_STREQ(contact.getSample(0).surface->name, "?????");
  // a candidate the ray misses leaves the world to answer
  raised->setTransform(ktPose(50.0f, 0.0f, 0.0f));
  contact.update(0.01f);
  EXPECT_NEAR(contact.getSample(0).groundLevel, levelOver(0.0f), 1e-5f);
  EXPECT_STREQ(contact.getSample(0).surface->name, "gravel");
}

TEST_F(GroundContact, SteepHitsAndSwitchedOffWheelsFindNoGround) {
  floor("GRAV", 0.0f);
  // the floor's normal against the suspension axis: cos 74 degrees counts, cos 75 or less not
  struct Case {
    float cosine;
    uint8_t hit;
  };
  for (const Case c : {Case{0.2756374f, 1}, Case{0.25881904f, 0}, Case{0.1736482f, 0}}) {
    // The axis keeps unit length, sine in x and cosine in y, so its dot product with the floor's
    // upward normal is exactly the cosine under test. The middle case is cos 75 itself and already
    // counts as too steep.
    car.wheels[0].suspensionAxis = {std::sqrt(1.0f - c.cosine * c.cosine), c.cosine, 0.0f, 0.0f};
    contact.update(0.01f);
    EXPECT_EQ(contact.getSample(0).hit, c.hit) << c.cosine;
    EXPECT_EQ(contact.getSample(0).surface != nullptr, c.hit != 0) << c.cosine;
  }
  // The upright axis is put back first, so that the missing hit below is due to the switch alone.
  car.wheels[0].suspensionAxis = {0.0f, 1.0f, 0.0f, 0.0f};
  car.wheels[0].switchedOff = 1;
  contact.update(0.01f);
  EXPECT_EQ(contact.getSample(0).hit, 0);
  // A wheel without ground reports this level, far below anything the ray could reach.
  EXPECT_EQ(contact.getSample(0).groundLevel, -1000.0f);
}

TEST_F(GroundContact, BumpsFixedToTheGroundLiftTheLevel) {
  floor("BUMP", 0.0f);
  car.speed = 20.0f;
  contact.update(0.01f);
  const KtGroundSample& s = contact.getSample(0);
  // Position is divided by the wavelength of 0.5 and the noise multiplied by the magnitude of 0.1,
  // both from the BUMP material. Noise runs from -1 to 127 / 128, so a bump can lower the ground
  // as well as lift it.
  const float bump = KtCarGroundContact::valueNoise(s.point.x / 0.5f, s.point.z / 0.5f) * 0.1f;
  EXPECT_NEAR(s.bumpOffset, bump, 1e-6f);
  EXPECT_NEAR(s.groundLevel, levelOver(0.0f) + bump, 1e-5f);
}

TEST_F(GroundContact, ATriangleTrackAnswersThroughTheWorldsCast) {
  // the list keeps pointing at its data: it outlives the object
  static const std::vector<KtVector4> vertices = {{-5, 0.1f, -5, 1}, {5, 0.1f, -5, 1}, {5, 0.1f, 5, 1}, {-5, 0.1f, 5, 1}};
  // The winding makes both triangles face up: for 0, 2, 1 the edges (10, 0, 10) x (10, 0, 0) give
  // (0, 100, 0). Listing them the other way round would turn the normals down.
  static const std::vector<uint32_t> indices = {0, 2, 1, 0, 3, 2};
  KtPhysicsGeometryDesc d;
  d.typeParams.p[0] = vertices.data();
  d.typeParams.p[1] = indices.data();
  d.typeParams.u[4] = 4;
  d.typeParams.u[5] = 2;
  d.typeParams.f[6] = 100.0f;
  d.typeParams.u[7] = 3;
  d.shellRadius = 0.0f;
  d.rayQueryable = 1;
  d.materialId = KtPhysics::makeTag("GRAV");
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = world->createIndexedTrianglesGeometry(d);
  // Stops the test before a null geometry could go into the object's description.
  ASSERT_NE(f.geometries[0], nullptr);
  f.geometryCount = 1;
  f.transform = ktPose(0.0f, 0.0f, 0.0f);
  f.hasTransform = 1;
  objects.push_back(world->createFixedObject(f));
  contact.update(0.01f);
  const KtGroundSample& s = contact.getSample(0);
  ASSERT_EQ(s.hit, 1);
  EXPECT_NEAR(s.groundLevel, levelOver(0.1f), 1e-5f);
  ASSERT_NE(s.surface, nullptr);
  EXPECT_STREQ(s.surface->name, "gravel");
}

TEST(GroundContactNoise, CornerHashesAndTheirBlend) {
  struct Case {
    uint32_t n;
    uint32_t hash;
  };
  for (const Case c : {Case{0, 207}, Case{1, 195}, Case{2, 75}, Case{256, 192}, Case{257, 168}})
    EXPECT_EQ(KtCarGroundContact::cornerHash(c.n), c.hash) << c.n;
  // A hash of 0 to 255 maps to -1 up to 127 / 128 through (hash - 128) / 128, so 207 gives about
  // 0.617. The corner number is 256 x the whole part of a, plus that of b.
  EXPECT_FLOAT_EQ(KtCarGroundContact::valueNoise(0.0f, 0.0f), (207.0f - 128.0f) / 128.0f);
  // half way along a: corners 0 and 256 blend as (207 x 128 + 192 x 128) >> 8 = 199
  EXPECT_FLOAT_EQ(KtCarGroundContact::valueNoise(0.5f, 0.0f), (199.0f - 128.0f) / 128.0f);
  // one unit along b is the next column: corner 1
  EXPECT_FLOAT_EQ(KtCarGroundContact::valueNoise(0.0f, 1.0f), (195.0f - 128.0f) / 128.0f);
  // The pattern repeats after 256 units along a, and the repeat has to be exact to the bit.
  EXPECT_EQ(KtCarGroundContact::valueNoise(256.5f, 3.0f), KtCarGroundContact::valueNoise(0.5f, 3.0f));
  for (float a = -40.0f; a < 40.0f; a += 0.37f) {
    const float v = KtCarGroundContact::valueNoise(a, a * 0.5f);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 127.0f / 128.0f);
  }
}

TEST(GroundContactNoise, TheNearestAngularSampleTakesTheFirstOnTies) {
  KtGroundContactCar car;
  car.wheelCount = 1;
  KtCarGroundContact contact;
  // A null world is enough, as this test fills the samples by hand and casts no rays.
  contact.init(nullptr);
  contact.attach(&car);
  KtGroundSample& s = contact.sample(0);
  const float pi = 3.14159265f;
  const float angles[5] = {pi - 1.0f, pi + 1.0f, 0.0f, 1.0f, 2.0f};
  // Each value is the base of 10 plus the sample's index. The function returns the value less the
  // base, so its result names the sample it picked.
  for (int i = 0; i < 5; ++i) s.angular[i] = {angles[i], 10.0f + static_cast<float>(i)};
  s.angularBase = 10.0f;
  car.wheels[0].angle = 0.0f;  // c = pi: samples 0 and 1 lie 1 away
  EXPECT_FLOAT_EQ(contact.nearestAngularSample(0), 0.0f);
  car.wheels[0].angle = pi - 1.9f;  // c = 1.9: sample 4 lies 0.1 away
  EXPECT_FLOAT_EQ(contact.nearestAngularSample(0), 4.0f);
  car.wheels[0].angle = pi + 2.0f * pi;  // c = -2 pi, folded onto 0: sample 2
  EXPECT_FLOAT_EQ(contact.nearestAngularSample(0), 2.0f);
}

// Between two speeds the factor grows with the square of the way covered: at 15, t = 0.5 and 1 +
// (3 - 1) x 0.25 = 1.5; at 30, 3 + (5 - 3) x 0.25 = 3.5. Below the lowest speed it stays 1, above
// the highest it stays at the high multiple.
TEST(GroundContactHelpers, TyreInertiaScalesAlongTSquared) {
  struct Case {
    float speed;
    float factor;
  };
  // lowest 10, mid 20, high 40; mid multiple 3, high multiple 5
  for (const Case c : {Case{5.0f, 1.0f}, Case{15.0f, 1.5f}, Case{20.0f, 3.0f}, Case{30.0f, 3.5f}, Case{50.0f, 5.0f}})
    EXPECT_FLOAT_EQ(KtCarGroundContact::tyreInertiaFactor(c.speed, 10.0f, 20.0f, 40.0f, 3.0f, 5.0f), c.factor) << c.speed;
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->tyre_inertias_lowest_speed = 10.0f;
  p->tyre_inertias_mid_speed = 20.0f;
  p->tyre_inertias_high_speed = 40.0f;
  p->tyre_x_inertia_multiple_mid = 3.0f;
  p->tyre_y_inertia_multiple_mid = 2.0f;
  p->tyre_z_inertia_multiple_mid = 1.0f;
  float inertia[3] = {1.0f, 2.0f, 3.0f};
  // The array is scaled in place. At exactly the mid speed the mid multiples apply in full, so 1,
  // 2, 3 times 3, 2, 1 gives 3, 4, 3.
  KtCarGroundContact::scaleInertiaBySpeed(*p, 20.0f, inertia);
  EXPECT_FLOAT_EQ(inertia[0], 3.0f);
  EXPECT_FLOAT_EQ(inertia[1], 4.0f);
  EXPECT_FLOAT_EQ(inertia[2], 3.0f);
  EXPECT_EQ(KtCarGroundContact::gravityMagnitude(), 9.81f);
}

TEST(GroundContactHelpers, PointVelocityAndImpulses) {
  KtCarBodyState body;
  body.mass = 2.0f;
  body.linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  body.angularVelocity = {0.0f, 1.0f, 0.0f, 0.0f};
  const KtVector4 v = KtCarGroundContact::pointVelocity(body, {0.0f, 0.0f, 1.0f, 1.0f});
  // The linear x velocity of 1 is added to that product, giving 2.
  EXPECT_FLOAT_EQ(v.x, 2.0f);  // w x r = (0, 1, 0) x (0, 0, 1) = (1, 0, 0)
  KtCarGroundContact::applyImpulseAtPoint(body, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 0.0f});
  // The impulse of 2 is divided by the mass of 2. The turning change below is the full -2, which
  // needs the body's default inertia to count as one unit.
  EXPECT_FLOAT_EQ(body.linearVelocity.z, 1.0f);
  EXPECT_FLOAT_EQ(body.angularVelocity.y, 1.0f - 2.0f);  // r x j = (1, 0, 0) x (0, 0, 2) = (0, -2, 0)
}
} // namespace

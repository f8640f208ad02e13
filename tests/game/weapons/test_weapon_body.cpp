// A weapon's body over karts with bodies: what its sensor shapes overlap comes back as karts and
// weapons (a kart once for its two boxes), the same shapes keep the body and other ones build it
// again, its own shapes never count, and without a physics world there is nothing to meet; its
// solid shapes' contacts come from the physics step to the weapon while they are queryable.
#include "powerup_test_world.h"

#include "kart/kart.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "weapons/spawning/world_object_spawn_system.h"

#include <vector>

namespace {
class WeaponBodyTest : public PowerupTestWorld {
public:
  // The flag has to stand before the base SetUp runs, so it is set in the constructor.
  WeaponBodyTest() { kartBodies = true; }
  void SetUp() override {
    PowerupTestWorld::SetUp();
    if (HasFatalFailure()) return;
    // The karts stand 20 apart from x = 200 on (200, 220, 240 and so on), out of reach of bodies
    // near the origin until a test moves one there.
    for (int i = 0; i < kGridKarts; ++i) stand(karts[i], {200.0f + 20.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f});
  }
  static void stand(Kart* kart, const KtVector4& at) {
    KtMatrix4 m;
    m.col[3] = at;
    placeKart(kart, m);
  }
  static KtMatrix4 at(float x, float y, float z) {
    KtMatrix4 m;
    m.col[3] = {x, y, z, 1.0f};
    return m;
  }
  // The fields left at their defaults make a sensor shape; the solid test has to set solid, group
  // and reports itself.
  static WeaponBodyShape sphere(float radius) {
    WeaponBodyShape s;
    s.radius = radius;
    return s;
  }
  std::vector<WeaponBodyContact> gather(const WeaponBody& body) {
    WeaponBodyContact found[8];
    const uint32_t n = body.gather(0, found, 8);
    return std::vector<WeaponBodyContact>(found, found + n);
  }
};

TEST_F(WeaponBodyTest, AShapeMeetsTheKartsItOverlapsEachOnceAndTheWeaponsByTheirObjects) {
  WeaponBody body;
  const WeaponBodyShape s = sphere(1.0f);
  ASSERT_EQ(body.build(world.get(), &s, 1, 0, at(0.0f, 0.0f, 0.0f)), 0);
  EXPECT_TRUE(gather(body).empty()) << "every kart far off";
  stand(karts[2], {0.5f, 0.0f, 0.0f, 1.0f});
  std::vector<WeaponBodyContact> found = gather(body);
  ASSERT_EQ(found.size(), 1u) << "both of the kart's boxes touch; it counts once";
  EXPECT_EQ(found[0].kart, karts[2]);
  EXPECT_EQ(found[0].weapon, nullptr);
  BareWeapon other(kWeaponShockwave, world.get());
  // The centre is 1.2 from the sphere's, more than its radius of 1, so the weapon's own shape has
  // to cover the last 0.2. The order of the two contacts is not relied on below.
  other.standAt({-1.2f, 0.0f, 0.0f, 0.0f});
  found = gather(body);
  ASSERT_EQ(found.size(), 2u);
  const WeaponBodyContact& weapon = found[0].weapon != nullptr ? found[0] : found[1];
  EXPECT_EQ(weapon.weapon, &other) << "found through the world object its shape names";
  EXPECT_EQ(weapon.kart, nullptr);
  body.moveTo(at(0.0f, 30.0f, 0.0f));
  EXPECT_TRUE(gather(body).empty()) << "moved by transform, its pairs follow it";
  other.body.destroy();
}

TEST_F(WeaponBodyTest, TheSameShapesKeepTheBodyAndOtherShapesBuildItAgain) {
  WeaponBody body;
  WeaponBodyShape s = sphere(1.0f);
  ASSERT_EQ(body.build(world.get(), &s, 1, 0, at(0.0f, 0.0f, 0.0f)), 0);
  const KtPhysicsGeometry* first = body.geometry(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isSensor()) << "it never pushes a kart nor wakes";
  // The geometry pointer tells the two outcomes apart: equal shapes must keep it, and the kart
  // gathered at x = 5 shows that the kept body was moved to the new transform.
  EXPECT_EQ(body.build(world.get(), &s, 1, 0, at(5.0f, 0.0f, 0.0f)), 0);
  EXPECT_EQ(body.geometry(0), first) << "kept, and only moved";
  stand(karts[1], {5.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(gather(body).size(), 1u);
  s.radius = 0.2f;
  s.offset = {0.0f, 10.0f, 0.0f, 0.0f};
  ASSERT_EQ(body.build(world.get(), &s, 1, 0, at(5.0f, 0.0f, 0.0f)), 0);
  EXPECT_TRUE(gather(body).empty()) << "the new sphere stands ten up, over the kart";
  body.destroy();
  EXPECT_FALSE(body.exists());
  EXPECT_TRUE(gather(body).empty());
}

TEST_F(WeaponBodyTest, WithoutAWorldOrShapesThereIsNoBodyAndNothingToMeet) {
  WeaponBody body;
  const WeaponBodyShape s = sphere(1.0f);
  stand(karts[0], {0.0f, 0.0f, 0.0f, 1.0f});
  // No world and no shapes both return 0 and simply leave no body, while too many shapes are
  // refused. Moving and gathering must work without a body too.
  EXPECT_EQ(body.build(nullptr, &s, 1, 0, at(0.0f, 0.0f, 0.0f)), 0);
  EXPECT_EQ(body.build(world.get(), &s, 0, 0, at(0.0f, 0.0f, 0.0f)), 0);
  EXPECT_FALSE(body.exists());
  body.moveTo(at(1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(gather(body).empty());
  const WeaponBodyShape many[WeaponBody::kMaxShapes + 1] = {s, s, s, s};
  EXPECT_NE(body.build(world.get(), many, WeaponBody::kMaxShapes + 1, 0, at(0.0f, 0.0f, 0.0f)), 0) << "refused with a code";
  EXPECT_FALSE(body.exists());
}
// Counts the contacts the step reports to it, out of its pool as a spawned weapon is.
class CountingWeapon : public BareWeapon {
public:
  // Contacts are dropped for a weapon that is back in its pool, so the instance is filled in by
  // hand with released at 0.
  CountingWeapon() : BareWeapon(kWeaponOilSlick) {
    spawned.released = 0;
    instance = &spawned;
  }
  // The member spawned is destroyed before the base class destructor runs, so the pointer to it
  // has to be cleared here.
  ~CountingWeapon() override { instance = nullptr; }  // the instance goes first
  void onContact(const KtPhysicsContact&, uint32_t, bool) override { ++contacts; }
  uint32_t contacts = 0;
  WOSSInstance spawned;
};

TEST_F(WeaponBodyTest, ASolidShapesStepContactsReachItsWeaponWhileItIsQueryable) {
  CountingWeapon weapon;
  WeaponBody body;
  WeaponBodyShape shapes[2] = {sphere(1.0f), sphere(1.0f)};
  shapes[1].group = WeaponBody::kTerrainGroup;
  shapes[1].solid = 1;
  shapes[1].reports = 1;
  ASSERT_EQ(body.build(world.get(), shapes, 2, 0, at(0.0f, 40.0f, 0.0f), &weapon), 0);
  EXPECT_TRUE(body.geometry(0)->isSensor());
  EXPECT_FALSE(body.geometry(1)->isSensor()) << "solid: the step makes its contacts";
  // The box reaches 0.5 to either side of x = 1.3, so its near face lies at 0.8, which is 0.2
  // inside the solid sphere of radius 1. Both stand at height 40, away from the karts.
  KtPhysicsFixedObject* wall = fixedBox({0.5f, 2.0f, 2.0f, 0.0f}, {1.3f, 40.0f, 0.0f, 1.0f}, "WALL");
  ASSERT_NE(wall, nullptr);
  stepPhysics(1.0f / 60.0f);
  EXPECT_GT(weapon.contacts, 0u);
  EXPECT_FALSE(body.getRigidBody()->isSimulated()) << "never woken";
  // Shape 1 is the solid one. The box still overlaps it, so a count of 0 comes from the flag and
  // not from the distance.
  body.setQueryable(1, false);
  weapon.contacts = 0;
  stepPhysics(1.0f / 60.0f);
  EXPECT_EQ(weapon.contacts, 0u) << "not queryable: it meets nothing";
  world->destroyObject(wall);
}

} // namespace

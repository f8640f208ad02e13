// The static physics component: shapes from properties, groups, following the object, live
// rebuilds, and the overlaps of trigger zones.
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "support/kt_capture_log.h"
#include "world/kt_property_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Checks the fixed shapes that objects get from their properties: dimensions and collision groups,
// how a shape moves and rebuilds with its object, and what a trigger zone reports as overlapping.
// Apart from the missing-property test, objects come from one template, with make() laying value
// elements over its defaults. Pool counts then show whether a refused build or a rebuild left
// anything behind. The overlap tests call frame() before asking, because the zone answers from the
// pairs the world finds when it steps.
const char* const kStaticTemplates = R"(<templates count="1">
  <template name="Block">
    <components size="2">
      <component name="root" type="WorldObject">
        <component name="shape" type="StaticPhysics"/>
      </component>
    </components>
    <defaults>
      <values name="shape">
        <value name="shape" type="shortname" value="box"/>
        <value name="colour" type="rgba" value="255,0,0,255"/>
        <value name="has_local_xform" type="bool" value="0"/>
        <value name="local_xform" type="matrix4" value="1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"/>
        <value name="size" type="vector3" value="2,4,6"/>
        <value name="radius" type="float" value="0.5"/>
        <value name="length" type="float" value="3"/>
        <value name="isTriggerZone" type="bool" value="0"/>
      </values>
    </defaults>
  </template>
</templates>)";

// The text goes in unescaped, so it must not hold quotes or angle brackets. Results can be joined
// with + and handed to make() as one string.
std::string value(const char* name, const char* type, const char* text) {
  return std::string("<value name=\"") + name + "\" type=\"" + type + "\" value=\"" + text + "\"/>";
}
} // namespace

class StaticPhysics : public KtPhysicsModuleTest {
protected:
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    ASSERT_EQ(readTemplates(kStaticTemplates), 0);
  }
  // An object with the component's overrides (value elements).
  KtGameComponentHierarchy* make(const std::string& values = "") {
    // An empty string adds no values element and leaves every default in force. The object is not
    // activated here, and a refused build comes back as null, so callers check the result before
    // shapeOf(), which dereferences it.
    return build("Block", values.empty() ? "" : "<values name=\"shape\">" + values + "</values>");
  }
  KtStaticPhysicsComponent* shapeOf(KtGameComponentHierarchy* root) {
    return static_cast<KtStaticPhysicsComponent*>(root->children[0]);
  }
  // The world keeps a default fixed object of its own in this pool, so the count is not zero
  // before a component is built. Tests compare with an earlier count or allow for that one.
  uint32_t fixedObjects() { return world().getFixedObjectPool()->getUsed(); }
  uint32_t geometries() { return world().getSmallGeometryPool()->getUsed(); }
};

TEST_F(StaticPhysics, ShapesTakeTheirSizesAndGroups) {
  KtGameComponentHierarchy* box = make();
  ASSERT_NE(box, nullptr);
  const KtCollisionGeometry* r = shapeOf(box)->getGeometry()->getRecord();
  ASSERT_EQ(r->type, kPhysicsGeometryBox);
  // The size property gives full lengths, so 2, 4, 6 become half extents 1, 2, 3. Three different
  // values also make swapped axes show up.
  const KtVector4& h = static_cast<const KtCollisionBox*>(r)->halfExtents;
  EXPECT_EQ(h.x, 1.0f);
  EXPECT_EQ(h.y, 2.0f);
  EXPECT_EQ(h.z, 3.0f);
  EXPECT_EQ(r->collisionGroup, KtStaticPhysicsComponent::kSolidGroup);
  // The user data is the address of the root object, not of the component, so whoever finds the
  // geometry gets to the whole object.
  EXPECT_EQ(shapeOf(box)->getGeometry()->getUserData(), reinterpret_cast<uintptr_t>(box));

  KtGameComponentHierarchy* capsule =
      make(value("shape", "shortname", "capsule") + value("isTriggerZone", "bool", "1"));
  ASSERT_NE(capsule, nullptr);
  const KtCollisionGeometry* c = shapeOf(capsule)->getGeometry()->getRecord();
  ASSERT_EQ(c->type, kPhysicsGeometryCapsule);
  // The default length of 3 is halved as the box sizes are, while the radius of 0.5 is taken as it
  // stands.
  EXPECT_EQ(static_cast<const KtCollisionCapsule*>(c)->halfLength, 1.5f);
  EXPECT_EQ(static_cast<const KtCollisionCapsule*>(c)->radius, 0.5f);
  EXPECT_EQ(c->collisionGroup, KtStaticPhysicsComponent::kTriggerGroup);
  EXPECT_TRUE(shapeOf(capsule)->getGeometry()->isSensor());
}

TEST_F(StaticPhysics, AnUnknownShapeGives22AndLeavesNothing) {
  const uint32_t before = fixedObjects();
  KtCaptureLog log;
  EXPECT_EQ(make(value("shape", "shortname", "cone")), nullptr);
  EXPECT_EQ(lastCode, KtErr::kInvalid);
  EXPECT_EQ(fixedObjects(), before);
  // Checked as well as the fixed objects, since the two live in separate pools and either could be
  // left over from a build that stops halfway.
  EXPECT_EQ(geometries(), 0u);
}

TEST_F(StaticPhysics, TheShapeFollowsItsObjectAndRebuildsInPlace) {
  KtGameComponentHierarchy* root = make();
  ASSERT_NE(root, nullptr);
  KtStaticPhysicsComponent* shape = shapeOf(root);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = ktTranslation(5, 0, -2);
  object->notifyListeners();
  KtMatrix4 at;
  shape->getFixedObject()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 5.0f);
  EXPECT_EQ(at.col[3].z, -2.0f);
  // a live change of the published size: the callback rebuilds and places the new shape
  shape->size = KtVector4{4, 4, 4, 1};
  shape->rebuild();
  EXPECT_EQ(fixedObjects(), 2u) << "the default fixed object and the rebuilt one";
  EXPECT_EQ(geometries(), 1u);
  EXPECT_EQ(static_cast<const KtCollisionBox*>(shape->getGeometry()->getRecord())->halfExtents.x, 2.0f);
  // The object has neither moved nor notified since the rebuild, so x = 5 can only come from
  // rebuild() reading the object's current transform.
  shape->getFixedObject()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 5.0f);
}

TEST_F(StaticPhysics, OverlapFlagsFilterAsOneTable) {
  KtGameComponentHierarchy* zoneObject =
      make(value("isTriggerZone", "bool", "1") + value("size", "vector3", "4,4,4"));
  ASSERT_NE(zoneObject, nullptr);
  KtStaticPhysicsComponent* zone = shapeOf(zoneObject);
  // near but not touching: bounds overlap, shapes do not (a sphere off the box's corner)
  KtPhysicsRigidBody* nearBody = ktMakeSphere(world(), 0.5f, ktTranslation(2.4f, 2.4f, 2.4f));
  KtPhysicsRigidBody* inside = ktMakeSphere(world(), 0.5f, ktTranslation(0, 0, 0));
  KtPhysicsFixedObject* fixed = ktMakeFixedBox(world(), {0.5f, 0.5f, 0.5f, 1}, ktTranslation(-1, 0, 0));
  // The step is needed for the world to find the pairs; one millisecond is short enough that the
  // falling spheres hardly move.
  frame(0.001);
  // The world pairs a static zone only with moving geometries, so the fixed box never shows
  // and bit 3 leaves nothing; no mesh-like geometry is near for bit 1 to drop.
  const struct {
    uint32_t flags;
    size_t expected;
  } cases[] = {{0, 2}, {1, 1}, {2, 2}, {4, 2}, {8, 0}, {4 | 1, 1}};
  for (const auto& c : cases) {
    KtVector<KtPhysicsGeometry*> out(&heap);
    ASSERT_EQ(out.setCapacity(0, KtVector<KtPhysicsGeometry*>::kUnbounded), 0);
    ASSERT_EQ(zone->getOverlappingGeometries(out, c.flags), 0) << c.flags;
    EXPECT_EQ(out.count(), c.expected) << "flags " << c.flags;
    if (c.flags == 1 && out.count() == 1) {
      EXPECT_EQ(out[0]->getBody(), inside);
    }
  }
  KtVector<KtPhysicsGeometry*> twice(&heap);
  ASSERT_EQ(twice.setCapacity(0, KtVector<KtPhysicsGeometry*>::kUnbounded), 0);
  ASSERT_EQ(zone->getOverlappingGeometries(twice, 1), 0);
  ASSERT_EQ(zone->getOverlappingGeometries(twice, 1), 0);
  EXPECT_EQ(twice.count(), 2u) << "two calls append twice";
  KtVector<KtPhysicsGeometry*> full(&heap);
  // Room for one entry only, while flags 0 finds two geometries, so the second cannot be stored
  // and the call reports it.
  ASSERT_EQ(full.setCapacity(0, 1), 0);
  KtCaptureLog log;
  EXPECT_EQ(zone->getOverlappingGeometries(full, 0), KtErr::kNoMemory);
  // These three were made straight in the world and belong to no component, so the test destroys
  // them itself.
  world().destroyObject(nearBody);
  world().destroyObject(inside);
  world().destroyObject(fixed);
}

TEST_F(StaticPhysics, AnEmptyZoneLeavesTheVectorAloneAndASolidShapeGives22) {
  KtGameComponentHierarchy* zoneObject = make(value("isTriggerZone", "bool", "1"));
  KtGameComponentHierarchy* solidObject = make();
  ASSERT_NE(zoneObject, nullptr);
  ASSERT_NE(solidObject, nullptr);
  // Moves the solid shape 50 units away, well clear of the zone, which stays where it was built.
  static_cast<KtWorldObjectComponent*>(solidObject)->transform = ktTranslation(50, 0, 0);
  static_cast<KtWorldObjectComponent*>(solidObject)->notifyListeners();
  frame(0.001);
  KtVector<KtPhysicsGeometry*> out(&heap);
  ASSERT_EQ(out.setCapacity(0, KtVector<KtPhysicsGeometry*>::kUnbounded), 0);
  // The null entry is a marker: a count of 1 after both calls shows that neither the empty result
  // nor the refused call cleared the vector or added to it.
  ASSERT_EQ(out.append(nullptr), 0);
  EXPECT_EQ(shapeOf(zoneObject)->getOverlappingGeometries(out, 7), 0);
  EXPECT_EQ(out.count(), 1u);
  KtCaptureLog log;
  EXPECT_EQ(shapeOf(solidObject)->getOverlappingGeometries(out, 0), KtErr::kInvalid);
  EXPECT_EQ(out.count(), 1u);
}

TEST_F(StaticPhysics, AMissingPropertyGives87AndMakesNothing) {
  // Only the shape is given, so the other properties are absent. The refusal has its own code,
  // different from the kInvalid of an unknown shape.
  const char* const bare = R"(<templates count="1"><template name="Bare"><components size="2">
    <component name="root" type="WorldObject"><component name="shape" type="StaticPhysics"/></component>
    </components><defaults><values name="shape"><value name="shape" type="shortname" value="box"/>
    </values></defaults></template></templates>)";
  ASSERT_EQ(readTemplates(bare), 0);
  KtCaptureLog log;
  EXPECT_EQ(build("Bare"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kBadNumber);
  EXPECT_EQ(geometries(), 0u);
}

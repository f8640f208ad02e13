// Physics property templates: reading, references by name and type, and what apply writes.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Nine elements, of which the last repeats the name "crate" with another gravityScale so that a
// lookup by name can be seen to choose. "heavy" refers to "#crate" before that element appears, so
// the expected pointer also covers a forward reference.
const char* const kPropertyTemplates = R"(<PROPERTIES>
  <TEMPLATESHAPEPROPS id="dense" massSource="d+inf" material="GRAS" collisionGroup="-1"/>
  <TEMPLATESHAPEPROPS id="heavy" massSource="12.5" material="ROCK" corematerial="ICE" collisionGroup="7"
    bodyOverride="#crate"/>
  <TEMPLATESHAPEPROPS id="wrongref" bodyOverride="#heavy"/>
  <TEMPLATERIGIDBODYPROPS id="crate" sphericalise="1" sphericalradius="2" sphericalmass="3" maxAngVelY="4"
    angDamping="0.1 0.2 0.3" forwardAirRes="1 2" turnOffTime="+inf" gravityScale="0.5" linAirRes="0.25"/>
  <TEMPLATECONSTRAINTPROPS id="hinge" rotationType="plane" breakLinearImpulse="+inf" breakAngularImpulse="100"
    linearLimitAABBMin="-1 -2 -3 1" uprootProps="#cone" bodyOverride="#crate"/>
  <TEMPLATECONSTRAINTPROPS id="cone" rotationType="cone" twistType="square"/>
  <TEMPLATECONSTRAINTPROPS id="odd" rotationType="ball"/>
  <OTHER id="skipped"/>
  <TEMPLATERIGIDBODYPROPS id="crate" gravityScale="9"/>
</PROPERTIES>)";

// The stream and the reader are locals that end with this call, so callers work on the document
// alone. A load failure is reported with EXPECT, since the fatal ASSERT form needs a function
// returning void.
std::unique_ptr<KtXmlDocument> parse(const char* text) {
  KtMemoryReadStream stream(text, static_cast<uint32_t>(std::strlen(text)));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  auto doc = std::make_unique<KtXmlDocument>(&KtMemorySystem::getDefault(), reader, 8192);
  EXPECT_EQ(doc->getLoadResult(), 0);
  return doc;
}

// The document comes from the default memory system and only the store is given the counting pool,
// so the live block count in TearDown speaks for the store alone.
class PropertyTemplates : public ::testing::Test {
protected:
  PropertyTemplates() : heap(KtMemorySystem::getDefault()) {}
  void SetUp() override {
    doc = parse(kPropertyTemplates);
    store = std::make_unique<KtPhysicsPropertyStore>(&heap);
    ASSERT_EQ(store->load(*doc->getRootElement()), 0);
  }
  // The store is destroyed by hand here, because as a member it would otherwise still hold its
  // blocks when they are counted.
  void TearDown() override {
    store.reset();
    EXPECT_EQ(heap.liveBlocks(), 0u);
  }
  template <class T>
  T* get(const char* name) {
    KtPhysicsProperty* p = store->find(name);
    return p != nullptr && KtObjectTypeInfo::isA(p->getType(), &T::s_typeInfo) ? static_cast<T*>(p) : nullptr;
  }

  // Declared before the store, so it is destroyed after it and can still take back the store's
  // blocks.
  KtFailingPool heap;
  std::unique_ptr<KtXmlDocument> doc;
  std::unique_ptr<KtPhysicsPropertyStore> store;
};
} // namespace

TEST_F(PropertyTemplates, AttributesReadAsTheOneTableSays) {
  // Both "crate" elements count: nine elements less OTHER make eight. The duplicate is held even
  // though a lookup does not reach it.
  EXPECT_EQ(store->getCount(), 8u) << "the unknown element is skipped";
  const KtShapePropTemplate* dense = get<KtShapePropTemplate>("dense");
  ASSERT_NE(dense, nullptr);
  // In "d+inf" the leading d marks a density and the remaining "+inf" reads as FLT_MAX; "12.5"
  // without the d is a plain mass.
  EXPECT_EQ(dense->massOrDensity, FLT_MAX);
  EXPECT_EQ(dense->isDensity, 1);
  EXPECT_EQ(dense->materialTag, KtPhysics::makeTag("GRAS"));
  // "dense" has no corematerial attribute, so the core takes the tag of the material.
  EXPECT_EQ(dense->coreMaterialTag, dense->materialTag);
  const KtShapePropTemplate* heavy = get<KtShapePropTemplate>("heavy");
  ASSERT_NE(heavy, nullptr);
  EXPECT_EQ(heavy->massOrDensity, 12.5f);
  EXPECT_EQ(heavy->isDensity, 0);
  EXPECT_EQ(heavy->coreMaterialTag, 0u) << "a three-character name gives no tag";
  const struct {
    const char* name;
    uint8_t rotation;
    uint8_t twist;
  } rotations[] = {{"hinge", 1, 1}, {"cone", 2, 0}, {"odd", 0, 1}};
  for (const auto& r : rotations) {
    const KtConstraintPropTemplate* c = get<KtConstraintPropTemplate>(r.name);
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(c->rotationType, r.rotation) << r.name;
    EXPECT_EQ(c->twistType, r.twist) << r.name;
  }
  const KtRigidBodyPropTemplate* crate = get<KtRigidBodyPropTemplate>("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->gravityScale, 0.5f) << "of two templates with one name the first wins";
  EXPECT_EQ(crate->angDamping[2], 0.3f);
  EXPECT_EQ(crate->forwardAirRes[1], 2.0f);
  EXPECT_EQ(crate->forwardAirRes[2], 0.0f) << "a short list keeps the rest";
  // The text sets only maxAngVelY, so the first component shows the unlimited default.
  EXPECT_EQ(crate->maxAngVel[0], FLT_MAX);
}

TEST_F(PropertyTemplates, ReferencesResolveOnlyToTheirExactType) {
  const KtRigidBodyPropTemplate* crate = get<KtRigidBodyPropTemplate>("crate");
  EXPECT_EQ(get<KtShapePropTemplate>("heavy")->bodyOverride, crate);
  // The name "heavy" does exist, so a null here comes from the type check and not from a failed
  // lookup.
  EXPECT_EQ(get<KtShapePropTemplate>("wrongref")->bodyOverride, nullptr) << "names a shape template";
  const KtConstraintPropTemplate* hinge = get<KtConstraintPropTemplate>("hinge");
  EXPECT_EQ(hinge->uprootProps, get<KtConstraintPropTemplate>("cone"));
  EXPECT_EQ(hinge->bodyOverride, crate);
  EXPECT_EQ(store->find("missing"), nullptr);
}

TEST_F(PropertyTemplates, ApplyWritesTheDescriptions) {
  KtPhysicsGeometryDesc g;
  // A value that neither template carries, so an untouched group can be told from a written one.
  g.collisionGroup = 18;
  get<KtShapePropTemplate>("dense")->apply(g);
  EXPECT_EQ(g.collisionGroup, 18u) << "group -1 leaves it";
  EXPECT_EQ(g.isDensity, 1);
  EXPECT_EQ(g.materialId, KtPhysics::makeTag("GRAS"));
  // The same description is used again, so "heavy" must also clear the density flag that "dense"
  // left at 1.
  get<KtShapePropTemplate>("heavy")->apply(g);
  EXPECT_EQ(g.collisionGroup, 7u);
  EXPECT_EQ(g.massOrDensity, 12.5f);
  EXPECT_EQ(g.isDensity, 0);

  KtPhysicsRigidBodyDesc b;
  // Both fields start non-zero to show that apply clears them instead of leaving what the caller
  // had.
  b.geometryCount = 3;
  b.hasMassProperties = 1;
  // With a scale of 2, radius 2 becomes 4 and mass 3 becomes 6. Angular speed, gravity scale and
  // drag come through unscaled.
  get<KtRigidBodyPropTemplate>("crate")->apply(b, 2.0f);
  EXPECT_EQ(b.sphereRadius, 4.0f);
  EXPECT_EQ(b.sphereMass, 6.0f);
  EXPECT_EQ(b.sphereBlend, 1.0f);
  EXPECT_EQ(b.timeToSleep, FLT_MAX);
  EXPECT_EQ(b.maxAngularSpeed[1], 4.0f);
  EXPECT_EQ(b.gravityScale, 0.5f);
  EXPECT_EQ(b.linearDrag, 0.25f);
  EXPECT_EQ(b.freezeDistance, 50.0f);
  EXPECT_EQ(b.hasMassProperties, 0);
  EXPECT_EQ(b.geometryCount, 0);
  EXPECT_EQ(b.hasTransform, 1);

  const KtConstraintPropTemplate* hinge = get<KtConstraintPropTemplate>("hinge");
  // FLT_MAX means unlimited, and multiplying it by 2 would overflow to infinity, so it passes
  // through unchanged while 100 becomes 200.
  EXPECT_EQ(KtConstraintPropTemplate::scaled(hinge->breakLinearImpulse, 2.0f), FLT_MAX) << "infinite stays";
  EXPECT_EQ(KtConstraintPropTemplate::scaled(hinge->breakAngularImpulse, 2.0f), 200.0f);
  EXPECT_EQ(hinge->linearLimitMin.y, -2.0f);
}

TEST(PropertyTemplateStore, AFailedAllocationAnswers12AndFreesEverything) {
  const std::unique_ptr<KtXmlDocument> doc = parse(kPropertyTemplates);
  KtFailingPool heap(KtMemorySystem::getDefault());
  // Each round makes a later allocation fail. Once n is past the last one the load needs, nothing
  // is injected and the load must succeed.
  for (int64_t n = 0; n < 40; ++n) {
    heap.failAt(n);
    {
      // The inner scope ends the store's life before the blocks are counted, so a partly loaded
      // store has to free what it had built.
      KtPhysicsPropertyStore store(&heap);
      const KtErrorCode code = store.load(*doc->getRootElement());
      if (heap.injected()) {
        EXPECT_EQ(code, KtErr::kNoMemory) << n;
        // How many templates were in before the failure depends on n, so only the upper bound is
        // fixed.
        EXPECT_LE(store.getCount(), 8u) << n;
      } else {
        EXPECT_EQ(code, 0);
      }
    }
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
}

// The simple physics component: a body from shape properties under a scaled object, live
// rebuilds, missing properties, refused transforms and the body's network record.
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/components/kt_simple_physics_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_physics_world.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// Builds a one-component prop from template text and checks that its physics body and the object
// above it stay in step. SetUp() reads the templates for each test; prop() then builds and
// activates an object and hands out its component. Setting the object's transform and calling
// notifyListeners() carries the move down to the body, and frame() steps the world and carries the
// body's motion back up. Scale belongs to the object alone: it is taken off on the way down and
// put back on the way up.
const char* const kSimpleTemplates = R"(<templates count="1">
  <template name="Prop">
    <components size="2">
      <component name="root" type="WorldObject">
        <component name="phys" type="SimplePhysObj"/>
      </component>
    </components>
    <defaults>
      <values name="phys">
        <value name="shape" type="shortname" value="box"/>
        <value name="colour" type="rgba" value="255,0,0,255"/>
        <value name="has_local_xform" type="bool" value="0"/>
        <value name="local_xform" type="matrix4" value="1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"/>
        <value name="mass" type="float" value="20"/>
        <value name="size" type="vector3" value="1,1,1"/>
        <value name="radius" type="float" value="0.5"/>
        <value name="length" type="float" value="1"/>
      </values>
    </defaults>
  </template>
</templates>)";

float axisLength(const KtVector4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// A uniform scale s at (x, y, z).
KtMatrix4 scaledAt(float s, float x, float y, float z) {
  // Only the diagonal and the last column are set, so the remaining elements are whatever a
  // default KtMatrix4 holds.
  KtMatrix4 m;
  m.col[0].x = s;
  m.col[1].y = s;
  m.col[2].z = s;
  m.col[3] = KtVector4{x, y, z, 1.0f};
  return m;
}
} // namespace

class SimplePhysics : public KtPhysicsModuleTest {
protected:
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    ASSERT_EQ(readTemplates(kSimpleTemplates), 0);
  }
  // Failures are reported with EXPECT because gtest's ASSERT macros cannot be used in a function
  // that returns a value, so callers assert on the returned pointer. The component is children[0]
  // because the template nests phys directly under root.
  KtSimplePhysicsComponent* prop(KtGameComponentHierarchy*& root, const std::string& values = "") {
    root = build("Prop", values.empty() ? "" : "<values name=\"phys\">" + values + "</values>");
    EXPECT_NE(root, nullptr) << lastCode;
    if (root == nullptr) return nullptr;
    EXPECT_EQ(root->activate(), 0);
    return static_cast<KtSimplePhysicsComponent*>(root->children[0]);
  }
};

TEST_F(SimplePhysics, AScaledObjectPutsAUnitBodyInTheWorldAndGetsItsScaleBack) {
  KtGameComponentHierarchy* root = nullptr;
  KtSimplePhysicsComponent* c = prop(root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getBody()->getMass(), 20.0f) << "the property is a mass, not a density";
  EXPECT_EQ(c->getGeometry()->getRecord()->collisionGroup, KtSimplePhysicsComponent::kCollisionGroup);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = scaledAt(2.0f, 0, 10, 0);
  object->notifyListeners();
  KtMatrix4 body;
  c->getBody()->getTransform(body);
  // The object's axes have length 2 here, yet the body's must have length 1: the scale is stripped
  // before the transform reaches the world.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(axisLength(body.col[k]), 1.0f, 1e-6f) << "axis " << k;
  EXPECT_NEAR(body.col[3].y, 10.0f, 1e-5f);
  frame(1.0 / 30.0);
  // A plain copy of the body's matrix would shrink the object to length 1, so the write-back has
  // to multiply the 2.0 in again.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(axisLength(object->transform.col[k]), 2.0f, 1e-5f) << "axis " << k;
  EXPECT_LT(object->transform.col[3].y, 10.0f) << "it falls";
}

TEST_F(SimplePhysics, ANewMassRebuildsTheBodyWhereTheObjectIs) {
  KtGameComponentHierarchy* root = nullptr;
  KtSimplePhysicsComponent* c = prop(root);
  ASSERT_NE(c, nullptr);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = scaledAt(1.0f, 3, 4, 5);
  object->notifyListeners();
  // Counted before the rebuild, so an equal count afterwards means one body was released for the
  // one made.
  const uint32_t bodies = world().getBodyPool()->getUsed();
  c->mass = 50.0f;
  c->rebuild();  // what the "config" callback runs
  ASSERT_NE(c->getBody(), nullptr);
  EXPECT_EQ(c->getBody()->getMass(), 50.0f);
  EXPECT_EQ(world().getBodyPool()->getUsed(), bodies) << "the old body went";
  KtMatrix4 at;
  c->getBody()->getTransform(at);
  EXPECT_NEAR(at.col[3].x, 3.0f, 1e-5f);
  EXPECT_NEAR(at.col[3].z, 5.0f, 1e-5f);
  frame(1.0 / 30.0);
  // The object stood at y = 4. Gravity acts on the body, so y changes only if the new body's
  // motion is still written back to the object.
  EXPECT_NE(object->transform.col[3].y, 4.0f) << "the rebuilt body is hooked again";
}

TEST_F(SimplePhysics, MissingPropertiesAndUnknownShapesGive14) {
  const char* const props[] = {"shape", "colour", "has_local_xform", "local_xform", "mass", "size", "radius", "length"};
  for (const char* missing : props) {
    std::string templates = kSimpleTemplates;
    const std::string needle = std::string("<value name=\"") + missing + "\"";
    const size_t at = templates.find(needle);
    ASSERT_NE(at, std::string::npos) << missing;
    // Cuts exactly one element out of the text, from its opening up to and including the two
    // characters that close it.
    templates.erase(at, templates.find("/>", at) + 2 - at);
    const std::string lacking = std::string("No_") + missing;
    // Its own name, such as No_radius, keeps the cut template apart from the full Prop that
    // SetUp() has already read. The 6 characters replaced are Prop and its two quotes.
    templates.replace(templates.find("\"Prop\""), 6, "\"" + lacking + "\"");
    ASSERT_EQ(readTemplates(templates), 0) << missing;
    KtCaptureLog log;
    EXPECT_EQ(build(lacking.c_str()), nullptr) << missing;
    EXPECT_EQ(lastCode, KtErr::kMissingObject) << missing << " (even where the shape does not use it)";
  }
  KtCaptureLog log;
  EXPECT_EQ(build("Prop", R"(<values name="phys"><value name="shape" type="shortname" value="cone"/></values>)"),
            nullptr);
  EXPECT_EQ(lastCode, KtErr::kMissingObject);
  // Eight cut templates and one unknown shape were refused, and none of those builds may leave a
  // body in the pool.
  EXPECT_EQ(world().getBodyPool()->getUsed(), 0u);
}

TEST_F(SimplePhysics, AnObjectOfZeroScaleIsRefusedAndTheBodyStays) {
  KtGameComponentHierarchy* root = nullptr;
  KtSimplePhysicsComponent* c = prop(root);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->setTransform(scaledAt(1.0f, 1, 2, 3)), 0);
  KtCaptureLog log;
  // Taking the scale off an axis of length zero would mean dividing by zero, so the transform is
  // refused as a whole and the body keeps (1, 2, 3).
  EXPECT_EQ(c->setTransform(scaledAt(0.0f, 9, 9, 9)), KtErr::kInvalid);
  EXPECT_FALSE(log.text().empty());
  KtMatrix4 at;
  c->getBody()->getTransform(at);
  EXPECT_NEAR(at.col[3].x, 1.0f, 1e-5f);
  EXPECT_TRUE(std::isfinite(at.col[0].x));
}

TEST_F(SimplePhysics, ItsRecordIsTheRigidBodysWithTheSameChecks) {
  KtGameComponentHierarchy* root = nullptr;
  KtSimplePhysicsComponent* c = prop(root);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->setTransform(scaledAt(1.0f, 0, 5, 0)), 0);
  alignas(16) uint8_t buffer[256] = {};
  KtBitStream out;
  KtBitWriter::init(out, buffer, sizeof(buffer), false);
  ASSERT_EQ(c->serialise(out), 0);
  // The write position runs one ahead of the bits written, hence the - 1. The record is 776 bits,
  // which is 97 of the buffer's 256 bytes.
  EXPECT_EQ(out.writePosition - 1, 8u + 512u + 256u) << "a simulated body";
  EXPECT_FALSE(c->hasChanged()) << "what was written is not a change";
  for (int f = 0; f < 3; ++f) frame(1.0 / 30.0);  // a few steps, whatever the first one does
  EXPECT_TRUE(c->hasChanged()) << "the step moved it";
}

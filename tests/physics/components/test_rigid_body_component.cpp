// The rigid body component: the world object follows its body, moving the object teleports
// the body, and the body's state as a network record.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_rigid_body_model_builder.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_rigid_body_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_test_world.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
// A listener beside the body on the same object.
class HearingComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  void* getInterface(const KtObjectTypeInfo* type) override {
    // The cast to the listener base matters: with two base classes that part may lie at another
    // address than the object, and a void pointer cannot be adjusted later.
    return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
  }
  void onTransformChanged(const KtMatrix4& transform) override { heard.push_back(transform); }
  std::vector<KtMatrix4> heard;
};
KT_DEFINE_TYPE(HearingComponent, "Hearing", &KtGameComponent::s_typeInfo);

// The order of the children matters, since tests take the body as child 0 and the listener as
// child 1. The guid 77 is the one under which the fixture adds the model.
const char* const kRigidBodyTemplates = R"(<templates count="1">
  <template name="Crate">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="body" type="RigidBody"/>
        <component name="ears" type="Hearing"/>
      </component>
    </components>
    <defaults>
      <values name="body"><value name="guid" type="assetguid" value="77"/></values>
    </defaults>
  </template>
</templates>)";

// Builds the model in memory, so no asset file is needed. The shape carries only the name of its
// property template, which must be loaded under "crateShape".
std::vector<uint8_t> crateFile() {
  KtModelShapeSource box;
  box.type = 0;
  box.params[0] = box.params[1] = box.params[2] = 0.5f;
  box.params[3] = 1.0f;
  box.shapeTemplate = "crateShape";
  KtModelBodySource body;
  body.name = "crate";
  body.hasTransform = true;
  // Index 13 is the y of the fourth column (3 * 4 + 1), so the crate starts at a height of 5, the
  // value the falling test compares with.
  body.transform[13] = 5.0f;
  body.shapes.push_back(box);
  KtModelSource model;
  model.name = "crate";
  model.bodies.push_back(body);
  return KtRigidBodyModelBuilder::write({model});
}

} // namespace

class RigidBodies : public KtPhysicsModuleTest {
protected:
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    hearingFactory.owner = &KtMemorySystem::getDefault();
    // The "Hearing" type has to be known to the definitions before a template naming it is built.
    ASSERT_EQ(defs.registerComponentFactory(&hearingFactory, &KtMemorySystem::getDefault()), 0);
    // the shape's density comes from its template
    loadPropertyTemplates(R"(<P><TEMPLATESHAPEPROPS id="crateShape" massSource="d400"/></P>)");
    addModelAsset(77, crateFile());
    ASSERT_EQ(readTemplates(kRigidBodyTemplates), 0);
  }
  // Hands back the root through the reference and the body as the result. The instance is
  // activated here, so tests start with a live body.
  KtRigidBodyComponent* crate(KtGameComponentHierarchy*& root) {
    root = build("Crate");
    EXPECT_NE(root, nullptr) << lastCode;
    if (root == nullptr) return nullptr;
    EXPECT_EQ(root->activate(), 0);
    return static_cast<KtRigidBodyComponent*>(root->children[0]);
  }
  // The record written into a fresh untyped (or typed) stream; bits in bits.
  KtBitStream write(KtRigidBodyComponent& c, bool typed, uint8_t* buffer, uint32_t size, KtErrorCode& code) {
    // The stream is returned by value but works on the caller's buffer, which must stay alive as
    // long as the stream is used. The result of serialise goes out through code.
    KtBitStream s;
    KtBitWriter::init(s, buffer, size, typed);
    code = c.serialise(s);
    return s;
  }

  KtGameComponentFactoryOf<HearingComponent> hearingFactory;
};

TEST_F(RigidBodies, TheObjectFollowsItsBodyAndTheOtherListenersHearIt) {
  KtGameComponentHierarchy* root = nullptr;
  KtRigidBodyComponent* body = crate(root);
  ASSERT_NE(body, nullptr);
  auto* ears = static_cast<HearingComponent*>(root->children[1]);
  // Whatever was heard while the object was being built and activated is dropped, so the five
  // frames must account for exactly five entries.
  ears->heard.clear();
  for (int i = 0; i < 5; ++i) frame(1.0 / 30.0);
  KtMatrix4 at;
  body->getBody()->getTransform(at);
  EXPECT_LT(at.col[3].y, 5.0f) << "the crate falls";
  // Compared byte for byte: the object takes over the body's matrix as it is, and a matrix rebuilt
  // from parts could differ in its last bits.
  EXPECT_EQ(std::memcmp(&static_cast<KtWorldObjectComponent*>(root)->transform, &at, sizeof(at)), 0);
  ASSERT_EQ(ears->heard.size(), 5u);
  EXPECT_EQ(std::memcmp(&ears->heard.back(), &at, sizeof(at)), 0);
  EXPECT_TRUE(body->hasChanged());
}

TEST_F(RigidBodies, MovingTheObjectTeleportsTheBodyAndCountsAsWritten) {
  KtGameComponentHierarchy* root = nullptr;
  KtRigidBodyComponent* body = crate(root);
  ASSERT_NE(body, nullptr);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = ktTranslation(3, 7, 1);
  // Setting the transform is a plain field write; this call is what carries it to the body.
  object->notifyListeners();
  KtMatrix4 at;
  body->getBody()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 3.0f);
  EXPECT_EQ(at.col[3].y, 7.0f);
  // A move made from outside counts as already written, so it does not mark the body for sending;
  // only its own motion afterwards does.
  EXPECT_FALSE(body->hasChanged()) << "nothing moved since";
  for (int i = 0; i < 5; ++i) frame(1.0 / 30.0);
  EXPECT_TRUE(body->hasChanged()) << "the body moved";
}

TEST_F(RigidBodies, RecordsHaveTheirSizesAndTravelBitForBit) {
  KtGameComponentHierarchy* root = nullptr;
  KtRigidBodyComponent* body = crate(root);
  ASSERT_NE(body, nullptr);
  frame(1.0 / 30.0);
  uint8_t buffer[256] = {};
  KtErrorCode code = 0;
  KtBitStream simulated = write(*body, false, buffer, sizeof(buffer), code);
  ASSERT_EQ(code, 0);
  // The first bit says whether the stream is typed and is left out of the sum. Then come 8 bits, a
  // transform of 16 floats (512) and 8 more floats (256), 776 in all.
  EXPECT_EQ(simulated.writePosition - 1, 8u + 512u + 256u);
  // a second world reads it into a body of its own
  KtGameComponentHierarchy* other = nullptr;
  // The second crate has not been stepped and still stands where it was made, so a match with the
  // first can only come from the record.
  KtRigidBodyComponent* copy = crate(other);
  ASSERT_NE(copy, nullptr);
  KtBitStream reader;
  // The length is in bits and includes the leading typed flag, so the full write position is
  // passed, not the reduced number checked above.
  KtBitReader::init(reader, buffer, simulated.writePosition);
  ASSERT_EQ(copy->deserialise(reader), 0);
  KtMatrix4 a;
  KtMatrix4 b;
  body->getBody()->getTransform(a);
  copy->getBody()->getTransform(b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  KtVector4 va;
  KtVector4 vb;
  body->getBody()->getLinearVelocity(va);
  copy->getBody()->getLinearVelocity(vb);
  EXPECT_EQ(std::memcmp(&va, &vb, sizeof(va)), 0);
  EXPECT_FALSE(body->hasChanged()) << "writing clears the change";

  body->getBody()->setSimulated(0);
  uint8_t resting[256] = {};
  KtBitStream still = write(*body, false, resting, sizeof(resting), code);
  ASSERT_EQ(code, 0);
  // A body that is not simulated leaves out the last 256 bits, so the record's length depends on
  // its state.
  EXPECT_EQ(still.writePosition - 1, 8u + 512u);
}

TEST_F(RigidBodies, ABadRecordLeavesTheBodyUntouched) {
  KtGameComponentHierarchy* root = nullptr;
  KtRigidBodyComponent* body = crate(root);
  ASSERT_NE(body, nullptr);
  KtMatrix4 before;
  body->getBody()->getTransform(before);
  // typed mode with another first tag
  uint8_t typed[256] = {};
  KtBitStream w;
  KtBitWriter::init(w, typed, sizeof(typed), true);
  // The stream holds nothing but the flag and this tag, so the refusal has to come from the tag
  // itself.
  ASSERT_TRUE(KtBitWriter::writeTag(w, 2));
  // a transform that is not finite
  uint8_t nan[256] = {};
  KtErrorCode code = 0;
  // A valid record is written first and then damaged in one float, so everything before that float
  // still reads properly.
  KtBitStream good = write(*body, false, nan, sizeof(nan), code);
  ASSERT_EQ(code, 0);
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  // bit 1 (after the typed flag) + 8 bits: the transform's first float starts at bit 9
  for (int k = 0; k < 32; ++k) {
    // Bits fill each byte from the lowest up: for k = 0, bit 9 is mask 2 in byte 1, and for k = 7,
    // bit 16 is mask 1 in byte 2.
    const uint32_t bit = 9 + k;
    uint32_t bits;
    std::memcpy(&bits, &notANumber, 4);
    if ((bits >> k) & 1u) nan[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    else nan[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
  }
  const struct {
    const char* what;
    const uint8_t* data;
    uint32_t bits;
  } cases[] = {
      {"a first tag other than 1", typed, w.writePosition},
      {"a record cut short", nan, 100},
      {"a transform that is not finite", nan, good.writePosition},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    KtBitStream r;
    KtBitReader::init(r, c.data, c.bits);
    EXPECT_EQ(body->deserialise(r), KtErr::kIoError) << c.what;
    KtMatrix4 after;
    body->getBody()->getTransform(after);
    // The transform is compared after each refusal, so a record must be checked before anything
    // from it reaches the body.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0) << c.what;
  }
}

// The ragdoll component: its description found by id or by the hash of its name, the root
// translation placing the parts, and the saved switches applied as they are restored.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_rag_doll_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_rag_doll.h"
#include "physics/kt_test_rag_doll.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_xml_asset.h"
#include "support/kt_capture_log.h"
#include "base/app/kt_frame_time.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// The size of 2 counts the nested component too. The ragdoll is the first child of the root, where
// the doll helper looks for it, and "abc" is the name whose hash the fixture registers as an asset
// id.
const char* const kRagDollTemplates = R"(<templates count="1">
  <template name="Doll">
    <components size="2">
      <component name="root" type="WorldObject"><component name="doll" type="RagDoll"/></component>
    </components>
    <defaults>
      <values name="doll">
        <value name="rootTranslation" type="vector3" value="10,0,-4"/>
        <value name="ragDollData" type="dstring" value="abc"/>
      </values>
    </defaults>
  </template>
</templates>)";
} // namespace

// One description asset is registered for all components a test builds, so its reference count
// tells how many of them hold it.
class RagDolls : public KtPhysicsModuleTest {
protected:
  RagDolls() : assets(&KtMemorySystem::getDefault(), 16) {}
  void SetUp() override {
    // The base set-up runs first; the asset and its manager are then in place before a test builds
    // any ragdoll.
    KtPhysicsModuleTest::SetUp();
    KtTestRagDollShape shape;
    shape.parts = 3;
    xml = ktRagDollXml(shape);
    // The data points into the xml member's own buffer. xml is declared before the asset, so it is
    // destroyed after it.
    const KtDSTDataBuffer data{xml.data(), static_cast<uint32_t>(xml.size())};  // std::string data is writable
    asset = std::make_unique<KtXmlAsset>(data, &KtMemorySystem::getDefault(), 65536u);
    // the name's hash is the id's low word; its high word is 0
    ASSERT_EQ(assets.addAsset(&guid, ktFourCC("RGDX"), asset.get(), nullptr), 0);
    defs.setAssetManager(&assets);
    ASSERT_EQ(readTemplates(kRagDollTemplates), 0);
  }
  void TearDown() override {
    // Instances go first so that their components release the description. Only then can the count
    // be 0, and the asset is taken from the manager before the base tears down the rest.
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    EXPECT_EQ(asset->getRefCount(), 0) << "every component let go of the description";
    KtDSTAssetManager::Entry entry;
    (void)assets.removeAsset(&guid, entry);
    KtPhysicsModuleTest::TearDown();
  }
  // The overrides are wrapped in a values block for "doll" and go on top of the template's
  // defaults, so a case states only what differs. A failed build gives null and leaves its code in
  // lastCode.
  KtRagDollComponent* doll(const std::string& overrides = "") {
    KtGameComponentHierarchy* root = build("Doll", overrides.empty() ? "" : "<values name=\"doll\">" + overrides + "</values>");
    return root != nullptr ? static_cast<KtRagDollComponent*>(root->children[0]) : nullptr;
  }

  // The id is computed from the same text that the template gives as ragDollData, so the two
  // strings must change together.
  const KtAssetGuid guid = KtAssetGuid::fromU64(KtHash::djb2("abc"));
  std::string xml;
  std::unique_ptr<KtXmlAsset> asset;
  KtDSTAssetManager assets;
};

TEST_F(RagDolls, TheDescriptionNamedByItsHashIsLoadedAtTheRootTranslation) {
  KtRagDollComponent* c = doll();
  ASSERT_NE(c, nullptr) << lastCode;
  KtPhysicsRagDoll* r = c->getRagDoll();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->getPartCount(), 3u);
  KtMatrix4 at;
  r->getPart(0)->body->getTransform(at);
  EXPECT_NEAR(at.col[3].x, 10.0f, 1e-4f);
  // The root translation has y = 0, so the 6.5 is the part's own height in the test description,
  // with the translation added to it.
  EXPECT_NEAR(at.col[3].y, 6.5f, 1e-4f);
  EXPECT_NEAR(at.col[3].z, -4.0f, 1e-4f);
  // One component makes one reference: the manager's entry adds none, which is why TearDown can
  // expect 0.
  EXPECT_EQ(asset->getRefCount(), 1);
  // as made: kinematic (not simulated), flag 6 set, seen by rays
  EXPECT_FALSE(r->getPart(0)->body->isSimulated());
  EXPECT_TRUE(r->getPart(2)->body->getFirstGeometry()->isRayQueryable());
  // a second component shares the description, reading it from its start
  KtRagDollComponent* second = doll();
  ASSERT_NE(second, nullptr) << lastCode;
  EXPECT_EQ(second->getRagDoll()->getPartCount(), 3u);
  EXPECT_EQ(asset->getRefCount(), 2);
}

TEST_F(RagDolls, RestoredSwitchesApplyToEveryPartAndTravelThroughASave) {
  KtRagDollComponent* saved = doll();
  ASSERT_NE(saved, nullptr) << lastCode;
  std::vector<uint8_t> bytes(4096);
  KtMemoryWriteStream out(bytes.data(), static_cast<uint32_t>(bytes.size()));
  {
    // the switches (1, 0, 0) as a save holds them
    KtArchiveWriter writer(&out);
    const KtValueType& b = *KtValueType::findByName(KtShortName("bool"));
    // The reverse of how a ragdoll is made, which is not simulated and seen by rays, so a restore
    // that did nothing would be noticed.
    uint8_t values[3] = {1, 0, 0};
    for (uint8_t& v : values) {
      // The values are written through the archive's own bool type, so the bytes have the same
      // form as those the component writes.
      KtValueRef ref(b, &v);
      ASSERT_EQ(writer.writeValue(ref), 0);
    }
  }
  KtRagDollComponent* c = doll();
  ASSERT_NE(c, nullptr);
  {
    // The reader sees only the bytes that were written, not the zeros filling the rest of the
    // buffer.
    KtMemoryReadStream in(bytes.data(), static_cast<uint32_t>(out.tell()));
    KtArchiveReader reader(&in);
    ASSERT_EQ(c->restore(reader), 0);
  }
  KtPhysicsRagDoll* r = c->getRagDoll();
  for (uint32_t i = 0; i < r->getPartCount(); ++i) {
    EXPECT_TRUE(r->getPart(i)->body->isSimulated()) << i;
    // The switches belong to each geometry and a part may have several, so the whole chain is
    // walked.
    for (KtPhysicsGeometry* g = r->getPart(i)->body->getFirstGeometry(); g != nullptr; g = g->getNext()) {
      EXPECT_FALSE(g->isRayQueryable()) << i;
      EXPECT_EQ(g->getRecord()->flags & KtCollisionGeometryFlags::bit6, 0u) << i;
    }
  }
  // and the component writes them back as it holds them
  std::vector<uint8_t> again(4096);
  KtMemoryWriteStream second(again.data(), static_cast<uint32_t>(again.size()));
  {
    KtArchiveWriter writer(&second);
    ASSERT_EQ(c->store(writer), 0);
  }
  // Lengths are compared first, because the byte comparison below takes each range from its own
  // stream's end.
  ASSERT_EQ(second.tell(), out.tell());
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + second.tell()),
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + out.tell()));
}

// Writing "simulated" through the property store, as the console's set_property does, puts
// every part into the simulation once the update thread's queue has run; 0 takes them out.
TEST_F(RagDolls, TheSimulatedPropertySwitchesEveryPart) {
  KtPropertiesModule properties;
  ASSERT_EQ(properties.initialiseWith(&KtMemorySystem::getDefault(), KtPropertiesModule::kDefaultQueueSize), 0);
  KtPropertyStore& store = *properties.getPropertyStore();
  KtGameComponentHierarchy* root = build("Doll");
  ASSERT_NE(root, nullptr) << lastCode;
  // Stands in for a game object: it hands publishing on to the component tree under the path it
  // was given, so the properties appear below the registered name.
  struct Object : KtPropertyObject {
    KtGameComponentHierarchy* root = nullptr;
    KtErrorCode publishProperties(KtPropertyStore& s, KtPropertyPath path, uint32_t) override {
      return root->publishProperties(s, path, 0);
    }
  } object;
  object.root = root;
  ASSERT_EQ(store.registerObject(&object, "Doll_1"), 0);
  KtPropertyHandle handle;
  // The middle of the path is the component's type, "RagDoll", and not its name in the template,
  // "doll".
  ASSERT_EQ(store.getHandleByPath(handle, "Doll_1.RagDoll.simulated", KtPropertyHandle::kWrite), 0);
  KtPhysicsRagDoll* r = static_cast<KtRagDollComponent*>(root->children[0])->getRagDoll();
  // The parts start outside the simulation, so 1 and then 0 are both real changes and neither
  // passes by standing still.
  for (uint8_t on : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(static_cast<int>(on));
    ASSERT_EQ(store.setProperty(handle, &on, sizeof(on)), 0);
    (void)properties.synchronise();
    (void)properties.updateStep(KtFrameTime{});
    // The parts are looked at only after synchronise and then updateStep, the two calls that carry
    // a written value through to the component.
    for (uint32_t i = 0; i < r->getPartCount(); ++i) EXPECT_EQ(r->getPart(i)->body->isSimulated(), on != 0) << i;
  }
  // The handle is released before its object is unregistered, and the property module shuts down
  // before TearDown destroys the component tree it publishes.
  EXPECT_EQ(store.releaseHandle(handle), 0);
  EXPECT_EQ(store.unregisterObject("Doll_1"), 0);
  (void)properties.shutdown();
}

TEST_F(RagDolls, FaultsAnswerTheirCodes) {
  const struct {
    const char* what;
    std::string overrides;
    KtErrorCode code;
  } cases[] = {
      {"an unknown description", R"(<value name="ragDollData" type="dstring" value="abd"/>)", KtErr::kNotFound},
      {"an id naming no asset", R"(<value name="ragDollAsset" type="assetguid" value="5"/>)", KtErr::kNotFound},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(doll(c.overrides), nullptr) << c.what;
    EXPECT_EQ(lastCode, c.code) << c.what;
  }
  // The description "abc" can be found and only rootTranslation is left out, so the failure can
  // come from nothing else.
  const char* const bare = R"(<templates count="1"><template name="Bare"><components size="2">
    <component name="root" type="WorldObject"><component name="doll" type="RagDoll"/></component>
    </components><defaults><values name="doll"><value name="ragDollData" type="dstring" value="abc"/></values>
    </defaults></template></templates>)";
  ASSERT_EQ(readTemplates(bare), 0);
  KtCaptureLog log;
  EXPECT_EQ(build("Bare"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kBadNumber) << "no root translation";
}

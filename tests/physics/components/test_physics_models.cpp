// Rigid-body models: the "PYRB" reader and its faults, and model instances in the world.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_rigid_body_model_builder.h"
#include "kt_track_package_builder.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_physics_rigid_body_models.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
KtModelShapeSource box(float x, float y, float z) {
  KtModelShapeSource s;
  s.type = 0;
  s.params[0] = x;
  s.params[1] = y;
  s.params[2] = z;
  s.params[3] = 1;
  std::memcpy(s.tag, "WOOD", 4);
  s.name = "box";
  return s;
}

KtModelSource crateModel() {
  KtModelSource m;
  m.name = "crate";
  KtModelBodySource b;
  b.name = "body";
  b.shapes.push_back(box(0.5f, 0.5f, 0.5f));
  KtModelShapeSource ramp;
  ramp.type = 9;
  ramp.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  ramp.indices = {0, 1, 2};
  b.shapes.push_back(ramp);
  KtModelShapeSource ball;
  ball.type = 3;
  ball.params[0] = 0.25f;
  b.shapes.push_back(ball);
  m.bodies.push_back(b);
  KtModelConstraintSource c;
  c.bodyA = 0;
  c.bodyB = -1;
  m.constraints.push_back(c);
  return m;
}

// The file copied into a 16-byte aligned block, as a bundle section holds it.
struct Block {
  explicit Block(const std::vector<uint8_t>& bytes) : words((bytes.size() + 15) / 16 + 1) {
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    size = static_cast<uint32_t>(bytes.size());
  }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words.data()); }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  struct alignas(16) Word {
    uint8_t b[16];
  };
  std::vector<Word> words;
  uint32_t size = 0;
};
} // namespace

TEST(PhysicsModels, AModelFileReadsWithItsBodiesShapesAndConstraints) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  {
    Block file(KtRigidBodyModelBuilder::write({crateModel()}));
    KtPhysicsRigidBodyModels models(&heap);
    ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0);
    ASSERT_EQ(models.getModelCount(), 1u);
    const KtPhysicsModelDesc& m = models.getModel(0);
    EXPECT_TRUE(m.name.equals("crate"));
    ASSERT_EQ(m.bodyCount, 1u);
    ASSERT_EQ(m.bodies[0].geometryCount, 3u);
    EXPECT_EQ(m.bodies[0].geometries[0]->halfExtents.y, 0.5f);
    EXPECT_EQ(m.bodies[0].geometries[0]->tag, KtPhysics::makeTag("WOOD"));
    EXPECT_EQ(m.bodies[0].geometries[1]->vertexCount, 3u);
    EXPECT_EQ(m.bodies[0].geometries[1]->indices[2], 2u);
    EXPECT_EQ(m.bodies[0].geometries[2]->params[0], 0.25f);
    ASSERT_EQ(m.constraintCount, 1u);
    EXPECT_EQ(m.constraints[0].bodyB, -1) << "the static anchor";
  }
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

TEST(PhysicsModels, FaultsAnswerTheirCodesAndKeepNothing) {
  KtModelSource unknown = crateModel();
  unknown.bodies[0].shapes[2].type = 13;
  KtModelSource hull = crateModel();
  hull.bodies[0].shapes[2].type = 7;
  // c1 = 1, c2 = 1, stated 200, no padding, then m = 1, w = 1: 48 + 32 + 8 + 112 = 200 would be right
  hull.bodies[0].shapes[2].raw = {1, 0, 0, 0, 1, 0, 0, 0, 199, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  hull.bodies[0].shapes[2].raw.resize(hull.bodies[0].shapes[2].raw.size() + 200, 0);
  KtModelSource badIndex = crateModel();
  badIndex.constraints[0].bodyA = 1;
  KtModelSource badVertex = crateModel();
  badVertex.bodies[0].shapes[1].indices = {0, 1, 3};
  const auto good = KtRigidBodyModelBuilder::write({crateModel()});
  auto bigCount = good;
  bigCount[4] = 0xFF;
  bigCount[5] = 0xFF;
  auto bigString = good;
  bigString[8] = 0xFF;
  bigString[10] = 0xFF;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  } cases[] = {
      {"another version", KtRigidBodyModelBuilder::write({crateModel()}, 0x00010000), KtErr::kIoError},
      {"an unknown geometry type", KtRigidBodyModelBuilder::write({unknown}), KtErr::kNotFound},
      {"a hull blob whose size disagrees", KtRigidBodyModelBuilder::write({hull}), KtErr::kIoError},
      {"a constraint body past the model", KtRigidBodyModelBuilder::write({badIndex}), KtErr::kIoError},
      {"an index past the vertices", KtRigidBodyModelBuilder::write({badVertex}), KtErr::kIoError},
      {"a model count past the data", bigCount, KtErr::kIoError},
      {"a string past the data", bigString, KtErr::kIoError},
      {"a file cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), KtErr::kIoError},
      {"an empty file", {}, KtErr::kIoError},
  };
  KtFailingPool heap(KtMemorySystem::getDefault());
  for (const auto& c : cases) {
    Block file(c.bytes);
    KtCaptureLog log;
    KtPhysicsRigidBodyModels models(&heap);
    EXPECT_EQ(models.parse(file.data(), file.size, nullptr), c.code) << c.what;
    EXPECT_EQ(models.getModelCount(), 0u) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
    EXPECT_EQ(heap.liveBlocks(), 0u) << c.what;
  }
}

TEST(PhysicsModels, EveryFailedAllocationGives12AndLeavesNothing) {
  Block file(KtRigidBodyModelBuilder::write({crateModel(), crateModel()}));
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtCaptureLog log;
  for (int64_t n = 0;; ++n) {
    heap.failAt(n);
    KtPhysicsRigidBodyModels models(&heap);
    const KtErrorCode code = models.parse(file.data(), file.size, nullptr);
    if (!heap.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << n;
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
}

class ModelInstances : public KtPhysicsModuleTest {};

TEST_F(ModelInstances, AFixedBodyBecomesOneFixedObjectWithItsGeometries) {
  KtModelSource m = crateModel();
  m.bodies[0].isFixed = 1;
  m.bodies[0].bodyTemplate = "crateBody";
  Block file(KtRigidBodyModelBuilder::write({m}));
  KtPhysicsRigidBodyModels models(&heap);
  ASSERT_EQ(models.parse(file.data(), file.size, module.getPropertyStore()), 0);
  const uint32_t fixedBefore = world().getFixedObjectPool()->getUsed();
  KtPhysicsModelInstance instance(&heap);
  KtPhysicsModelCreation creation;
  creation.owner = 0x1234;
  ASSERT_EQ(instance.create(models.getModel(0), world(), creation), 0);
  ASSERT_EQ(instance.getBodyCount(), 1u);
  KtPhysicsFixedObject* fixed = instance.getBody(0).fixedObject;
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(world().getFixedObjectPool()->getUsed(), fixedBefore + 1);
  int geometries = 0;
  for (KtPhysicsGeometry* g = fixed->getFirstGeometry(); g != nullptr; g = g->getNext()) {
    EXPECT_EQ(g->getUserData(), 0x1234u);
    ++geometries;
  }
  EXPECT_EQ(geometries, 3);
  instance.destroy();
  EXPECT_EQ(world().getFixedObjectPool()->getUsed(), fixedBefore);
}

TEST_F(ModelInstances, TwoMovesCompose) {
  KtModelSource m = crateModel();
  m.bodies[0].shapes.erase(m.bodies[0].shapes.begin() + 1);  // a simulated body of solids
  Block file(KtRigidBodyModelBuilder::write({m}));
  KtPhysicsRigidBodyModels models(&heap);
  ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0);
  KtPhysicsModelInstance instance(&heap);
  ASSERT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), 0);
  ASSERT_NE(instance.getBody(0).body, nullptr);
  instance.moveBy(ktTranslation(1, 0, 0));
  instance.moveBy(ktTranslation(0, 2, 0));
  KtMatrix4 at;
  instance.getBody(0).body->getTransform(at);
  EXPECT_EQ(at.col[3].x, 1.0f);
  EXPECT_EQ(at.col[3].y, 2.0f);
  instance.destroy();
  EXPECT_EQ(world().getBodyPool()->getUsed(), 0u);
}

TEST(PhysicsModels, AShapeTemplateNamedWhereABodyTemplateBelongsIsIgnored) {
  const std::string xml = R"(<P><TEMPLATESHAPEPROPS id="wood" massSource="d2"/></P>)";
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  KtXmlDocument doc(&KtMemorySystem::getDefault(), reader, 4096);
  ASSERT_EQ(doc.getLoadResult(), 0);
  KtPhysicsPropertyStore store(&KtMemorySystem::getDefault());
  ASSERT_EQ(store.load(*doc.getRootElement()), 0);
  KtModelSource m = crateModel();
  m.bodies[0].bodyTemplate = "wood";
  m.bodies[0].shapes[0].shapeTemplate = "wood";
  Block file(KtRigidBodyModelBuilder::write({m}));
  KtPhysicsRigidBodyModels models(&KtMemorySystem::getDefault());
  ASSERT_EQ(models.parse(file.data(), file.size, &store), 0);
  EXPECT_EQ(models.getModel(0).bodies[0].bodyTemplate, nullptr);
  EXPECT_EQ(models.getModel(0).bodies[0].geometries[0]->shapeTemplate, store.find("wood"));
}

namespace {
const char* const kBodyTemplates = R"(<templates count="1">
  <template name="Rock">
    <components size="2">
      <component name="root" type="WorldObject">
        <component name="body" type="StaticBody"/>
      </component>
    </components>
    <defaults>
      <values name="body">
        <value name="guid" type="assetguid" value="4660"/>
        <value name="colGroup" type="uint8" value="5"/>
      </values>
    </defaults>
  </template>
</templates>)";
} // namespace

class StaticBodies : public KtPhysicsModuleTest {
protected:
  StaticBodies() : assets(&KtMemorySystem::getDefault(), 16) {}
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    KtModelSource m = crateModel();
    m.bodies[0].isFixed = 1;
    m.bodies[0].hasTransform = true;
    m.bodies[0].transform[13] = 1.0f;  // T: up by 1
    file = std::make_unique<Block>(KtRigidBodyModelBuilder::write({m}));
    factory = std::make_unique<KtPhysicsRigidBodyAssetFactory>(&heap, module.getPropertyStore());
    const KtDSTDataBuffer data{file->data(), file->size};
    asset = factory->createAsset(&data, nullptr, nullptr, nullptr);
    ASSERT_NE(asset, nullptr);
    const KtAssetGuid guid = KtAssetGuid::fromU64(4660);
    ASSERT_EQ(assets.addAsset(&guid, ktFourCC("PYRB"), asset, nullptr), 0);
    defs.setAssetManager(&assets);
    ASSERT_EQ(readTemplates(kBodyTemplates), 0);
  }
  void TearDown() override {
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    KtDSTAssetManager::Entry entry;
    const KtAssetGuid guid = KtAssetGuid::fromU64(4660);
    (void)assets.removeAsset(&guid, entry);
    factory->destroyAsset(asset, nullptr);
    KtPhysicsModuleTest::TearDown();
  }
  KtDSTAssetManager assets;
  std::unique_ptr<Block> file;
  std::unique_ptr<KtPhysicsRigidBodyAssetFactory> factory;
  KtDSTAsset* asset = nullptr;
};

TEST_F(StaticBodies, TheBodyEndsAtTheObjectTimesItsOwnTransform) {
  KtGameComponentHierarchy* root = build("Rock");
  ASSERT_NE(root, nullptr) << lastCode;
  auto* body = static_cast<KtStaticBodyComponent*>(root->children[0]);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = ktTranslation(10, 0, 3);
  object->notifyListeners();
  KtMatrix4 at;
  body->getFixedObject()->getTransform(at);
  EXPECT_EQ(at.col[3].x, 10.0f);
  EXPECT_EQ(at.col[3].y, 1.0f);
  EXPECT_EQ(at.col[3].z, 3.0f);
  int geometries = 0;
  for (KtPhysicsGeometry* g = body->getFixedObject()->getFirstGeometry(); g != nullptr; g = g->getNext()) {
    EXPECT_EQ(g->getRecord()->collisionGroup, 5u) << "\"colGroup\" sets every geometry's group";
    EXPECT_EQ(g->getUserData(), reinterpret_cast<uintptr_t>(root));
    ++geometries;
  }
  EXPECT_EQ(geometries, 3);
  body->setGeometryTags(77);
  EXPECT_EQ(body->getFixedObject()->getFirstGeometry()->tag, 77u);
  KtStaticBodyComponent bare(&world());
  bare.setGeometryTags(1);  // before initialise: nothing to tag
  EXPECT_EQ(bare.getFixedObject(), nullptr);
}

TEST_F(StaticBodies, AGuidOfNoRigidBodyAssetGives2) {
  KtCaptureLog log;
  EXPECT_EQ(build("Rock", R"(<values name="body"><value name="guid" type="assetguid" value="1"/></values>)"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kNotFound);
}

TEST(PhysicsAssetTypes, TheModuleRegistersTheFiveTypesAndTheirAssetsFillTheWorld) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtGameObjectDefinitions defs(pool);
  KtDSTAssetTypeRegistry registry(pool);
  KtPhysicsSystemModule module;
  KtPhysicsSystemSetup setup;
  setup.pool = pool;
  setup.definitions = &defs;
  setup.registry = &registry;
  ASSERT_EQ(module.initialiseWith(setup), 0);
  EXPECT_EQ(registry.getCount(), 5u);
  const KtAssetGuid guid = KtAssetGuid::fromU64(1);
  auto make = [&](const char (&code)[5], const std::string& text) {
    static std::vector<std::unique_ptr<Block>> blocks;
    blocks.push_back(std::make_unique<Block>(std::vector<uint8_t>(text.begin(), text.end())));
    const KtDSTDataBuffer data{blocks.back()->data(), blocks.back()->size};
    return registry.createAsset(ktFourCC(code), &guid, &data, nullptr, nullptr);
  };
  KtDSTAsset* templates = make("PPRP", R"(<P><TEMPLATERIGIDBODYPROPS id="crateBody"/></P>)");
  ASSERT_NE(templates, nullptr);
  EXPECT_NE(module.getPropertyStore()->find("crateBody"), nullptr);
  KtDSTAsset* materials = make("SURF", "<MATERIALS><MATERIAL name='WOOD'/></MATERIALS>");
  ASSERT_NE(materials, nullptr);
  KtDSTAsset* ragdoll = make("RGDX", "<ragdoll/>");
  ASSERT_NE(ragdoll, nullptr);
  const auto track = KtTrackPackageBuilder::terrainPackage(false, 1, 2, 100.0f, [](float, float) { return 0.0f; });
  KtDSTAsset* terrain = make("TRN~", std::string(track.begin(), track.end()));
  ASSERT_NE(terrain, nullptr);
  EXPECT_TRUE(module.getTrackGrid().isBuilt());
  const auto file = KtRigidBodyModelBuilder::write({crateModel()});
  KtDSTAsset* models = make("PYRB", std::string(file.begin(), file.end()));
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(static_cast<KtPhysicsRigidBodyAsset*>(models)->getModels().getModelCount(), 1u);
  {
    KtCaptureLog log;
    EXPECT_EQ(make("PYRB", "nonsense"), nullptr) << "a model file that does not read gives no asset";
  }
  registry.destroyAsset(ktFourCC("TRN~"), &guid, terrain);
  EXPECT_FALSE(module.getTrackGrid().isBuilt()) << "releasing the terrain takes the collision away";
  registry.destroyAsset(ktFourCC("PYRB"), &guid, models);
  registry.destroyAsset(ktFourCC("RGDX"), &guid, ragdoll);
  registry.destroyAsset(ktFourCC("SURF"), &guid, materials);
  registry.destroyAsset(ktFourCC("PPRP"), &guid, templates);
  EXPECT_EQ(module.shutdown(), 0);
  EXPECT_EQ(registry.getCount(), 0u);
}

// Rigid-body models: the "PYRB" reader and its faults, and model instances in the world.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_rigid_body_model_builder.h"
#include "kt_track_package_builder.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_physics_rigid_body_models.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics_constraint.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "kt_physics_cook.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The first three params are half extents, so box(0.5f, 0.5f, 0.5f) is a cube with edges of 1. The
// tag is four raw bytes without a terminator.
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

// Tests reach into this model by index, so the order of its shapes is fixed: 0 is the box, 1 the
// single triangle and 2 the ball. Its only body is number 0, and the constraint ties that body to
// -1, the static anchor.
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
  // Rounds up to whole 16-byte words and adds one: 17 bytes take 3 words, and an empty file still
  // gets one, so data() never answers null. The size keeps the true byte count, so the padding is
  // not offered to the reader as file content.
  explicit Block(const std::vector<uint8_t>& bytes) : words((bytes.size() + 15) / 16 + 1) {
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    size = static_cast<uint32_t>(bytes.size());
  }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words.data()); }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  // The alignment of the element type is what aligns the vector's storage; a plain vector of bytes
  // would promise less.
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
    // The inner scope ends the models before the heap is counted, so the final check covers what
    // their destructor gives back. The file is declared first and therefore outlives them.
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
    // Nine floats in the source come back as three vertices of three coordinates each.
    EXPECT_EQ(m.bodies[0].geometries[1]->vertexCount, 3u);
    EXPECT_EQ(m.bodies[0].geometries[1]->indices[2], 2u);
    EXPECT_EQ(m.bodies[0].geometries[2]->params[0], 0.25f);
    ASSERT_EQ(m.constraintCount, 1u);
    EXPECT_EQ(m.constraints[0].bodyB, -1) << "the static anchor";
  }
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

TEST(PhysicsModels, FaultsAnswerTheirCodesAndKeepNothing) {
  // Each fault changes one thing in an otherwise good crate, so a refusal can be traced to that
  // change alone.
  KtModelSource unknown = crateModel();
  unknown.bodies[0].shapes[2].type = 13;
  KtModelSource hull = crateModel();
  hull.bodies[0].shapes[2].type = 7;
  // c1 = 1, c2 = 1, stated 200, no padding, then m = 1, w = 1: 48 + 32 + 8 + 112 = 200 would be right
  hull.bodies[0].shapes[2].raw = {1, 0, 0, 0, 1, 0, 0, 0, 199, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Enough zero bytes follow to cover the stated 199, so the refusal comes from the size
  // disagreeing with the counts and not from the data running out.
  hull.bodies[0].shapes[2].raw.resize(hull.bodies[0].shapes[2].raw.size() + 200, 0);
  KtModelSource badIndex = crateModel();
  // The crate has one body, which makes 1 the first index that is out of range.
  badIndex.constraints[0].bodyA = 1;
  KtModelSource badVertex = crateModel();
  // The triangle has vertices 0 to 2, so 3 is the nearest wrong index and catches a check that is
  // off by one.
  badVertex.bodies[0].shapes[1].indices = {0, 1, 3};
  const auto good = KtRigidBodyModelBuilder::write({crateModel()});
  auto bigCount = good;
  // Raises the count from 1 to 65535 while the file still holds one model, so the reader has to
  // measure a count against the data that is left.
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
  // One heap serves all the cases, so a block leaked by one of them would also show in those after
  // it.
  KtFailingPool heap(KtMemorySystem::getDefault());
  for (const auto& c : cases) {
    Block file(c.bytes);
    KtCaptureLog log;
    KtPhysicsRigidBodyModels models(&heap);
    EXPECT_EQ(models.parse(file.data(), file.size, nullptr), c.code) << c.what;
    // A fault found deep inside a model must not leave that model, or a half-read one, visible to
    // the caller.
    EXPECT_EQ(models.getModelCount(), 0u) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
    // The models object is still alive here, so a zero shows that parse itself released everything
    // on failure and did not leave it to the destructor.
    EXPECT_EQ(heap.liveBlocks(), 0u) << c.what;
  }
}

TEST(PhysicsModels, EveryFailedAllocationGives12AndLeavesNothing) {
  // With two models, some of the failures strike after the first one has been read completely,
  // which tests that finished work is undone too.
  Block file(KtRigidBodyModelBuilder::write({crateModel(), crateModel()}));
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtCaptureLog log;
  // Fails allocation 0, then 1, and so on, with a fresh object each time. The loop has no bound of
  // its own: it ends at the first run that finishes without reaching the chosen allocation, and
  // that run has to succeed.
  for (int64_t n = 0;; ++n) {
    // Set before the models object is made, so that allocations in its constructor would be
    // counted as well.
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
  // The world may already hold fixed objects of its own, so the test compares with this count
  // instead of expecting 0 and 1.
  const uint32_t fixedBefore = world().getFixedObjectPool()->getUsed();
  KtPhysicsModelInstance instance(&heap);
  KtPhysicsModelCreation creation;
  // The owner is copied into the user data of every geometry, which is how a contact finds its way
  // back to the object.
  creation.owner = 0x1234;
  ASSERT_EQ(instance.create(models.getModel(0), world(), creation), 0);
  ASSERT_EQ(instance.getBodyCount(), 1u);
  // An entry carries either a fixed object or a simulated body; the model's isFixed flag decides
  // which of the two is filled.
  KtPhysicsFixedObject* fixed = instance.getBody(0).fixedObject;
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(world().getFixedObjectPool()->getUsed(), fixedBefore + 1);
  int geometries = 0;
  for (KtPhysicsGeometry* g = fixed->getFirstGeometry(); g != nullptr; g = g->getNext()) {
    EXPECT_EQ(g->getUserData(), 0x1234u);
    ++geometries;
  }
  // The box, the triangle and the ball all arrive; a fixed body may carry the triangle, which the
  // simulated bodies in these tests leave out.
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
  // Each move applies on top of the placement reached so far. If the second replaced the first, x
  // would read 0 in place of 1. The comparisons can be exact because small whole numbers have no
  // rounding error in a float.
  instance.moveBy(ktTranslation(1, 0, 0));
  instance.moveBy(ktTranslation(0, 2, 0));
  KtMatrix4 at;
  instance.getBody(0).body->getTransform(at);
  EXPECT_EQ(at.col[3].x, 1.0f);
  EXPECT_EQ(at.col[3].y, 2.0f);
  instance.destroy();
  EXPECT_EQ(world().getBodyPool()->getUsed(), 0u);
}

// The one id "wood" names a shape template and is asked for in both roles. The body gets null and
// the shape gets the template, and parse still answers 0, so a name of the wrong kind does not
// make the file unreadable.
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
  // Names are resolved to pointers into the store during parse, so the templates have to be loaded
  // before it.
  ASSERT_EQ(models.parse(file.data(), file.size, &store), 0);
  EXPECT_EQ(models.getModel(0).bodies[0].bodyTemplate, nullptr);
  EXPECT_EQ(models.getModel(0).bodies[0].geometries[0]->shapeTemplate, store.find("wood"));
}

TEST_F(ModelInstances, AShapesOwnTagIsItsMaterialOverTheTemplates) {
  loadPropertyTemplates(R"(<P><TEMPLATESHAPEPROPS id="grass" massSource="d2" material="GRAS"/></P>)");
  // Both materials are in the library, so whichever tag wins can be resolved and the test sees
  // which one it was.
  const std::string xml = "<MATERIALS><MATERIAL name='GRAS'/><MATERIAL name='ROCK'/></MATERIALS>";
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 768);
  KtXmlDocument doc(&KtMemorySystem::getDefault(), reader, 8192);
  ASSERT_EQ(doc.getLoadResult(), 0);
  ASSERT_EQ(module.getMaterialLibrary()->load(doc.getRootElement()), 0);
  // The shape's own tag comes first: ROCK with the grass template stays ROCK although that
  // template says GRAS. The template decides only when the shape brings no tag, and a tag needs no
  // template to work.
  const struct {
    const char* tag;
    const char* shapeTemplate;
    uint32_t material;
  } cases[] = {{"ROCK", "grass", KtPhysics::makeTag("ROCK")},
               {"\0\0\0\0", "grass", KtPhysics::makeTag("GRAS")},
               {"ROCK", "", KtPhysics::makeTag("ROCK")}};
  for (const auto& c : cases) {
    KtModelSource m = crateModel();
    m.bodies[0].isFixed = 1;
    // Keeps only the box, so the first geometry of the fixed object is sure to be the one whose
    // tag was set.
    m.bodies[0].shapes.resize(1);
    // Copies exactly four bytes, because a string copy would stop at the first zero byte of a tag.
    std::memcpy(m.bodies[0].shapes[0].tag, c.tag, 4);
    m.bodies[0].shapes[0].shapeTemplate = c.shapeTemplate;
    Block file(KtRigidBodyModelBuilder::write({m}));
    KtPhysicsRigidBodyModels models(&heap);
    ASSERT_EQ(models.parse(file.data(), file.size, module.getPropertyStore()), 0);
    KtPhysicsModelInstance instance(&heap);
    ASSERT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), 0);
    const KtPhysicsGeometry* g = instance.getBody(0).fixedObject->getFirstGeometry();
    // Has to be an ASSERT, as the next line reads through the pointer.
    ASSERT_NE(g->getRecord()->material, nullptr);
    EXPECT_EQ(g->getRecord()->material->name, c.material) << c.tag << " / " << c.shapeTemplate;
    instance.destroy();
  }
}

namespace {
// The guid 4660 is the one SetUp files the asset under, and colGroup 5 is the group the test later
// looks for on each geometry. The body sits directly under the root, so it is the root's first
// child.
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

// Serves one fixed crate as a PYRB asset from a real asset manager, so the component has to find
// its model by guid the way a template names it.
class StaticBodies : public KtPhysicsModuleTest {
protected:
  StaticBodies() : assets(&KtMemorySystem::getDefault(), 16) {}
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    KtModelSource m = crateModel();
    m.bodies[0].isFixed = 1;
    m.bodies[0].hasTransform = true;
    // The sixteen floats run column by column, so index 13 is column 3, row 1: the y of the
    // translation.
    m.bodies[0].transform[13] = 1.0f;  // T: up by 1
    file = std::make_unique<Block>(KtRigidBodyModelBuilder::write({m}));
    factory = std::make_unique<KtPhysicsRigidBodyAssetFactory>(&heap, module.getPropertyStore());
    // This is a view and not a copy, so the file is a member and stays in place for as long as the
    // asset exists.
    const KtDSTDataBuffer data{file->data(), file->size};
    asset = factory->createAsset(&data, nullptr, nullptr, nullptr);
    ASSERT_NE(asset, nullptr);
    const KtAssetGuid guid = KtAssetGuid::fromU64(4660);
    ASSERT_EQ(assets.addAsset(&guid, ktFourCC("PYRB"), asset, nullptr), 0);
    // The definitions need the manager before anything is built, since that is where the guid in a
    // template is looked up.
    defs.setAssetManager(&assets);
    ASSERT_EQ(readTemplates(kBodyTemplates), 0);
  }
  // Goes from user to used: the objects first, as they were built from the asset, then the
  // manager's entry, then the asset itself, and last the base fixture with the module whose
  // property store the factory was given.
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
  // Made by the factory and given back to the same factory in TearDown; adding it to the manager
  // does not change that.
  KtDSTAsset* asset = nullptr;
};

TEST_F(StaticBodies, TheBodyEndsAtTheObjectTimesItsOwnTransform) {
  KtGameComponentHierarchy* root = build("Rock");
  ASSERT_NE(root, nullptr) << lastCode;
  auto* body = static_cast<KtStaticBodyComponent*>(root->children[0]);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  // The object's (10, 0, 3) combined with the body's own (0, 1, 0) has to end at (10, 1, 3). A
  // body that ignored its own transform would show y 0.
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
    // The user data is the root object and not the component, the same rule the movers follow.
    EXPECT_EQ(g->getUserData(), reinterpret_cast<uintptr_t>(root));
    ++geometries;
  }
  EXPECT_EQ(geometries, 3);
  body->setGeometryTags(77);
  EXPECT_EQ(body->getFixedObject()->getFirstGeometry()->tag, 77u);
  // Built directly and never initialised, so it has no fixed object and the call must cope with
  // that.
  KtStaticBodyComponent bare(&world());
  bare.setGeometryTags(1);  // before initialise: nothing to tag
  EXPECT_EQ(bare.getFixedObject(), nullptr);
}

TEST_F(StaticBodies, AGuidOfNoRigidBodyAssetGives2) {
  KtCaptureLog log;
  // The second argument overrides the template's 4660 with 1, a guid under which this fixture adds
  // nothing. The failure comes out of build as a null root, with the reason in lastCode.
  EXPECT_EQ(build("Rock", R"(<values name="body"><value name="guid" type="assetguid" value="1"/></values>)"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kNotFound);
}

TEST(PhysicsAssetTypes, TheModuleRegistersTheFiveTypesAndTheirAssetsFillTheWorld) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtGameObjectDefinitions defs(pool);
  KtDSTAssetTypeRegistry registry(pool);
  // Declared after the definitions and the registry, which it is given pointers to, so it is
  // destroyed before them.
  KtPhysicsSystemModule module;
  KtPhysicsSystemSetup setup;
  setup.pool = pool;
  setup.definitions = &defs;
  setup.registry = &registry;
  ASSERT_EQ(module.initialiseWith(setup), 0);
  EXPECT_EQ(registry.getCount(), 5u);
  const KtAssetGuid guid = KtAssetGuid::fromU64(1);
  // The array reference of five accepts just a four-letter code with its terminator. The code
  // picks the type that reads the data, which is why one guid can serve them all.
  auto make = [&](const char (&code)[5], const std::string& text) {
    // Static, so the bytes outlive every asset made from them. The blocks are held by pointer so
    // that growth of the vector does not move a block already handed out.
    static std::vector<std::unique_ptr<Block>> blocks;
    blocks.push_back(std::make_unique<Block>(std::vector<uint8_t>(text.begin(), text.end())));
    const KtDSTDataBuffer data{blocks.back()->data(), blocks.back()->size};
    return registry.createAsset(ktFourCC(code), &guid, &data, nullptr, nullptr);
  };
  KtDSTAsset* templates = make("PPRP", R"(<P><TEMPLATERIGIDBODYPROPS id="crateBody"/></P>)");
  ASSERT_NE(templates, nullptr);
  // Creating the asset is enough to fill the module's store; the test makes no separate load call.
  EXPECT_NE(module.getPropertyStore()->find("crateBody"), nullptr);
  KtDSTAsset* materials = make("SURF", "<MATERIALS><MATERIAL name='WOOD'/></MATERIALS>");
  ASSERT_NE(materials, nullptr);
  KtDSTAsset* ragdoll = make("RGDX", "<ragdoll/>");
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_EQ(ragdoll->getType(), &KtXmlAsset::s_typeInfo) << "a plain XML asset";
  const KtObjectTypeInfo* ragdollType = KtObjectTypeInfo::findByShortName("PhysRagDoll");
  ASSERT_EQ(ragdollType, &KtPhysicsRagDollAsset::s_typeInfo) << "the ragdoll asset type is registered";
  EXPECT_TRUE(KtObjectTypeInfo::isA(ragdollType, &KtXmlAsset::s_typeInfo));
  // The height function answers 0 everywhere, which gives flat ground; only the grid being built
  // matters here.
  const auto track = KtTrackPackageBuilder::terrainPackage(false, 1, 2, 100.0f, [](float, float) { return 0.0f; });
  KtDSTAsset* terrain = make("TRN~", std::string(track.begin(), track.end()));
  ASSERT_NE(terrain, nullptr);
  EXPECT_TRUE(module.getTrackGrid().isBuilt());
  const auto file = KtRigidBodyModelBuilder::write({crateModel()});
  // The string serves as a plain byte container. It is made from a begin and end pair, so zero
  // bytes in the model file do not cut it short.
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
  // The templates go last because models that name templates keep pointers into the property
  // store.
  registry.destroyAsset(ktFourCC("PPRP"), &guid, templates);
  EXPECT_EQ(module.shutdown(), 0);
  // Shutdown takes the five types out of the registry again, so the registry can go on without the
  // module.
  EXPECT_EQ(registry.getCount(), 0u);
}

namespace {
// A cube hull block of half size h, as the hull cooker lays it out.
std::vector<uint8_t> cubeHull(float h, uint32_t& listWords) {
  // Corners 0 to 3 are the top face and 4 to 7 lie straight below them in the same order, so
  // corner k + 4 is under corner k.
  const KtVector4 v[8] = {{h, h, h, 1},  {-h, h, h, 1},  {-h, h, -h, 1},  {h, h, -h, 1},
                          {h, -h, h, 1}, {-h, -h, h, 1}, {-h, -h, -h, 1}, {h, -h, -h, 1}};
  // Two triangles for each of the six faces. All of them run clockwise when seen from outside the
  // cube, so an edit has to keep that direction or one face will disagree with the rest.
  const uint32_t t[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                          1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
  const uint32_t size = KtConvexHullData::getBuildSize(8, 12);
  std::vector<uint32_t> words(size / 4 + 4);
  EXPECT_EQ(KtConvexHullData::build(words.data(), size, v, 8, t, 12), 0);
  // What remains of the block after its 112 fixed bytes, 48 for each of 8 vertices and 32 for each
  // of 12 triangles, that is after 880 bytes, counted in words of four bytes. The model file
  // states this count beside the blob, so it has to match the block exactly.
  listWords = (size - 112 - 8 * 48 - 12 * 32) / 4;
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), words.data(), size);
  return bytes;
}

// Gives the smallest usable source for each type number. A number without a case keeps only its
// type and name, so a new type needs its own sizes or data here.
KtModelShapeSource shapeOfType(uint32_t type) {
  KtModelShapeSource s;
  s.type = type;
  s.name = "shape";
  switch (type) {
    // Replaces the whole source, including the name and the tag, which is harmless since box()
    // sets type 0 itself.
    case 0: s = box(0.5f, 0.5f, 0.5f); break;
    case 3: s.params[0] = 0.5f; break;
    // These three types take two sizes. For type 6 the second is the height of the cone, which a
    // later test sets to 0 to have the shape refused.
    case 4: case 5: case 6: s.params[0] = 0.5f; s.params[1] = 1.0f; break;
    // One call fills two fields: the blob as its result and the word count through the reference.
    case 7: s.blob = cubeHull(0.5f, s.listCounts[0]); break;
    case 9: s.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0}; s.indices = {0, 1, 2}; break;
    // The soup is made with fixed arguments, and the cooked mesh travels in the file as a blob,
    // like the hull.
    case 12: s.blob = ktCookMesh(ktRandomSoup(3, 20, 5.0f, 1.0f)); break;
    default: break;
  }
  return s;
}

KtModelSource oneShape(uint32_t type, uint32_t isFixed) {
  KtModelSource m;
  m.name = "m";
  KtModelBodySource b;
  b.name = "b";
  b.isFixed = isFixed;
  b.shapes.push_back(shapeOfType(type));
  m.bodies.push_back(b);
  return m;
}

// A failed ASSERT leaves only this function, and the calling test runs on. The document is gone on
// return, so the store has to hold the templates in its own memory.
void loadTemplates(KtPhysicsPropertyStore& store, const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  KtXmlDocument doc(&KtMemorySystem::getDefault(), reader, 4096);
  ASSERT_EQ(doc.getLoadResult(), 0);
  ASSERT_EQ(store.load(*doc.getRootElement()), 0);
}

// Checks all sixteen numbers, since a NaN can sit in the rotation while the position still looks
// right.
bool finite(const KtMatrix4& m) {
  for (const KtVector4& c : m.col)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
  return true;
}
} // namespace

TEST_F(ModelInstances, EveryGeometryTypeOfAModelIsMadeInTheWorld) {
  // Cones, cylinders, hulls and meshes as well as the shapes the world always made; solids also
  // on a simulated body.
  const struct {
    uint32_t type;
    // Types 9 and 12 are surfaces without a volume, so they are tried on fixed bodies only.
    bool solid;
  } cases[] = {{0, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}, {9, false}, {12, false}};
  for (const auto& c : cases) {
    // A solid runs twice, with isFixed 0 and then 1. A surface runs once, and the flag is then
    // forced to 1 in place of the loop's 0.
    for (uint32_t fixed = 0; fixed < (c.solid ? 2u : 1u); ++fixed) {
      Block file(KtRigidBodyModelBuilder::write({oneShape(c.type, c.solid ? fixed : 1u)}));
      KtPhysicsRigidBodyModels models(&heap);
      ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0) << c.type;
      KtPhysicsModelInstance instance(&heap);
      ASSERT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), 0) << c.type;
      const KtPhysicsModelInstance::BodyEntry& e = instance.getBody(0);
      KtPhysicsGeometry* g = e.fixedObject != nullptr ? e.fixedObject->getFirstGeometry() : nullptr;
      // For a simulated body the fixed object is null, so the geometry has to be taken from the
      // body; either way g ends as the single shape of the model.
      if (e.body != nullptr) g = e.body->getFirstGeometry();
      ASSERT_NE(g, nullptr) << c.type;
      EXPECT_EQ(g->getType(), static_cast<int32_t>(c.type)) << "fixed " << fixed;
      // Done in every round, so the pools do not fill up over the loop and the count at the end
      // can be 0.
      instance.destroy();
    }
  }
  EXPECT_EQ(world().getBodyPool()->getUsed(), 0u);
}

TEST_F(ModelInstances, AGeometryTheWorldRefusesGives2AndLeavesNothing) {
  KtModelSource m = oneShape(6, 1);
  // The good box goes in front, so the world has already accepted one geometry when it refuses the
  // cone, and create has something to undo.
  m.bodies[0].shapes.insert(m.bodies[0].shapes.begin(), box(1, 1, 1));
  m.bodies[0].shapes[1].params[1] = 0.0f;  // a flat cone
  Block file(KtRigidBodyModelBuilder::write({m}));
  KtPhysicsRigidBodyModels models(&heap);
  // The reader accepts a height of 0; the refusal comes later, from the world.
  ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0);
  const uint32_t fixedBefore = world().getFixedObjectPool()->getUsed();
  KtCaptureLog log;
  KtPhysicsModelInstance instance(&heap);
  EXPECT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), KtErr::kNotFound);
  // A failed create leaves the instance empty, and this is checked without a call to destroy.
  EXPECT_EQ(instance.getBodyCount(), 0u);
  EXPECT_EQ(world().getFixedObjectPool()->getUsed(), fixedBefore);
}

TEST_F(ModelInstances, ConstraintsWithATemplateJoinTheirBodiesOrTheStaticAnchor) {
  // Has to come before parse, which looks up the name "pin" while reading the constraints.
  loadTemplates(*module.getPropertyStore(),
                R"(<P><TEMPLATECONSTRAINTPROPS id="pin" breakLinearImpulse="100" rotationType="plane"/></P>)");
  KtModelSource m;
  m.name = "chain";
  for (int k = 0; k < 2; ++k) {
    KtModelBodySource b;
    b.name = k == 0 ? "upper" : "lower";
    b.hasTransform = true;
    // Puts the upper body at y 10 and the lower one at 10 - 2 = 8.
    b.transform[13] = 10.0f - 2.0f * static_cast<float>(k);
    b.shapes.push_back(shapeOfType(3));
    b.shapes[0].shapeTemplate = "";
    m.bodies.push_back(b);
  }
  KtModelConstraintSource toWorld;
  // The first pin sits at the centre of the upper body, and the second, at y 9, halfway between
  // the two. Both bodies therefore start at rest in their joints and should stay near 10 and 8.
  toWorld.frame[13] = 10.0f;
  toWorld.constraintTemplate = "pin";
  toWorld.bodyA = 0;
  toWorld.bodyB = -1;
  KtModelConstraintSource between = toWorld;
  between.frame[13] = 9.0f;
  between.bodyA = 1;
  between.bodyB = 0;
  // Differs from the first constraint only in its template, so the count of 2 further down shows
  // that a missing template means the constraint is passed over and not that create fails.
  KtModelConstraintSource untemplated = toWorld;
  untemplated.constraintTemplate = "";
  m.constraints = {toWorld, between, untemplated};
  Block file(KtRigidBodyModelBuilder::write({m}));
  KtPhysicsRigidBodyModels models(&heap);
  ASSERT_EQ(models.parse(file.data(), file.size, module.getPropertyStore()), 0);
  KtPhysicsModelInstance instance(&heap);
  ASSERT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), 0);
  ASSERT_EQ(instance.getConstraintCount(), 2u) << "a constraint without a template is not built";
  // This pointer is read again after the moves, so moveBy has to change the joint in place and not
  // build a new one.
  const KtPhysicsJoint* anchored = instance.getConstraint(0).constraint->getRecord();
  EXPECT_EQ(anchored->bStatic, 1) << "body B -1 is the world's static anchor";
  EXPECT_EQ(anchored->breakLinearImpulse, 100.0f);
  EXPECT_EQ(instance.getConstraint(1).constraint->getRecord()->bStatic, 0);
  // Sixty steps of 1/30 are two seconds, long enough for a body that is not held to fall far
  // beyond the tolerance of 0.1.
  for (int f = 0; f < 60; ++f) frame(1.0 / 30.0);
  KtMatrix4 upper;
  KtMatrix4 lower;
  instance.getBody(0).body->getTransform(upper);
  instance.getBody(1).body->getTransform(lower);
  EXPECT_NEAR(upper.col[3].y, 10.0f, 0.1f) << "held by its pin, not fallen";
  EXPECT_NEAR(lower.col[3].y, 8.0f, 0.1f);
  // The anchor starts at (0, 10, 0) and has to reach (1, 10, 2). If it stayed behind, the joint
  // would pull the moved body back to the old place.
  instance.moveBy(ktTranslation(1, 0, 0));
  instance.moveBy(ktTranslation(0, 0, 2));
  EXPECT_EQ(anchored->anchor.x, 1.0f) << "the fixed side moves with the bodies, and moves compose";
  EXPECT_EQ(anchored->anchor.y, 10.0f);
  EXPECT_EQ(anchored->anchor.z, 2.0f);
  instance.destroy();
  EXPECT_EQ(instance.getConstraintCount(), 0u);
  EXPECT_EQ(world().getBodyPool()->getUsed(), 0u);
}

TEST_F(ModelInstances, AKinematicBodyStaysWhereItsOwnerPutsIt) {
  Block file(KtRigidBodyModelBuilder::write({oneShape(0, 0)}));
  KtPhysicsRigidBodyModels models(&heap);
  ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0);
  KtPhysicsRigidBody* body = nullptr;
  // Makes a body straight from the model, with no instance to own it, so the test has to give it
  // back to the world itself.
  ASSERT_EQ(KtPhysicsModel::createKinematicBody(body, models.getModel(0), world(), 7), 0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->getUserData(), 7u);
  body->setTransform(ktTranslation(0, 5, 0), 1);
  for (int f = 0; f < 10; ++f) frame(1.0 / 30.0);
  KtMatrix4 at;
  // The exact comparison is meant: ten steps must leave the height untouched, not merely close.
  body->getTransform(at);
  EXPECT_EQ(at.col[3].y, 5.0f) << "gravity does not move it";
  world().destroyObject(body);
  // A description without any body offers nothing to build from, and that is reported as invalid
  // and not as not found.
  KtPhysicsModelDesc empty;
  KtCaptureLog log;
  EXPECT_EQ(KtPhysicsModel::createKinematicBody(body, empty, world(), 7), KtErr::kInvalid);
}

TEST_F(ModelInstances, ABodyWhoseGeometriesHaveNoMassStillStepsToFiniteValues) {
  // No template gives the geometries neither mass nor density.
  Block file(KtRigidBodyModelBuilder::write({oneShape(0, 0)}));
  KtPhysicsRigidBodyModels models(&heap);
  ASSERT_EQ(models.parse(file.data(), file.size, nullptr), 0);
  KtPhysicsModelInstance instance(&heap);
  KtCaptureLog log;
  ASSERT_EQ(instance.create(models.getModel(0), world(), KtPhysicsModelCreation{}), 0);
  KtPhysicsRigidBody* body = instance.getBody(0).body;
  body->setTransform(ktTranslation(0, 5, 0), 1);
  // The steps matter more than the creation: a mass of zero would show only once the solver
  // divides by it, as infinities or NaN in the transform.
  for (int f = 0; f < 10; ++f) frame(1.0 / 30.0);
  KtMatrix4 at;
  body->getTransform(at);
  EXPECT_TRUE(finite(at));
  EXPECT_LT(at.col[3].y, 5.0f) << "it falls like any body";
  // No template supplies a mass, yet the body has to end up with a positive one, which is what
  // keeps the division finite.
  EXPECT_GT(body->getMass(), 0.0f);
  instance.destroy();
}

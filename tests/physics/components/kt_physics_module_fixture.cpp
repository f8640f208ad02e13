// The physics components fixture.
#include "physics/components/kt_physics_module_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_xml_reader.h"
#include "base/xml/kt_xml_document.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_property_store.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_xml_asset.h"
#include "world/kt_component_init_context.h"

#include <cstdio>
#include <cstring>

// The published model files: each kept in a 16-byte aligned block, as a bundle section holds it.
struct KtPhysicsModuleTest::ModelAssets {
  // Size and alignment are both 16, so a vector of these is one unbroken run of bytes starting on
  // a 16-byte boundary.
  struct alignas(16) Block {
    uint8_t bytes[16];
  };
  explicit ModelAssets(KtIAllocPool* heap, KtPhysicsPropertyStore* store)
      : assets(&KtMemorySystem::getDefault(), 16), factory(heap, store) {}
  KtDSTAssetManager assets;
  KtPhysicsRigidBodyAssetFactory factory;
  // Growing the outer vector moves the inner vectors but not their heap buffers, so the address
  // given to createAsset stays good while more files are added.
  std::vector<std::vector<Block>> blocks;
  std::vector<std::pair<uint64_t, KtDSTAsset*>> published;
  // Each KtXmlAsset is built over the characters of one of these strings. They are held by pointer
  // because a short string keeps its characters inside the object, which vector growth would move.
  // Declared before documents, so destroyed after them.
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<std::pair<uint64_t, std::unique_ptr<KtXmlAsset>>> documents;
};

// defs and added are given the default memory system, not heap, which leaves the live block count
// in TearDown to the users of heap.
KtPhysicsModuleTest::KtPhysicsModuleTest()
    : heap(KtMemorySystem::getDefault()), defs(&KtMemorySystem::getDefault()), added(&KtMemorySystem::getDefault()) {
  EXPECT_EQ(added.setCapacity(0, KtVector<KtTemplateName>::kUnbounded), 0);
  (void)defs.registerComponentFactory(&worldFactory, &KtMemorySystem::getDefault());
}

// Needs an initialised module. An ASSERT here leaves this helper alone; the calling test runs on
// with the failure recorded.
void KtPhysicsModuleTest::loadPropertyTemplates(const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  KtXmlDocument doc(&KtMemorySystem::getDefault(), reader, 4096);
  ASSERT_EQ(doc.getLoadResult(), 0);
  ASSERT_EQ(module.getPropertyStore()->load(*doc.getRootElement()), 0);
}

void KtPhysicsModuleTest::addModelAsset(uint64_t guid, const std::vector<uint8_t>& file) {
  // Made on first use by whichever add function comes first, as the factory takes the module's
  // property store.
  if (m_models == nullptr) m_models = std::make_unique<ModelAssets>(&heap, module.getPropertyStore());
  // Rounds up with room to spare: 40 bytes take 40 / 16 + 1 = 3 blocks, 32 bytes also take 3, and
  // an empty file still gets one block, so data() is never null.
  std::vector<ModelAssets::Block>& block = m_models->blocks.emplace_back(file.size() / 16 + 1);
  std::memcpy(block.data(), file.data(), file.size());
  const KtDSTDataBuffer data{block.data(), static_cast<uint32_t>(file.size())};
  KtDSTAsset* asset = m_models->factory.createAsset(&data, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  const KtAssetGuid id = KtAssetGuid::fromU64(guid);
  ASSERT_EQ(m_models->assets.addAsset(&id, ktFourCC("PYRB"), asset, nullptr), 0);
  // TearDown walks this list to unpublish the asset and give it back to the factory that made it.
  m_models->published.emplace_back(guid, asset);
  defs.setAssetManager(&m_models->assets);
}

// Unlike a model, the asset is built directly and owned by documents, so TearDown just unpublishes
// it and m_models.reset() frees it.
void KtPhysicsModuleTest::addRagDollAsset(uint64_t guid, const std::string& xml) {
  if (m_models == nullptr) m_models = std::make_unique<ModelAssets>(&heap, module.getPropertyStore());
  std::string& text = *m_models->texts.emplace_back(std::make_unique<std::string>(xml));
  const KtDSTDataBuffer data{text.data(), static_cast<uint32_t>(text.size())};
  auto& [id, document] = m_models->documents.emplace_back(
      guid, std::make_unique<KtXmlAsset>(data, &KtMemorySystem::getDefault(), 65536u));
  const KtAssetGuid key = KtAssetGuid::fromU64(id);
  ASSERT_EQ(m_models->assets.addAsset(&key, ktFourCC("RGDX"), document.get(), nullptr), 0);
  defs.setAssetManager(&m_models->assets);
}

// The definitions outlive TearDown, which destroys the instances built from them, and go back to
// the pool build() took them from.
KtPhysicsModuleTest::~KtPhysicsModuleTest() {
  for (KtComponentInitContext* def : definitions) ktPoolDelete(&KtMemorySystem::getDefault(), def);
}

KtPhysicsSystemSetup KtPhysicsModuleTest::setup() {
  KtPhysicsSystemSetup s;
  s.pool = &heap;
  s.definitions = &defs;
  // Copied when setup() runs, so a test that wants workers must set workerSet before SetUp.
  s.workers = workerSet;
  return s;
}

void KtPhysicsModuleTest::SetUp() {
  ASSERT_EQ(module.initialiseWith(setup()), 0);
  KtPhysicsUpdateStage* stages[] = {&stage1, &stage2, &stage3, &stage4, &stage5, &stage6, &stage7};
  for (KtPhysicsUpdateStage* s : stages) {
    s->bind(&module);
    ASSERT_EQ(s->initialise(), 0);
  }
}

// Order matters: objects go before the assets they use, assets before the module whose property
// store and heap their factory holds, and the block count is read last, when everything drawn from
// heap should be back.
void KtPhysicsModuleTest::TearDown() {
  for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
  roots.clear();
  if (m_models != nullptr) {
    for (auto& [guid, asset] : m_models->published) {
      KtDSTAssetManager::Entry entry;
      const KtAssetGuid id = KtAssetGuid::fromU64(guid);
      (void)m_models->assets.removeAsset(&id, entry);
      // Destroyed after its removal, so the manager is not left with a pointer to a dead asset.
      m_models->factory.destroyAsset(asset, nullptr);
    }
    for (auto& [guid, document] : m_models->documents) {
      KtDSTAssetManager::Entry entry;
      const KtAssetGuid id = KtAssetGuid::fromU64(guid);
      (void)m_models->assets.removeAsset(&id, entry);
    }
    m_models.reset();
  }
  EXPECT_EQ(module.shutdown(), 0);
  EXPECT_EQ(heap.liveBlocks(), 0u) << "the module kept blocks of its pool";
}

// Returns the first failure, from begin() or from the reading itself; the result of end() does not
// replace it.
KtErrorCode KtPhysicsModuleTest::readTemplates(const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  if (KtErrorCode code = reader.begin()) return code;
  const KtErrorCode code = defs.readTemplatesXml(reader, added);
  (void)reader.end();
  return code;
}

KtGameComponentHierarchy* KtPhysicsModuleTest::build(const char* tmpl, const std::string& overrides) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  auto* def = ktPoolNew<KtComponentInitContext>(pool, pool);
  EXPECT_EQ(def->setName("obj"), 0);
  std::snprintf(def->templateName, sizeof(def->templateName), "%s", tmpl);
  // The ids count from 1, and the byte keeps them distinct for the first 255 objects. TearDown
  // does not clear definitions, so a second run in one test goes on counting: after six objects
  // the next id is 7.
  def->id.bytes[0] = static_cast<uint8_t>(definitions.size() + 1);
  if (!overrides.empty()) {
    auto* list = ktPoolNew<KtValueList>(pool, pool);
    def->instanceOverrides = list;
    // The overrides are a list body without a root, so they are wrapped in one element for the
    // reader to find.
    const std::string xml = "<overrides>" + overrides + "</overrides>";
    KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
    KtXmlReader reader(&stream, pool, 4096);
    EXPECT_EQ(reader.begin(), 0);
    KtXmlReaderNode node;
    EXPECT_EQ(reader.findNodeOfType(node, KtXmlReaderNode::kElement), 0);
    EXPECT_EQ(KtValueContainer::readXml(*list, reader), 0);
    (void)reader.end();
  }
  // Recorded before createInstance, so the destructor frees the definition even when creation
  // fails.
  definitions.push_back(def);
  KtGameComponentHierarchy* root = nullptr;
  lastCode = defs.createInstance(*def, root);
  if (lastCode == 0) roots.push_back(root);
  return lastCode == 0 ? root : nullptr;
}

// A pause zeroes the game delta but keeps the real one: frame(0.1, true) passes realDelta 0.1 and
// gameDelta 0. The stages run in number order and the module's own update comes last.
void KtPhysicsModuleTest::frame(double dt, bool paused) {
  KtFrameTime t;
  t.realDelta = dt;
  t.gameDelta = paused ? 0.0 : dt;
  t.paused = paused ? 1 : 0;
  KtPhysicsUpdateStage* stages[] = {&stage1, &stage2, &stage3, &stage4, &stage5, &stage6, &stage7};
  for (KtPhysicsUpdateStage* s : stages) ASSERT_EQ(s->update(t), 0);
  ASSERT_EQ(module.update(t), 0);
}

// The translation fills elements 12 to 14: (1, 2, 3) gives "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1". %g
// keeps six significant digits, so finer values are rounded.
std::string ktPhysicsMatrixText(float x, float y, float z) {
  char text[256];
  std::snprintf(text, sizeof(text), "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1", double(x), double(y), double(z));
  return text;
}

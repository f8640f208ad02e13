// The renderer module: asset types, the scene-settings life cycle, screen changes, console
// commands and the render thread's published values.
#include "world/render/kt_render_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "world/kt_property_store.h"
#include "world/kt_property_thread_queue.h"
#include "world/render/kt_renderer_asset_factory.h"
#include "world/render/kt_renderer_module.h"
#include "world/render/kt_scene_settings_reader.h"
#include "render/kt_renderer.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_render_target_debug.h"
#include "base/debug/kt_debug_console.h"
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_gi_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "storage/asset/kt_asset_guid.h"
#include "support/kt_failing_pool.h"
#include "support/kt_gi_block.h"
#include "world/render/kt_gi_asset.h"
#include "base/app/kt_frame_time.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A scene-settings image: platform entries named as given, each with flags, value and items.
std::vector<uint8_t> sceneImage(const std::vector<const char*>& platforms, uint8_t n8, uint8_t n28) {
  // Room for the header, one 64-byte entry per platform and the longest lists that 8-bit counts
  // allow, 255 of each kind, so no pair of counts can write past the end. The rest stays zero.
  std::vector<uint8_t> out(64 + platforms.size() * 64 + 8 * 255 + 28 * 255, 0);
  // The platform count sits at byte 20, right behind the table of entry offsets that starts at
  // byte 4. The table therefore holds at most four platforms: the offset of a fifth would land at
  // 4 + 4 * 4 = 20 and overwrite the count.
  out[20] = static_cast<uint8_t>(platforms.size());
  for (uint32_t i = 0; i < platforms.size(); ++i) {
    const uint32_t entry = 64 + i * 64;
    std::memcpy(&out[4 + i * 4], &entry, 4);
    // Copying at most 15 characters into the zeroed 16-byte name field leaves a terminator at its
    // last byte.
    std::strncpy(reinterpret_cast<char*>(&out[entry]), platforms[i], 15);
    // Three small blocks inside the entry, behind its name and the three offsets to them. The
    // offsets count from the start of the image, not of the entry: for the first platform, entry
    // is 64 and the blocks lie at 96, 100 and 104.
    const uint32_t a = entry + 32, b = entry + 36, c = entry + 40;
    std::memcpy(&out[entry + 16], &a, 4);
    std::memcpy(&out[entry + 20], &b, 4);
    std::memcpy(&out[entry + 24], &c, 4);
    out[a] = 7;  // any non-zero is 1
    out[b + 2] = 42;
    // The list offset is a 16-bit field and is the same for all platforms, so the entries share
    // one pair of lists placed behind the last entry.
    const uint16_t lists = static_cast<uint16_t>(64 + platforms.size() * 64);
    std::memcpy(&out[c], &lists, 2);
    out[c + 2] = 1;
    out[c + 3] = n8;
    out[c + 4] = n28;
    // The 8-byte items come first and the 28-byte items follow without a gap. Each byte holds its
    // position plus one, cut to 8 bits, so a test can tell from a value where it was read.
    for (uint32_t k = 0; k < 8u * n8 + 28u * n28; ++k) out[lists + k] = static_cast<uint8_t>(k + 1);
  }
  return out;
}

TEST(SceneSettings, TheIosEntryFillsTheRecord) {
  // The wanted platform is second, so the reader has to go past an entry that doesn't match.
  const std::vector<uint8_t> image = sceneImage({"android", "ios"}, 2, 1);
  KtSceneSettings s;
  ASSERT_EQ(KtSceneSettingsReader::read(image.data(), static_cast<uint32_t>(image.size()), "ios", s), 0);
  EXPECT_EQ(s.flags[0], 1);
  // The 42 that sceneImage puts at b + 2 arrives unchanged, unlike the 7 in the first flag, which
  // is read as 1.
  EXPECT_EQ(s.flags[4], 42);
  EXPECT_EQ(s.flags[5], 1);
  EXPECT_EQ(s.count8, 2);
  EXPECT_EQ(s.count28, 1);
  // Item 1 starts at list byte 8, which holds 8 + 1 = 9. Two 8-byte items take 16 bytes, so the
  // first 28-byte item starts with 16 + 1 = 17.
  EXPECT_EQ(s.items8[1][0], 9);
  EXPECT_EQ(s.items28[0][0], 17) << "the 28-byte items follow the 8-byte ones";
}

TEST(SceneSettings, FaultsGiveTheirCodesAndACleanRecord) {
  KtCaptureLog log;
  // Platform names match by exact case, so "IOS" doesn't count as "ios". An entry offset outside
  // the image gives the same code as a missing platform, while a bad offset inside the matching
  // entry is malformed. The offset 0xfffffff0 is close enough to the 32-bit limit that adding 16
  // to it wraps to 0.
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    KtErrorCode code;
  } cases[] = {
      {"no ios entry", sceneImage({"android", "IOS"}, 1, 1), KtErr::kBadNumber},
      {"too short", std::vector<uint8_t>(10, 0), KtErr::kMalformed},
      {"entry offset outside", [] {
         auto v = sceneImage({"ios"}, 1, 1);
         const uint32_t far = 0x7fffffff;
         std::memcpy(&v[4], &far, 4);
         return v;
       }(), KtErr::kBadNumber},
      {"list offset outside", [] {
         auto v = sceneImage({"ios"}, 1, 1);
         const uint32_t far = 0xfffffff0u;
         std::memcpy(&v[64 + 24], &far, 4);
         return v;
       }(), KtErr::kMalformed},
  };
  for (const auto& c : cases) {
    KtSceneSettings s;
    // A stale count, to show that a failed read clears the record instead of leaving the caller's
    // old values in it.
    s.count8 = 99;
    EXPECT_EQ(KtSceneSettingsReader::read(c.image.data(), static_cast<uint32_t>(c.image.size()), "ios", s), c.code)
        << c.name;
    EXPECT_EQ(s.count8, 0) << c.name;
  }
}

TEST(SceneSettings, ItemCountsAboveEightAreCutToEight) {
  KtCaptureLog log;
  const std::vector<uint8_t> image = sceneImage({"ios"}, 200, 9);
  KtSceneSettings s;
  // Too many items is no fault: the read still returns 0 and both counts, 200 and 9, come back as
  // 8.
  ASSERT_EQ(KtSceneSettingsReader::read(image.data(), static_cast<uint32_t>(image.size()), "ios", s), 0);
  EXPECT_EQ(s.count8, 8);
  EXPECT_EQ(s.count28, 8);
  EXPECT_EQ(s.items28[0][0], static_cast<uint8_t>(8 * 200 + 1)) << "28-byte items start after all 200";
}

class RendererModuleTest : public KtRenderTest {
protected:
  // The module is set up on the fixture's pool and definitions and on this class's registry and
  // property store. The factories have to be unregistered before initialiseWith, which registers
  // the module's own in the same definitions. The result is checked with EXPECT because ASSERT
  // returns from the function and can't be used in a constructor.
  RendererModuleTest() : registry(&pool()), properties(&pool()) {
    KtRenderComponentFactoriesReset();
    KtRendererModule::Setup setup;
    setup.pool = &pool();
    setup.registry = &registry;
    setup.definitions = &defs;
    setup.properties = &properties;
    setup.recordCommands = true;
    EXPECT_EQ(module.initialiseWith(setup), 0);
  }
  // Shutdown runs in the destructor body, while the registry and the property store that the
  // module was given still exist.
  ~RendererModuleTest() override { (void)module.shutdown(); }
  // The fixture's own factories step aside so the module registers its own.
  void KtRenderComponentFactoriesReset();
  // Runs one module update. A failed ASSERT in here leaves only this helper, so the calling test
  // carries on after it.
  void frame() { ASSERT_EQ(module.updateStep(KtFrameTime{}), 0); }

  // The module is declared last on purpose. Members are destroyed in reverse order, so it goes
  // before the registry and the store whose addresses it received.
  KtDSTAssetTypeRegistry registry;
  KtPropertyStore properties;
  KtRendererModule module;
};
} // namespace

#include "world/render/kt_render_component_factories.h"

namespace {
// Clears the same definitions object that the constructor then passes to the module.
void RendererModuleTest::KtRenderComponentFactoriesReset() { KtRenderComponentFactories::unregisterAll(&defs); }

// Packs the first four characters in memory order, without the terminator, so the number depends
// on the machine: "GIAS" is 0x53414947 on a little-endian one. The text must have at least four
// readable bytes.
KtAssetTypeCode code4(const char* text) {
  KtAssetTypeCode code = 0;
  std::memcpy(&code, text, 4);
  return code;
}

TEST_F(RendererModuleTest, RegistersItsAssetTypesAndComponentFactories) {
  for (const char* type : {"GIAS", "GMDH", "REND"}) EXPECT_NE(registry.findFactory(code4(type)), nullptr) << type;
  // every kind of the registry, the renderer's seven among them, under "RN" and its letters
  for (const char* kind : {"TX", "IB", "VB", "SI", "SV", "SH", "MH", "TY", "MT", "MD", "ML", "PV", "DY"}) {
    // One factory serves every kind in the list, so the test compares with that factory and not
    // just with null. The temporary string lives until the end of the full expression, long enough
    // for code4 to copy from it.
    EXPECT_EQ(registry.findFactory(code4((std::string("RN") + kind).c_str())), module.getResourceAssetFactory())
        << kind;
  }
  for (const char* type : {"Model", "MultiModel", "HierModel", "KeyDirLight", "PointLight", "SpotLight", "ProjLight",
                           "ParticleEffect"}) {
    // The longest name, "ParticleEffect", has 14 characters, so every name fits with its
    // terminator.
    char name[16] = {};
    std::strncpy(name, type, 15);
    EXPECT_NE(defs.findComponentFactory(name), nullptr) << type;
  }
}

TEST_F(RendererModuleTest, ASceneSettingsAssetSetsTheSceneUpOnTheNextFrame) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("REND"));
  std::vector<uint8_t> image = sceneImage({"ios"}, 1, 0);
  KtDSTDataBuffer data{image.data(), static_cast<uint32_t>(image.size())};
  const KtAssetGuid guid = KtAssetGuid::fromU64(77);
  KtDSTAsset* asset = factory->createAsset(&data, nullptr, &guid, nullptr);
  ASSERT_NE(asset, nullptr);
  // Creating the asset only records it: its guid is known at once, but it stays pending until the
  // next update sets the scene up.
  EXPECT_EQ(asset->isPending(), 1);
  EXPECT_EQ(module.getSceneSettingsGuid(), 77u);
  KtCaptureLog log;
  frame();
  EXPECT_TRUE(module.isSceneSetUp());
  EXPECT_EQ(asset->isPending(), 0);
  EXPECT_EQ(module.getRenderer()->sceneSettings().count8, 1);
  EXPECT_TRUE(module.getRenderer()->isStarted()) << "started once the scene is set up";
  // Unplugging clears the guid immediately, while the scene stays up until the next update tears
  // it down. After that update the asset's count is 0, and only then is it destroyed.
  factory->unplugAsset(asset, &guid);
  EXPECT_EQ(module.getSceneSettingsGuid(), 0u);
  frame();
  EXPECT_FALSE(module.isSceneSetUp()) << "torn down once unplugged";
  EXPECT_FALSE(module.getRenderer()->isStarted());
  EXPECT_EQ(asset->getRefCount(), 0);
  factory->destroyAsset(asset, &guid);
}

TEST_F(RendererModuleTest, AnAssetCreatedAndUnpluggedInOneFrameIsNeitherSetUpNorTornDown) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("REND"));
  std::vector<uint8_t> image = sceneImage({"ios"}, 0, 0);
  KtDSTDataBuffer data{image.data(), static_cast<uint32_t>(image.size())};
  const KtAssetGuid guid = KtAssetGuid::fromU64(5);
  KtDSTAsset* asset = factory->createAsset(&data, nullptr, &guid, nullptr);
  factory->unplugAsset(asset, &guid);
  frame();
  // Both events are remembered, but the update finds them together and does neither the set-up nor
  // the teardown.
  EXPECT_TRUE(module.isSceneLoaded());
  EXPECT_TRUE(module.isSceneUnplugged());
  EXPECT_FALSE(module.isSceneSetUp());
  EXPECT_FALSE(module.getRenderer()->isStarted());
  (void)asset->release();
  // The test released the asset itself just before this. No teardown ran here, and it is after the
  // teardown that the count is found at 0 in the full life cycle.
  factory->destroyAsset(asset, &guid);
}

TEST_F(RendererModuleTest, AMissingIosEntryStillSetsTheSceneUpWithACleanRecord) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("REND"));
  std::vector<uint8_t> image = sceneImage({"android"}, 3, 3);
  KtDSTDataBuffer data{image.data(), static_cast<uint32_t>(image.size())};
  const KtAssetGuid guid = KtAssetGuid::fromU64(6);
  KtDSTAsset* asset = factory->createAsset(&data, nullptr, &guid, nullptr);
  // Opened after createAsset, yet it catches the reader's message: the settings are read during
  // the update, not when the asset is made.
  KtCaptureLog log;
  frame();
  EXPECT_TRUE(log.contains("no entry for platform ios")) << log.text();
  EXPECT_TRUE(log.contains(KtError::text(KtErr::kBadNumber))) << log.text();
  EXPECT_TRUE(module.isSceneSetUp());
  // The image has three items for android, but none of them leak in: the record is cleared and the
  // set-up goes on regardless of the read error.
  EXPECT_EQ(module.getRenderer()->sceneSettings().count8, 0);
  factory->unplugAsset(asset, &guid);
  frame();
  factory->destroyAsset(asset, &guid);
}

TEST_F(RendererModuleTest, AScreenChangeBeforeSetUpIsAppliedRightAfterIt) {
  // A size that arrives while no scene is set up is kept, and the update that sets the scene up
  // also applies it.
  module.onScreenChange(640, 480, 1, 0);
  EXPECT_EQ(module.getRenderer()->viewSize()[0], 0u) << "not before the set-up";
  KtDSTAssetFactory* factory = registry.findFactory(code4("REND"));
  std::vector<uint8_t> image = sceneImage({"ios"}, 0, 0);
  KtDSTDataBuffer data{image.data(), static_cast<uint32_t>(image.size())};
  const KtAssetGuid guid = KtAssetGuid::fromU64(8);
  KtDSTAsset* asset = factory->createAsset(&data, nullptr, &guid, nullptr);
  KtCaptureLog log;
  frame();
  EXPECT_TRUE(module.getRenderer()->isStarted());
  const uint32_t* size = module.getRenderer()->viewSize();
  EXPECT_EQ(size[0], 640u);
  EXPECT_EQ(size[1], 480u);
  factory->unplugAsset(asset, &guid);
  frame();
  factory->destroyAsset(asset, &guid);
}

TEST_F(RendererModuleTest, ForcedShaderLodAndRangesAreClamped) {
  // The level is held between -1 and 4: 7 becomes 4, -5 becomes -1, and 2 passes unchanged.
  const struct {
    int32_t lod;
    int32_t expected;
  } lods[] = {{7, 4}, {-5, -1}, {2, 2}};
  for (const auto& c : lods) {
    module.forceShaderLod(c.lod);
    EXPECT_EQ(module.getRenderer()->forcedShaderLod, c.expected) << c.lod;
  }
  // The range has an upper limit too: 2000000 is stored as 1000000.
  module.forceLodRange(0, 2000000.0f);
  EXPECT_EQ(module.getRenderer()->forcedLodRange[0], 1000000.0f);
  module.forceLodRange(4, 5.0f);
  for (float range : module.getRenderer()->forcedLodRange) EXPECT_NE(range, 5.0f) << "index 4 is ignored";
  module.forceShaderLod(-1);
  module.forceLodRange(0, 0.0f);
}

TEST_F(RendererModuleTest, DebugViewOptionsTakeNamesAndValues) {
  KtRnDebugOptions& options = module.getRenderer()->getDebugOptions();
  // The rows build on each other, because all of them change the same options. A value may follow
  // ':' or '@', and names ignore case. A boolean text that isn't understood turns the option off,
  // as "maybe" takes it from 1 to 0, but an unknown choice leaves an enum as it was, here at 11.
  const struct {
    const char* text;
    const char* option;
    uint32_t value;
  } steps[] = {
      {"toggleShadow", "toggleShadow", 1},          {"toggleShadow:false", "toggleShadow", 0},
      {"TOGGLESHADOW@1", "toggleShadow", 1},        {"toggleShadow:maybe", "toggleShadow", 0},
      {"display:specularMap", "display", 11},       {"display:noSuchChoice", "display", 11},
      {"display:ALL", "display", 0},                {"noSuchOption:1", "toggleShadow", 0},
  };
  for (const auto& s : steps) {
    module.setDebugOption(s.text);
    ASSERT_NE(options.find(s.option), nullptr);
    EXPECT_EQ(options.find(s.option)->value, s.value) << s.text;
  }
  module.setDebugOption("cullingThreshold:2.5");
  EXPECT_EQ(options.getFloat("cullingThreshold"), 2.5f);
  EXPECT_EQ(options.find("toggleParallelSubmission")->value, 1u);
  EXPECT_EQ(options.shaderGlobalBools(), 7u);
  EXPECT_EQ(options.shaderGlobalOthers(), 1u);
  // A name can be added only once, and an enum whose choices text has no bar in it is refused.
  EXPECT_EQ(options.addBool("toggleShadow", "", "", false), KtErr::kAlreadyExists);
  EXPECT_EQ(options.addEnum("plain", "", "", "noBar"), KtErr::kInvalid);
}

TEST_F(RendererModuleTest, TheDebugBooleansArePublishedOnTheRenderThreadQueue) {
  ASSERT_NE(module.getRenderThreadQueue(), nullptr);
  KtPropertyHandle handle;
  // The handle has to be opened for writing, as the test sets the property through it. It is
  // released at the end.
  ASSERT_EQ(properties.getHandleByPath(handle, "Render.debugRender", KtPropertyHandle::kWrite), 0);
  KtValue* value = KtValueType::findByName(KtShortName("uint8"))->createValue(&pool());
  ASSERT_EQ(value->fromText("1"), 0);
  ASSERT_EQ(properties.setPropertyValue(handle, *value), 0);
  KtCaptureLog log;
  // The property is only stored until an update runs. This frame publishes it, switches debug
  // drawing on and logs the change.
  frame();
  EXPECT_EQ(module.getPublishedDebugRender(), 1);
  EXPECT_TRUE(module.isDebugDrawing());
  EXPECT_TRUE(log.contains("Debug draw turned ON"));
  // The value was created in the fixture's pool, so it is destroyed by hand and its memory then
  // goes back to that pool. A plain delete would hand it to the wrong allocator.
  value->~KtValue();
  (void)pool().deallocate(value);
  (void)properties.releaseHandle(handle);
}
} // namespace

namespace {

// The console is made before the module so that the module's commands are registered.
struct ConsoleFirst {
  // The console is a single shared instance. If it is already running it is used as it is, and
  // owns stays false so that the destructor doesn't shut down a console someone else started. A
  // failed initialise leaves owns false as well.
  ConsoleFirst() {
    if (KtDebugConsole::instance().isInitialised()) return;
    owns = KtDebugConsole::instance().initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings(), nullptr,
                                                 nullptr) == 0;
  }
  ~ConsoleFirst() {
    if (owns) (void)KtDebugConsole::instance().shutdown();
  }
  bool owns = false;
};

// Base order matters: ConsoleFirst is built first and destroyed last, so the console is also still
// there while the module shuts down.
class RendererConsoleTest : public ConsoleFirst, public RendererModuleTest {};

TEST_F(RendererConsoleTest, RenderTargetCommandsRefuseBadArguments) {
  ASSERT_TRUE(KtDebugConsole::instance().isInitialised());
  KtRnRenderTargetDebug* debug = module.getRenderer()->getRenderTargetDebug();
  ASSERT_NE(debug, nullptr);
  KtRenderTarget colour;
  KtRenderTargetSet set;
  set.colour[0] = &colour;
  debug->beginFrame();
  // Four binds give the frame the indices 0 to 3. The beginFrame that follows closes it, and the
  // listings below report that finished frame.
  for (int i = 0; i < 4; ++i) debug->onRenderTargetBind(&set, "main");
  debug->beginFrame();
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"listrt", "*** Render target usage [0,3] ***"},
      {"listrts 1 2", "*** Render target usage [1,2] ***"},
      {"listrt 0 1000", "[03] c0 -  -  -  - ; Scene:\"main\""},
      {"listrt 5 3", "Invalid range. Lower limit is bigger than upper limit"},
      {"viewrt", "End of argument string found with no default values"},
      {"viewrt 3 5", "Please input valid parameter range"},
      {"viewrt -1 0", "Please input valid parameter range"},
      {"viewrt 9 0", "Please input valid parameter range"},
      {"viewrtmode 3", "Invalid mode id"},
      {"viewrtmode -1", "Invalid mode id"},
  };
  for (const auto& c : cases) {
    // A new log for each line, so a message from an earlier command can't satisfy a later check.
    // The refusal is seen only here, since submitLine returns 0 even when the handler rejects its
    // arguments.
    KtCaptureLog log;
    ASSERT_EQ(KtDebugConsole::instance().submitLine(c.line), 0) << c.line;
    EXPECT_TRUE(log.contains(c.printed)) << c.line << ": " << log.text();
  }
  // words where numbers belong are the console's to refuse: the handler never runs
  for (const char* line : {"viewrt three 1", "listrt a b", "viewrtmode x"}) {
    KtCaptureLog log;
    ASSERT_EQ(KtDebugConsole::instance().submitLine(line), 0) << line;
    EXPECT_FALSE(log.contains("Render target usage")) << line;
  }
  // Still 2 after the refused modes 3, -1 and x: a bad argument changes nothing.
  EXPECT_EQ(debug->viewMode(), 2);
  // Picks bind 2, the third of a frame, and colour slot 0. The frame below therefore needs three
  // binds before the chosen target comes up.
  ASSERT_EQ(KtDebugConsole::instance().submitLine("viewrt 2 0"), 0);
  ASSERT_EQ(KtDebugConsole::instance().submitLine("viewrtmode 1"), 0);
  EXPECT_EQ(debug->viewMode(), 1);
  debug->beginFrame();
  for (int i = 0; i < 3; ++i) debug->onRenderTargetBind(&set, "main");
  EXPECT_EQ(debug->lastShown(), &colour);
}

} // namespace

namespace {

// The buffer points into the caller's vector without copying, so the vector must outlive the call.
// The guid and the buffer description are locals and last only for the call itself.
KtDSTAsset* createGi(KtDSTAssetFactory& factory, std::vector<uint8_t>& bytes, uint64_t id) {
  KtDSTDataBuffer data;
  data.data = bytes.data();
  data.size = uint32_t(bytes.size());
  const KtAssetGuid guid = KtAssetGuid::fromU64(id);
  return factory.createAsset(&data, nullptr, &guid, nullptr);
}

// A small valid block with two slots and one entry, "kart", which the tests look up to see whether
// the resource can still be read.
std::vector<uint8_t> giBytes() {
  KtGiBlock block;
  block.slotNames = {"s_gi_lightmap0", "s_gi_lightmap0_scale"};
  block.entryNames = {"kart"};
  return block.bytes();
}

TEST_F(RendererModuleTest, AGIAssetRegistersItsResourceByIdAndUnplugsIt) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("GIAS"));
  ASSERT_NE(factory, nullptr);
  std::vector<uint8_t> bytes = giBytes();
  KtDSTAsset* asset = createGi(*factory, bytes, 0x1234567890ull);
  ASSERT_NE(asset, nullptr);
  ASSERT_TRUE(KtObjectTypeInfo::isA(asset->getType(), &KtGIAsset::s_typeInfo));
  KtRnGIResource* resource = static_cast<KtGIAsset*>(asset)->getResource();
  ASSERT_NE(resource, nullptr);
  KtRnResourceRegistry* resources = module.getResourceRegistry();
  // The resource can be found as soon as createAsset returns, with no update in between, under
  // both its id and its name.
  EXPECT_EQ(resources->findById(0x1234567890ull), resource);
  EXPECT_EQ(resources->findByName("GI_Data"), resource);
  EXPECT_NE(resource->findEntry("kart"), nullptr);
  EXPECT_EQ(asset->getRefCount(), 1);
  const KtAssetGuid guid = KtAssetGuid::fromU64(0x1234567890ull);
  factory->unplugAsset(asset, &guid);
  // With no users left, unplugging takes the resource out of both lookups at once, without waiting
  // for an update.
  EXPECT_EQ(resources->findById(0x1234567890ull), nullptr);
  EXPECT_EQ(resources->findByName("GI_Data"), nullptr);
  EXPECT_EQ(asset->getRefCount(), 0) << "the section queue may now destroy it";
  factory->destroyAsset(asset, &guid);
  EXPECT_EQ(module.getGIAssetFactory()->liveAssets(), 0u);
}

TEST_F(RendererModuleTest, AGIResourceInUseOutlivesItsAsset) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("GIAS"));
  std::vector<uint8_t> bytes = giBytes();
  KtDSTAsset* asset = createGi(*factory, bytes, 77);
  ASSERT_NE(asset, nullptr);
  KtRnGIResource* resource = static_cast<KtGIAsset*>(asset)->getResource();
  resource->addUser();  // a material still draws with it
  const KtAssetGuid guid = KtAssetGuid::fromU64(77);
  factory->unplugAsset(asset, &guid);
  factory->destroyAsset(asset, &guid);
  // Wiping the source bytes shows that the resource reads from its own copy: "kart" is still found
  // afterwards.
  bytes.assign(bytes.size(), 0);  // the section buffer goes with the asset
  KtRnResourceRegistry* resources = module.getResourceRegistry();
  // An update drops resources that nobody uses. This one has a user, so it stays registered
  // although its asset is gone. Once the user is removed, the next update lets it go and the
  // pointer must not be used again.
  resources->update();
  ASSERT_EQ(resources->findById(77), resource);
  EXPECT_NE(resource->findEntry("kart"), nullptr);
  resource->removeUser();
  resources->update();
  EXPECT_EQ(resources->findById(77), nullptr);
}

// A textured block binds its entry's texture from the module's registry and holds it while the
// resource lives; a second asset, refused the name "GI_Data", gives back what its block took.
TEST_F(RendererModuleTest, ATexturedGIAssetHoldsItsTextureUntilItsResourceGoes) {
  KtDSTAssetFactory* factory = registry.findFactory(code4("GIAS"));
  KtRnResourceRegistry* resources = module.getResourceRegistry();
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  auto* texture = ktPoolNew<KtRnTexture2DResource>(heap, heap, nullptr);
  ASSERT_EQ(resources->add(0x55, texture), 0);
  KtGiBlock block;
  block.slotNames = {"s_gi_lightmap0", "s_gi_lightmap0_scale"};
  block.entryNames = {"kart"};
  block.texturesPerEntry = 2;
  block.textureIds = {{0x55, 0}};
  std::vector<uint8_t> first = block.bytes(), second = block.bytes();
  KtDSTAsset* asset = createGi(*factory, first, 80);
  ASSERT_NE(asset, nullptr);
  KtRnGIResource* resource = static_cast<KtGIAsset*>(asset)->getResource();
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->findEntry("kart")->textures[0].texture, texture);
  // Loading the block turned the id 0x55 into a pointer and counted the resource as one user of
  // the texture.
  EXPECT_EQ(texture->getUserCount(), 1u);
  {
    KtCaptureLog log;
    KtDSTAsset* refused = createGi(*factory, second, 81);
    ASSERT_NE(refused, nullptr);
    // The refused asset still exists, only without a resource, so it has to go through unplug and
    // destroy like any other.
    EXPECT_EQ(static_cast<KtGIAsset*>(refused)->getResource(), nullptr);
    EXPECT_EQ(texture->getUserCount(), 1u) << "the refused resource gave its user back";
    const KtAssetGuid guid = KtAssetGuid::fromU64(81);
    factory->unplugAsset(refused, &guid);
    factory->destroyAsset(refused, &guid);
  }
  const KtAssetGuid guid = KtAssetGuid::fromU64(80);
  factory->unplugAsset(asset, &guid);
  factory->destroyAsset(asset, &guid);
  resources->update();
  // The count is read before the texture is destroyed, as the pointer is dead afterwards. The
  // texture outlives the resource that used it, and the test, which added it, removes it by id.
  EXPECT_EQ(texture->getUserCount(), 0u);
  EXPECT_EQ(resources->destroyResource(0x55), 0);
}

TEST(GIAssetFactory, NoMemoryForTheResourceStillGivesAnAssetThatUnplugsCleanly) {
  KtRnResourceRegistry resources(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, nullptr);
  std::vector<uint8_t> bytes = giBytes();
  // The pool grants n allocations and then fails. The asset itself takes the first, so n = 1 fails
  // at the resource object, n = 2 at the copy of the block and n = 3 at the entries.
  for (int64_t n = 1; n < 4; ++n) {  // the resource object, its copy of the block, its entries
    KtCaptureLog log;
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    KtGIAssetFactory factory(&pool, &pool, nullptr, &resources);
    KtDSTAsset* asset = createGi(factory, bytes, 5);
    ASSERT_NE(asset, nullptr) << n;
    EXPECT_EQ(static_cast<KtGIAsset*>(asset)->getResource(), nullptr) << n;
    EXPECT_EQ(resources.findById(5), nullptr) << n;
    const KtAssetGuid guid = KtAssetGuid::fromU64(5);
    factory.unplugAsset(asset, &guid);
    factory.destroyAsset(asset, &guid);
    // Whatever was allocated before the failure has been given back, along with the asset.
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
  // With no allocation granted, the asset itself can't be made. Only this case returns null, and
  // it reports kNoMemory through the error scope.
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtGIAssetFactory factory(&pool, &pool, nullptr, &resources);
  KtErrorScope scope;
  EXPECT_EQ(createGi(factory, bytes, 6), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
}

} // namespace

namespace {
// Notes the device of each draw call and the x translation of the last matrix. Drawers made with
// fromMember point at the journal, so it must stay in place while it is registered.
struct PassJournal {
  void draw(KtGfx* device, const KtMatrix4& viewProjection) {
    seen.push_back(device);
    lastX = viewProjection.col[3].x;
  }
  std::vector<KtGfx*> seen;
  float lastX = 0.0f;
};
} // namespace

TEST(RendererPassDrawers, DrawersHearEveryMainPassUntilRemovedAndTheTableIsBounded) {
  KtRendererModule module;
  // One journal more than the table has places. The test uses index 4 as the one left over, so it
  // relies on kMaxPassDrawers being 4.
  PassJournal journals[KtRendererModule::kMaxPassDrawers + 1];
  for (uint32_t i = 0; i < KtRendererModule::kMaxPassDrawers; ++i)
    ASSERT_EQ(module.addPassDrawer(KtRendererModule::PassDrawer::fromMember(&journals[i], &PassJournal::draw)), 0);
  KtCaptureLog log;
  EXPECT_EQ(module.addPassDrawer(KtRendererModule::PassDrawer::fromMember(&journals[4], &PassJournal::draw)), KtErr::kNoRoom);
  // Any non-null address will do as a device here, because the journals only store the pointer and
  // never read through it.
  int deviceStandIn = 0;
  KtGfx* device = reinterpret_cast<KtGfx*>(&deviceStandIn);
  KtMatrix4 viewProjection;
  viewProjection.col[3].x = 7.0f;
  module.drawInPass(device, viewProjection);
  module.drawInPass(nullptr, viewProjection);  // no device: nothing to draw with
  // The drawer is built anew from the same object and method, so removal finds its entry by what
  // it refers to and needs no handle from addPassDrawer.
  module.removePassDrawer(KtRendererModule::PassDrawer::fromMember(&journals[1], &PassJournal::draw));
  module.drawInPass(device, viewProjection);
  // Three calls were made but only two count, as the one with a null device reached no drawer.
  // Journal 1 missed the last call too and stays at one.
  EXPECT_EQ(journals[0].seen.size(), 2u);
  EXPECT_EQ(journals[0].lastX, 7.0f);
  EXPECT_EQ(journals[1].seen.size(), 1u) << "removed after the first pass";
  EXPECT_EQ(journals[4].seen.size(), 0u);
  EXPECT_EQ(module.addPassDrawer(KtRendererModule::PassDrawer::fromMember(&journals[4], &PassJournal::draw)), 0)
      << "the freed slot is taken again";
}

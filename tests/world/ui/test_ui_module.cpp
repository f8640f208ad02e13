// The UI module over world control and a scripted loader: asset types, group loads and their
// callbacks, the exit message, pools and the fade switch; the six UI asset types and the text
// styles read from value packages.
#include "world/loading/kt_fake_bundle_loader.h"
#include "world/loading/kt_world_objects_fixture.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/app/kt_app_messages.h"
#include "base/app/kt_frame_time.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_ui_package_writer.h"
#include "support/kt_value_package_writer.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_font.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_style_manager.h"
#include "world/kt_property_store.h"
#include "world/loading/kt_world_control_module.h"
#include "world/locale/kt_locale_module.h"
#include "world/ui/kt_ui_assets.h"
#include "world/ui/kt_ui_module.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Drives a KtUIModule through start, use and shutdown against a world control module whose bundle
// loads finish when the test tells the scripted loader so. The fixture builds world control from
// this group table, start() puts the UI module on top of it, and a group's result then travels
// from the loader through world control and the UI module to the recorded callback. The asset
// tests hand blocks built in memory straight to the module's factories and look for the effect in
// the UI system, the text style manager and the UI renderer. The text style tests leave the module
// out and read packages into a manager of their own. The last two tests follow a provider's value
// through the data registry into the property store and back. State lives in the fixture, except
// KtUISystem::allowFading, which is static and outlasts a test.
const char* const kGroups = R"(<g>
  <group name="ui_functional"><bundle name="ui_core"/></group>
  <group name="ui_fonts"><bundle name="fonts_a"/><bundle name="fonts_b"/></group>
</g>)";

// The parameter is an array of exactly five characters, four letters and the terminator, so a code
// of any other length fails to compile instead of giving a wrong number.
constexpr uint32_t code(const char (&text)[5]) { return ktFourCC(text); }

// Keeps each callback in order, with the group's name copied into a string so that the record does
// not depend on how long the caller's text lives. The size of calls is what tells "once" from
// "twice" and "not at all".
struct GroupHeard {
  std::vector<std::pair<KtErrorCode, std::string>> calls;
  void on(KtErrorCode result, const char* group) { calls.emplace_back(result, group); }
};

class UIModuleTest : public KtWorldObjectsTest {
protected:
  UIModuleTest() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    // Neither module is handed this target by pointer, yet the exit test posts to it and sees the
    // UI module react. It therefore has to exist under its name before start() runs.
    worldMessages = new KtMessageTarget(&heap(), &heap(), "WorldMessages");
    application = new KtMessageTarget(&heap(), &heap(), "application_object");
    KtWorldControlModule::Pools pools{&heap(), &heap(), &heap(), &heap(), &heap(), &heap()};
    KtWorldControlModule::Partners partners{&module, &builder, nullptr, nullptr, nullptr};
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a constructor. If world
    // control fails to start, the failure is reported but the test body still runs, so read this
    // failure first.
    EXPECT_EQ(control.initialiseWith(pools, partners, &loader, kGroups, static_cast<uint32_t>(std::strlen(kGroups))), 0);
    EXPECT_EQ(config.create(&heap()), 0);
  }
  // The UI module goes first because it was given a pointer to world control, and both go before
  // the message targets are deleted. Tests that have already shut the module down come through
  // here too, so a second shutdown has to be harmless; its result is ignored.
  ~UIModuleTest() override {
    (void)ui.shutdown();
    (void)control.shutdown();
    delete application;
    delete worldMessages;
  }
  // Returns the code instead of asserting on it, so that a test can expect a refusal. Partners not
  // named here keep their defaults, which is why getRenderHook() is null later. It may be called
  // again after ui.shutdown(), as the fading test does to have the configuration read anew.
  KtErrorCode start(KtDSTAssetTypeRegistry* types = nullptr) {
    KtUIModule::Pools pools{&heap(), &heap(), nullptr, nullptr};
    KtUIModule::Partners partners;
    partners.worldControl = &control;
    partners.properties = properties.getPropertyStore();
    partners.config = &config;
    partners.registry = types;
    return ui.initialiseWith(pools, partners);
  }
  // The order follows the result's path: the loader finishes, world control notices, the UI module
  // hears of it, all in one call. Every outstanding load succeeds here, so a test that wants loads
  // pending or failing must step the two modules by hand.
  void frame() {
    loader.completeAll(0);
    control.step(0.016);
    ui.step(0.016);
  }
  // The callback points at heard, which is declared after ui and so destroyed before it. That is
  // sound because the destructor's body shuts ui down while both still exist.
  KtUIGroupCallback callback() { return KtUIGroupCallback::fromMember(&heard, &GroupHeard::on); }

  // Declared before the control module that is given its address, so it is destroyed after it.
  KtFakeBundleLoader loader;
  KtWorldControlModule control;
  KtMessageTarget* worldMessages = nullptr;
  KtMessageTarget* application = nullptr;
  KtConfigStore config;
  KtUIModule ui;
  GroupHeard heard;
};

TEST_F(UIModuleTest, SixTypesAreRegisteredAndGoAgainAtShutdown) {
  KtDSTAssetTypeRegistry types(&heap());
  ASSERT_EQ(start(&types), 0);
  // The failure text prints the code's four bytes straight from memory, with the length given
  // because no terminator follows them.
  for (uint32_t c : {code("UIDF"), code("UIFD"), code("UIFM"), code("UILD"), code("UITS"), code("UIXA")})
    EXPECT_NE(types.findFactory(c), nullptr) << std::string(reinterpret_cast<const char*>(&c), 4);
  // The registry is a local and is gone before the fixture's destructor shuts ui down again, so
  // the module has to take its factories out here, while the registry still exists.
  EXPECT_EQ(ui.shutdown(), 0);
  for (uint32_t c : {code("UIDF"), code("UIFD"), code("UIFM"), code("UILD"), code("UITS"), code("UIXA")})
    EXPECT_EQ(types.findFactory(c), nullptr);
}

TEST_F(UIModuleTest, ATakenTypeCodeStopsTheRegistrationsThere) {
  KtDSTAssetTypeRegistry types(&heap());
  // Declared after types and so destroyed before it, which is why the test unregisters this
  // factory by hand at its end.
  KtUIAssetFactory other(KtUIAssetFactory::kTextStyle, &heap(), &heap(), nullptr, nullptr);
  ASSERT_EQ(types.registerAssetType(&other, code("UITS")), 0);
  // The module registers in the order UIDF, UIFD, UILD, UIFM, UITS, UIXA. The fifth code is taken,
  // so four are in and the sixth is not tried. The failed start leaves those four registered, and
  // shutdown() must still be called to take them out.
  EXPECT_EQ(start(&types), KtErr::kAlreadyStarted);
  for (uint32_t c : {code("UIDF"), code("UIFD"), code("UILD"), code("UIFM")}) EXPECT_NE(types.findFactory(c), nullptr);
  EXPECT_EQ(types.findFactory(code("UITS")), &other) << "the first factory stays";
  EXPECT_EQ(types.findFactory(code("UIXA")), nullptr) << "registered after the failure: never";
  EXPECT_EQ(ui.shutdown(), 0);
  EXPECT_EQ(types.findFactory(code("UIDF")), nullptr);
  (void)types.unregisterAssetType(&other);
}

TEST_F(UIModuleTest, ResolutionNeedsEveryRequiredModule) {
  KtModuleSystem system(&heap());
  // The module system is empty, so nothing can be resolved. ui is not initialised in this test,
  // and the destructor's shutdown therefore also runs on a module that never started.
  EXPECT_EQ(ui.resolveModules(&system), KtErr::kInvalid);
}

// The UI system builds its registries when the module initialises: a refusal there fails the
// module with 12, as every other refused allocation of the module does.
TEST_F(UIModuleTest, AnAllocationRefusedInTheUISystemsInitialiseFailsTheModuleWith12) {
  int insideUISystem = 0;
  // n is the index of the one allocation to refuse. Each turn builds a new module and fails one
  // allocation later than the turn before, until a run ends with nothing refused: then every
  // allocation has had its turn and the start must succeed. The 200 merely bounds the loop.
  for (int64_t n = 0; n < 200; ++n) {
    // Declared before the module, so the gate outlives the blocks that the module took through it.
    KtFailingPool gate(heap());
    gate.failAt(n);
    KtUIModule module;
    KtUIModule::Pools pools{&gate, &heap(), nullptr, nullptr};
    KtUIModule::Partners partners;
    partners.worldControl = &control;
    partners.properties = properties.getPropertyStore();
    // A fresh capture for each turn, so that a message from an earlier n cannot be counted again.
    KtCaptureLog log;
    const KtErrorCode code = module.initialiseWith(pools, partners);
    // Read before shutdown(), so that it speaks of the initialisation alone. The local named code
    // above hides the function code() for the rest of this loop.
    const bool injected = gate.injected();
    (void)module.shutdown();
    if (!injected) {
      EXPECT_EQ(code, 0);
      break;
    }
    // The log line tells a refusal inside the UI system's initialise from one elsewhere in the
    // module. The code is checked for the former alone; other refusals pass without a check here.
    if (log.contains("the UI system did not initialise")) {
      ++insideUISystem;
      EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
    }
  }
  // Guards the loop against passing emptily: if no refusal had landed inside the UI system, the
  // check on the code above would not have run at all.
  EXPECT_GE(insideUISystem, 2) << "the two registries at least";
}

TEST_F(UIModuleTest, RenderListsFallBackToTheUiPoolAndTheStringPoolIsRequired) {
  // Builds a memory map from the given heap elements and returns findPools' code together with
  // whether the render list pool is the UI pool. The comparison is made in here, while maps is
  // still alive, and only the verdict leaves.
  const auto poolsOf = [](const char* heaps, KtUIModule::Pools& out) {
    const std::string text = std::string("<memorymap name=\"UPDATE\">") + heaps + "</memorymap>";
    KtMemoryMapManager maps;
    EXPECT_EQ(maps.init(nullptr, 0), 0);
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &heap(), 4096);
    EXPECT_EQ(maps.loadMap(reader, 0, 1), 0);
    const KtErrorCode result = KtUIModule::findPools(maps, out);
    // Two null pools would also compare equal, hence the second condition.
    const bool shared = out.renderList == out.ui && out.ui != nullptr;
    return std::make_pair(result, shared);
  };
  KtUIModule::Pools pools;
  EXPECT_EQ(poolsOf(R"(<HEAP name="VYR_UI" size="64K"/><HEAP name="VYR_UI_STRING" size="16K"/>)", pools),
            std::make_pair(KtErrorCode(0), true));
  EXPECT_EQ(poolsOf(R"(<HEAP name="VYR_UI" size="64K"/><HEAP name="VYR_UI_STRING" size="16K"/>)"
                    R"(<HEAP name="VYR_UI_RENDERLIST" size="16K"/>)",
                    pools),
            std::make_pair(KtErrorCode(0), false));
  EXPECT_EQ(poolsOf(R"(<HEAP name="VYR_UI" size="64K"/>)", pools).first, KtErr::kNoMemory);
}

TEST_F(UIModuleTest, FadingIsAllowedUnlessTheConfigurationSaysNo) {
  // Set to the opposite of what is expected, so the test shows that start() writes the switch and
  // does not just find it true.
  KtUISystem::allowFading = false;
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(KtUISystem::allowFading) << "absent means allowed";
  EXPECT_EQ(KtSharedString::getAllocator(), &heap());
  (void)ui.shutdown();
  // The value is set between shutdown and the next start because the switch is taken from the
  // configuration when the module initialises.
  ASSERT_EQ(config.setValue(KtUIModule::kAllowFadingKey, "0"), 0);
  ASSERT_EQ(start(), 0);
  EXPECT_FALSE(KtUISystem::allowFading);
  // The switch is static, so leaving it false would reach the tests that run after this one in the
  // same process.
  KtUISystem::allowFading = true;
}

TEST_F(UIModuleTest, ALoadedGroupCallsBackOnceAndIsKept) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(ui.loadAssetGroup("ui_fonts", callback()), 0);
  EXPECT_EQ(ui.getPendingGroupCount(), 1u);
  // Stepped by hand, since frame() would complete the two bundles. The group must stay pending and
  // silent however often the modules run before the loads finish.
  control.step(0.016);
  ui.step(0.016);
  EXPECT_TRUE(heard.calls.empty()) << "both bundles still loading";
  frame();
  // The second frame is there to catch a callback that is repeated.
  frame();
  ASSERT_EQ(heard.calls.size(), 1u);
  EXPECT_EQ(heard.calls[0], std::make_pair(KtErrorCode(0), std::string("ui_fonts")));
  EXPECT_TRUE(ui.isGroupLoaded("ui_fonts"));
  EXPECT_EQ(ui.getPendingGroupCount(), 0u);
}

TEST_F(UIModuleTest, AFailedGroupCallsBackOnceWithItsCodeAndIsForgotten) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(ui.loadAssetGroup("ui_functional", callback()), 0);
  loader.completeAll(KtErr::kIoError);
  // The loads have already failed, so the modules are stepped without frame(), which would
  // complete anything outstanding with success. Three rounds show that the one failure is neither
  // reported again nor retried into a success.
  for (int i = 0; i < 3; ++i) {
    control.step(0.016);
    ui.step(0.016);
  }
  ASSERT_EQ(heard.calls.size(), 1u);
  EXPECT_EQ(heard.calls[0].first, KtErr::kIoError);
  EXPECT_FALSE(ui.isGroupLoaded("ui_functional"));
  // The counts are unsigned, so a sum of zero means that the group has left all three lists.
  EXPECT_EQ(ui.getLoadedGroupCount() + ui.getPendingGroupCount() + ui.getFailedGroupCount(), 0u);
}

TEST_F(UIModuleTest, ARefusedGroupAnswersWithItsCodeAndNeverCallsBack) {
  ASSERT_EQ(start(), 0);
  // The refusal comes while the load is being asked for, so loadAssetGroup itself returns the
  // failure. Unlike a group that fails after it was accepted, this one gets no callback and stays
  // counted as failed until deactivate().
  loader.refuseWith = KtErr::kBusy;
  EXPECT_NE(ui.loadAssetGroup("ui_functional", callback()), 0);
  frame();
  EXPECT_TRUE(heard.calls.empty());
  EXPECT_EQ(ui.getFailedGroupCount(), 1u);
  EXPECT_EQ(ui.unloadAssetGroup("ui_functional", nullptr), KtErr::kFailed) << "refused groups are not found";
  loader.refuseWith = 0;
  (void)ui.deactivate();  // the unload of a group that never came answers world control's code
  EXPECT_EQ(ui.getFailedGroupCount(), 0u);
  EXPECT_EQ(ui.getUISystem(), nullptr) << "deactivated: no UI system until initialised again";
}

TEST_F(UIModuleTest, UnloadingAGroupStillLoadingDropsItsCallbackAndPassesTheUnloadOn) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(ui.loadAssetGroup("ui_functional", callback()), 0);
  // No step has run since the load was asked for, so the group is certainly still pending. The two
  // frames that follow let the load finish late, which is when a callback that had not been
  // dropped would fire.
  EXPECT_EQ(ui.unloadAssetGroup("ui_functional", nullptr), 0);
  frame();
  frame();
  EXPECT_TRUE(heard.calls.empty());
  EXPECT_EQ(loader.count("unload"), 1u);
  EXPECT_EQ(ui.getPendingGroupCount(), 0u);
}

TEST_F(UIModuleTest, UnloadingAnUnknownNameReports88AndChangesNothing) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(ui.loadAssetGroup("ui_fonts", callback()), 0);
  frame();
  frame();
  // One letter short of a loaded group's name, so a lookup that compared only the beginning of the
  // names would wrongly find it.
  EXPECT_EQ(ui.unloadAssetGroup("ui_font", nullptr), KtErr::kFailed);
  EXPECT_TRUE(ui.isGroupLoaded("ui_fonts"));
  EXPECT_EQ(loader.count("unload"), 0u);
}

TEST_F(UIModuleTest, ExitNowStopsRenderingAndTheFenceRendersOnlyWhileOn) {
  ASSERT_EQ(start(), 0);
  KtUIRendererFenceModule fence;
  fence.setUIModule(&ui);
  ui.startRendering();
  ASSERT_EQ(fence.update(KtFrameTime{}), 0);
  EXPECT_EQ(ui.getUISystem()->getRenderedCount(), 1u);
  ASSERT_EQ(worldMessages->post(KtExitNowMessage(0)), 0);
  // Posting only queues the message; the module hears it when the target processes its queue, so
  // the rendering switch must not be checked before this.
  worldMessages->processMessages();
  EXPECT_FALSE(ui.getUISystem()->isRendering());
  ASSERT_EQ(fence.update(KtFrameTime{}), 0);
  // Still the one frame from the first update: the second update answered 0 but drew nothing.
  EXPECT_EQ(ui.getUISystem()->getRenderedCount(), 1u);
}

namespace {
// The shutdown log expected below says "16 bytes an object", which is this node's size in the
// pool. A field added here or to KtUINode changes that text.
struct TextNode : KtUINode {
  explicit TextNode(KtIUIServices*) : KtUINode(code("TEXT")) {}
};
} // namespace

TEST_F(UIModuleTest, NodeFactoriesNeedAFreeCodeAndLogTheirPoolsAtShutdown) {
  ASSERT_EQ(start(), 0);
  using Pool = KtComponentPool<TextNode>;
  Pool* none = ktPoolNew<Pool>(&heap(), &ui, 0u, 2u);
  Pool* text = ktPoolNew<Pool>(&heap(), &ui, code("TEXT"), 2u);
  Pool* again = ktPoolNew<Pool>(&heap(), &ui, code("TEXT"), 2u);
  EXPECT_EQ(ui.registerComponentPool(none), KtErr::kInvalid);
  EXPECT_EQ(ui.registerComponentPool(text), 0);
  EXPECT_EQ(ui.registerComponentPool(again), KtErr::kAlreadyStarted) << "refused, and said so: the caller keeps it";
  // A refused registration leaves the pool with the caller, so these two are deleted here. The
  // accepted ones belong to the UI system, and deleting them as well would free them twice.
  ktPoolDelete(&heap(), none);
  ktPoolDelete(&heap(), again);
  KtUINodeFactory* found = ui.getUISystem()->findNodeFactory(code("TEXT"));
  ASSERT_EQ(found, text);
  KtUINode* node = found->create();
  EXPECT_EQ(node->getNodeType(), code("TEXT"));
  // Given back before shutdown, so that the log can say 0 of 2 blocks used and 0 live.
  found->destroy(node);
  // A pool given no blocks and holding nothing is counted, not listed (the frame traces list it).
  Pool* idle = ktPoolNew<Pool>(&heap(), &ui, code("IDLE"), 0u);
  EXPECT_EQ(ui.registerComponentPool(idle), 0);
  KtCaptureLog log;
  ASSERT_EQ(ui.shutdown(), 0);  // the system destroys the factories it was given
  EXPECT_TRUE(log.contains("UI pool TEXT: 16 bytes an object, 0/2 blocks used, 0 live\n"));
  EXPECT_FALSE(log.contains("UI pool IDLE"));
  EXPECT_TRUE(log.contains(" more without blocks or objects\n")) << log.text();
}

// ---- assets ----

class UIAssets : public UIModuleTest {
protected:
  // Started without a type registry: these tests reach the factories by index through getFactory()
  // and call them directly.
  UIAssets() { EXPECT_EQ(start(), 0); }
  // Wraps the vectors as blocks that point into them without a copy, so callers keep a vector
  // alive as long as its asset. A null vector becomes a null block of size 0. The info block comes
  // first here, although createAsset takes the data block first.
  KtDSTAsset* create(uint32_t index, std::vector<uint8_t>* info, std::vector<uint8_t>* data = nullptr) {
    KtDSTDataBuffer infoBlock{info != nullptr ? info->data() : nullptr, info != nullptr ? uint32_t(info->size()) : 0u};
    KtDSTDataBuffer dataBlock{data != nullptr ? data->data() : nullptr, data != nullptr ? uint32_t(data->size()) : 0u};
    // One is added so that the first factory's asset does not get an all-zero identifier. Two
    // assets from the same factory would share theirs.
    const KtAssetGuid guid{index + 1, 0};
    return ui.getFactory(index)->createAsset(&dataBlock, &infoBlock, &guid, nullptr);
  }
  void destroy(uint32_t index, KtDSTAsset* asset) { ui.getFactory(index)->destroyAsset(asset, nullptr); }
  // A screen package of one button screen, or an element package of a root and one child.
  static std::vector<uint8_t> screens() {
    KtUIPackageWriter w;
    return w.finish(w.screenPackage("scene", {w.node("UIBT", 1)}, {}));
  }
  static std::vector<uint8_t> elements() {
    KtUIPackageWriter w;
    constexpr uint32_t kGeneric = 0x0F4F70A5u;
    return w.finish(w.elementPackage(kGeneric, {w.element(kGeneric, "child", {})}));
  }
  // Dereferences without a check, so it may be used only while the module is started; after
  // deactivate() the pointer is null.
  KtUISystem& system() { return *ui.getUISystem(); }
  // The factories in the module's order.
  [[maybe_unused]] static constexpr uint32_t kUIDF = 0, kUIFD = 1, kUILD = 2, kUIFM = 3, kUITS = 4, kUIXA = 5;
};

TEST_F(UIAssets, APackageIsPendingUntilTheUiSystemHasReadItsScreens) {
  std::vector<uint8_t> bytes = screens();
  // With no budget the package is queued but not read, however often ui.step() runs. This holds
  // the asset in its pending state long enough to be looked at.
  system().setAssetProcessingBudget(0);
  KtDSTAsset* asset = create(kUIDF, &bytes);
  ASSERT_NE(asset, nullptr);
  EXPECT_TRUE(asset->isPending());
  ui.step(0.016);
  EXPECT_TRUE(asset->isPending()) << "no budget";
  system().setAssetProcessingBudget(15);
  ui.step(0.016);
  EXPECT_FALSE(asset->isPending());
  EXPECT_EQ(system().getScreenCount(), 1u);
  destroy(kUIDF, asset);
  EXPECT_EQ(system().getScreenCount(), 0u);
}

TEST_F(UIAssets, BlocksThatAreNoPackageGiveEmptyAssetsPublishedAtOnce) {
  std::vector<uint8_t> junk = {'!', 'p', 'k', 'g', 1, 2, 3};
  for (uint32_t index : {kUIDF, kUILD, kUIXA}) {
    // An animation database takes its package from the data block, the other two from the info
    // block. Junk passed in the wrong block would look like an absent one and test something else.
    KtDSTAsset* asset = index == kUIXA ? create(index, nullptr, &junk) : create(index, &junk);
    ASSERT_NE(asset, nullptr) << index;
    // No ui.step() has run, so the factory itself must have settled the asset; nothing was queued
    // that could still finish it.
    EXPECT_FALSE(asset->isPending()) << index;
    destroy(index, asset);
  }
  EXPECT_EQ(system().getScreenCount() + system().getLoadedElementPackageCount() + system().getAnimDatabaseCount(), 0u);
}

TEST_F(UIAssets, DestroyingALayoutKeepsTheRenderingSwitchAsItWas) {
  // Both states are tried, because a destroy that simply left rendering on, or simply off, would
  // pass with one of them.
  for (bool rendering : {true, false}) {
    std::vector<uint8_t> bytes = elements();
    KtDSTAsset* asset = create(kUILD, &bytes);
    ASSERT_TRUE(asset->isPending());
    ui.step(0.016);
    ASSERT_FALSE(asset->isPending());
    EXPECT_NE(static_cast<KtUILayoutAsset*>(asset)->root, nullptr);
    system().setRendering(rendering);
    destroy(kUILD, asset);
    EXPECT_EQ(system().isRendering(), rendering);
  }
}

TEST_F(UIAssets, ALayoutDestroyedWhileLoadingDropsItsLoad) {
  std::vector<uint8_t> bytes = elements();
  system().setAssetProcessingBudget(0);
  KtDSTAsset* asset = create(kUILD, &bytes);
  ASSERT_TRUE(asset->isPending());
  EXPECT_EQ(system().getPendingElementPackageCount(), 1u);
  destroy(kUILD, asset);  // the root made at the start goes with the load: the leak checker sees it
  EXPECT_EQ(system().getPendingElementPackageCount(), 0u);
  EXPECT_EQ(system().getLoadedElementPackageCount(), 0u);
}

TEST_F(UIAssets, FontAssetsMakeOneFontByTheirBlocksNameAndTakeItBackOut) {
  KtUIFontBuilder builder;
  builder.glyphs = {{'A', 0, 10}};
  builder.materials = {{"glyphs", 1}};
  std::vector<uint8_t> meta = builder.metadata();
  std::vector<uint8_t> db = builder.database();
  KtDSTAsset* database = create(kUIFD, nullptr, &db);
  KtDSTAsset* metadata = create(kUIFM, nullptr, &meta);
  EXPECT_STREQ(static_cast<KtUIFontDatabaseAsset*>(database)->name, "test_font");
  // Two assets feed one font: the metadata block brings the glyphs and the database block the
  // batches. They meet through the font name that each block carries, here the builder's default,
  // and the font goes once both assets are destroyed.
  KtUIFont* font = ui.getTextStyleManager()->findFont("test_font");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->hasGlyphs() && font->hasBatches());
  EXPECT_FALSE(database->isPending());
  destroy(kUIFD, database);
  destroy(kUIFM, metadata);
  EXPECT_EQ(ui.getTextStyleManager()->getFontCount(), 0u);
  std::vector<uint8_t> junk = {1, 2, 3};  // a block without a name: an asset that holds nothing
  KtCaptureLog log;
  KtDSTAsset* bad = create(kUIFM, nullptr, &junk);
  EXPECT_STREQ(static_cast<KtUIFontMetadataAsset*>(bad)->name, "");
  EXPECT_EQ(ui.getTextStyleManager()->getFontCount(), 0u);
  destroy(kUIFM, bad);
}

// The module's UI renderer takes the fonts' render commands, and each sync publishes the frame
// the UI drew: the font's entry exists from the sync after its assets came until the sync after
// they went.
TEST_F(UIAssets, EachSyncPublishesTheUIRenderersFrameWithTheFontsMadeSince) {
  KtUIRenderer* renderer = ui.getUIRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(ui.getRenderHook(), nullptr) << "no renderer: no render side";
  KtUIFontBuilder builder;
  builder.glyphs = {{'A', 0, 10}};
  builder.materials = {{"glyphs", 1}};
  std::vector<uint8_t> meta = builder.metadata();
  std::vector<uint8_t> db = builder.database();
  KtDSTAsset* database = create(kUIFD, nullptr, &db);
  KtDSTAsset* metadata = create(kUIFM, nullptr, &meta);
  EXPECT_EQ(renderer->findFontEntry("test_font"), nullptr) << "until the sync";
  ASSERT_EQ(ui.synchronise(), 0);
  EXPECT_EQ(renderer->getPublicationCount(), 1u);
  // The pointer is used again after the assets are destroyed. That works because the entry itself
  // stays until the next sync, with its tables cleared; after the second synchronise() below it
  // must not be touched.
  const KtUIRenderFontEntry* entry = renderer->findFontEntry("test_font");
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->glyphs, nullptr);
  destroy(kUIFD, database);
  destroy(kUIFM, metadata);
  EXPECT_EQ(entry->glyphs, nullptr) << "the tables went with the font at once";
  ASSERT_EQ(ui.synchronise(), 0);
  EXPECT_EQ(renderer->findFontEntry("test_font"), nullptr);
}

TEST_F(UIAssets, AnAnimationDatabaseIsHeldUntilItsAssetGoes) {
  KtValuePackageWriter w;
  const uint32_t animId = 12;
  std::vector<uint8_t> bytes = w.finish(w.dict({{"AnimId", w.value("uint32", &animId)}, {"Sequences", w.list({})}}));
  KtDSTAsset* asset = create(kUIXA, nullptr, &bytes);
  // Counted without any ui.step(): unlike screen and layout packages, an animation database does
  // not wait for the processing budget.
  EXPECT_EQ(system().getAnimDatabaseCount(), 1u);
  ASSERT_NE(system().findAnimationPackage(animId), nullptr);
  EXPECT_FALSE(asset->isPending());
  destroy(kUIXA, asset);
  EXPECT_EQ(system().getAnimDatabaseCount(), 0u);
}

// ---- text styles ----

using Params = std::vector<std::pair<std::string, std::string>>;
struct StyleSpec {
  std::string name;
  Params params;
  // False leaves the "params" entry out of the package altogether. That differs from an empty
  // Params, which still writes an empty list and reads without error.
  bool withParams = true;
};

// Builds from the inside out: the writer answers each value with a number that the enclosing
// dictionary or list then refers to, so children must be written first. Every parameter value is
// written as text, even "0.5", and the reader has to convert it.
std::vector<uint8_t> stylePackage(const std::vector<StyleSpec>& styles) {
  KtValuePackageWriter w;
  std::vector<uint32_t> items;
  for (const StyleSpec& s : styles) {
    std::vector<uint32_t> params;
    for (const auto& [key, value] : s.params) params.push_back(w.dict({{"name", w.text(key)}, {"value", w.text(value)}}));
    std::vector<KtValuePackageWriter::Entry> entries{{"name", w.text(s.name)}};
    if (s.withParams) entries.emplace_back("params", w.list(params));
    items.push_back(w.dict(entries));
  }
  return w.finish(w.dict({{"children", w.list(items)}}));
}

class TextStyles : public ::testing::Test {
protected:
  KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  // The styles read from the package in language (an index of the locale's table).
  const KtUITextStyle* read(const std::vector<StyleSpec>& styles, int32_t language, int32_t* result = nullptr) {
    (void)locale.shutdown();  // a language of its own for each read
    // The locale is restarted with the wanted language before the package is read, since the
    // language decides about fonts and height during the read.
    EXPECT_EQ(locale.initialiseWith(&heap(), &heap(), nullptr, language), 0);
    bytes = stylePackage(styles);
    // The asset is a local, but the styles it reads go to the manager, so the returned pointer
    // stays good after the asset is gone. The manager is not emptied between reads, which is why
    // callers in a loop give each style a name of its own.
    KtUITextStyleAsset asset(KtAssetGuid{});
    asset.textStyles = &manager;
    const int32_t r = asset.loadStyles(KtDSTDataBuffer{bytes.data(), uint32_t(bytes.size())});
    if (result != nullptr) *result = r;
    return manager.findStyle(styles.empty() ? "" : styles[0].name.c_str());
  }
  KtLocaleModule locale;
  // Takes the address of locale and so must stay declared after it.
  KtUITextStyleManager manager{nullptr, &KtMemorySystem::getDefault(), &locale};
  std::vector<uint8_t> bytes;
};

TEST_F(TextStyles, KeysSetTheirFieldsAsTheirCompareRulesSay) {
  // The table fixes which names ignore case: "HEIGHT" works, while "Font" and "Halign" are passed
  // over and leave their fields alone. An unknown value such as "middle" leaves hAlign at 0.
  // Colours read as red, green, blue, alpha from the top byte down: 0xFF000080 gives 255, 0, 0,
  // 128.
  const struct {
    const char* key;
    const char* value;
    bool (*check)(const KtUITextStyle&);
  } cases[] = {
      {"HEIGHT", "0.5", [](const KtUITextStyle& s) { return s.height == 0.5f; }},
      {"Font", "other", [](const KtUITextStyle& s) { return std::strcmp(s.font, "avenir_heavy") == 0; }},
      {"font", "grobold", [](const KtUITextStyle& s) { return std::strcmp(s.font, "grobold") == 0; }},
      {"halign", "CENTRE", [](const KtUITextStyle& s) { return s.hAlign == 1; }},
      {"halign", "middle", [](const KtUITextStyle& s) { return s.hAlign == 0; }},
      {"Halign", "right", [](const KtUITextStyle& s) { return s.hAlign == 0; }},
      {"valign", "bottom", [](const KtUITextStyle& s) { return s.vAlign == 5; }},
      {"wrapping", "truncate", [](const KtUITextStyle& s) { return s.wrapping == 4; }},
      {"textcase", "Upper", [](const KtUITextStyle& s) { return s.textCase == 1; }},
      {"fontType", "texture", [](const KtUITextStyle& s) { return s.fontType == 0; }},
      {"fontcolour", "0xFF000080",
       [](const KtUITextStyle& s) { return s.fontColour.r == 255 && s.fontColour.g == 0 && s.fontColour.b == 0 && s.fontColour.a == 128; }},
      {"inheritLH", "010", [](const KtUITextStyle& s) { return s.inheritLineHeight; }},
      {"dropShadowX", "2.5", [](const KtUITextStyle& s) { return s.dropShadowOffset[0] == 2.5f && s.dropShadowOffset[1] == 0.0f; }},
      {"unknown", "1", [](const KtUITextStyle& s) { return s.height == 0.3f && s.depth == 0.3f; }},
  };
  for (const auto& c : cases) {
    const KtUITextStyle* style = read({{std::string("s_") + c.key + c.value, {{c.key, c.value}}}}, 0);
    ASSERT_NE(style, nullptr) << c.key;
    EXPECT_TRUE(c.check(*style)) << c.key << "=" << c.value;
  }
}

TEST_F(TextStyles, AStyleWithoutParametersKeepsEveryDefault) {
  const KtUITextStyle* s = read({{"plain", {}}}, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->font, "avenir_heavy");
  // These defaults differ from what the key table above expects (fontType 0, vAlign 5, wrapping
  // 4), so those cases cannot pass by a key being ignored.
  EXPECT_EQ(s->fontType, 1u);
  EXPECT_EQ(s->vAlign, 4u);
  EXPECT_EQ(s->wrapping, 3u);
  EXPECT_EQ(s->textScale, 1.0f);
  EXPECT_EQ(s->fontColour.a, 255);
  EXPECT_EQ(s->dropShadowColour.a, 0);
  EXPECT_EQ(s->dropShadowOffset[0], 0.0f);
}

TEST_F(TextStyles, LanguagesReplaceFontsAndRussianShrinksTheHeight) {
  const int32_t rus = KtLocaleModule::indexOfCode("rus");
  const int32_t kor = KtLocaleModule::indexOfCode("kor");
  const struct {
    int32_t language;
    const char* font;
    const char* expected;
  } cases[] = {{rus, "grobold", "Russian_2d"},       {rus, "grobold_osd_2d", "grobold_osd_2d"}, {rus, "icons", "icons"},
               {kor, "grobold_osd_2d", "Korean_2d"}, {kor, "icons", "icons"},                 {0, "grobold", "grobold"}};
  // Replacement depends on both language and font: "grobold_osd_2d" stays in Russian but becomes
  // "Korean_2d" in Korean, and "icons" stays in both. The height is scaled apart from that, so
  // Russian turns 1.0 into 0.85 even where the font is kept.
  for (const auto& c : cases) {
    const KtUITextStyle* s = read({{std::string("f_") + c.font + std::to_string(c.language), {{"font", c.font}, {"height", "1.0"}}}},
                                  c.language);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->font, c.expected) << c.language << " " << c.font;
    EXPECT_FLOAT_EQ(s->height, c.language == rus ? 0.85f : 1.0f);
  }
}

TEST_F(TextStyles, AThirdStyleWithoutParamsStopsTheReadButStaysWithDefaults) {
  int32_t result = 0;
  // Styles are read in order, and each is created before its parameters are looked for. "one" and
  // "two" are complete, "three" exists with defaults when the missing list ends the read with 1,
  // and "four" is not reached.
  read({{"one", {{"depth", "2"}}}, {"two", {{"depth", "3"}}}, {"three", {{"depth", "4"}}, false}, {"four", {}}}, 0, &result);
  EXPECT_EQ(result, 1);
  ASSERT_NE(manager.findStyle("two"), nullptr);
  EXPECT_EQ(manager.findStyle("two")->depth, 3.0f);
  ASSERT_NE(manager.findStyle("three"), nullptr);
  EXPECT_EQ(manager.findStyle("three")->depth, 0.3f);
  EXPECT_EQ(manager.findStyle("four"), nullptr);
}

TEST_F(TextStyles, ABlockThatIsNoPackageReadsNothing) {
  std::vector<uint8_t> junk(40, 0x21);
  KtUITextStyleAsset asset(KtAssetGuid{});
  asset.textStyles = &manager;
  EXPECT_EQ(asset.loadStyles(KtDSTDataBuffer{junk.data(), uint32_t(junk.size())}), 1);
  EXPECT_EQ(manager.getStyleCount(), 0u);
}
} // namespace

namespace {
// "UI.<name>" as the game publishes it: one u32.
class Counter final : public KtUIDataProvider {
public:
  Counter(const char* name, uint32_t initial) : KtUIDataProvider(name), value(initial) {}
  // Registers the address of value, not a copy, so the property is good only as long as this
  // object lives. It has to be withdrawn before the provider is freed.
  void declare(KtIUIPropertyRegistrar& registrar, uint32_t) override {
    (void)registrar.declare(getName(), &value, sizeof(value), 0);
  }
  uint32_t value;
};
} // namespace

// The UI's bindings reach the engine's property store: a binding made before its provider
// comes alive, follows a replaced provider to its new data and answers defaults once it left.
TEST_F(UIModuleTest, DataBindingsReachThePropertyStoreThroughTheModule) {
  ASSERT_EQ(start(), 0);
  KtUIDataRegistry* data = ui.getUISystem()->getDataRegistry();
  ASSERT_NE(data, nullptr);
  KtValuePackageWriter writer;
  const uint32_t root = writer.dict({{"name", writer.text("coins")}, {"type", writer.text("MarshalUInt")}});
  std::vector<uint8_t> image = writer.finish(root);
  KtValuePackage package;
  ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
  KtUINodeDataRef reference;
  ASSERT_EQ(reference.load(KtUINodeRecord(package.root()), data), 0);
  KtUIDataBinding* coins = reference.binding;
  ASSERT_NE(coins, nullptr);
  EXPECT_FALSE(coins->isBound());
  // The output starts as "-", so a binding that writes nothing can be told from one that wrote a
  // value.
  auto text = [&] {
    KtSharedString out;
    (void)out.assign("-");
    coins->getText(out, 0);
    return std::string(out.c_str());
  };
  // The registry takes over the provider, which the test does not free. Adding a second one of the
  // same name replaces the first, and the existing binding must then read 40 through the new
  // object's address.
  ASSERT_EQ(data->addProvider(ktPoolNew<Counter>(&heap(), "coins", 12)), 0);
  EXPECT_TRUE(coins->isBound());
  EXPECT_EQ(text(), "12");
  EXPECT_TRUE(coins->next());
  ASSERT_EQ(data->addProvider(ktPoolNew<Counter>(&heap(), "coins", 40)), 0);
  EXPECT_EQ(text(), "40") << "the replaced provider's data is no longer reached";
  ASSERT_EQ(data->removeProvider("coins"), 0);
  EXPECT_EQ(text(), "-");
  KtPropertyHandle handle;
  // Asks the engine's own store, beneath the UI's access layer, to show that the path itself was
  // withdrawn and not just the binding.
  EXPECT_EQ(properties.getPropertyStore()->getHandleByPath(handle, "UI.coins", 0), KtErr::kNotFound);
  coins->releaseUse();
}

// A handle still held on a withdrawn property reads "removed" and never the freed data, while
// the path is published again for a new provider.
TEST_F(UIModuleTest, AHandleHeldOnAWithdrawnPropertyAnswersRemoved) {
  ASSERT_EQ(start(), 0);
  KtUIDataRegistry* data = ui.getUISystem()->getDataRegistry();
  KtIUIPropertyStore* access = ui.getPropertyAccess();
  ASSERT_NE(access, nullptr);
  ASSERT_EQ(data->addProvider(ktPoolNew<Counter>(&heap(), "laps", 3)), 0);
  KtUIPropertyHandle held;
  ASSERT_EQ(access->getHandle(held, "UI.laps", KtUIPropertyHandle::kRead), 0);
  // The provider and its value go here while held still refers to the property, so the next read
  // has to be answered without following the old address.
  ASSERT_EQ(data->removeProvider("laps"), 0);
  uint32_t value = 0;
  EXPECT_EQ(access->getProperty(held, &value, sizeof(value)), KtErr::kNotFound);
  ASSERT_EQ(data->addProvider(ktPoolNew<Counter>(&heap(), "laps", 5)), 0);
  KtUIPropertyHandle fresh;
  ASSERT_EQ(access->getHandle(fresh, "UI.laps", KtUIPropertyHandle::kRead), 0);
  // The held handle keeps its slot occupied although its property is gone. If the new property
  // took over that slot, the old handle would silently read the new provider's 5.
  EXPECT_NE(fresh.slot, held.slot);
  EXPECT_EQ(access->getProperty(fresh, &value, sizeof(value)), 0);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(access->getProperty(held, &value, sizeof(value)), KtErr::kNotFound);
  // A handle to a withdrawn property must still be released, and that succeeds once like any other
  // release.
  EXPECT_EQ(access->releaseHandle(held), 0);
  EXPECT_EQ(access->releaseHandle(fresh), 0);
  EXPECT_EQ(access->releaseHandle(fresh), KtErr::kInvalid) << "already unbound";
}

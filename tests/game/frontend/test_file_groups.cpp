// File groups: batches of scripted elements (order, failure, the start rules), the twelve
// batches the game builds, the kart assets swapping variants and the world element, over world
// control and a scripted loader; the UI cameras of a two-view layout.
#include "game/framework/game_test_world.h"

#include "framework/file_groups.h"
#include "framework/game_services.h"
#include "framework/livery_load_steps.h"
#include "progression/entrants/entrant.h"
#include "race/flow/kart_spawn_system.h"
#include "support/kt_capture_log.h"
#include "ui/kt_ui_system.h"
#include "world/loading/kt_fake_bundle_loader.h"
#include "world/loading/kt_world_control_module.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads or unloads after `delay` updates; a load can be told to fail.
struct ScriptedElement : FileElement {
  // The journal is borrowed and shared by the elements of a fixture, so its lines show the order
  // of calls across them.
  ScriptedElement(std::vector<std::string>* journal, std::string name) : journal(journal), name(std::move(name)) {}
  // Loading just starts here; update() finishes it, as with an element that waits for its files.
  void load(GameModule*) override {
    journal->push_back("load " + name);
    state = kLoading;
    left = delay;
  }
  void unload(GameModule*) override {
    journal->push_back("unload " + name);
    state = kUnloading;
    left = delay;
  }
  void update(float) override {
    // The countdown runs only while something is under way, because the state test comes first.
    // With a delay of 1 the first update takes left from 1 to 0 and returns, and the second
    // finishes the job.
    if ((state != kLoading && state != kUnloading) || left-- > 0) return;
    // Has to come before the state changes on the next line. A failed load and a finished unload
    // both end in kUnloaded, and this flag is what tells them apart.
    if (state == kLoading && failLoad) failed = 1;
    state = state == kLoading && !failLoad ? kLoaded : kUnloaded;
  }
  std::vector<std::string>* journal;
  std::string name;
  int delay = 1;
  int left = 0;
  bool failLoad = false;
};

class Batches : public ::testing::Test {
protected:
  Batches() {
    elements.reserve(3);  // the batch keeps pointers
    for (const char* name : {"a", "b", "c"}) elements.emplace_back(&journal, name);
    // Added in a second pass, when the vector has stopped growing, so no address given to the
    // batch changes afterwards.
    for (ScriptedElement& e : elements) EXPECT_EQ(batch.add(&e), 0);
  }
  // An element needs two updates at the default delay, so three take about six; 20 frames leave
  // room to spare.
  void run(int frames = 20) {
    for (int i = 0; i < frames; ++i) batch.update(0.016f);
  }
  std::vector<std::string> journal;
  std::vector<ScriptedElement> elements;
  // Declared after the elements, so it is destroyed before the objects it points to.
  FileGroupBatch batch{4, nullptr, testPool()};
};

TEST_F(Batches, LoadFrontToBackAndUnloadBackToFrontOneAtATime) {
  batch.startLoad();
  // Busy already, before the first update: a caller polling straight after the start cannot
  // mistake the old state for the result.
  EXPECT_EQ(batch.getState(), FileGroupSystem::kBatchBusy);
  run();
  EXPECT_EQ(batch.getState(), FileGroupSystem::kBatchLoaded);
  batch.startUnload();
  run();
  EXPECT_EQ(batch.getState(), FileGroupSystem::kBatchUnloaded);
  EXPECT_EQ(journal, (std::vector<std::string>{"load a", "load b", "load c", "unload c", "unload b", "unload a"}));
  EXPECT_EQ(batch.hasFailed(), 0);
}

TEST_F(Batches, AFailedLoadTurnsTheBatchRound) {
  elements[2].failLoad = true;
  batch.startLoad();
  run();
  // "c" has no unload entry because it never became loaded; the two before it are unloaded in
  // reverse order.
  EXPECT_EQ(journal, (std::vector<std::string>{"load a", "load b", "load c", "unload b", "unload a"}));
  // The same state as after an ordinary unload, so a caller waiting for a load must also ask
  // hasFailed(), which stays set until clearFailed().
  EXPECT_EQ(batch.getState(), FileGroupSystem::kBatchUnloaded);
  EXPECT_EQ(batch.hasFailed(), 1);
  batch.clearFailed();
  EXPECT_EQ(batch.hasFailed(), 0);
}

TEST_F(Batches, StartsNeedTheWholeBatchInTheOtherState) {
  batch.startUnload();
  run();
  EXPECT_TRUE(journal.empty()) << "nothing is loaded";
  batch.startLoad();
  batch.update(0.016f);
  batch.update(0.016f);
  batch.startLoad();  // half loaded: ignored
  run();
  // One load per element: the second start neither began again nor queued another run.
  EXPECT_EQ(journal.size(), 3u);
  FileGroupBatch empty(6, nullptr, testPool());
  EXPECT_EQ(empty.getState(), FileGroupSystem::kBatchLoaded) << "an empty batch counts as loaded";
  empty.startLoad();
  // Still -1, meaning that no element was picked; the start on an empty batch did nothing.
  EXPECT_EQ(empty.current, -1);
}

TEST(FileGroupFonts, TheLanguageChoosesTheFontGroup) {
  const struct {
    int32_t index;
    const char* group;
  } cases[] = {{0, "ui_fonts_standard"}, {6, "ui_fonts_japanese"}, {7, "ui_fonts_russian"}, {8, "ui_fonts_polish"},
               {10, "ui_fonts_standard"}, {12, "ui_fonts_korean"}, {13, nullptr}};
  for (const auto& c : cases) {
    // Languages without a group of their own, such as index 10, share the standard fonts, while 13
    // is outside the list and gives null.
    const char* group = FileGroupSystem::fontGroupFor(c.index);
    if (c.group == nullptr) EXPECT_EQ(group, nullptr);
    else EXPECT_STREQ(group, c.group) << c.index;
  }
}

// The game's batches over world control with a scripted loader.
class FileGroups : public ::testing::Test {
protected:
  // The groups world control knows in these tests. Only kart 0 has a livery group, which the
  // livery test relies on.
  static constexpr const char* kGroups = R"(<g>
    <group name="application"><bundle name="common"/></group>
    <group name="kart_assets_standard"><bundle name="karts_std"/></group>
    <group name="kart_assets_mirrored"><bundle name="karts_mir"/></group>
    <group name="liveryassets_kart_0"><bundle name="kart_livery_0"/></group>
  </g>)";
  FileGroups() {
    // The flow, the page history and the race settings are shared by the whole process, so they
    // are cleared before boot() to keep one test's choices out of the next.
    UiFlow::instance().reset();
    MenuPageHistory::instance().reset();
    CurrentRaceSettings::getCurrent() = CurrentRaceSettings::Settings();
    EXPECT_EQ(world.boot(), 0);
    control = world.game->getKtWorldControlModule();
    KtIAllocPool* heap = testPool();
    // The world modules world control works with, set up by hand as the application would.
    KtPropertiesModule* properties = world.game->getKtPropertiesModule();
    KtGameObjectBuilderModule* builder = world.game->getKtGameObjectBuilderModule();
    // The property and builder modules come first because the world object module takes both, and
    // world control in turn is given the object module.
    EXPECT_EQ(properties->initialiseWith(heap, KtPropertiesModule::kDefaultQueueSize), 0);
    EXPECT_EQ(builder->initialiseWith(heap, nullptr), 0);
    EXPECT_EQ(world.game->getKtWorldObjectModule()->initialiseWith(heap, builder, properties->getPropertyStore()), 0);
    KtWorldControlModule::Pools pools{heap, heap, heap, heap, heap, heap};
    KtWorldControlModule::Partners partners{world.game->getKtWorldObjectModule(), world.game->getKtGameObjectBuilderModule(),
                                            nullptr, nullptr, nullptr};
    EXPECT_EQ(control->initialiseWith(pools, partners, &loader, kGroups, static_cast<uint32_t>(std::strlen(kGroups))), 0);
    groups = world.game->getFileGroupSystem();
  }
  ~FileGroups() override { CurrentRaceSettings::getCurrent() = CurrentRaceSettings::Settings(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The order carries a result through in one frame: the loader finishes its bundles, world
      // control steps its groups, and then the game's frame updates the batches that wait for
      // them.
      loader.completeAll(0);
      control->step(0.016);
      world.frame();
    }
  }
  // Keeps the log lines about single groups and cuts the 13 characters of "File groups: " off the
  // front. The newline at the end stays, which is why the expected strings have one.
  std::vector<std::string> groupLines(const KtCaptureLog& log) const {
    std::vector<std::string> out;
    for (const KtLogLine& line : log.lines())
      if (line.text.find("File groups: ") != std::string::npos && line.text.find(" group ") != std::string::npos)
        out.push_back(line.text.substr(line.text.find("File groups: ") + 13));
    return out;
  }

  // Declared before the world, so it outlives the world control module that was given its address.
  KtFakeBundleLoader loader;
  WorldElement worlds[3];  // outlive the world lifetime that holds their delegates
  GameTestWorld world;
  KtWorldControlModule* control = nullptr;
  FileGroupSystem* groups = nullptr;
};

TEST_F(FileGroups, TheTwelveBatchesHoldTheirElements) {
  ASSERT_NE(groups, nullptr);
  // Indexed by batch id. Batches 6, 8 and 9 start out empty; the tests below fill 6 with livery
  // groups and 9 with a named group.
  const uint32_t counts[12] = {10, 5, 2, 6, 1, 1, 0, 11, 0, 0, 1, 5};
  for (int32_t id = 0; id < 12; ++id) EXPECT_EQ(groups->findBatch(id)->count(), counts[id]) << id;
  EXPECT_EQ(groups->findBatch(12), nullptr);
  EXPECT_EQ(groups->getBatchState(12), 0) << "unknown ids answer unloaded";
  // An id below the range must be ignored; the call just has to return.
  groups->loadBatch(-1);
  // The cast checks that the third element of batch 0 is an asset group, whose name has to follow
  // the current language.
  const auto* fonts = dynamic_cast<const AssetGroupElement*>(groups->findBatch(0)->elements[2]);
  ASSERT_NE(fonts, nullptr);
  EXPECT_STREQ(fonts->name, FileGroupSystem::fontGroupFor(world.game->getKtLocaleModule()->getLanguageIndex()));
  EXPECT_TRUE(groups->isEmpty(6) && groups->isEmpty(8) && groups->isEmpty(9));
}

TEST_F(FileGroups, BatchZeroCompletesTheGameValueDataAtOnce) {
  GameValueDatabase* values = GameValueDatabase::instance();
  ASSERT_NE(values, nullptr);
  groups->loadBatch(0);
  // Batch 0 has ten elements and loads them one at a time, so it gets more frames than the
  // single-element batches.
  frames(40);
  EXPECT_TRUE(groups->isLoaded(0));
  EXPECT_FALSE(groups->hasFailed(0));
  EXPECT_TRUE(values->getReadiness().isReady());
}

TEST_F(FileGroups, AMirroredRaceAfterAStandardOneSwapsTheKartAssets) {
  KtCaptureLog log;
  groups->loadBatch(5);
  frames(5);
  ASSERT_TRUE(groups->isLoaded(5));
  groups->unloadBatch(5);  // the standard race ends
  frames(5);
  ASSERT_TRUE(groups->isUnloaded(5));
  // The variant is chosen when the load starts, so changing the setting between the two loads is
  // enough to bring in the other group.
  CurrentRaceSettings::getCurrent().mirrored = true;
  groups->loadBatch(5);
  frames(5);
  EXPECT_TRUE(groups->isLoaded(5));
  EXPECT_EQ(groupLines(log), (std::vector<std::string>{"loading group kart_assets_standard\n",
                                                        "unloading group kart_assets_standard\n",
                                                        "loading group kart_assets_mirrored\n"}));
  // Asked for the other variant while one is in: the one in goes first.
  KtCaptureLog swap;
  CurrentRaceSettings::getCurrent().mirrored = false;
  auto* karts = static_cast<KartAssetsElement*>(groups->findBatch(5)->elements[0]);
  // Called on the element directly, because a batch that is already loaded ignores a start and
  // would never pass the request on.
  karts->load(world.game);
  // world.frame() is left out and the element is updated by hand, so this loop drives the swap
  // without the batch.
  for (int i = 0; i < 6; ++i) {
    loader.completeAll(0);
    control->step(0.016);
    karts->update(0.016f);
  }
  // The second log was opened after the first load, so it holds the swap alone: the mirrored group
  // has to be gone before the standard one is asked for.
  EXPECT_EQ(groupLines(swap), (std::vector<std::string>{"unloading group kart_assets_mirrored\n",
                                                         "loading group kart_assets_standard\n"}));
  EXPECT_EQ(karts->current, KartAssetsElement::kStandard);
  EXPECT_EQ(karts->state, FileElement::kLoaded);
}

TEST_F(FileGroups, ARefusedGroupFailsItsBatchInsteadOfCountingAsLoaded) {
  // The loader turns the request down at once. The element must report a failure, or the batch
  // would go on as if the karts were there.
  loader.refuseWith = KtErr::kBusy;
  groups->loadBatch(5);
  frames(5);
  EXPECT_TRUE(groups->isUnloaded(5));
  EXPECT_TRUE(groups->hasFailed(5));
}

// The placement's groups join the batch after the world for one load: a batch in use keeps them.
TEST_F(FileGroups, ALoadsOwnGroupLoadsWithItsBatchAndGoesWhenTheBatchIsCleared) {
  // Batch 9 starts empty, so the named group is its one entry. Valid ids end at 11, which is why
  // 12 is refused.
  ASSERT_EQ(groups->addNamedGroup(9, "application"), 0);
  EXPECT_NE(groups->addNamedGroup(12, "application"), 0) << "no such batch";
  EXPECT_FALSE(groups->isEmpty(9));
  groups->loadBatch(9);
  frames(5);
  ASSERT_TRUE(groups->isLoaded(9));
  // Clearing a loaded batch would drop the record of a group that is still in memory, and nothing
  // would unload it later; the call takes effect once the batch is unloaded.
  groups->clearBatch(9);
  EXPECT_EQ(groups->findBatch(9)->count(), 1u) << "a loaded batch keeps its entries";
  groups->unloadBatch(9);
  frames(5);
  ASSERT_TRUE(groups->isUnloaded(9));
  groups->clearBatch(9);
  EXPECT_TRUE(groups->isEmpty(9));
  EXPECT_EQ(groups->findBatch(5)->count(), 1u) << "other batches keep theirs";
}

// The kart spawner fills the livery batch with the groups of the race's liveries that the
// directory knows, each once; they load and unload with the batch and go when it is released.
TEST_F(FileGroups, TheRacesLiveryGroupsFillTheirBatchOnceAndGoWhenReleased) {
  // the test game installs no kart spawner: one over its directory
  KartSpawnSystem spawner;
  spawner.owner = world.game;
  LiveryLoadSteps* liveries = liveryLoadStepsOf(&spawner);
  ASSERT_NE(liveries, nullptr);
  Entrant entrants[2];  // no livery chosen: row 0 of both kinds, only the kart's group exists
  // The spawner finds the entrants through this shared list, which holds pointers to the local
  // array, so they are taken out again before the test ends.
  for (Entrant& entrant : entrants) EntrantIterator::add(&entrant);
  // Both entrants lead to the same kart group, so the second adds nothing: the count below is 1,
  // not 2.
  EXPECT_EQ(liveries->preloadLiveryAssets(groups, 6), 1);
  for (Entrant& entrant : entrants) EntrantIterator::remove(&entrant);
  ASSERT_EQ(groups->findBatch(6)->count(), 1u) << "liveryassets_kart_0, once";
  const auto* group = dynamic_cast<const AssetGroupElement*>(groups->findBatch(6)->elements[0]);
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->name, "liveryassets_kart_0");
  groups->loadBatch(6);
  frames(5);
  ASSERT_TRUE(groups->isLoaded(6));
  groups->unloadBatch(6);
  frames(5);
  ASSERT_TRUE(groups->isUnloaded(6));
  // Comes after the unload has finished, when the batch may give up its entries.
  liveries->releaseLiveryAssets(groups, 6);
  EXPECT_TRUE(groups->isEmpty(6));
  EXPECT_EQ(liveries->preloadLiveryAssets(nullptr, 6), 1) << "nothing to fill without file groups";
}

TEST_F(FileGroups, TheRaceWorldIsTheTracksBaseFileAndTheFrontEndsOtherwise) {
  std::strcpy(CurrentRaceSettings::getCurrent().trackName, "Unlisted Track");
  // The flow mode decides which world is loaded: kLoadRace takes it from the race's track,
  // kToFrontEnd takes the front end's whatever track is set.
  UiFlow::instance().flowMode = UiFlow::kLoadRace;
  worlds[0].load(world.game);
  EXPECT_STREQ(worlds[0].worldName, "Unlisted Track") << "a track the database lacks names its world itself";
  EXPECT_EQ(worlds[0].state, FileElement::kLoading);
  UiFlow::instance().flowMode = UiFlow::kToFrontEnd;
  worlds[1].load(world.game);
  EXPECT_STREQ(worlds[1].worldName, "frontend_world");
  // The name above is filled in even so: the world is chosen before the lifetime turns the load
  // down.
  EXPECT_TRUE(worlds[1].failed) << "the lifetime is busy with the first";
  // This element was never asked to load, so a late or stray streaming callback must not mark it
  // as loaded.
  worlds[2].onStreamingDone(0);
  EXPECT_EQ(worlds[2].state, FileElement::kUnloaded) << "only a loading world becomes loaded";
}

TEST(UiCameras, EachViewOfATwoViewLayoutHasItsCamera) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  KtUIModule* ui = world.game->getKtUIModule();
  KtViewportManagerModule* viewports = world.game->getKtViewportManagerModule();
  KtUIModule::Pools pools{testPool(), testPool(), nullptr, nullptr};
  KtUIModule::Partners partners;
  partners.viewports = viewports;
  KtPropertyStore store(testPool());
  partners.properties = &store;
  ASSERT_EQ(ui->initialiseWith(pools, partners), 0);
  KtRendererModule* renderer = world.game->getKtRendererModule();
  KtRendererModule::Setup setup;
  setup.pool = testPool();
  setup.recordCommands = true;
  ASSERT_EQ(renderer->initialiseWith(setup), 0);
  ASSERT_EQ(viewports->initialiseWith(testPool(), renderer, nullptr, nullptr, nullptr), 0);
  viewports->setLayout(2);
  ASSERT_EQ(viewports->getViewportCount(), 2u);
  // Gives the second view a lens of its own, so a camera built from the first view's values would
  // fail the checks below. It is set before ui->step(), which brings the cameras up to date.
  viewports->getViewport(1)->lens.focalLength = 2.0f;
  viewports->getViewport(1)->lens.focalOffset = 1.0f;
  ui->step(0.016);
  for (uint32_t i = 0; i < 2; ++i) {
    const KtViewport& v = *viewports->getViewport(i);
    KtUICamera* camera = ui->getUISystem()->findCamera(v.camera);
    ASSERT_NE(camera, nullptr) << v.camera;
    const float w = v.lens.apertureWidth;
    // The angle comes from the aperture's width and the focal length less its offset. For the
    // second view that distance is 2 - 1 = 1, so the angle is 2 atan(w / 2).
    EXPECT_FLOAT_EQ(camera->fovY, 2.0f * std::atan(0.5f * w / (v.lens.focalLength - v.lens.focalOffset)));
    EXPECT_FLOAT_EQ(camera->aspect, w / v.lens.apertureHeight);
    EXPECT_EQ(camera->viewport[1], v.rect[1]);
    EXPECT_EQ(camera->farZ, v.lens.farClip);
  }
  // One camera for each view and no others.
  EXPECT_EQ(ui->getUISystem()->getCameras().count(), 2u);
  (void)viewports->shutdown();
  (void)ui->shutdown();
  (void)renderer->shutdown();
}
} // namespace

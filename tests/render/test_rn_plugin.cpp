// The plug-in base over the real renderer: each operation at its point of the pipeline's life
// and of the frame, in registration order, the same again after the pipeline is rebuilt, and
// a plug-in that overrides nothing running through all of it.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job_executor.h"
#include "gfx/gfx_fixture.h"
#include "render/kt_render_pipeline_script.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_services.h"
#include "support/kt_failing_pool.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Logs each call as "name:what". Where the moment matters it looks at the renderer's state and
// picks the words by what it finds, so the log shows both the order of the calls and the stage at
// which they came.
struct Recorder : KtRnPlugin {
  // Takes the renderer as a reference to a pointer, because the fixture builds its recorders while
  // that pointer is still null and fills it in SetUp().
  Recorder(const char* name, std::vector<std::string>& log, KtRenderer*& renderer)
      : name(name), log(log), renderer(renderer) {}
  void add(const std::string& what) { log.push_back(name + ":" + what); }
  void registerNames(KtRenderNameTables& names) override {
    add(names.getLayerMask("main") != 0 ? "names after the renderer's" : "names before the renderer's");
  }
  void registerSceneNames(KtRenderNameTables&, KtRenderPipeline& pipeline) override {
    add(pipeline.sceneCount() != 0 ? "pipeline" : "empty pipeline");
  }
  KtErrorCode start() override {
    // The set's setup serves as the sign of a finalised pipeline: present at start, and still
    // present at stop, so plug-ins are told before the targets are released.
    KtRenderTargetSet* set = renderer->getPipeline()->findRenderTargetSet("screen");
    add(set != nullptr && set->setup != nullptr ? "initialise finalised" : "initialise unfinalised");
    return 5;  // logged, not examined
  }
  KtErrorCode stop() override {
    KtRenderTargetSet* set = renderer->getPipeline()->findRenderTargetSet("screen");
    add(set != nullptr && set->setup != nullptr ? "shutdown with targets" : "shutdown without targets");
    return 0;
  }
  void userHook(void* device) override { add(device != nullptr ? "user hook" : "user hook without device"); }
  void setSceneParameters(KtRnSceneCommandBuffer&, KtRenderPipelineScene& scene) override {
    add(std::string("scene ") + scene.name.c_str());
  }
  void onRendererEvent(uint32_t value) override { add("event " + std::to_string(value)); }
  void onRegistryUpdate(const KtVector<KtRnPendingDestroy>& pending) override {
    add("pending " + std::to_string(pending.count()));
  }
  void scheduleFrameJobs() override { add("frame jobs"); }
  void afterSubmit() override { add("after submit"); }

  std::string name;
  std::vector<std::string>& log;
  KtRenderer*& renderer;
};

// Two scenes in a fixed order, a before b, so the log can show that both plug-ins hear of one
// scene before the next begins.
const char* const kPipeline = R"(<pipeline>
  <camera name="c0" fov="60" near="0.5" far="500" position="0 2 -6"/>
  <camera name="p1" position="0 0 0"/>
  <targetSet name="screen" backBuffer="1" clearColour="0xff402010"/>
  <scene name="a" camera="c0" poi="p1" targetSet="screen" layers="main"/>
  <scene name="b" camera="c0" poi="p1" targetSet="screen" layers="depth"/>
</pipeline>)";

class RnPlugin : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    ASSERT_EQ(config.setValue("Renderer.Global.defaultSCBDrawcallMemorySize", "4096"), 0);
    ASSERT_EQ(config.setValue("Renderer.Global.maximumVisibleItemsPerScene", "64"), 0);
    KtRendererParams params;
    params.allocator = &general;
    params.device = device;
    params.config = &config;
    params.renderingChain = &executor;
    params.registry = registry.get();
    owned = std::make_unique<KtRenderer>(params);
    renderer = owned.get();
    ASSERT_TRUE(renderer->isComplete());
    // The plug-in without overrides is registered between the two recorders, so if one of its
    // defaults broke the chain, B's entries would be absent from the log.
    for (KtRnPlugin* plugin : std::vector<KtRnPlugin*>{&first, &plain, &second})
      ASSERT_EQ(renderer->services()->addPlugin(plugin), 0);
  }
  void TearDown() override {
    // The plug-ins are taken out while the renderer's services still exist, ahead of the reset
    // below.
    for (KtRnPlugin* plugin : std::vector<KtRnPlugin*>{&first, &plain, &second})
      EXPECT_EQ(renderer->services()->removePlugin(plugin), 0);
    renderer->releasePipelineTargets();
    // The renderer must be gone before its blocks are counted, and before the base class takes
    // down the device it uses.
    owned.reset();
    EXPECT_EQ(general.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }
  // One life of the pipeline as the renderer module drives it: names, the script's records
  // (declared once; a rebuild keeps them), the pipeline, start, a frame, a display change, and
  // stop, which releases the pipeline's graphics objects.
  std::vector<std::string> life() {
    begin();
    renderer->synchronise();
    renderer->renderFrame(0.0, 0.0);
    // The new width is what reaches the plug-ins, as "event 320".
    renderer->resize(320, 240, 0);
    EXPECT_EQ(renderer->stop(), 0);
    return log;
  }
  // Names, the script's records, the pipeline and start, logged from an empty log.
  void begin() {
    // Emptied here so that a second life can be compared with the same expected list as the first.
    log.clear();
    renderer->clearNameTables();
    renderer->registerNames();
    // In a second life the pipeline still has its scenes, so the script is skipped and nothing is
    // declared twice.
    if (renderer->getPipeline()->sceneCount() == 0) {
      KtRenderPipelineScript script(*renderer->getPipeline(), *renderer->getParameterScopeManager(), &general);
      EXPECT_EQ(script.run(kPipeline, uint32_t(std::char_traits<char>::length(kPipeline))), 0);
    }
    // Comes after the script: registerSceneNames() is heard with the scenes in place, which the
    // recorders log as "pipeline" and not "empty pipeline".
    renderer->declarePipelineLayers();
    EXPECT_EQ(renderer->start(), 0);
  }

  KtFailingPool general{KtMemorySystem::getDefault()};
  KtConfigStore config;
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
  std::unique_ptr<KtRnResourceRegistry> registry =
      std::make_unique<KtRnResourceRegistry>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, nullptr);
  std::unique_ptr<KtRenderer> owned;
  // The recorders below refer to this pointer and to the log, so both are declared before them.
  KtRenderer* renderer = nullptr;
  std::vector<std::string> log;
  Recorder first{"A", log, renderer};
  KtRnPlugin plain;  // every default
  Recorder second{"B", log, renderer};
};

} // namespace

TEST_P(RnPlugin, EachOperationRunsAtItsPointInRegistrationOrderOncePerPipelineLife) {
  // Each operation reaches A and then B before the next one starts. The value 5 that start()
  // returns leaves no trace here, and the renderer's own start() still answers 0.
  const std::vector<std::string> expected = {
      "A:names after the renderer's", "B:names after the renderer's",
      "A:pipeline", "B:pipeline",
      "A:initialise finalised", "B:initialise finalised",
      "A:frame jobs", "B:frame jobs", "A:after submit", "B:after submit",  // the synchronised batch
      "A:frame jobs", "B:frame jobs", "A:after submit", "B:after submit",  // what the frame found left
      "A:scene a", "B:scene a", "A:scene b", "B:scene b",
      "A:user hook", "B:user hook",
      "A:event 320", "B:event 320",
      "A:shutdown with targets", "B:shutdown with targets",
  };
  EXPECT_EQ(life(), expected);
  EXPECT_EQ(life(), expected) << "the same after the pipeline is rebuilt";
}

TEST_P(RnPlugin, PluginsHearTheRegistrysPendingDestroysOnlyWhileStarted) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  auto* texture = ktPoolNew<KtRnTextureResource>(heap, heap, nullptr, 1u);
  ASSERT_EQ(registry->add(7, texture), 0);
  // One user is enough to hold the texture back: destroyResource() accepts the request, but the
  // entry stays pending until the user is gone.
  texture->addUser();
  ASSERT_EQ(registry->destroyResource(7), 0);  // still used: it waits
  registry->update();
  EXPECT_TRUE(log.empty()) << "not started";
  begin();
  // begin() logs the names and the start; they are dropped so that only what update() causes is
  // compared.
  log.clear();
  registry->update();
  EXPECT_EQ(log, (std::vector<std::string>{"A:pending 1", "B:pending 1"}));
  EXPECT_EQ(renderer->stop(), 0);
  // Drops the shutdown entries, so the list stays empty only if a stopped plug-in hears nothing,
  // although the texture is still pending.
  log.clear();
  registry->update();
  EXPECT_TRUE(log.empty()) << "stopped";
  // With its last user gone the texture can go in the next update, and the test leaves nothing
  // pending behind.
  texture->removeUser();
  registry->update();
  EXPECT_FALSE(registry->hasPendingDestroys());
}

INSTANTIATE_TEST_SUITE_P(Es3, RnPlugin, ::testing::Values(3), ktGfxEsName);

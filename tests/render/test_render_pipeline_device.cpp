// The pipeline's graphics objects on the real device: finalise makes targets and complete sets
// a clear lands in, the post-process manager sees the calls in order, release leaves no GL
// object behind, and a display change resizes storage in place.
#include "render/kt_render_pipeline.h"

#include "gfx/gfx_fixture.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_render_target_debug.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a render pipeline on a real GL device and checks the objects it makes, resizes and
// releases. The fixture builds one pool, a post-process manager on it and a pipeline that uses
// both; a test declares targets and sets by name, calls finalise, and then looks at GL call
// counts, framebuffer pixels and the manager's recorded calls. Descriptions have to be in place
// before finalise, which turns them into graphics objects. Teardown releases those objects first,
// then destroys the pipeline and the manager, and last checks that the pool has no live block.
class PipelineDevice : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    general = std::make_unique<KtFailingPool>(KtMemorySystem::getDefault());
    manager = std::make_unique<KtRnPostProcessManager>(general.get());
    // The same pool goes in for both allocator arguments, so a leak through either shows in the
    // one live-block count. The manager and the name tables are passed by address and have to
    // outlive the pipeline.
    pipeline = std::make_unique<KtRenderPipeline>(general.get(), general.get(), device, 0u, 512u, &names, manager.get());
  }
  void TearDown() override {
    // Releasing calls back into the manager and deletes GL objects, so the manager and the device
    // must still exist here. The null test covers a SetUp that ended early.
    if (pipeline != nullptr) pipeline->releaseGraphics();
    pipeline.reset();
    manager.reset();
    if (general) {
      // Read once both users of the pool are gone, so a block still live is one they did not give
      // back.
      EXPECT_EQ(general->liveBlocks(), 0u);
    }
    general.reset();
    GfxDevice::TearDown();
  }
  KtRenderTarget* target(const char* name, int32_t kind, uint32_t width, uint32_t height, uint32_t format = 0) {
    // Only the description is set here; the graphics object stays unmade until finalise.
    KtRenderTarget* made = pipeline->createRenderTarget(name);
    if (made != nullptr)
      KtRenderPipeline::setRenderTargetDescription(made, kind, width, height, 1, format, 4, 1, "", 0);
    return made;
  }
  // The depth target may be null, as for the display set in declare.
  KtRenderTargetSet* set(const char* name, KtRenderTarget* colour, KtRenderTarget* depth) {
    KtRenderTargetSet* made = pipeline->createRenderTargetSet(name);
    KtRenderPipeline::setSetColour(made, colour, 0, 0);
    KtRenderPipeline::setSetDepth(made, depth, 0);
    return made;
  }
  // Every set of the usual kinds: 2D with depth-stencil, multisample, and the display.
  void declare() {
    // This has to come first, because the "screen" set below looks up "backbuffer" by name.
    pipeline->createDisplayTargets();
    set("offscreen", target("colour", KtRenderTarget::k2D, 32, 16),
        target("depth", KtRenderTarget::kDepthStencil, 32, 16, kGfxFormatDepth24Stencil8));
    set("msaa", target("msaaColour", KtRenderTarget::kMSAA, 32, 32),
        target("msaaDepth", KtRenderTarget::kMSAADepthStencil, 32, 32, kGfxFormatMSAADepth24Stencil8));
    set("screen", pipeline->findRenderTarget("backbuffer"), nullptr);
    // ASSERT_EQ leaves the enclosing function with a plain return, so declare has to stay void.
    ASSERT_EQ(pipeline->setPostProcessDescription(pipeline->createPostProcess("glow"), "bloom", nullptr, 0), 0);
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    // Indexed by the recorded op number, so the order must match the manager's op values: op 4 on
    // "glow" becomes "create glow". A new op needs its word at the same position.
    const char* ops[] = {"register", "info", "unregister", "uninfo", "create", "destroy", "run"};
    for (uint32_t i = 0; i < manager->callCount(); ++i)
      out.push_back(std::string(ops[manager->call(i).op]) + " " + manager->call(i).name);
    return out;
  }

  KtRenderNameTables names;
  std::unique_ptr<KtFailingPool> general;
  std::unique_ptr<KtRnPostProcessManager> manager;
  std::unique_ptr<KtRenderPipeline> pipeline;
};

} // namespace

TEST_P(PipelineDevice, OneDisplayGivesOnlyTheBackbufferTarget) {
  pipeline->createDisplayTargets();
  KtRenderTarget* back = pipeline->findRenderTarget("backbuffer");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, KtRenderTarget::kDisplay);
  // The target borrows the device's own back buffer, and does so without a finalise.
  EXPECT_EQ(back->object, device->getBackBuffer(0));
  EXPECT_EQ(back->width, uint32_t(kWidth));
  EXPECT_EQ(back->height, uint32_t(kHeight));
  EXPECT_EQ(pipeline->findRenderTarget("backbuffer2"), nullptr);
  // A count of 1 also shows that no depth target comes along with the display.
  EXPECT_EQ(pipeline->renderTargetCount(), 1u);
}

TEST_P(PipelineDevice, FinaliseMakesCompleteSetsThatAClearReaches) {
  declare();
  ASSERT_EQ(pipeline->finalise(), 0);
  for (const char* name : {"offscreen", "msaa", "screen"}) {
    KtRenderTargetSet* made = pipeline->findRenderTargetSet(name);
    ASSERT_NE(made->setup, nullptr) << name;
    ASSERT_EQ(device->setRenderTargetSetup(made->setup, 1), 0) << name;
    // Asks about the framebuffer the line above has just bound, so the two must stay together.
    EXPECT_EQ(device->gl().CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << name;
  }
  KtRenderTargetSet* offscreen = pipeline->findRenderTargetSet("offscreen");
  EXPECT_EQ(offscreen->width, 32u);
  // The loop ended with "screen" bound; without this second bind the clear would land on the
  // display.
  ASSERT_EQ(device->setRenderTargetSetup(offscreen->setup, 1), 0);
  const uint32_t green = 0xff00ff00u;
  ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &green, 1.0f, 0), 0);
  // The last texel of a 32 by 16 target, so the clear is seen to reach the far corner and not just
  // the origin.
  EXPECT_EQ(pixel(31, 15), (KtGfxTestColour{0, 255, 0, 255}));
  EXPECT_TRUE(KtObjectTypeInfo::isA(pipeline->findRenderTarget("msaaColour")->object->getType(),
                                    &KtGfxMSAARenderTarget::s_typeInfo));
  EXPECT_EQ(calls(), (std::vector<std::string>{"register colour", "info colour", "create glow", "create glow.bypass"}))
      << "only the 2D colour target is registered";
}

TEST_P(PipelineDevice, ReleaseUndoesFinaliseInOrderAndLeavesNoGlObject) {
  declare();
  // Reset after declare, so the counts cover finalise and release together.
  device->gl().resetCounts();
  ASSERT_EQ(pipeline->finalise(), 0);
  // Without this the equalities below would also hold at 0 == 0.
  EXPECT_GT(device->gl().count(KtGlCalls::kGenFramebuffers), 0u);
  // Drops the calls finalise made, so the list below holds only those of the release.
  manager->clearCalls();
  pipeline->releaseGraphics();
  // Finalise registers the target and then creates the instances; release destroys the instances
  // and then unregisters the target. Inside each pair the order does not turn round: "glow" still
  // comes before "glow.bypass".
  EXPECT_EQ(calls(), (std::vector<std::string>{"destroy glow", "destroy glow.bypass", "unregister colour",
                                               "uninfo colour"}));
  const KtGlCalls& gl = device->gl();
  EXPECT_EQ(gl.count(KtGlCalls::kGenFramebuffers), gl.count(KtGlCalls::kDeleteFramebuffers));
  EXPECT_EQ(gl.count(KtGlCalls::kGenRenderbuffers), gl.count(KtGlCalls::kDeleteRenderbuffers));
  EXPECT_EQ(gl.count(KtGlCalls::kGenTextures), gl.count(KtGlCalls::kDeleteTextures));
  EXPECT_EQ(manager->liveInstances(), 0u);
  EXPECT_EQ(manager->registeredTargets(), 0u);
  // The targets can still be found by name after a release, only without an object, which is what
  // lets the second finalise work from the same descriptions.
  for (const char* name : {"colour", "depth", "msaaColour", "msaaDepth"})
    EXPECT_EQ(pipeline->findRenderTarget(name)->object, nullptr) << name;
  EXPECT_EQ(pipeline->findRenderTarget("backbuffer")->object, device->getBackBuffer(0)) << "the display's own";
  ASSERT_EQ(pipeline->finalise(), 0) << "a second finalise makes everything again";
  EXPECT_NE(pipeline->findRenderTargetSet("offscreen")->setup, nullptr);
}

TEST_P(PipelineDevice, ADisplayChangeResizesTargetStorageInPlace) {
  declare();
  ASSERT_EQ(pipeline->finalise(), 0);
  KtRenderTarget* colour = pipeline->findRenderTarget("colour");
  // Kept to prove that the resize works on the same object.
  KtGfxObject* before = colour->object;
  device->gl().resetCounts();
  // Changes the description only; storage follows in resizeGraphics. Colour and depth change
  // together because ES 2 needs the attachments of a framebuffer to have equal sizes.
  KtRenderPipeline::setRenderTargetDescription(colour, KtRenderTarget::k2D, 48, 24, 1, 0, 1, 1, "", 0);
  KtRenderPipeline::setRenderTargetDescription(pipeline->findRenderTarget("depth"), KtRenderTarget::kDepthStencil, 48,
                                               24, 1, kGfxFormatDepth24Stencil8, 1, 1, "", 0);
  pipeline->setDisplayTargetSize(0, uint32_t(kWidth), uint32_t(kHeight));
  pipeline->resizeGraphics();
  EXPECT_EQ(colour->object, before) << "no new object";
  EXPECT_EQ(static_cast<KtGfxRenderTarget2DIOS*>(colour->object)->desc.width, 48u);
  // One storage call and no new texture name: the colour texture was specified again at its new
  // size, and nothing else went through TexImage2D.
  EXPECT_EQ(device->gl().count(KtGlCalls::kTexImage2D), 1u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kGenTextures), 0u);
  KtRenderTargetSet* offscreen = pipeline->findRenderTargetSet("offscreen");
  ASSERT_EQ(device->setRenderTargetSetup(offscreen->setup, 1), 0);
  EXPECT_EQ(device->gl().CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  ASSERT_EQ(device->setRenderTargetSetup(pipeline->findRenderTargetSet("screen")->setup, 1), 0);
  EXPECT_EQ(device->gl().CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
}

TEST_P(PipelineDevice, OnlySampledKindsBindAsTextures) {
  declare();
  ASSERT_EQ(pipeline->finalise(), 0);
  EXPECT_EQ(pipeline->bindRenderTargetTexture(pipeline->findRenderTarget("colour"), device, 0), 0);
  KtCaptureLog log;
  EXPECT_EQ(pipeline->bindRenderTargetTexture(pipeline->findRenderTarget("depth"), device, 0), KtErr::kInvalid);
  EXPECT_NE(pipeline->getTextureResource(pipeline->findRenderTarget("colour")), nullptr);
  // The same split as for binding, but here an unsampled kind gives null instead of an error code.
  EXPECT_EQ(pipeline->getTextureResource(pipeline->findRenderTarget("depth")), nullptr);
}

TEST_P(PipelineDevice, AViewedTargetIsCopiedOntoTheScreenAndTheSceneGoesOnInItsOwn) {
  declare();
  ASSERT_EQ(pipeline->finalise(), 0);
  KtRenderTargetSet* offscreen = pipeline->findRenderTargetSet("offscreen");
  KtRnRenderTargetDebug debug(device, manager.get());
  ASSERT_EQ(debug.start(), 0);
  useScreen();
  // The screen starts black, so blue found there at the end can only have come from the copy.
  const uint32_t black = 0xff000000u;
  ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
  debug.beginFrame();
  debug.onRenderTargetBind(offscreen, "first");  // the frame listed next
  debug.beginFrame();
  // The previous frame reported a single bind, so 0, 0 picks that set's first colour target, as
  // lastShown confirms below.
  ASSERT_EQ(debug.viewRenderTarget(0, 0), 0);
  ASSERT_EQ(device->setRenderTargetSetup(offscreen->setup, 1), 0);
  const uint32_t blue = 0xffff0000u;
  ASSERT_EQ(device->clear(kGfxClearColour, &blue, 1.0f, 0), 0);
  // Reporting the bind makes the copy, so the blue must already be in the target.
  debug.onRenderTargetBind(offscreen, "viewed");
  EXPECT_EQ(debug.lastShown(), offscreen->colour[0]);
  EXPECT_EQ(manager->outputArea()[2], 0.0f) << "view mode 2 hides the post-processed picture";
  // the offscreen target stays bound for its scene
  const uint32_t green = 0xff00ff00u;
  // Nothing is bound again before this clear; it reaches the offscreen target only if the copy put
  // that binding back.
  ASSERT_EQ(device->clear(kGfxClearColour, &green, 1.0f, 0), 0);
  EXPECT_EQ(pixel(0, 0), (KtGfxTestColour{0, 255, 0, 255}));
  useScreen();
  // The colour word holds red in its lowest byte, so 0xffff0000 reads back as 0, 0, 255, 255. Blue
  // and not green shows that the copy was taken before the second clear.
  EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), (KtGfxTestColour{0, 0, 255, 255})) << "the blue target over the screen";
  debug.stop();
}

INSTANTIATE_TEST_SUITE_P(Es, PipelineDevice, ::testing::Values(3, 2), ktGfxEsName);

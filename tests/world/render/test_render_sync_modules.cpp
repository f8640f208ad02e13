// The flush, fence and frame-sync modules around the renderer, and the core renderer's blitter.
#include "world/render/kt_render_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "support/kt_capture_log.h"
#include "world/render/kt_core_renderer_module.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_renderer_fence_module.h"
#include "world/render/kt_renderer_flush_module.h"
#include "world/render/kt_renderer_frame_sync_module.h"
#include "render/kt_renderer.h"

namespace {
using SyncModules = KtRenderTest;

const std::string kModel = ktValue("uri", "uint64", "5");

TEST_F(SyncModules, WithoutARenderflushSetModelsArePostedEveryFrameAndTheFenceNeverBlocks) {
  KtCaptureLog log;
  KtRendererFlushModule flush;
  // The null worker set is what leaves the flush disabled: update then syncs the models in the
  // calling thread, and the fence has no worker to wait for.
  flush.initialiseWith(&pool(), nullptr);
  EXPECT_FALSE(flush.isEnabled());
  KtRendererFenceModule fence;
  fence.setFlushModule(&flush);
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModel, code));
  const uint32_t id = model->slot().model->id();
  for (int frame = 1; frame <= 3; ++frame) {
    // Moving the model queues it again each time round, so one kSetPose goes out per flush and the
    // count equals the frame: 1, 2, 3.
    model->onTransformChanged(KtMatrix4{});
    ASSERT_EQ(flush.update(KtFrameTime{}), 0);
    ASSERT_EQ(fence.update(KtFrameTime{}), 0);
    EXPECT_EQ(fence.getSignal().wait(0), 0) << "the fence is raised";
    EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), static_cast<uint32_t>(frame));
    ASSERT_EQ(fence.synchronise(), 0);
  }
  EXPECT_TRUE(log.contains("synced inline"));
  ASSERT_EQ(flush.shutdown(), 0);
}

TEST_F(SyncModules, TwoFlushesWithoutAFenceLeaveOneCompletionForTheFence) {
  KtWorkerSet set(&pool(), 4096);  // no workers: each job runs as it is submitted
  KtRendererFlushModule flush;
  flush.initialiseWith(&pool(), &set);
  ASSERT_TRUE(flush.isEnabled());
  KtRendererFenceModule fence;
  fence.setFlushModule(&flush);
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModel, code));
  ASSERT_EQ(flush.update(KtFrameTime{}), 0);
  model->setVisible(1);
  // No fence ran since the first flush, so its completion is still pending and must not add to
  // this one's. If both were counted, the fence would use one, the wait(0) below would succeed on
  // the other, and a later fence could pass before its own flush had finished.
  ASSERT_EQ(flush.update(KtFrameTime{}), 0);
  ASSERT_EQ(fence.update(KtFrameTime{}), 0);
  EXPECT_EQ(flush.getJob()->done.wait(0), KtErr::kTimedOut) << "the fence consumed the only completion";
  EXPECT_EQ(channel.countOf(model->slot().model->id(), KtStandInNewModel::kSetPlayerMask), 2u);
  ASSERT_EQ(flush.shutdown(), 0);
}

// The fence waits right after the flush: a few queued models are synced here rather than
// handed to a worker; past the threshold the job is queued for the set's worker.
TEST_F(SyncModules, AFewQueuedModelsSyncHereThoughTheSetHasAWorker) {
  KtWorkerSet set(&pool(), 4096);
  KtWorkerThreadTask task("idle", &pool(), 3, 0);  // never started: what is queued stays there
  // With a worker in the set, a submitted job is queued rather than run by the caller, so
  // takeReadyJob can show whether the flush submitted one.
  set.addWorker(&task);
  KtRendererFlushModule flush;
  flush.initialiseWith(&pool(), &set);
  ASSERT_TRUE(flush.isEnabled());
  KtRendererFenceModule fence;
  fence.setFlushModule(&flush);
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModel, code));
  const uint32_t id = model->slot().model->id();
  model->onTransformChanged(KtMatrix4{});
  ASSERT_EQ(flush.update(KtFrameTime{}), 0);
  EXPECT_EQ(set.takeReadyJob(), nullptr) << "nothing was queued";
  EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), 1u);
  ASSERT_EQ(fence.update(KtFrameTime{}), 0);
  ASSERT_EQ(fence.synchronise(), 0);

  // With a limit of 0 even a single queued model is too many to sync here, so the next update
  // submits the job.
  flush.setInlineModels(0);
  model->onTransformChanged(KtMatrix4{});
  ASSERT_EQ(flush.update(KtFrameTime{}), 0);
  EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), 1u) << "the worker's to sync";
  KtWorkerJob* job = set.takeReadyJob();
  ASSERT_EQ(job, flush.getJob());
  // The test plays the worker: execute sends the pose, taking the count from 1 to 2. It has to
  // come before fence.update, which waits for the job's completion on this same thread and would
  // otherwise have nobody to give it.
  job->execute(nullptr);
  job->clearBusy();
  ASSERT_EQ(fence.update(KtFrameTime{}), 0);
  EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), 2u);
  ASSERT_EQ(flush.shutdown(), 0);
}

// Without a device nothing can draw: there is no blitter or font, and a flush does nothing.
TEST(CoreRenderer, WithoutADeviceThereIsNoBlitterOrFont) {
  KtCoreRendererModule core;
  core.initialiseWith(&KtMemorySystem::getDefault(), nullptr);
  EXPECT_EQ(core.getBlitter(), nullptr);
  EXPECT_EQ(core.getDebugFont(), nullptr);
  core.flush();
  ASSERT_EQ(core.shutdown(), 0);
}

TEST(FrameSync, EveryStepRunsTheUpdateFramesCommands) {
  KtRendererParams params;
  params.allocator = &KtMemorySystem::getDefault();
  KtRenderer renderer(params);
  // With false the recorder counts the commands it receives but keeps none: received() climbs
  // while count() stays 0.
  KtRenderCommandRecorder channel(&KtMemorySystem::getDefault(), false);
  ASSERT_EQ(channel.attach(renderer), 0);
  KtRendererFrameSyncModule sync;
  sync.setRenderer(&renderer);
  {
    // The constructor queues a create and the end of the block a destroy; each waits for an
    // updateStep to reach the render side. The block closes before the second step so that the
    // destroy falls into it, giving 1 received, then 2.
    KtStandInMeshGroup mesh(*renderer.channel(), KtStandInMeshGroup::Description{});
    ASSERT_EQ(sync.updateStep(KtFrameTime{}), 0);
    EXPECT_EQ(channel.received(), 1u) << "the create ran on the render side";
  }
  ASSERT_EQ(sync.updateStep(KtFrameTime{}), 0);
  EXPECT_EQ(renderer.getSyncedFrames(), 2u);
  EXPECT_EQ(channel.received(), 2u) << "and the destroy";
  EXPECT_EQ(channel.count(), 0u) << "the null render side keeps nothing";
}
} // namespace

// The flush, fence and frame-sync modules around the renderer module, and the sync job.
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_renderer_fence_module.h"
#include "world/render/kt_renderer_flush_module.h"
#include "world/render/kt_renderer_frame_sync_module.h"
#include "world/render/kt_renderer_module.h"
#include "render/kt_renderer.h"


KT_DEFINE_TYPE(KtRendererFlushModule, "RendererFlush", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtRendererFenceModule, "RendererFence", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtRendererFrameSyncModule, "RenderFrameSync", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtRendererFlushModule);
KT_DEFINE_MODULE_FACTORY(KtRendererFenceModule);
KT_DEFINE_MODULE_FACTORY(KtRendererFrameSyncModule);

namespace {
void syncAllModels(bool feedsRenderer) {
  if (feedsRenderer) {
    KtModelComponent::syncAll();
    KtMultiModelComponent::syncAll();
  } else {
    KtModelComponent::discardAll();
    KtMultiModelComponent::discardAll();
  }
}

uint32_t queuedModels() {
  const KtModelComponentFactory* single = KtModelComponent::getFactory();
  const KtMultiModelComponentFactory* multi = KtMultiModelComponent::getFactory();
  return (single != nullptr ? single->dirtyList.count() : 0u) + (multi != nullptr ? multi->dirtyList.count() : 0u);
}
} // namespace

void KtModelSyncJob::execute(KtWorkerThreadTask*) {
  syncAllModels(feedsRenderer);
  // an auto-reset signal cannot refuse to be set
  (void)done.set();
}

// destructor: nobody is left to hear the code
KtRendererFlushModule::~KtRendererFlushModule() { (void)shutdown(); }

KtErrorCode KtRendererFlushModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "RendererFlush: no \"Application\" module");
  m_renderer = ktFindModule<KtRendererModule>(system, "RendererModule");  // absent: models always sync
  return 0;
}

KtErrorCode KtRendererFlushModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr;
  KtWorkerMap* workers = m_application != nullptr ? m_application->getWorkerMap() : nullptr;
  initialiseWith(pool, workers != nullptr ? workers->findWorkerSet("renderflush") : nullptr);
  return 0;
}

void KtRendererFlushModule::initialiseWith(KtIAllocPool* pool, KtWorkerSet* workers) {
  m_pool = pool;
  m_job = pool != nullptr ? ktPoolNew<KtModelSyncJob>(pool) : nullptr;
  m_workers = workers;
  m_enabled = m_job != nullptr && m_workers != nullptr;
  if (!m_enabled)
    KtLog::outputArgs("ENGINE", "RendererFlush: no \"renderflush\" worker set; models are synced inline\n");
}

KtErrorCode KtRendererFlushModule::update(const KtFrameTime&) {
  const KtRenderer* renderer = m_renderer != nullptr ? m_renderer->getRenderer() : nullptr;
  const bool feeds = renderer == nullptr || renderer->drawsScenes();
  if (!isEnabled()) {
    syncAllModels(feeds);
    return 0;
  }
  // The worker clears busy just after it signals; a job still marked busy would be queued a
  // second time, so its last few instructions are waited out.
  waitUntilIdle();
  // a completion not yet waited for is dropped: the fence waits for this frame's job
  (void)m_job->done.reset();
  // The fence waits for the sync right after this module: a small one costs less here than
  // waking a worker for it and waiting.
  m_job->feedsRenderer = feeds;
  if (!feeds || queuedModels() < m_inlineModels) {
    m_job->execute(nullptr);
    return 0;
  }
  if (KtErrorCode code = m_workers->submitJob(m_job)) {
    // the queue refused the job: sync here so the frame's commands are not lost
    KtLog::outputArgs("ENGINE", "RendererFlush: job refused (code %d); synced inline\n", code);
    m_job->execute(nullptr);
  }
  return 0;
}

void KtRendererFlushModule::waitUntilIdle() {
  m_job->awaitIdle();
}

KtErrorCode KtRendererFlushModule::shutdown() {
  if (m_job != nullptr) {
    // a job still queued or running would touch freed memory: wait for it first
    waitUntilIdle();
    ktPoolDelete(m_pool, m_job);
  }
  m_job = nullptr;
  m_pool = nullptr;
  m_workers = nullptr;
  return 0;
}

KtErrorCode KtRendererFenceModule::resolveModules(KtModuleSystem* system) {
  m_flush = ktFindModule<KtRendererFlushModule>(system, "RendererFlush");
  KT_FAIL_IF(m_flush == nullptr, KtErr::kInvalid, "RendererFence: no \"RendererFlush\" module");
  return 0;
}

KtErrorCode KtRendererFenceModule::update(const KtFrameTime&) {
  if (m_flush != nullptr && m_flush->isEnabled()) {
    const KtErrorCode waited = m_flush->getJob()->done.wait(static_cast<uint32_t>(-1));
    if (waited != 0) KtLog::outputArgs("ENGINE", "RendererFence: waiting for the sync job failed (code %d)\n", waited);
  }
  // an auto-reset signal cannot refuse to be set
  (void)m_fence.set();
  return 0;
}

KtErrorCode KtRendererFenceModule::synchronise() {
  (void)m_fence.reset();  // cannot fail on a valid signal
  return 0;
}

KtErrorCode KtRendererFrameSyncModule::resolveModules(KtModuleSystem* system) {
  m_module = ktFindModule<KtRendererModule>(system, "RendererModule");
  KT_FAIL_IF(m_module == nullptr, KtErr::kInvalid, "RenderFrameSync: no \"RendererModule\" module");
  return 0;
}

KtErrorCode KtRendererFrameSyncModule::updateStep(const KtFrameTime&) {
  KtRenderer* renderer = m_renderer != nullptr ? m_renderer : (m_module != nullptr ? m_module->getRenderer() : nullptr);
  if (renderer != nullptr) renderer->synchronise();
  return 0;
}

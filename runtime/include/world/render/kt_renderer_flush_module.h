// "RendererFlush": once a frame, the job "SyncModelComponent" turns the queued changes of the
// model components into render commands, on the "renderflush" worker set or inline.
#pragma once

#include "base/jobs/kt_worker_job.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"

class KtApplicationModule;
class KtIAllocPool;
class KtRendererModule;
class KtWorkerSet;

// Syncs the model, then the multi-model components, then sets its signal.
class KtModelSyncJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask* worker) override;
  const char* getName() const { return "SyncModelComponent"; }
  uint32_t getSize() const { return 60; }
  KtSignal done{true, false};
  // Off where nothing draws: the queued components are dropped instead of synced.
  bool feedsRenderer = true;
};

class KtRendererFlushModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // Fewer queued components than this sync on the calling thread (a component takes about
  // 0.15 us; waking a worker and waiting for it costs more than these many).
  static constexpr uint32_t kInlineModels = 256;

  ~KtRendererFlushModule() override;
  // "Application" is required (22); "RendererModule" tells whether anything draws.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Without the job or the worker set the module runs the sync inline.
  KtErrorCode initialise() override;
  // Hands the sync to the worker set, or runs it here when few components are queued.
  KtErrorCode update(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Set-up without the application: tests hand the pool and the set (null: inline).
  void initialiseWith(KtIAllocPool* pool, KtWorkerSet* workers);
  bool isEnabled() const { return m_enabled && m_job != nullptr && m_workers != nullptr; }
  // Fewer queued components sync here (kInlineModels unless set; 0 always hands the job over).
  void setInlineModels(uint32_t models) { m_inlineModels = models; }
  KtModelSyncJob* getJob() const { return m_job; }

private:
  void waitUntilIdle();

  KtApplicationModule* m_application = nullptr;
  KtRendererModule* m_renderer = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtWorkerSet* m_workers = nullptr;
  KtModelSyncJob* m_job = nullptr;
  uint32_t m_inlineModels = kInlineModels;
  bool m_enabled = true;
};

// "RendererFence": waits for the frame's model sync job, then raises the fence signal the
// renderer waits on before it takes the frame's commands; lowered again at synchronisation.
#pragma once

#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"

class KtRendererFlushModule;

class KtRendererFenceModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // "RendererFlush" is required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode update(const KtFrameTime& time) override;
  KtErrorCode synchronise() override;

  void setFlushModule(KtRendererFlushModule* flush) { m_flush = flush; }
  KtSignal& getSignal() { return m_fence; }

private:
  KtSignal m_fence{true, false};
  KtRendererFlushModule* m_flush = nullptr;
};

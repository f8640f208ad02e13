// The post-process stand-in: instances are named records, every call is remembered.
#include "render/kt_rn_post_process_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"

KtRnPostProcessManager::~KtRnPostProcessManager() {
  // the pipeline outlives no manager: it only clears its pointer here
  if (m_pipeline != nullptr && m_pipeline->postProcessManager() == this) m_pipeline = nullptr;
}

void KtRnPostProcessManager::record(Op op, const char* name) {
  Call& call = m_calls[m_callCount % kMaxCalls];
  call.op = op;
  (void)KtString::copyBounded(call.name, name, sizeof(call.name));
  ++m_callCount;
}

void KtRnPostProcessManager::registerNamedTarget(const char* name, uint32_t, KtGfxObject*) {
  ++m_targets;
  record(kRegisterTarget, name);
}

void KtRnPostProcessManager::registerTargetInfo(const char* name, uint32_t, uint32_t, uint32_t, uint32_t) {
  record(kRegisterInfo, name);
}

void KtRnPostProcessManager::unregisterNamedTarget(const char* name) {
  if (m_targets != 0) --m_targets;
  record(kUnregisterTarget, name);
}

void KtRnPostProcessManager::unregisterTargetInfo(const char* name) { record(kUnregisterInfo, name); }

KtRnPostProcessInstance* KtRnPostProcessManager::createInstance(const char* name, const char* description,
                                                                const KtRenderPostProcessMapping*, uint32_t count) {
  auto* instance = ktPoolNew<KtRnPostProcessInstance>(m_allocator);
  if (instance == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no memory for instance '%s'", name);
    return nullptr;
  }
  (void)KtString::copyBounded(instance->name, name, sizeof(instance->name));
  (void)KtString::copyBounded(instance->description, description, sizeof(instance->description));
  instance->mappingCount = count;
  ++m_live;
  record(kCreate, instance->name);
  return instance;
}

void KtRnPostProcessManager::destroyInstance(KtRnPostProcessInstance* instance) {
  if (instance == nullptr) return;
  record(kDestroy, instance->name);
  --m_live;
  ktPoolDelete(m_allocator, instance);
}

void KtRnPostProcessManager::run(KtRnPostProcessInstance* instance) {
  if (instance != nullptr) record(kRun, instance->name);
}

// The post-process stand-in: instances are named records, every call is remembered.
#include "render/kt_rn_post_process_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"

#include <cstring>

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
  instance->passCount = 0;
  for (uint32_t i = 0; i < m_descriptionCount; ++i) {
    const Description& d = m_descriptions[i];
    if (std::strcmp(d.name, instance->description) != 0) continue;
    for (uint32_t p = 0; p < d.passCount; ++p) {
      KtRnPostProcessPass& pass = instance->passes[instance->passCount++];
      std::memcpy(pass.name, d.passes[p], sizeof(pass.name));
      pass.enabled = 1;
    }
  }
  for (KtRnPostProcessInstance*& slot : m_instances) {
    if (slot == nullptr) {
      slot = instance;
      break;
    }
  }
  ++m_live;
  record(kCreate, instance->name);
  return instance;
}

void KtRnPostProcessManager::destroyInstance(KtRnPostProcessInstance* instance) {
  if (instance == nullptr) return;
  record(kDestroy, instance->name);
  for (KtRnPostProcessInstance*& slot : m_instances)
    if (slot == instance) slot = nullptr;
  --m_live;
  ktPoolDelete(m_allocator, instance);
}

void KtRnPostProcessManager::run(KtRnPostProcessInstance* instance) {
  if (instance != nullptr) record(kRun, instance->name);
}

KtRnPostProcessInstance* KtRnPostProcessManager::findInstance(const char* name) const {
  if (name == nullptr) return nullptr;
  for (KtRnPostProcessInstance* instance : m_instances)
    if (instance != nullptr && std::strcmp(instance->name, name) == 0) return instance;
  return nullptr;
}

KtErrorCode KtRnPostProcessManager::addDescriptionPass(const char* description, const char* passName) {
  KT_FAIL_IF(description == nullptr || description[0] == 0 || std::strlen(description) >= sizeof(Description::name) ||
                 passName == nullptr || passName[0] == 0 || std::strlen(passName) >= sizeof(Description::passes[0]),
             KtErr::kInvalid, "post-process: bad description or pass name");
  Description* d = nullptr;
  for (uint32_t i = 0; i < m_descriptionCount && d == nullptr; ++i)
    if (std::strcmp(m_descriptions[i].name, description) == 0) d = &m_descriptions[i];
  if (d == nullptr) {
    KT_FAIL_IF(m_descriptionCount == kMaxDescriptions, KtErr::kNoMemory, "post-process: description table full");
    d = &m_descriptions[m_descriptionCount++];
    std::strcpy(d->name, description);
    d->passCount = 0;
  }
  for (uint32_t p = 0; p < d->passCount; ++p)
    if (std::strcmp(d->passes[p], passName) == 0) return 0;
  KT_FAIL_IF(d->passCount == KtRnPostProcessInstance::kMaxPasses, KtErr::kNoMemory,
             "post-process: description '%s' holds %u passes already", description, d->passCount);
  std::strcpy(d->passes[d->passCount++], passName);
  return 0;
}

uint16_t KtRnPostProcessInstance::findPass(const char* passName) const {
  for (uint32_t i = 0; passName != nullptr && i < passCount; ++i)
    if (std::strcmp(passes[i].name, passName) == 0) return static_cast<uint16_t>(i);
  return kNoPass;
}

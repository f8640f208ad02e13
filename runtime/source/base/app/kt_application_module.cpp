// The "Application" module: accessors set by start-up, and the storage system's life.
#include "base/app/kt_application_module.h"

#include "base/app/kt_application.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"

KT_DEFINE_TYPE(KtApplicationModule, "Application", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtApplicationModule);

// Nothing shuts modules down in a normal run; a module destroyed with its storage still up
// gives the storage back so tests end without leaks.
KtApplicationModule::~KtApplicationModule() {
  if (m_storageSystem != nullptr) {
    (void)m_storageSystem->shutdown();  // tear-down goes on whatever a part answers
    destroyStorage(findApplicationPool());
  }
}

KtIAllocPool* KtApplicationModule::findApplicationPool() const {
  return m_memoryMapManager != nullptr ? m_memoryMapManager->findPool("APPLICATION", "VYR_APPLICATION") : nullptr;
}

void KtApplicationModule::destroyStorage(KtIAllocPool* pool) {
  m_storageSystem->~KtIStorageSystem();
  if (pool != nullptr) ktPoolFree(pool, m_storageSystem);
  m_storageSystem = nullptr;
}

KtErrorCode KtApplicationModule::initialise() {
  KtIAllocPool* pool = findApplicationPool();
  if (pool == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtIStorageArea* storage = KtApplication::areas().storage;
  if (storage == nullptr) return 0;  // a program that runs without storage
  m_storageSystem = storage->createSystem(*pool);
  if (m_storageSystem == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return m_storageSystem->initialise(*this);
}

KtErrorCode KtApplicationModule::updateStep(const KtFrameTime& time) {
  (void)time;
  return m_storageSystem != nullptr ? m_storageSystem->update() : 0;
}

KtErrorCode KtApplicationModule::shutdown() {
  KtIAllocPool* pool = findApplicationPool();
  if (pool == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (m_storageSystem == nullptr) return KtError::setLast(KtErr::kMissingObject);
  const KtErrorCode code = m_storageSystem->shutdown();
  destroyStorage(pool);
  return code;
}

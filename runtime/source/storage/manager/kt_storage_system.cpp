// The storage system's life under the "Application" module, and the storage area that makes it.
#include "storage/manager/kt_storage_system.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/manager/kt_storage_manager.h"

#include <new>

namespace {
class StorageArea final : public KtIStorageArea {
public:
  KtIStorageSystem* createSystem(KtIAllocPool& pool) override { return ktPoolNew<KtStorageSystem>(&pool); }
};
} // namespace

KtIStorageArea& KtStorageSystem::area() {
  static StorageArea area;
  return area;
}

KtStorageSystem::~KtStorageSystem() { (void)shutdown(); }

KtErrorCode KtStorageSystem::initialise(KtApplicationModule& module) {
  if (m_manager != nullptr) return KtError::setLast(KtErr::kAlreadyStarted);
  KtMemoryMapManager* maps = module.getMemoryMapManager();
  m_pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_STORAGE") : nullptr;
  if (m_pool == nullptr) return KtError::setLast(KtErr::kMissingObject);
  void* block = m_pool->allocateAligned(sizeof(KtStorageManager), alignof(KtStorageManager));
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_manager = new (block) KtStorageManager(m_pool, false);
  return 0;
}

KtErrorCode KtStorageSystem::update() {
  ++m_frames;
  return 0;
}

KtErrorCode KtStorageSystem::shutdown() {
  if (m_manager == nullptr) return KtErr::kMissingObject;
  m_manager->~KtStorageManager();
  ktPoolFree(m_pool, m_manager);
  m_manager = nullptr;
  return 0;
}

// The process-wide directory holder and its entry points.
#include "base/messaging/kt_object_directory.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_object_directory_store.h"
#include "base/messaging/kt_object_handle.h"

#include <atomic>

namespace {

struct DirectoryHolder {
  std::atomic<KtObjectDirectoryStore*> store{nullptr};
  KtIAllocPool* nodePool = nullptr;
  KtIAllocPool* namePool = nullptr;
  KtMutex mutex;
  // The store outlives static destruction on purpose: the pools it came from may already be
  // gone at exit, and objects with static lifetime may still unregister.
};

DirectoryHolder& holder() {
  static DirectoryHolder s_holder;
  return s_holder;
}

} // namespace

KtErrorCode KtObjectDirectory::init(KtIAllocPool* nodePool, KtIAllocPool* namePool) {
  DirectoryHolder& h = holder();
  KtMutexLock lock(h.mutex);
  if (h.store.load()) return KtError::setLast(KtErr::kAlreadyStarted);
  auto* store = ktPoolNew<KtObjectDirectoryStore>(nodePool, nodePool, namePool);
  if (!store) return KtError::setLast(KtErr::kNoMemory);
  h.nodePool = nodePool;
  h.namePool = namePool;
  h.store.store(store);
  return 0;
}

KtErrorCode KtObjectDirectory::shutdown() {
  DirectoryHolder& h = holder();
  KtMutexLock lock(h.mutex);
  KtObjectDirectoryStore* store = h.store.load();
  if (store == nullptr) return 0;
  if (store->objectCount() != 0) return KtError::setLast(KtErr::kFailed);
  h.store.store(nullptr);
  ktPoolDelete(h.nodePool, store);
  h.nodePool = nullptr;
  h.namePool = nullptr;
  return 0;
}

KtObjectDirectoryStore* KtObjectDirectory::getStore() { return holder().store.load(); }

void KtObjectDirectory::findById(KtObjectHandle& out, const KtDirectoryId* id) {
  out = KtObjectHandle(getStore(), id);
}

void KtObjectDirectory::findByName(KtObjectHandle& out, const char* name) {
  out = KtObjectHandle(getStore(), name);
}

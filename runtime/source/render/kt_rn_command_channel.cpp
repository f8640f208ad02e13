// Proxy allocation under the pool lock; posting is the queue's.
#include "render/kt_rn_command_channel.h"

#include "base/core/kt_log.h"
#include "render/kt_rn_resource_registry.h"

#include <new>

KtRnCommandChannel::KtRnCommandChannel(KtIAllocPool* allocator, uint32_t maxObjects, uint32_t queueSize,
                                       KtRnResourceRegistry* registry)
    : m_allocator(allocator), m_registry(registry), m_queue(allocator, queueSize), m_proxyPool(allocator, maxObjects, "KtRnProxyObject") {}

KtRnProxyObject* KtRnCommandChannel::createProxy(const KtObjectTypeInfo* type) {
  void* block = nullptr;
  {
    KtMutexLock lock(m_proxyLock);
    block = m_proxyPool.allocateAligned(sizeof(KtRnProxyObject), alignof(KtRnProxyObject));
  }
  if (block == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no memory for a render proxy");
    return nullptr;
  }
  return new (block) KtRnProxyObject{nullptr, type};
}

void KtRnCommandChannel::releaseProxy(KtRnProxyObject* proxy) {
  if (proxy == nullptr) return;
  KtMutexLock lock(m_proxyLock);
  // A slot or an allocator block: the pool routes either back; nothing to tell the caller.
  (void)m_proxyPool.deallocate(proxy);
}

KtRnResource* KtRnCommandChannel::findResourceById(uint64_t id) {
  return m_registry != nullptr ? m_registry->findById(id) : nullptr;
}

KtRnResource* KtRnCommandChannel::findResourceByName(const char* name) {
  return m_registry != nullptr ? m_registry->findByName(name) : nullptr;
}

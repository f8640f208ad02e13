// The update side's door to the renderer: proxies from a fixed pool and commands into the queue.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_object_pool.h"

class KtRnResource;
class KtRnResourceRegistry;

class KtRnCommandChannel {
public:
  // maxObjects proxy slots ("KtRnProxyObject") and a queue of queueSize bytes, both from allocator.
  // registry answers the update side's resource lookups (none answer without one).
  KtRnCommandChannel(KtIAllocPool* allocator, uint32_t maxObjects, uint32_t queueSize,
                     KtRnResourceRegistry* registry = nullptr);
  virtual ~KtRnCommandChannel() = default;
  KtRnCommandChannel(const KtRnCommandChannel&) = delete;
  KtRnCommandChannel& operator=(const KtRnCommandChannel&) = delete;

  // {null, type} from the pool, or from the allocator when the pool is full; null without memory.
  // The pool is shared with the render thread's releases, hence the lock.
  virtual KtRnProxyObject* createProxy(const KtObjectTypeInfo* type);
  // Payload space of a command whose header is written; null (28) when it can never fit.
  virtual void* postCommand(uint32_t kind, KtRnProxyObject* proxy, uint32_t payloadSize) {
    return m_queue.post(kind, proxy, payloadSize);
  }
  // The registry's live resource of that asset id or name; null when none (or no registry).
  virtual KtRnResource* findResourceById(uint64_t id);
  virtual KtRnResource* findResourceByName(const char* name);
  void setResourceRegistry(KtRnResourceRegistry* registry) { m_registry = registry; }
  // Render thread: a proxy whose destroy has been carried out goes back where it came from.
  void releaseProxy(KtRnProxyObject* proxy);

  KtRnCommandQueue& queue() { return m_queue; }
  KtRnSlotPool& proxyPool() { return m_proxyPool; }
  KtIAllocPool* allocator() const { return m_allocator; }

private:
  KtIAllocPool* m_allocator;
  KtRnResourceRegistry* m_registry;
  KtRnCommandQueue m_queue;
  KtRnObjectPool<KtRnProxyObject> m_proxyPool;
  KtMutex m_proxyLock;
};

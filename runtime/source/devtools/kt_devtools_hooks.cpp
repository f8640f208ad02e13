// Registers the developer tools' part of the application's start-up and tick: the allocation
// tracker (when the configuration asks for it) and the trace output with its per-frame poll.
#include "base/app/kt_application.h"
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "devtools/kt_debug_tty.h"
#include "devtools/kt_memory_tracker.h"

#include <new>

namespace {

// The hook types are opaque: connection must really point to a KtDnetConnection, and the returned
// pointer must go back to destroyTracker with the same pool. Null means the pool had no memory.
void* createTracker(KtIAllocPool* pool, KtConfigStore* config, void* connection) {
  void* block = pool->allocateAligned(sizeof(KtMemoryTracker), alignof(KtMemoryTracker));
  if (block == nullptr) return nullptr;
  auto* tracker = new (block) KtMemoryTracker;
  (void)tracker->setConnection(static_cast<KtDnetConnection*>(connection));
  // These defaults, stalling on and a stack limit of 0, apply when there is no configuration.
  bool stall = true;
  int32_t stackMax = 0;
  if (config != nullptr) {
    (void)config->getBool("MemoryTracker.stallOnBufferOverrun", stall, true);
    (void)config->getInt("MemoryTracker.stackMax", stackMax, 0);
  }
  tracker->setStallOnBufferOverrun(stall);
  tracker->setStackMax(stackMax);
  (void)tracker->marker("marker:application:begin");
  return tracker;
}

// Mirrors the placement new in createTracker: destructor first, then the block returns to the
// pool. The tracker must not be null.
void destroyTracker(void* tracker, KtIAllocPool* pool) {
  auto* object = static_cast<KtMemoryTracker*>(tracker);
  object->~KtMemoryTracker();
  (void)pool->deallocate(object);
}

KtErrorCode initialiseTrace(KtIAllocPool* pool, void* connection, KtConfigStore* config) {
  return KtDebugTTY::instance().initialise(pool, static_cast<KtDnetConnection*>(connection), config);
}

void pollTrace() { KtDebugTTY::instance().pollLinkState(); }

// The variable exists so that its initialiser runs during static initialisation, which hands the
// four functions to KtApplication without any explicit call.
const bool g_registered = [] {
  KtApplication::DevtoolsHooks hooks;
  hooks.createTracker = &createTracker;
  hooks.destroyTracker = &destroyTracker;
  hooks.initialiseTrace = &initialiseTrace;
  hooks.pollTrace = &pollTrace;
  KtApplication::setDevtoolsHooks(hooks);
  return true;
}();

} // namespace

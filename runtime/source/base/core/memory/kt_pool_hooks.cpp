// The child-pool hooks.
#include "base/core/memory/kt_pool_hooks.h"

namespace {
// Holds one process-wide pair of callbacks that subPoolCreated and subPoolDestroyed forward to;
// install replaces both, and an empty one turns its notification into a no-op.
KtPoolHooks::Hook g_created;
KtPoolHooks::Hook g_destroyed;
} // namespace

void KtPoolHooks::install(const Hook& created, const Hook& destroyed) {
  g_created = created;
  g_destroyed = destroyed;
}

void KtPoolHooks::subPoolCreated(KtIAllocPool* parent, KtIAllocPool* pool) {
  if (!g_created.isEmpty()) g_created(parent, pool);
}

void KtPoolHooks::subPoolDestroyed(KtIAllocPool* parent, KtIAllocPool* pool) {
  if (!g_destroyed.isEmpty()) g_destroyed(parent, pool);
}

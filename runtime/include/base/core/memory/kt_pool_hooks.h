// Two process-wide optional hooks told of pools built inside another pool's memory at run time
// (the sound code's child heaps, the host-link queues, the worker sets' job pools): once built,
// and once their memory went back. Empty unless a memory tracker installs them.
#pragma once

#include "base/containers/kt_delegate.h"

class KtIAllocPool;

namespace KtPoolHooks {
// (parent pool, child pool).
using Hook = KtDelegate<void(KtIAllocPool*, KtIAllocPool*)>;
// Set before other threads build pools; empty delegates remove the hooks.
void install(const Hook& created, const Hook& destroyed);
void subPoolCreated(KtIAllocPool* parent, KtIAllocPool* pool);
void subPoolDestroyed(KtIAllocPool* parent, KtIAllocPool* pool);
} // namespace KtPoolHooks

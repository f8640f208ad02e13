// Two process-wide optional hooks told of child pools that subsystems build at run time (the
// storage manager's, the sound code's): after construction and before destruction. Empty unless
// a memory tracker installs them.
#pragma once

#include "base/containers/kt_delegate.h"

class KtIAllocPool;

namespace KtPoolHooks {
// (parent pool, child pool).
using Hook = KtDelegate<void(KtIAllocPool*, KtIAllocPool*)>;
// Set before other threads build pools; empty delegates remove the hooks.
void install(const Hook& created, const Hook& destroyed);
void poolCreated(KtIAllocPool* parent, KtIAllocPool* pool);
void poolDestroyed(KtIAllocPool* parent, KtIAllocPool* pool);
} // namespace KtPoolHooks

// The process-wide holder of the object directory store, built on first use.
#pragma once

#include "base/core/kt_error.h"
#include "base/messaging/kt_directory_id.h"

class KtIAllocPool;
class KtObjectDirectoryStore;
class KtObjectHandle;

namespace KtObjectDirectory {
// Builds the store in the node pool; 12 when it cannot be had, 37 when a store exists.
[[nodiscard]] KtErrorCode init(KtIAllocPool* nodePool, KtIAllocPool* namePool);
// Destroys the store and gives it back to its pool, so that those pools may go (an engine
// shut down and started again); 88 (the store stays) while any name is still registered.
[[nodiscard]] KtErrorCode shutdown();
// Null until init.
KtObjectDirectoryStore* getStore();
// A null handle when nothing is registered (or no store exists).
void findById(KtObjectHandle& out, const KtDirectoryId* id);
void findByName(KtObjectHandle& out, const char* name);
} // namespace KtObjectDirectory

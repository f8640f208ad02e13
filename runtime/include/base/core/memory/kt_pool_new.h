// Constructing and destroying one object in a pool's block, and giving raw blocks back: what every
// owner of pooled memory needs.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

#include <new>

// Gives block back to pool where a refusal changes nothing for the caller: the pool has already
// reported a block that is not its own (its report stands), and the caller lets go of it either way.
inline void ktPoolFree(KtIAllocPool* pool, void* block) {
  if (pool != nullptr) (void)pool->deallocate(block);
}

// A T built in a block of pool; null when there is no pool or the pool refused (its report stands).
template <class T, class... Args>
T* ktPoolNew(KtIAllocPool* pool, Args&&... args) {
  if (pool == nullptr) return nullptr;
  void* block = pool->allocateAligned(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
  return block == nullptr ? nullptr : new (block) T(static_cast<Args&&>(args)...);
}

// Destroys object and gives its block back to pool; null does nothing.
template <class T>
void ktPoolDelete(KtIAllocPool* pool, T* object) {
  if (object == nullptr) return;
  object->~T();
  ktPoolFree(pool, object);
}

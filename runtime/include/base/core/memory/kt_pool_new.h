// Constructing and destroying one object in a pool's block: what every owner of pooled objects needs.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

#include <new>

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
  if (pool != nullptr) (void)pool->deallocate(object);
}

// The body of the usual module factory, for the source files that define factories.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/module/kt_module.h"

#include <new>

template <class Module>
KtModule* KtModuleFactoryOf<Module>::create(KtIAllocPool* pool) {
  constexpr uint32_t alignment = alignof(Module) < 4 ? 4 : alignof(Module);
  void* block = pool->allocateAligned(sizeof(Module), alignment);
  return block == nullptr ? nullptr : new (block) Module();
}

// Registering a node class's pooled factory with the UI module: what every game node class
// needs once, while its UI system starts.
#pragma once

#include "ui/kt_component_pool.h"
#include "world/ui/kt_ui_module.h"

template <class T>
KtErrorCode KtUIModule::registerComponentType(uint32_t count) {
  using Pool = KtComponentPool<T>;
  KtIAllocPool* pool = getUIPool();
  void* block = pool != nullptr ? pool->allocateAligned(sizeof(Pool), alignof(Pool)) : nullptr;
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  Pool* factory = new (block) Pool(this, T::kTypeCode, count);
  const KtErrorCode code = registerComponentPool(factory);
  if (code == 0) return 0;  // the registry owns it now
  factory->~Pool();
  (void)pool->deallocate(block);
  return KtError::setLast(code);
}

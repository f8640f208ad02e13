// Fixed pools of one renderer class (proxies, resources): the engine's fixed-block pool with
// the block size named by the class.
#pragma once

#include "base/core/memory/kt_fixed_block_pool.h"

using KtRnSlotPool = KtFixedBlockPool;

template <class T>
class KtRnObjectPool final : public KtFixedBlockPool {
public:
  KtRnObjectPool(KtIAllocPool* parent, uint32_t capacity, const char* name)
      : KtFixedBlockPool(parent, static_cast<uint32_t>(sizeof(T)), capacity, name) {}
};

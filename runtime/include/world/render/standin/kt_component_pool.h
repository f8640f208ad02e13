// Stand-in for the UI framework's component pool: a fixed-block pool of one component class
// whose blocks are rounded to 16 bytes; other sizes and overflow go to the fallback allocator.
// The UI framework's pool replaces it.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_fixed_block_pool.h"

#include <cstdint>

class KtIAllocPool;

class KtComponentPool {
public:
  // isValid() false when the block area cannot be had.
  KtComponentPool(KtIAllocPool* fallback, const char* name, uint32_t blockSize, uint32_t blockCount);
  KtComponentPool(const KtComponentPool&) = delete;
  KtComponentPool& operator=(const KtComponentPool&) = delete;

  bool isValid() const { return blockCount == 0 || m_pool.slotCapacity() != 0; }
  // A free block for a size that rounds to blockSize, else (and when none is free) the fallback's.
  void* allocate(uint32_t size);
  void free(void* block);
  // The pool report ("<title>\nPool     : <name>\nCapacity : ... bytes ...").
  void report(const char* title, char* out, uint32_t capacity) { m_pool.report(title, out, capacity); }
  uint32_t getUsedBlocks() const { return m_pool.usedSlots(); }

  const uint32_t blockSize;
  const uint32_t blockCount;

private:
  KtFixedBlockPool m_pool;
};

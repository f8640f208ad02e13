// Stand-in for the UI framework's component pool: fixed blocks on a free list; other sizes and
// overflow go to the fallback allocator. The UI framework's pool replaces it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtComponentPool {
public:
  // 12 from isValid() false when the block area cannot be had.
  KtComponentPool(KtIAllocPool* fallback, const char* name, uint32_t blockSize, uint32_t blockCount);
  ~KtComponentPool();
  KtComponentPool(const KtComponentPool&) = delete;
  KtComponentPool& operator=(const KtComponentPool&) = delete;

  bool isValid() const { return blockCount == 0 || m_blocks != nullptr; }
  // A free block for size == blockSize, else (and when none is free) the fallback's; null when both refuse.
  void* allocate(uint32_t size);
  void free(void* block);
  // The pool report ("<title>\nPool     : <name>\nCapacity : ... bytes ...").
  void report(const char* title, char* out, uint32_t capacity) const;
  uint32_t getUsedBlocks() const { return m_used; }

  const uint32_t blockSize;
  const uint32_t blockCount;

private:
  KtIAllocPool* m_fallback;
  const char* m_name;
  uint8_t* m_blocks = nullptr;
  void* m_freeList = nullptr;
  uint32_t m_used = 0;
};

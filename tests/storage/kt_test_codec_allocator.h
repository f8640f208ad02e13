// A counting, limited heap allocator for codec links in tests: live blocks must be 0 after a test.
#pragma once

#include "storage/chain/kt_codec_allocator.h"

#include <cstdlib>
#include <map>

struct KtTestCodecHeap {
  size_t limit = size_t(1) << 26;  // blocks larger than this are refused
  int failAfter = -1;              // refuse the allocation with this index (0 = first)
  int allocations = 0;
  std::map<void*, size_t> live;

  KtCodecAllocator allocator() {
    KtCodecAllocator a;
    a.allocate = [](void* pool, size_t size, size_t alignment) -> void* {
      auto* heap = static_cast<KtTestCodecHeap*>(pool);
      if (size > heap->limit || heap->allocations++ == heap->failAfter) return nullptr;
      void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
      heap->live[p] = size;
      return p;
    };
    a.release = [](void* pool, void* block) {
      static_cast<KtTestCodecHeap*>(pool)->live.erase(block);
      free(block);
    };
    a.pool = this;
    return a;
  }
};

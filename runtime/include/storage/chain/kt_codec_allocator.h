// What the LZMA and zlib links need of an allocator: two C-style hooks over an engine pool,
// which is also the shape both codecs' own allocation callbacks take.
#pragma once

#include <cstddef>

struct KtCodecAllocator {
  void* (*allocate)(void* pool, size_t size, size_t alignment) = nullptr;  // null when exhausted
  void (*release)(void* pool, void* block) = nullptr;
  void* pool = nullptr;

  void* allocateBlock(size_t size, size_t alignment) const { return allocate(pool, size, alignment); }
  void releaseBlock(void* block) const {
    if (block != nullptr) release(pool, block);
  }
};

// Codec state is made of pointers and 32-bit tables: blocks handed to the codecs keep this alignment.
inline constexpr size_t kKtCodecAlignment = 16;

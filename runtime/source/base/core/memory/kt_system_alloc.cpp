// C-heap allocation: malloc for small alignments, posix_memalign above; anonymous mappings for
// whole pages.
#include "base/core/memory/kt_system_alloc.h"

#include <cstdlib>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace KtSystemAlloc {

void* allocate(uint32_t size, uint32_t alignment) {
  if (alignment <= 3) return malloc(size);
  // posix_memalign wants a multiple of the pointer size; a larger power of two still satisfies the caller
  size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  void* block = nullptr;
  if (posix_memalign(&block, a, size) != 0) return nullptr;
  return block;
}

void free(void* block) { ::free(block); }

namespace {
// munmap needs the length, and a header beside the block would commit a page: the lengths of
// the mapped blocks are kept here instead. A few hundred at most (one per reserved pool).
struct PageBlock {
  void* address;
  size_t length;
};
std::mutex s_pageLock;
PageBlock* s_pageBlocks = nullptr;  // never freed: pools may give their blocks back during exit
size_t s_pageCount = 0;
size_t s_pageCapacity = 0;

bool roomForOneMore() {
  if (s_pageCount < s_pageCapacity) return true;
  const size_t capacity = s_pageCapacity == 0 ? 64 : s_pageCapacity * 2;
  void* grown = realloc(s_pageBlocks, capacity * sizeof(PageBlock));
  if (grown == nullptr) return false;
  s_pageBlocks = static_cast<PageBlock*>(grown);
  s_pageCapacity = capacity;
  return true;
}
} // namespace

size_t pageSize() {
  static const size_t s_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return s_size;
}

void* allocatePages(size_t size) {
  if (size == 0) return nullptr;
  const size_t page = pageSize();
  if (size > SIZE_MAX - page) return nullptr;
  const size_t length = (size + page - 1) / page * page;
  std::lock_guard<std::mutex> lock(s_pageLock);
  if (!roomForOneMore()) return nullptr;
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  s_pageBlocks[s_pageCount++] = PageBlock{block, length};
  return block;
}

bool freePages(void* block) {
  if (block == nullptr || reinterpret_cast<uintptr_t>(block) % pageSize() != 0) return false;
  std::lock_guard<std::mutex> lock(s_pageLock);
  for (size_t i = 0; i < s_pageCount; ++i) {
    if (s_pageBlocks[i].address != block) continue;
    (void)munmap(block, s_pageBlocks[i].length);
    s_pageBlocks[i] = s_pageBlocks[--s_pageCount];
    return true;
  }
  return false;
}

} // namespace KtSystemAlloc

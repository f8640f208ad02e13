// C-heap allocation: malloc for small alignments, posix_memalign above.
#include "base/core/memory/kt_system_alloc.h"

#include <cstdlib>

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

} // namespace KtSystemAlloc

// The C-heap allocation under the system pools.
#pragma once

#include <cstdint>

namespace KtSystemAlloc {
// The C allocator for alignments up to 3, an aligned allocation above; null on failure.
void* allocate(uint32_t size, uint32_t alignment);
// The C free; null is allowed.
void free(void* block);
} // namespace KtSystemAlloc

// The C-heap allocation under the system pools, and whole pages for pool reservations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KtSystemAlloc {
// The C allocator for alignments up to 3, an aligned allocation above; null on failure.
void* allocate(uint32_t size, uint32_t alignment);
// The C free; null is allowed.
void free(void* block);

// Size of the pages allocatePages hands out.
size_t pageSize();
// Whole zeroed pages straight from the kernel, page-aligned: no allocator header sits beside the
// block, so nothing of it is committed until it is written. Null for size 0 or on failure.
void* allocatePages(size_t size);
// Gives back a block of allocatePages and answers true; any other pointer (null included) is
// left alone and answers false.
bool freePages(void* block);
} // namespace KtSystemAlloc

// Address and size rounding shared by the pools of this folder.
#pragma once

#include <cstdint>

namespace KtMemoryAlign {
// value rounded up to a multiple of alignment, a power of two (at least 1).
inline uint64_t roundUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
} // namespace KtMemoryAlign

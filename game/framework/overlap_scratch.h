// The stack scratch of a trigger's overlap query: its size, the geometries it has room for and
// the overlap flags the triggers ask with.
#pragma once

#include <cstdint>

namespace OverlapScratch {
inline constexpr uint32_t kFlags = 7;
inline constexpr uint32_t kBytes = 1024;
inline constexpr uint32_t kMaxOverlaps = 64;  // half the scratch: room for the pool's own words
} // namespace OverlapScratch

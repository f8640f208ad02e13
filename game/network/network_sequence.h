// The wrap-around order of the transport's 12-bit sequence numbers.
#pragma once

#include <cstdint>

namespace NetworkSequence {
// a before b: a < b, unless they lie more than 2048 apart, when the order is wrapped (a > b).
// Equal numbers are not before each other.
inline bool isBefore(uint32_t a, uint32_t b) {
  const uint32_t d = a > b ? a - b : b - a;
  return d > 4096 - d ? a > b : a < b;
}
} // namespace NetworkSequence

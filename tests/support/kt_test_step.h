// The fixed step that simulation tests advance by, and the byte hash their golden values use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kt_test {
inline constexpr float kDt = 1.0f / 60.0f;

// FNV-1a over n bytes, continuing from h.
inline uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
} // namespace kt_test

// SHA-256 digest (FIPS 180-4) for checking stored data; portable code (its message schedule in
// vector instructions where the processor has AVX2), no allocation.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

class KtSha256 {
public:
  static constexpr size_t kDigestSize = 32;

  // Forgets any partial digest; the next update starts a new message.
  void reset() { m_started = false; }
  // The first update after a reset initialises the context.
  [[nodiscard]] KtErrorCode update(const void* data, size_t length);
  // Writes the digest and ends the message; leaves out untouched when nothing was hashed since reset.
  [[nodiscard]] KtErrorCode final(uint8_t out[kDigestSize]);

  // One-shot convenience over update and final.
  static void digest(const void* data, size_t length, uint8_t out[kDigestSize]);

private:
  void compress(const uint8_t* blocks, size_t blockCount);

  uint32_t m_state[8] = {};
  uint64_t m_length = 0;  // bytes hashed so far
  uint8_t m_buffer[64] = {};
  uint32_t m_buffered = 0;
  bool m_started = false;
};

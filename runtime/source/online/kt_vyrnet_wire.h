// Byte-level helpers of the online payload format, shared by the kinds' bodies and the
// archives: waited stream transfers, numbers in a byte order, what the stream can still give,
// and the nesting guard of the readers.
#pragma once

#include "base/core/kt_error.h"
#include "base/io/kt_stream.h"

#include <cstdint>
#include <cstring>

namespace KtVyrnetWire {
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
// Containers nest at most this deep in a payload that is read.
inline constexpr uint32_t kMaxNesting = 32;

[[nodiscard]] inline KtErrorCode write(KtStream& stream, const void* data, uint32_t length) {
  KtErrorCode code = stream.writeAsync(data, length);
  return code == KtErr::kPending ? stream.wait(kWaitForever) : code;
}

[[nodiscard]] inline KtErrorCode read(KtStream& stream, void* data, uint32_t length, uint32_t waitMs = kWaitForever) {
  KtErrorCode code = stream.readExactAsync(data, length);
  return code == KtErr::kPending ? stream.wait(waitMs) : code;
}

template <class T>
T swapped(T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (uint32_t i = 0; i < sizeof(T) / 2; ++i) {
    uint8_t b = bytes[i];
    bytes[i] = bytes[sizeof(T) - 1 - i];
    bytes[sizeof(T) - 1 - i] = b;
  }
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// A number of 1, 2, 4 or 8 bytes (floats by their bits) in the byte order.
template <class T>
[[nodiscard]] KtErrorCode writeNumber(uint32_t byteOrder, KtStream& stream, T value) {
  if (byteOrder != 1) value = swapped(value);
  return write(stream, &value, sizeof(T));
}

template <class T>
[[nodiscard]] KtErrorCode readNumber(uint32_t byteOrder, KtStream& stream, T& value) {
  T raw;
  if (KtErrorCode code = read(stream, &raw, sizeof(T))) return code;
  value = byteOrder != 1 ? swapped(raw) : raw;
  return 0;
}

// Bytes the stream can still give; a stream that knows no size gives no bound.
inline uint64_t bytesLeft(KtStream& stream) {
  if (!stream.isSeekable()) return ~0ull;
  uint64_t size = stream.getSize();
  uint64_t at = stream.tell();
  return size > at ? size - at : 0;
}

// One level of container being read on this thread; ok() is false past kMaxNesting.
class NestingGuard {
public:
  NestingGuard() { ++s_depth; }
  ~NestingGuard() { --s_depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool ok() const { return s_depth <= kMaxNesting; }

private:
  static thread_local uint32_t s_depth;
};
} // namespace KtVyrnetWire

// Writer of the render-command records models draw with: a 16-bit opcode at a 4-byte boundary,
// then its operands (addresses pointer-wide, sizes and values 32-bit).
#pragma once

#include <cstdint>
#include <cstring>

namespace KtRnRenderOp {
inline constexpr uint16_t kSetState = 11;
inline constexpr uint16_t kCall = 37;
inline constexpr uint16_t kEnd = 40;
inline constexpr uint16_t kCallOnce = 41;  // skipped when it is the stream the previous 41 called
inline constexpr uint16_t kSetInstanceParameters = 47;
inline constexpr uint16_t kSetParameterValue = 54;  // 16, slot, then 16 bytes at the next 16-byte boundary
} // namespace KtRnRenderOp

struct KtRnRenderCommandWriter {
  static constexpr uint32_t kEndSize = 4;
  uint8_t* base;
  uint32_t used;
  uint32_t capacity;

  // An address and a size; false (nothing written) when it would leave no room for the end.
  bool put(uint16_t op, const void* address, uint32_t size) {
    if (used + 4 + sizeof(address) + 4 + kEndSize > capacity) return false;
    word(op);
    std::memcpy(base + used, &address, sizeof(address));
    used += uint32_t(sizeof(address));
    std::memcpy(base + used, &size, 4);
    used += 4;
    return true;
  }
  bool put(uint16_t op, uint32_t value) {
    if (used + 8 + kEndSize > capacity) return false;
    word(op);
    std::memcpy(base + used, &value, 4);
    used += 4;
    return true;
  }
  // Closes the block; the bytes written.
  uint32_t end() {
    if (used + kEndSize <= capacity) word(KtRnRenderOp::kEnd);
    return used;
  }

private:
  void word(uint16_t op) {
    const uint32_t w = op;
    std::memcpy(base + used, &w, 4);
    used += 4;
  }
};

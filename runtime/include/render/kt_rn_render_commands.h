// Writer of the render-command records models draw with: a 16-bit opcode at a 4-byte boundary,
// then its operands (addresses pointer-wide, sizes and values 32-bit).
#pragma once

#include <cstdint>
#include <cstring>

namespace KtRnRenderOp {
inline constexpr uint16_t kDrawIndexed = 6;  // first index, triangle count, base vertex
inline constexpr uint16_t kVertexBuffer = 9;  // stream | stride << 8, offset, 0, buffer
inline constexpr uint16_t kIndexBuffer = 10;
inline constexpr uint16_t kSetState = 11;
inline constexpr uint16_t kCall = 37;
inline constexpr uint16_t kEnd = 40;
inline constexpr uint16_t kCallOnce = 41;  // skipped when it is the stream the previous 41 called
inline constexpr uint16_t kVertexConstantsInline = 43;  // slot, count, then count vec4s at the next 16-byte boundary
inline constexpr uint16_t kPixelConstantsInline = 44;
inline constexpr uint16_t kSetInstanceParameters = 47;
inline constexpr uint16_t kVertexConstantBlockInline = 51;  // block, size, then size bytes at the next 16-byte boundary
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
  // A draw of a vertex and index buffer pair: its stream-0 binding, its buffers, triangle lists and
  // count triangles from the first index; false (nothing written) when it does not fit.
  bool putIndexedDraw(const void* vertices, uint32_t stride, const void* indices, uint32_t count) {
    if (used + 20 + 12 + 24 + 16 + kEndSize > capacity) return false;
    word(KtRnRenderOp::kVertexBuffer);
    value(stride << 8);
    value(0);
    value(0);
    address(vertices);
    word(KtRnRenderOp::kIndexBuffer);
    address(indices);
    (void)put(KtRnRenderOp::kSetState, 4);  // triangle lists
    word(KtRnRenderOp::kDrawIndexed);
    value(0);
    value(count);
    value(0);
    return true;
  }
  // registers vec4s copied into the block for the vertex or pixel slot; false when they do not fit.
  bool putConstants(bool vertex, uint32_t slot, const void* data, uint32_t registers) {
    const uint32_t at = (used + 12 + 15) & ~15u;
    if (at + registers * 16 + kEndSize > capacity) return false;
    word(vertex ? KtRnRenderOp::kVertexConstantsInline : KtRnRenderOp::kPixelConstantsInline);
    value(slot);
    value(registers);
    std::memset(base + used, 0, at - used);
    std::memcpy(base + at, data, registers * 16);
    used = at + registers * 16;
    return true;
  }
  // An address and a size followed, at the next 16-byte boundary, by size bytes of data; false
  // (nothing written) when they do not fit.
  bool putInline(uint16_t op, const void* address, const void* data, uint32_t size) {
    const uint32_t at = (used + 4 + uint32_t(sizeof(address)) + 4 + 15) & ~15u;
    if (uint64_t(at) + size + kEndSize > capacity) return false;
    (void)put(op, address, size);
    std::memset(base + used, 0, at - used);
    std::memcpy(base + at, data, size);
    used = at + size;
    return true;
  }
  // Closes the block; the bytes written.
  uint32_t end() {
    if (used + kEndSize <= capacity) word(KtRnRenderOp::kEnd);
    return used;
  }

private:
  void value(uint32_t v) {
    std::memcpy(base + used, &v, 4);
    used += 4;
  }
  void address(const void* a) {
    std::memcpy(base + used, &a, sizeof(a));
    used += uint32_t(sizeof(a));
  }
  void word(uint16_t op) {
    const uint32_t w = op;
    std::memcpy(base + used, &w, 4);
    used += 4;
  }
};

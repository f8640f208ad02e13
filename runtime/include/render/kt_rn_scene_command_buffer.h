// A scene's set-up command buffer: records appended at the write offset, each starting with a
// u16 command number, read back by the render-command interpreter.
#pragma once

#include <cstdint>

class KtGfxConstantBlock;

// Opcodes of the set-up streams the renderer writes.
namespace KtRnCommandOp {
inline constexpr uint16_t kViewport = 13;
inline constexpr uint16_t kEnd = 40;
inline constexpr uint16_t kPixelConstantBlock = 50;
inline constexpr uint16_t kVertexConstantBlock = 51;
} // namespace KtRnCommandOp

struct KtRnSceneCommandBuffer {
  uint8_t* base = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;

  // size bytes at the offset rounded up to align; null when they do not fit (nothing moves).
  void* append(uint32_t size, uint32_t align = 4) {
    const uint64_t at = (uint64_t(used) + align - 1) & ~uint64_t(align - 1);
    if (base == nullptr || at + size > capacity) return nullptr;
    used = uint32_t(at + size);
    return base + at;
  }
  // The offset rounded up to align, within the capacity.
  void alignTo(uint32_t align) {
    const uint64_t at = (uint64_t(used) + align - 1) & ~uint64_t(align - 1);
    used = at > capacity ? capacity : uint32_t(at);
  }
};

// A constant block's upload: this record, then the block's bytes at the next 16-byte boundary.
// The block's pointer takes two operand words, low first.
struct KtRnConstantBlockCommand {
  uint16_t command;
  uint16_t padding;
  uint32_t block[2];
  uint32_t size;

  static KtRnConstantBlockCommand make(uint16_t command, KtGfxConstantBlock* block, uint32_t size) {
    const uint64_t address = uint64_t(uintptr_t(block));
    return {command, 0, {uint32_t(address), uint32_t(address >> 32)}, size};
  }
  KtGfxConstantBlock* pointer() const {
    return reinterpret_cast<KtGfxConstantBlock*>(uintptr_t(uint64_t(block[1]) << 32 | block[0]));
  }
};
static_assert(sizeof(KtRnConstantBlockCommand) == 16);

// Sets the viewport: 28 bytes.
struct KtRnViewportCommand {
  uint16_t command;
  uint16_t padding;
  int32_t rect[4];
  float depthRange[2];
};
static_assert(sizeof(KtRnViewportCommand) == 28);

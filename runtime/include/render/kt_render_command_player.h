// The render command-buffer player: replays recorded command buffers (a u16 opcode at each
// 4-byte position, then u32 operand words; pointers take two words, low first) on the graphics
// device, sending a setting only when it differs from the one kept in the caller's state.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxSamplerState;

// A buffer as scenes, materials and nested commands name it; played only when data and size
// are both non-zero.
struct KtRenderCommandBuffer {
  uint32_t word0 = 0;
  const uint8_t* data = nullptr;
  uint32_t word2 = 0;
  uint32_t size = 0;
};

// An entry of the caller's texture table: kind 1 to 8 (the pixel texture opcodes' order),
// the texture object, its sampler state.
struct KtRenderTextureEntry {
  uint32_t kind = 0;
  void* texture = nullptr;
  KtGfxSamplerState* sampler = nullptr;
};

// A texture held in an instance parameter block: one 16-byte register, so it has no room for a
// sampler (the material's stays). Kind 0 or no texture leaves the material's texture bound.
struct KtRenderBlockTexture {
  uint32_t kind = 0;
  uint32_t reserved = 0;
  void* texture = nullptr;
};
static_assert(sizeof(KtRenderBlockTexture) == 16);

// A program's table of slots for the symbolic indices; an entry of -1 names no slot.
struct KtRenderRemapTable {
  uint32_t count = 0;
  const int32_t* slots = nullptr;
};

// What one batch of buffers shares: the kept settings and the caller's tables. Made next to the
// player for one batch; nested buffers use the same.
struct KtRenderCommandState {
  static constexpr uintptr_t kUnset = ~uintptr_t(0);
  static constexpr uint32_t kSlots = 16;

  KtRenderTextureEntry* const* textures = nullptr;
  uint32_t textureCount = 0;  // entries beyond it do nothing
  const uint8_t* constantBase = nullptr;
  uint32_t constantWord = 0;
  uintptr_t vertexProgram = kUnset;
  uintptr_t vertexBuffer[3] = {kUnset, kUnset, kUnset};  // buffer, stride, offset
  uintptr_t indexBuffer = kUnset;
  uintptr_t pixelProgram = kUnset;
  uintptr_t pixelTextures[kSlots];
  uintptr_t vertexTextures[kSlots];
  uintptr_t pixelSamplers[kSlots];
  uintptr_t vertexSamplers[kSlots];
  uint32_t primitive = 4;
  const KtRenderRemapTable* remapA = nullptr;
  const KtRenderRemapTable* remapB = nullptr;
  uintptr_t lastListA = kUnset;
  uintptr_t lastListB = kUnset;
  uint32_t lastWord = 0;
  uint32_t depth = 0;  // nesting of the buffer being played

  KtRenderCommandState();
};

class KtRenderCommandPlayer {
public:
  static constexpr uint32_t kOpcodes = 70;
  static constexpr uint32_t kMaxNesting = 16;

  // Plays the buffer and answers the result of the command that ended it (0 for an end
  // command). A command running past the buffer's size, an opcode without a handler or nesting
  // deeper than kMaxNesting ends the play with 86 and a log line.
  [[nodiscard]] KtErrorCode run(KtGfx* device, const KtRenderCommandBuffer& buffer, KtRenderCommandState& state) const;

  // The device's texture operation for a binding kind (1 to 8); kinds the stage has no operation
  // for do nothing.
  static void setPixelTexture(KtGfx* device, uint32_t kind, int32_t unit, void* texture);
  static void setVertexTexture(KtGfx* device, uint32_t kind, int32_t unit, void* texture);

  // The built-in constant block of opcode 57: identity rows and unit colours, first word -1.
  static const float* defaultBlock();
};

// The command-buffer player: one handler per opcode, operands read through a cursor that never
// passes the buffer's size, settings kept in the caller's state.
#include "render/kt_render_command_player.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"

#include <array>
#include <cstring>

namespace {

// Reads operand words and inline blocks; any read past the size fails the command.
struct Cursor {
  const uint8_t* data;
  uint32_t size;
  // Offset of the next unread byte. run places it 4 bytes past the opcode's start before calling a
  // handler and reads the next command where the handler leaves it.
  uint32_t next;
  // Once false it stays false for the run, so a handler can read its operands in a row and test
  // once before using them.
  bool ok = true;

  uint32_t word() {
    // The sum is widened because next + 4 could wrap in 32 bits. A failed read gives 0 and leaves
    // next where it was.
    if (uint64_t(next) + 4 > size) {
      ok = false;
      return 0;
    }
    uint32_t value;
    std::memcpy(&value, data + next, 4);
    next += 4;
    return value;
  }
  void* pointer() {
    // Separate statements fix the order: the low half comes first in the buffer.
    const uint64_t low = word();
    const uint64_t high = word();
    return reinterpret_cast<void*>(uintptr_t(high << 32 | low));
  }
  // bytes at the next multiple of 16; the command then ends at the next multiple of 4 after them.
  const uint8_t* block(uint64_t bytes) {
    // Alignment counts from the buffer's start, not from the memory address. With next at 20 and 5
    // bytes wanted, the block begins at 32, ends at 37 and next becomes 40.
    const uint64_t at = (uint64_t(next) + 15) & ~uint64_t(15);
    if (at + bytes > size) {
      ok = false;
      return nullptr;
    }
    next = uint32_t((at + bytes + 3) & ~uint64_t(3));
    return data + at;
  }
};

struct Play {
  Cursor at;
  KtGfx* device;
  // Held by reference, so settings made in a nested buffer still hold when the outer one goes on.
  KtRenderCommandState& state;
  const KtRenderCommandPlayer& player;
  bool done = false;
  // Code of the last nested buffer played, or 0; run returns it once done is set.
  KtErrorCode result = 0;
};

using Handler = void (*)(Play&);

// A symbolic slot through its program's table: false when there is no table, the index is
// beyond it, or the slot is -1.
bool remap(const KtRenderCommandState& state, uint32_t& slot) {
  // Bits 0x9000 select table A and are tested first; bits 0x6000 select table B; a slot with
  // neither passes through unchanged. Slot 0x1003 reads entry 3 of table A, and if that holds 5
  // the caller's slot becomes 5.
  const KtRenderRemapTable* table = nullptr;
  if ((slot & 0x9000u) != 0)
    table = state.remapA;
  else if ((slot & 0x6000u) != 0)
    table = state.remapB;
  else
    return slot != 0xFFFFFFFFu;
  const uint32_t index = slot & 0x3FFu;
  if (table == nullptr || table->slots == nullptr || index >= table->count || table->slots[index] == -1) return false;
  slot = uint32_t(table->slots[index]);
  return true;
}

// Sends value when it differs from the kept one.
bool changed(uintptr_t& kept, const void* value) {
  // The new value is kept before the caller makes the device call, and a repeat of the same
  // binding then costs no call.
  if (kept == uintptr_t(value)) return false;
  kept = uintptr_t(value);
  return true;
}

void playNested(Play& p, const KtRenderCommandBuffer& nested) {
  // An empty nested buffer is skipped and leaves the earlier p.result in place.
  if (nested.data == nullptr || nested.size == 0) return;
  const KtErrorCode code = p.player.run(p.device, nested, p.state);
  p.result = code;
  // a fault inside ends the outer buffers too
  if (code == KtErr::kMalformed) p.done = true;
}

KtRenderCommandBuffer nestedOperand(Play& p) {
  KtRenderCommandBuffer nested;
  nested.data = static_cast<const uint8_t*>(p.at.pointer());
  nested.size = p.at.word();
  // After a failed read the data is null, so a half-read operand cannot be played.
  if (!p.at.ok) nested.data = nullptr;
  return nested;
}

void end(Play& p) { p.done = true; }
void nothing(Play&) {}

void clear(Play& p) {
  // One declaration per operand keeps the reads in buffer order; as call arguments their order
  // would be unspecified. The depth travels as the bits of a float.
  const uint32_t flags = p.at.word(), colour = p.at.word(), depthBits = p.at.word(), stencil = p.at.word();
  float depth;
  std::memcpy(&depth, &depthBits, 4);
  if (p.at.ok) (void)p.device->clear(flags, &colour, depth, int32_t(stencil));  // device codes are the device's log
}
void drawArrays(Play& p) {
  const uint32_t first = p.at.word(), count = p.at.word();
  if (p.at.ok) (void)p.device->draw(first, count);
}
void drawIndexed(Play& p) {
  const uint32_t first = p.at.word(), count = p.at.word(), base = p.at.word();
  if (p.at.ok) (void)p.device->drawIndexed(first, count, int32_t(base));
}
void drawArraysRepeated(Play& p) {
  const uint32_t first = p.at.word(), count = p.at.word(), times = p.at.word();
  if (p.at.ok) (void)p.device->drawInstanced(first, count, times);
}
void drawIndexedRepeated(Play& p) {
  const uint32_t first = p.at.word(), count = p.at.word(), base = p.at.word(), times = p.at.word();
  if (p.at.ok) (void)p.device->drawIndexedInstanced(first, count, int32_t(base), times);
}
void vertexBuffer(Play& p) {
  // w0 packs two values: the low byte goes to the device as the first argument and the upper 24
  // bits as the third, so 0x2001 gives 1 and 32.
  const uint32_t w0 = p.at.word(), w1 = p.at.word();
  (void)p.at.word();  // not read by the device
  void* buffer = p.at.pointer();
  if (!p.at.ok) return;
  uintptr_t* kept = p.state.vertexBuffer;
  if (kept[0] == uintptr_t(buffer) && kept[1] == (w0 >> 8) && kept[2] == w1) return;
  kept[0] = uintptr_t(buffer);
  kept[1] = w0 >> 8;
  kept[2] = w1;
  (void)p.device->setVertexBuffer(w0 & 0xFFu, static_cast<KtGfxVertexBuffer*>(buffer), w0 >> 8, w1);
}
void indexBuffer(Play& p) {
  void* buffer = p.at.pointer();
  if (p.at.ok && changed(p.state.indexBuffer, buffer))
    (void)p.device->setIndexBuffer(static_cast<KtGfxIndexBuffer*>(buffer));
}
void primitive(Play& p) {
  const uint32_t type = p.at.word();
  if (!p.at.ok) return;
  // Recorded without a comparison, so a repeated command still reaches the device.
  p.state.primitive = type;
  (void)p.device->setPrimitiveTopology(type);
}
void rasteriser(Play& p) {
  void* state = p.at.pointer();
  if (p.at.ok) (void)p.device->setRasteriserState(static_cast<KtGfxRasteriserState*>(state));
}
void viewport(Play& p) {
  // The two words after the rectangle have to be consumed as well, or run would take them for the
  // next command.
  const uint32_t x = p.at.word(), y = p.at.word(), w = p.at.word(), h = p.at.word();
  (void)p.at.word();  // the depth range: the device keeps 0 to 1
  (void)p.at.word();
  if (p.at.ok) (void)p.device->setViewport(int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}
void scissor(Play& p) {
  const uint32_t l = p.at.word(), t = p.at.word(), r = p.at.word(), b = p.at.word();
  if (p.at.ok) (void)p.device->setScissorRect(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
}
void blend(Play& p) {
  void* state = p.at.pointer();
  const uint32_t colour = p.at.word();
  if (p.at.ok) (void)p.device->setBlendState(static_cast<KtGfxBlendState*>(state), &colour);
}
void depthStencil(Play& p) {
  void* state = p.at.pointer();
  const uint32_t reference = p.at.word();
  if (p.at.ok) (void)p.device->setDepthStencilState(static_cast<KtGfxDepthStencilState*>(state), reference);
}
void vertexProgram(Play& p) {
  // Order matters in the buffer: a program change drops table A, so the table has to be set after
  // the program and before the symbolic slots that use it. Setting the same program again keeps
  // the table.
  void* program = p.at.pointer();
  if (!p.at.ok || !changed(p.state.vertexProgram, program)) return;
  p.state.remapA = nullptr;  // the table belongs to the program before
  (void)p.device->setBoundVertexShader(static_cast<KtGfxBoundVertexShader*>(program));
}
void pixelProgram(Play& p) {
  void* program = p.at.pointer();
  if (!p.at.ok || !changed(p.state.pixelProgram, program)) return;
  p.state.remapB = nullptr;
  (void)p.device->setPixelShader(static_cast<KtGfxPixelShader*>(program));
}
void vertexConstantBlock(Play& p) {
  void* block = p.at.pointer();
  const void* data = p.at.pointer();
  if (p.at.ok) (void)p.device->setVSConstantBlock(static_cast<KtGfxVSConstantBlock*>(block), data);
}
void pixelConstantBlock(Play& p) {
  void* block = p.at.pointer();
  const void* data = p.at.pointer();
  if (p.at.ok) (void)p.device->setPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(block), data);
}
void vertexConstants(Play& p) {
  const uint32_t slot = p.at.word();
  const void* data = p.at.pointer();
  const uint32_t count = p.at.word();
  if (p.at.ok) (void)p.device->setVSConstant(int32_t(slot), data, count);
}
void pixelConstants(Play& p) {
  const uint32_t slot = p.at.word();
  const void* data = p.at.pointer();
  const uint32_t count = p.at.word();
  if (p.at.ok) (void)p.device->setPSConstant(int32_t(slot), data, count);
}
// Serves both stages, with kept as that stage's array. The range test comes before kept is
// indexed; a slot beyond it drops the command without ending the run.
void sampler(Play& p, uintptr_t* kept, bool vertex) {
  const uint32_t slot = p.at.word();
  void* state = p.at.pointer();
  if (!p.at.ok || slot >= KtRenderCommandState::kSlots || !changed(kept[slot], state)) return;
  auto* sampler = static_cast<KtGfxSamplerState*>(state);
  (void)(vertex ? p.device->setVSSampler(int32_t(slot), sampler) : p.device->setPSSampler(int32_t(slot), sampler));
}
void vertexSampler(Play& p) { sampler(p, p.state.vertexSamplers, true); }
void pixelSampler(Play& p) { sampler(p, p.state.pixelSamplers, false); }

// The device's texture operation of each kind (1 to 8); kinds without one only update the kept value.
} // namespace

// Casts value to the type that kind stands for, so the two must agree. The callers here have
// already checked slot against kSlots and updated the kept value.
void KtRenderCommandPlayer::setPixelTexture(KtGfx* d, uint32_t kind, int32_t slot, void* value) {
  switch (kind) {
    case 1: (void)d->setPSTexture1D(slot, static_cast<KtGfxTexture1D*>(value)); break;
    case 2: (void)d->setPSTexture2D(slot, static_cast<KtGfxTexture2D*>(value)); break;
    case 3: (void)d->setPSTexture3D(slot, static_cast<KtGfxTexture3D*>(value)); break;
    case 4: (void)d->setPSTextureCube(slot, static_cast<KtGfxTextureCube*>(value)); break;
    case 5: (void)d->setPSRenderTarget2D(slot, static_cast<KtGfxRenderTarget2D*>(value)); break;
    case 6: (void)d->setPSRenderTarget3D(slot, static_cast<KtGfxRenderTarget3D*>(value)); break;
    case 7: (void)d->setPSRenderTargetCube(slot, static_cast<KtGfxRenderTargetCube*>(value)); break;
    case 8: (void)d->setPSRenderTargetDepth(slot, static_cast<KtGfxRenderTargetDepth*>(value)); break;
    default: break;
  }
}
// The vertex side gives kind 8 another meaning than the pixel side: a 3D texture instead of a
// depth target. Kinds 3, 4, 6 and 7 reach no device call here.
void KtRenderCommandPlayer::setVertexTexture(KtGfx* d, uint32_t kind, int32_t slot, void* value) {
  switch (kind) {
    case 1: (void)d->setVSTexture1D(slot, static_cast<KtGfxTexture1D*>(value)); break;
    case 2: (void)d->setVSTexture2D(slot, static_cast<KtGfxTexture2D*>(value)); break;
    case 5: (void)d->setVSRenderTarget2D(slot, static_cast<KtGfxRenderTarget2D*>(value)); break;
    case 8: (void)d->setVSTexture3D(slot, static_cast<KtGfxTexture3D*>(value)); break;
    default: break;
  }
}

namespace {

template <uint32_t kKind, bool kVertex>
void texture(Play& p) {
  uint32_t slot = p.at.word();
  void* value = p.at.pointer();
  // remap rewrites slot, so the range test has to come after it.
  if (!p.at.ok || !remap(p.state, slot) || slot >= KtRenderCommandState::kSlots) return;
  uintptr_t* kept = kVertex ? p.state.vertexTextures : p.state.pixelTextures;
  if (!changed(kept[slot], value)) return;
  if (kVertex)
    KtRenderCommandPlayer::setVertexTexture(p.device, kKind, int32_t(slot), value);
  else
    KtRenderCommandPlayer::setPixelTexture(p.device, kKind, int32_t(slot), value);
}

void nestedBuffer(Play& p) {
  const KtRenderCommandBuffer nested = nestedOperand(p);
  if (p.at.ok) playNested(p, nested);
}
template <bool kListA>
void stateList(Play& p) {
  const KtRenderCommandBuffer nested = nestedOperand(p);
  uintptr_t& last = kListA ? p.state.lastListA : p.state.lastListB;
  // A list is skipped when its data address equals the last one of the same kind; the size is not
  // compared. Lists A and B are remembered separately.
  if (!p.at.ok || !changed(last, nested.data)) return;
  playNested(p, nested);
}
void nestedThenEnd(Play& p) {
  const KtRenderCommandBuffer nested = nestedOperand(p);
  if (!p.at.ok) return;
  playNested(p, nested);
  // An empty operand leaves p.result untouched, so this test then sees the code of an earlier
  // nested buffer, or 0.
  if (p.result != 2) p.done = true;
}
void choice(Play& p) {
  // Walks 12-byte records of a descriptor pointer and a word, and plays the first whose word is 0.
  // With words 1, 1, 0 the third is played and the next command starts 36 bytes after the first
  // record. Without a zero word the walk runs into the end of the buffer and the command fails.
  for (;;) {
    const auto* descriptor = static_cast<const KtRenderCommandBuffer*>(p.at.pointer());
    const uint32_t word = p.at.word();
    if (!p.at.ok) return;
    if (word != 0) continue;
    // Cleared so that a null descriptor, which plays nothing, does not leave an older code behind.
    p.result = 0;
    if (descriptor != nullptr) playNested(p, *descriptor);
    return;
  }
}

template <bool kVertex>
void inlineConstants(Play& p) {
  uint32_t slot = p.at.word();
  const uint32_t count = p.at.word();
  // The count is widened before multiplying: 0x10000000 rows would wrap to 0 bytes in 32 bits. The
  // block is consumed before the slot is resolved, so an unmapped slot drops the upload but keeps
  // the cursor at the next command.
  const uint8_t* block = p.at.block(uint64_t(count) * 16);
  if (!p.at.ok || !remap(p.state, slot)) return;
  (void)(kVertex ? p.device->setVSConstant(int32_t(slot), block, count)
                 : p.device->setPSConstant(int32_t(slot), block, count));
}
template <bool kVertex>
void baseConstants(Play& p) {
  uint32_t slot = p.at.word();
  const uint32_t offset = p.at.word(), count = p.at.word();
  // offset counts bytes from the base that opcode 47 sets. Without a base the command is dropped,
  // its operands already read.
  if (!p.at.ok || p.state.constantBase == nullptr || !remap(p.state, slot)) return;
  const uint8_t* data = p.state.constantBase + offset;
  (void)(kVertex ? p.device->setVSConstant(int32_t(slot), data, count)
                 : p.device->setPSConstant(int32_t(slot), data, count));
}
void constantBase(Play& p) {
  const void* base = p.at.pointer();
  const uint32_t word = p.at.word();
  if (!p.at.ok) return;
  p.state.constantBase = static_cast<const uint8_t*>(base);
  p.state.constantWord = word;
}
template <bool kVertex>
void inlineBlock(Play& p) {
  void* block = p.at.pointer();
  const uint32_t size = p.at.word();
  const uint8_t* data = p.at.block(size);
  if (!p.at.ok) return;
  (void)(kVertex ? p.device->setVSConstantBlock(static_cast<KtGfxVSConstantBlock*>(block), data)
                 : p.device->setPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(block), data));
}

// Binds a texture-table entry; skipSame: the base-offset form, which does nothing for an empty
// texture and stops before the sampler for a kept texture or kind 0.
template <bool kVertex>
void bindEntry(Play& p, uint32_t slot, int32_t samplerSlot, const KtRenderTextureEntry* entry, bool skipSame) {
  if (entry == nullptr || slot >= KtRenderCommandState::kSlots) return;
  if (skipSame && entry->texture == nullptr) return;
  uintptr_t& kept = (kVertex ? p.state.vertexTextures : p.state.pixelTextures)[slot];
  if (skipSame && (kept == uintptr_t(entry->texture) || entry->kind == 0)) return;
  // In the base-offset form the texture is known to differ by now. In the table form an unchanged
  // texture skips the device call but still goes on to its sampler.
  if (changed(kept, entry->texture)) {
    if (kVertex)
      KtRenderCommandPlayer::setVertexTexture(p.device, entry->kind, int32_t(slot), entry->texture);
    else
      KtRenderCommandPlayer::setPixelTexture(p.device, entry->kind, int32_t(slot), entry->texture);
  }
  if (samplerSlot < 0 || entry->sampler == nullptr) return;
  // the vertex side's sampler goes with the texture slot
  const uint32_t target = kVertex ? slot : uint32_t(samplerSlot);
  // slot was checked on entry, but the pixel side's sampler slot was not.
  if (target >= KtRenderCommandState::kSlots) return;
  uintptr_t& keptSampler = (kVertex ? p.state.vertexSamplers : p.state.pixelSamplers)[target];
  if (!changed(keptSampler, entry->sampler)) return;
  (void)(kVertex ? p.device->setVSSampler(int32_t(target), entry->sampler)
                 : p.device->setPSSampler(int32_t(target), entry->sampler));
}
template <bool kVertex>
void tableEntry(Play& p) {
  uint32_t slot = p.at.word();
  const int32_t samplerSlot = int32_t(p.at.word());
  const uint32_t index = p.at.word();
  // The pixel slot may be symbolic; the vertex slot is used as it stands.
  if (!p.at.ok || (!kVertex && !remap(p.state, slot))) return;
  if (p.state.textures == nullptr || index >= p.state.textureCount) return;
  bindEntry<kVertex>(p, slot, samplerSlot, p.state.textures[index], false);
}
template <bool kVertex>
void baseEntry(Play& p) {
  uint32_t slot = p.at.word();
  const int32_t samplerSlot = int32_t(p.at.word());
  const uint32_t offset = p.at.word();
  if (!p.at.ok || p.state.constantBase == nullptr || (!kVertex && !remap(p.state, slot))) return;
  // A register holds the kind and the texture; the full entry with its sampler would read past it.
  KtRenderBlockTexture held;
  std::memcpy(&held, p.state.constantBase + offset, sizeof(held));
  // The null sampler makes bindEntry stop after the texture. A local entry is enough because
  // bindEntry keeps the texture's address and not the entry's.
  const KtRenderTextureEntry entry{held.kind, held.texture, nullptr};
  bindEntry<kVertex>(p, slot, samplerSlot, &entry, true);
}
void defaultBlock(Play& p) {
  void* block = p.at.pointer();
  if (p.at.ok)
    (void)p.device->setPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(block), KtRenderCommandPlayer::defaultBlock());
}
template <bool kTableA>
void remapTable(Play& p) {
  // The table is referenced, not copied, and must stay valid until the matching program changes or
  // another table replaces it.
  const auto* table = static_cast<const KtRenderRemapTable*>(p.at.pointer());
  if (p.at.ok) (kTableA ? p.state.remapA : p.state.remapB) = table;
}
void lastWord(Play& p) {
  const uint32_t word = p.at.word();
  if (p.at.ok) p.state.lastWord = word;
}

constexpr std::array<Handler, KtRenderCommandPlayer::kOpcodes> makeHandlers() {
  // Numbers not filled in below stay null, and run reports them as malformed. That includes 0, so
  // a zero-filled buffer is refused at its first command.
  std::array<Handler, KtRenderCommandPlayer::kOpcodes> h{};
  h[4] = &clear;
  h[5] = &drawArrays;
  h[6] = &drawIndexed;
  h[7] = &drawArraysRepeated;
  h[8] = &drawIndexedRepeated;
  h[9] = &vertexBuffer;
  h[10] = &indexBuffer;
  h[11] = &primitive;
  h[12] = &rasteriser;
  h[13] = &viewport;
  h[14] = &scissor;
  h[15] = &blend;
  h[16] = &depthStencil;
  h[17] = &vertexProgram;
  h[18] = &vertexConstantBlock;
  h[19] = &vertexConstants;
  h[20] = &vertexSampler;
  h[21] = &texture<1, true>;
  h[22] = &texture<2, true>;
  h[23] = &texture<5, true>;
  h[24] = &texture<8, true>;
  h[25] = &pixelProgram;
  h[26] = &pixelConstantBlock;
  h[27] = &pixelConstants;
  h[28] = &pixelSampler;
  h[29] = &texture<1, false>;
  h[30] = &texture<2, false>;
  h[31] = &texture<3, false>;
  h[32] = &texture<4, false>;
  h[33] = &texture<5, false>;
  h[35] = &texture<7, false>;
  h[36] = &texture<8, false>;
  h[37] = &nestedBuffer;
  h[38] = &nothing;
  h[39] = &end;
  h[40] = &end;
  h[41] = &stateList<true>;
  h[42] = &stateList<false>;
  h[43] = &inlineConstants<true>;
  h[44] = &inlineConstants<false>;
  h[45] = &baseConstants<true>;
  h[46] = &baseConstants<false>;
  h[47] = &constantBase;
  h[48] = &nestedThenEnd;
  h[49] = &choice;
  h[50] = &inlineBlock<false>;
  h[51] = &inlineBlock<true>;
  h[52] = &tableEntry<false>;
  h[53] = &tableEntry<true>;
  h[54] = &nothing;
  h[55] = &baseEntry<false>;
  h[56] = &baseEntry<true>;
  h[57] = &defaultBlock;
  h[67] = &remapTable<true>;
  h[68] = &remapTable<false>;
  h[69] = &lastWord;
  return h;
}

// Filled at compile time: nothing to guard at run time.
constexpr std::array<Handler, KtRenderCommandPlayer::kOpcodes> kHandlers = makeHandlers();

} // namespace

KtRenderCommandState::KtRenderCommandState() {
  // kUnset marks a slot nothing has been sent to, so the first bind of another value compares as
  // different and reaches the device.
  for (uint32_t i = 0; i < kSlots; ++i) pixelTextures[i] = vertexTextures[i] = pixelSamplers[i] = vertexSamplers[i] = kUnset;
}

const float* KtRenderCommandPlayer::defaultBlock() {
  // identity rows, then white and black; the first word all bits set
  static const struct Block {
    // Built once, on the first call; the address returned stays valid until the program ends.
    float values[24];
    Block() : values{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1} {
      const uint32_t all = 0xFFFFFFFFu;
      std::memcpy(&values[0], &all, 4);
    }
  } block;
  return block.values;
}

KtErrorCode KtRenderCommandPlayer::run(KtGfx* device, const KtRenderCommandBuffer& buffer,
                                       KtRenderCommandState& state) const {
  // An empty buffer or a missing device counts as success and plays nothing.
  if (buffer.data == nullptr || buffer.size == 0 || device == nullptr) return 0;
  KT_FAIL_IF(state.depth >= kMaxNesting, KtErr::kMalformed, "render commands: nested deeper than %u", kMaxNesting);
  // Counts the runs now nested on this state. The loop below is left through break, so the
  // decrement after it balances this. A buffer that plays itself is stopped by the limit.
  ++state.depth;
  Play p{Cursor{buffer.data, buffer.size, 0}, device, state, *this};
  uint32_t at = 0;
  KtErrorCode code = 0;
  for (;;) {
    // Two bytes suffice for a closing end command, which has no operands. After another command at
    // the very end, the offset lies at or past the size and the missing end is reported here.
    if (uint64_t(at) + 2 > buffer.size) {
      code = KT_FAIL(KtErr::kMalformed, "render commands: no end command within %u bytes", buffer.size);
      break;
    }
    uint16_t opcode;
    std::memcpy(&opcode, buffer.data + at, 2);
    const Handler handler = opcode < kOpcodes ? kHandlers[opcode] : nullptr;
    if (handler == nullptr) {
      code = KT_FAIL(KtErr::kMalformed, "render commands: opcode %u at %u has no handler", opcode, at);
      break;
    }
    // Each handler has to read its whole operand list, even when it then drops the command,
    // because the cursor's final position is the next command's offset.
    p.at.next = at + 4;
    handler(p);
    if (!p.at.ok) {
      code = KT_FAIL(KtErr::kMalformed, "render commands: opcode %u at %u runs past %u bytes", opcode, at, buffer.size);
      break;
    }
    if (p.done) {
      code = p.result;
      // A kMalformed code from a nested buffer travels outwards this way, one run at a time.
      break;
    }
    at = p.at.next;
  }
  --state.depth;
  return code;
}

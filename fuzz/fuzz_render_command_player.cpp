// Command buffers from arbitrary bytes played on the device with the null GL backend. The
// bytes choose opcodes and operand words; pointer operands, which a recorded buffer holds as
// trusted addresses, are given valid ones of the harness (a nested buffer made the same way
// without nesting, a descriptor of it, a remap table, a constant block, or null objects), while
// sizes, counts, slots and indices stay as the bytes give them.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "render/kt_render_command_player.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Operand kinds by opcode: w word, o null object, d constant data, k small count (vectors, or
// the repeats the device loops over), f base
// offset, c constant base, n nested buffer and its size, I count and inline vectors, B size and
// inline bytes, P choice pairs, r remap table.
const char* operandsOf(uint32_t opcode) {
  static const char* const kinds[70] = {
      nullptr, nullptr, nullptr, nullptr, "wwww", "ww",   "www",  "wwk",  "wwwk", "wwwo", "o",   "w",    "o",  "wwwwww",
      "wwww",  "ow",    "ow",    "o",     "od",   "wdk",  "wo",   "wo",   "wo",   "wo",   "wo",  "o",    "od", "wdk",
      "wo",    "wo",    "wo",    "wo",    "wo",   "wo",   nullptr, "wo",  "wo",   "n",    "",    "",     "",   "n",
      "n",     "wI",    "wI",    "wfk",   "wfk",  "cw",   "n",    "P",    "oB",   "oB",   "www", "www",  "",   "wwf",
      "wwf",   "o",     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "r", "r", "w"};
  return opcode < 70 ? kinds[opcode] : nullptr;
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(byte()) << (8 * i);
    return value;
  }
};

struct Targets {
  const KtRenderCommandBuffer* leaf;
  const KtRenderRemapTable* table;
  const uint8_t* constants;
};

struct Builder {
  std::vector<uint32_t> words;
  std::vector<size_t> leafPointers;  // positions of pointers to the leaf's bytes

  void pointer(const void* p) {
    const uint64_t address = uint64_t(uintptr_t(p));
    words.push_back(uint32_t(address));
    words.push_back(uint32_t(address >> 32));
  }
  void build(Input& in, bool nesting, const Targets& t) {
    while (!in.empty() && words.size() < 4096) {
      const uint32_t opcode = in.byte() % 72;
      const char* kinds = operandsOf(opcode);
      if (!nesting && kinds != nullptr && (std::strchr(kinds, 'n') != nullptr || std::strchr(kinds, 'P') != nullptr))
        continue;
      words.push_back(opcode);
      for (const char* k = kinds != nullptr ? kinds : ""; *k != 0 && !in.empty(); ++k) operand(*k, in, t);
    }
  }
  void operand(char kind, Input& in, const Targets& t) {
    switch (kind) {
      case 'w': words.push_back(in.word()); break;
      case 'o': pointer(nullptr); break;
      case 'd': pointer(t.constants); break;
      case 'k': words.push_back(in.byte() % 17); break;
      case 'f': words.push_back((in.word() % 2048) & ~3u); break;
      case 'c': pointer(in.byte() % 4 == 0 ? nullptr : t.constants); break;
      case 'r': pointer(in.byte() % 3 == 0 ? nullptr : t.table); break;
      case 'n':
        leafPointers.push_back(words.size());
        pointer(nullptr);
        words.push_back(in.word());  // the size as given: the leaf is played only within it
        break;
      case 'I': {
        const uint32_t count = in.byte() % 5;
        // Sometimes a count past the buffer; a wrong count within it would play vector words
        // as commands whose pointers no recorder ever wrote.
        words.push_back(in.byte() < 8 ? 0x10000u + in.word() % 0x10000u : count);
        while (words.size() % 4 != 0) words.push_back(0);
        for (uint32_t i = 0; i < count * 4; ++i) words.push_back(in.word());
        break;
      }
      case 'B': {
        const uint32_t size = (in.byte() % 5) * 16;
        words.push_back(in.byte() < 8 ? 0x40000u + (in.word() % 0x10000u) * 16 : size);
        while (words.size() % 4 != 0) words.push_back(0);
        for (uint32_t i = 0; i < size / 4; ++i) words.push_back(in.word());
        break;
      }
      case 'P': {
        const uint32_t pairs = 1 + in.byte() % 3;
        for (uint32_t i = 0; i < pairs; ++i) {
          pointer(in.byte() % 2 == 0 ? t.leaf : nullptr);
          words.push_back(i + 1 == pairs ? 0 : in.word() | 1);  // the last pair ends the choice
        }
        break;
      }
      default: break;
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (device == nullptr || size > 0x4000) return 0;
  alignas(16) static uint8_t constants[4096 + 64] = {};
  static const int32_t slots[4] = {0, -1, 3, 100};
  static const KtRenderRemapTable table{4, slots};
  static KtRenderTextureEntry entry{2, nullptr, nullptr};
  static KtRenderTextureEntry* entries[1] = {&entry};
  // The first half of the input makes the leaf (no nesting), the rest the played buffer.
  Input leafInput{data, size / 2};
  Input mainInput{data + size / 2, size - size / 2};
  Builder leaf, played;
  KtRenderCommandBuffer leafBuffer;
  const Targets targets{&leafBuffer, &table, constants};
  leaf.build(leafInput, false, targets);
  leafBuffer.data = reinterpret_cast<const uint8_t*>(leaf.words.data());
  leafBuffer.size = uint32_t(leaf.words.size() * 4);
  played.build(mainInput, true, targets);
  for (size_t at : played.leafPointers) {
    const uint64_t address = uint64_t(uintptr_t(leafBuffer.data));
    played.words[at] = uint32_t(address);
    played.words[at + 1] = uint32_t(address >> 32);
    uint32_t& nestedSize = played.words[at + 2];
    if (nestedSize > leafBuffer.size) nestedSize = leafBuffer.size;  // a recorded size names real bytes
  }
  KtRenderCommandBuffer buffer;
  buffer.data = reinterpret_cast<const uint8_t*>(played.words.data());
  buffer.size = uint32_t(played.words.size() * 4);
  KtRenderCommandState state;
  state.textures = entries;
  state.textureCount = 1;
  KtRenderCommandPlayer player;
  (void)player.run(device, buffer, state);
  (void)device->resetState();
  return 0;
}

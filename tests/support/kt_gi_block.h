// Writes "GIAS" blocks for tests: slots, entries and probe volumes in the block's layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct KtGiBlock {
  struct Volume {
    uint32_t extent[3];
    float cellSize[3];
  };
  std::vector<std::string> slotNames;  // two a slot
  std::vector<std::string> entryNames;
  std::vector<Volume> volumes;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    auto name = [&](const std::string& text) {
      uint8_t field[32] = {};
      memcpy(field, text.data(), text.size() < 32 ? text.size() : 32);
      out.insert(out.end(), field, field + 32);
    };
    const uint32_t slots = uint32_t(slotNames.size() / 2);
    u32(slots);
    u32(uint32_t(entryNames.size()));
    u32(uint32_t(volumes.size()));
    for (const std::string& n : slotNames) name(n);
    for (size_t e = 0; e < entryNames.size(); ++e) {
      name(entryNames[e]);
      // value bytes: the entry's index, so a lookup shows which entry it found
      out.insert(out.end(), size_t(slots) * 32, uint8_t(e + 1));
    }
    for (const Volume& v : volumes) {
      out.insert(out.end(), 64, 0);
      for (uint32_t x : v.extent) u32(x);
      for (float f : v.cellSize) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        u32(bits);
      }
      out.insert(out.end(), size_t(v.extent[0]) * v.extent[1] * v.extent[2] * 144, 0x5a);
    }
    return out;
  }
};

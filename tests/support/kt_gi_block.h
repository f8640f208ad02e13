// Writes "GIAS" blocks for tests: slots, entries and probe volumes in the block's layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct KtGiBlock {
  struct Volume {
    float size[3];
    float cellSize[3];
    uint16_t grid[3];
    std::vector<uint16_t> cellIndex;  // grid product entries, 0xffff for none
    uint32_t records;
  };
  std::vector<std::string> slotNames;  // two a slot
  std::vector<std::string> entryNames;
  std::vector<Volume> volumes;
  // With texturesPerEntry > 0 the block is the textured one; entry e's texture t has the id
  // textureIds[e][t] (0 when the list is shorter).
  uint32_t texturesPerEntry = 0;
  std::vector<std::vector<uint64_t>> textureIds;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    auto raw = [&](const void* p, size_t n) {
      out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    auto u32 = [&](uint32_t v) { raw(&v, 4); };
    auto name = [&](const std::string& text, size_t width) {
      std::vector<uint8_t> field(width, 0);
      memcpy(field.data(), text.data(), text.size() < width ? text.size() : width);
      raw(field.data(), width);
    };
    const uint32_t slots = uint32_t(slotNames.size() / 2);
    if (texturesPerEntry != 0) {
      raw("GIA2", 4);
      u32(texturesPerEntry);
    }
    u32(slots);
    u32(uint32_t(entryNames.size()));
    u32(uint32_t(volumes.size()));
    for (const std::string& n : slotNames) name(n, 32);
    for (size_t e = 0; e < entryNames.size(); ++e) {
      name(entryNames[e], 64);
      // values: the entry's index in every float, so a lookup shows which entry it found
      for (uint32_t k = 0; k < slots * 8; ++k) {
        const float v = float(e + 1);
        raw(&v, 4);
      }
      for (uint32_t t = 0; t < texturesPerEntry; ++t) {
        const uint64_t id = e < textureIds.size() && t < textureIds[e].size() ? textureIds[e][t] : 0;
        out.insert(out.end(), 16, uint8_t(0xA0 + t));  // kept for the renderer
        u32(uint32_t(id));
        u32(uint32_t(id >> 32));
        out.insert(out.end(), 8, 0);
      }
    }
    for (const Volume& v : volumes) {
      float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      raw(identity, 64);
      raw(v.size, 12);
      raw(v.cellSize, 12);
      raw(v.grid, 6);
      out.insert(out.end(), 2, 0);
      u32(v.records);
      raw(v.cellIndex.data(), v.cellIndex.size() * 2);
      if (v.cellIndex.size() % 2 != 0) out.insert(out.end(), 2, 0);
      for (uint32_t r = 0; r < v.records * 36; ++r) {
        const float c = float(r / 36 + 1);
        raw(&c, 4);
      }
    }
    return out;
  }
};

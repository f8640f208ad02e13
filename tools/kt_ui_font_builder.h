// Writes the two blocks of a UI font: "UIFM" (glyph metrics, character and kerning pages) and
// "UIFD" (material records). Used by the font tool, the tests and the fuzz seeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Turns the public fields into two independent byte blocks, metadata for glyphs and kerning and
// database for materials. Callers fill the fields first; both methods only read them and can run
// in any order. Each starts from a zeroed buffer that put writes into at fixed offsets, while
// append grows the metadata after its header. Because the page tables vary in length, the parts
// behind the header have no fixed position and their order matters.
struct KtUIFontBuilder {
  struct Glyph {
    uint16_t ch = 0;
    int16_t offset = 0;
    int16_t advance = 0;
    // Stored only when version is 2.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0, width = 0, height = 0, margin = 0, bottom = 0, top = 0;
  };
  struct Material {
    std::string name;  // up to 16 bytes
    uint64_t resourceId = 0;
    // Counts from 0 within materials; a negative value means no alias.
    int32_t aliasOf = -1;  // index of another material record standing in for this one
  };

  float size = 32.0f;
  float extent = 40.0f;
  uint16_t defaultChar = '?';
  std::string name = "test_font";
  uint32_t version = 2;
  float ascender = 24.0f;
  float descender = -8.0f;
  std::vector<Glyph> glyphs;
  std::map<uint16_t, uint16_t> classes;  // character -> kerning class
  uint16_t classCount = 0;
  // Appended whatever its length, so the caller must keep it in step with classCount.
  std::vector<int8_t> kerning;  // classCount x classCount
  std::vector<Material> materials;

  std::vector<uint8_t> metadata() const {
    std::vector<uint8_t> out(94, 0);
    put(out, 0, size);
    put(out, 4, extent);
    put(out, 8, defaultChar);
    // Stops at 33 bytes, so byte 75 stays zero and ends the name before the version at 76.
    std::memcpy(out.data() + 42, name.c_str(), std::min<size_t>(name.size(), 33));
    put(out, 76, version);
    put(out, 84, ascender);
    put(out, 88, descender);
    put(out, 92, static_cast<uint16_t>(glyphs.size()));
    std::map<uint16_t, uint16_t> index;
    // When two glyphs share a character, the later one wins.
    for (size_t i = 0; i < glyphs.size(); ++i) index[glyphs[i].ch] = static_cast<uint16_t>(i);
    pages(out, index);
    for (const Glyph& g : glyphs) {
      const int16_t metrics[4] = {0, 0, g.offset, g.advance};
      append(out, metrics, sizeof(metrics));
      // A version 2 glyph takes 8 + 36 + 4 = 48 bytes, any other only the first 8.
      if (version != 2) continue;
      const float rest[9] = {g.u0, g.v0, g.u1, g.v1, g.width, g.height, g.margin, g.bottom, g.top};
      append(out, rest, sizeof(rest));
      const uint32_t unused = 0;
      append(out, &unused, 4);
    }
    append(out, &classCount, 2);
    pages(out, classes);
    append(out, kerning.data(), kerning.size());
    return out;
  }

  // Header record at index 0 (named), then the material records from index 1.
  std::vector<uint8_t> database() const {
    const uint32_t tableAt = 16;
    std::vector<uint8_t> out(tableAt + (1 + materials.size()) * 112, 0);
    // Gives 12, the distance from this word at 4 to the table at 16.
    put(out, 4, tableAt - 4);
    std::memcpy(out.data() + tableAt, name.c_str(), std::min<size_t>(name.size(), 111));
    put(out, tableAt + 104, uint32_t{1});
    put(out, tableAt + 108, static_cast<uint32_t>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i) {
      const size_t at = tableAt + (1 + i) * 112;
      std::memcpy(out.data() + at, materials[i].name.c_str(), std::min<size_t>(materials[i].name.size(), 16));
      put(out, at + 32, materials[i].resourceId);
      if (materials[i].aliasOf >= 0) {
        // Record 0 is the header, so material 0 is record 1. The 1 at + 108 marks the alias, and
        // without one both words stay zero.
        put(out, at + 104, static_cast<uint32_t>(1 + materials[i].aliasOf));
        put(out, at + 108, uint32_t{1});
      }
    }
    return out;
  }

private:
  // The type of value sets how many bytes are written, hence the casts at the calls. The buffer
  // must already reach past them.
  template <class T>
  static void put(std::vector<uint8_t>& out, size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof(T));
  }
  static void append(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
  }
  // 256 page entries: 256 and the page's 256 values, or one absent mark.
  static void pages(std::vector<uint8_t>& out, const std::map<uint16_t, uint16_t>& values) {
    for (uint32_t page = 0; page < 256; ++page) {
      auto from = values.lower_bound(static_cast<uint16_t>(page << 8));
      // lower_bound may land on a character of a later page, so the high byte is checked. An
      // absent page takes 2 bytes, a present one 514.
      const bool present = from != values.end() && (from->first >> 8) == page;
      const uint16_t mark = present ? 256 : 0;
      append(out, &mark, 2);
      if (!present) continue;
      uint16_t entries[256];
      // Characters without a value on a present page read 65535. Character 0x0141 is entry 65 of
      // page 1.
      for (uint16_t& e : entries) e = 65535;
      for (auto it = from; it != values.end() && (it->first >> 8) == page; ++it) entries[it->first & 0xFF] = it->second;
      append(out, entries, sizeof(entries));
    }
  }
};

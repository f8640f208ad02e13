// The game's cosmetic choices (tyres, horns, items), until the vanity catalogues land: entries
// of up to three names, and a default entry that any index out of range selects.
#pragma once

#include <cstdint>

struct CosmeticEntry {
  const char* names[3] = {};  // key name, display name, spare; null reads as ""
  // The name at i, "" when null or out of range.
  const char* name(uint32_t i) const { return i < 3 && names[i] != nullptr ? names[i] : ""; }
};

class CosmeticTable {
public:
  // entries stay the caller's; count 0 leaves only the default entry.
  CosmeticTable(const CosmeticEntry* entries, uint32_t count, const CosmeticEntry& fallback)
      : m_entries(entries), m_count(entries != nullptr ? count : 0), m_default(fallback) {}
  // The entry of index, or the default entry when index is negative or at or beyond the count.
  const CosmeticEntry& entry(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < m_count ? m_entries[index] : m_default;
  }
  uint32_t count() const { return m_count; }
  // The game's table until the vanity catalogues land: no entries, the default entry "Default".
  static const CosmeticTable& standIn() {
    static const CosmeticTable s_table(nullptr, 0, CosmeticEntry{{"Default", "Default", nullptr}});
    return s_table;
  }

private:
  const CosmeticEntry* m_entries;
  uint32_t m_count;
  CosmeticEntry m_default;
};

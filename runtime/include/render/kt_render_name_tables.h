// The renderer's names of render layers and shader techniques, 32 of each. A name's index is
// 1 to 32 (0: absent) and its bit 1 << (index - 1), so scenes, materials and lights select what
// they draw with one AND of two masks.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtRenderNameTables {
public:
  static constexpr uint32_t kCapacity = 32;
  static constexpr uint32_t kNameLength = 32;  // with the terminator

  // Empties all 64 entries; every look-up answers 0 afterwards.
  void clear();
  // The index, adding the name when absent; 0 when the table is full or the name empty. A name
  // of 32 characters or more is kept cut (reported with 84) and looked up by its cut form.
  uint32_t registerLayer(const char* name) { return add(m_layers, name); }
  uint32_t registerTechnique(const char* name) { return add(m_techniques, name); }
  // The index, or 0 when absent.
  uint32_t findLayer(const char* name) const { return find(m_layers, name); }
  uint32_t findTechnique(const char* name) const { return find(m_techniques, name); }
  // 1 << (index - 1), 0 when absent.
  uint32_t getLayerMask(const char* name) const { return bitOf(findLayer(name)); }

  static uint32_t bitOf(uint32_t index) { return index != 0 ? 1u << (index - 1) : 0u; }

private:
  using Table = KtFixedString<kNameLength>[kCapacity];
  static uint32_t add(Table& table, const char* name);
  static uint32_t find(const Table& table, const char* name);

  Table m_layers;
  Table m_techniques;
};

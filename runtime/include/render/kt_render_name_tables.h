// The renderer's names of render layers and shader techniques, 32 of each; a name's index is
// its bit in the masks that scenes and materials carry.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtRenderNameTables {
public:
  static constexpr uint32_t kCapacity = 32;
  static constexpr uint32_t kNameLength = 32;

  // The index of name, added when absent; 28 when the table is full, 63 when too long.
  [[nodiscard]] KtErrorCode addLayer(const char* name, uint32_t* index) { return add(m_layers, m_layerCount, name, index); }
  [[nodiscard]] KtErrorCode addTechnique(const char* name, uint32_t* index) {
    return add(m_techniques, m_techniqueCount, name, index);
  }
  // 1 << index of the first exact match, 0 when absent.
  uint32_t layerMask(const char* name) const { return mask(m_layers, m_layerCount, name); }
  uint32_t techniqueMask(const char* name) const { return mask(m_techniques, m_techniqueCount, name); }
  uint32_t layerCount() const { return m_layerCount; }
  uint32_t techniqueCount() const { return m_techniqueCount; }
  void clear() { m_layerCount = m_techniqueCount = 0; }

  // The same lookup over any fixed table of 32 names (empty entries never match).
  static uint32_t maskOf(const char (*names)[kNameLength], uint32_t count, const char* name);

private:
  using Table = char[kCapacity][kNameLength];
  static KtErrorCode add(Table& table, uint32_t& count, const char* name, uint32_t* index);
  static uint32_t mask(const Table& table, uint32_t count, const char* name) { return maskOf(table, count, name); }

  Table m_layers = {};
  Table m_techniques = {};
  uint32_t m_layerCount = 0;
  uint32_t m_techniqueCount = 0;
};

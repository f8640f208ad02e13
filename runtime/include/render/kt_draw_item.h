// The packing of a draw item's 64-bit sort key: items are drawn in ascending key order, so each
// sort mode places the fields it orders by in the key's high bits.
#pragma once

#include <cstdint>

struct KtRnDrawItem;

struct KtDrawSortDesc {
  uint32_t mode = 0;  // 1 back to front, 2 front to back, 3 and 4 layered, others material first
  uint8_t inverted = 0;
  float depth = 0.0f;
  uint16_t group = 0;
  uint8_t layer = 0;
  uint8_t priority = 0;
};

struct KtDrawItem {
  // Writes the key's low and high words into item.
  static void setSortKey(KtRnDrawItem& item, const KtDrawSortDesc& desc);
  static uint64_t sortKey(const KtDrawSortDesc& desc);
};

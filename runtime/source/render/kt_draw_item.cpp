// Sort-key packing; the overlapping fields of modes 3 and 4 are combined by OR on purpose.
#include "render/kt_draw_item.h"

#include "render/kt_rn_visibility.h"

// Packs depth, priority, layer and group into one 64-bit key whose field layout depends on the
// mode. Inverting the depth bits turns the depth order round: depth 2.5 becomes 640, so mode 2
// stores 0x280 and mode 1 stores 0xFFFFFD7F. setSortKey then splits the key into the item's two
// 32-bit halves.
uint64_t KtDrawItem::sortKey(const KtDrawSortDesc& desc) {
  // depth × 256 as a signed integer, truncated toward zero; saturated so huge depths stay defined
  const float scaled = desc.depth * 256.0f;
  // Stays 0 for a NaN depth, which fails the three comparisons below.
  int32_t signedDepth = 0;
  if (scaled >= 2147483520.0f) signedDepth = INT32_MAX;
  else if (scaled <= -2147483648.0f) signedDepth = INT32_MIN;
  else if (scaled == scaled) signedDepth = int32_t(scaled);
  const uint32_t d = uint32_t(signedDepth);
  const uint32_t nd = ~d;
  const uint32_t priority = desc.priority;
  const uint32_t layer = desc.layer;
  const uint32_t group = desc.group;
  const bool inverted = desc.inverted != 0;
  uint32_t high = 0;
  uint32_t low = 0;
  switch (desc.mode) {
  case 1:
    low = nd;
    break;
  case 2:
    low = d;
    break;
  case 3:
    high = (~priority << 24) | (nd >> 8);
    low = (inverted ? 0x7F800000u : 0u) | (nd << 24) | ((layer & 0x7Fu) << 16) | group;
    break;
  case 4:
    if (inverted) {
      high = (~priority << 24) | 0x00FF0000u | (nd >> 16);
      low = (nd << 16) | (layer & 0x7Fu);
    } else {
      high = (~priority << 24) | group | (d >> 16);
      low = (d << 16) | (layer & 0x7Fu);
    }
    break;
  default:
    if (inverted) {
      high = 0xFF000000u | (nd >> 24);
      low = (nd << 8) | (~priority & 0xFFu);
    } else {
      // The depth straddles the halves here: its top 8 bits end the high word and the other 24
      // start the low one.
      high = (layer << 24) | (group << 8) | (d >> 24);
      low = (d << 8) | priority;
    }
    break;
  }
  return uint64_t(high) << 32 | low;
}

void KtDrawItem::setSortKey(KtRnDrawItem& item, const KtDrawSortDesc& desc) {
  const uint64_t key = sortKey(desc);
  item.keyLow = uint32_t(key);
  item.keyHigh = uint32_t(key >> 32);
}

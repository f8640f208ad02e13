// The square cells of rain the track passes through, keyed as the rain draw looks them up. A
// cell keeps the two track-side planes of the first volume that reached it: rain falls in it
// for a kart on the track side of either plane. Each gets its drop mesh later, in the order the
// cells were found, through the command channel.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class RainMeshInterface;
class TrackSpace;

struct RainCell {
  KtVector4 planes[2] = {};
  uint8_t planeMask = 0;  // bit i: planes[i] is set
  RainMeshInterface* mesh = nullptr;  // the cell's drops, owned by the renderer; null until asked for
};

class RainCells {
public:
  // The most cells one volume may span; a larger one is a broken track.
  static constexpr uint32_t kMaxCellsPerVolume = 65536;

  explicit RainCells(KtIAllocPool* pool) : m_cells(pool), m_order(pool) {}

  // Steps along and across every volume of every route in steps of extent and records each
  // cell reached once. 22 for an extent at or below 0, 34 for a volume spanning more than
  // kMaxCellsPerVolume cells.
  [[nodiscard]] KtErrorCode build(const TrackSpace& space, float extent);
  void clear();
  // The cell holding (x, z), null when the track never reached it.
  const RainCell* find(float x, float z);
  // The i-th cell found (0 to count - 1), null past them.
  RainCell* at(uint32_t i);
  // Whether p lies on or behind a set plane of cell.
  static bool selects(const RainCell& cell, const KtVector4& p);
  uint32_t count() const { return m_count; }

private:
  KtHashMap<uint32_t, RainCell> m_cells;
  KtVector<uint32_t> m_order;  // the keys as found
  uint32_t m_count = 0;
  float m_extent = 0.0f;
};

// The ring of a ribbon's control points, uploaded as is to the vertex shader: as one range, or
// as two (oldest to the end of storage, then the start of storage to the newest), oldest first.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

struct RibbonPoint {
  float x, y, z;
  float sequence;  // points added since start
  float orientation[3];
  float length;  // of the segment from the previous point
};
static_assert(sizeof(RibbonPoint) == 32, "the shader's layout");

class RibbonPointHistory {
public:
  struct Range {
    const RibbonPoint* start = nullptr;
    uint32_t bytes = 0;
  };

  explicit RibbonPointHistory(KtIAllocPool* pool) : m_points(pool) {}
  // Empties the ring and sizes it for capacity points; 12 without room.
  [[nodiscard]] KtErrorCode reset(uint32_t capacity);
  // A full ring drops its oldest point first.
  void addPoint(const RibbonPoint& point);
  void dropOldest();
  void computeRanges();

  uint32_t count() const { return m_count; }
  uint32_t capacity() const { return m_points.count(); }
  float totalLength() const { return m_totalLength; }
  // i = 0 is the oldest.
  const RibbonPoint& at(uint32_t i) const { return m_points[(m_oldest + i) % m_points.count()]; }
  const RibbonPoint* newest() const { return m_count != 0 ? &m_points[m_newest] : nullptr; }
  const Range& first() const { return m_first; }
  const Range& second() const { return m_second; }

private:
  uint32_t m_count = 0;
  uint32_t m_oldest = 0;
  uint32_t m_newest = 0;
  float m_totalLength = 0.0f;
  KtVector<RibbonPoint> m_points;
  Range m_first, m_second;
};

// The point ring and its upload ranges.
#include "track/effects/ribbon_point_history.h"

// Keeps a trail's latest points in fixed storage without moving them. reset fills the storage with
// blank points, so its element count serves as the capacity and the modulus for wrapping. addPoint
// and dropOldest move the two ends and keep the total length; computeRanges must follow them
// before the ranges are read.
KtErrorCode RibbonPointHistory::reset(uint32_t capacity) {
  m_count = m_oldest = m_newest = 0;
  m_totalLength = 0.0f;
  m_first = m_second = Range{};
  m_points.clear();
  if (capacity == 0) return 0;
  if (m_points.capacity() < capacity && m_points.setCapacity(capacity, KtVector<RibbonPoint>::kUnbounded) != 0)
    return KtError::setLast(KtErr::kNoMemory);
  while (m_points.count() < capacity) (void)m_points.append(RibbonPoint{});  // room made above
  return 0;
}

void RibbonPointHistory::addPoint(const RibbonPoint& point) {
  const uint32_t n = m_points.count();
  if (n == 0) return;
  if (m_count == n) dropOldest();
  // With n = 4 and the newest at 3, the next goes to slot 0; an empty ring starts at m_oldest.
  m_newest = m_count == 0 ? m_oldest : (m_newest + 1) % n;
  m_points[m_newest] = point;
  m_totalLength += point.length;
  ++m_count;
}

void RibbonPointHistory::dropOldest() {
  if (m_count == 0) return;
  m_totalLength -= m_points[m_oldest].length;
  m_oldest = (m_oldest + 1) % m_points.count();
  if (--m_count == 0) {
    // Clears the rounding error left by repeated adding and subtracting.
    m_totalLength = 0.0f;
    m_newest = m_oldest;
  }
}

void RibbonPointHistory::computeRanges() {
  m_first = m_second = Range{};
  if (m_count == 0) return;
  const uint32_t n = m_points.count();
  const uint32_t toEnd = n - m_oldest;
  // oldest first: the part up to the end of storage, then the wrapped part from its start
  const uint32_t head = m_count < toEnd ? m_count : toEnd;
  m_first = Range{&m_points[m_oldest], head * static_cast<uint32_t>(sizeof(RibbonPoint))};
  if (m_count > head) m_second = Range{&m_points[0], (m_count - head) * static_cast<uint32_t>(sizeof(RibbonPoint))};
}

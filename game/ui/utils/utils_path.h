// A path of knots (position and up vector) evaluated as a Catmull-Rom curve, parameterised
// 0..1 by the chord lengths of its segments.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

namespace Utils {

// Draws debug lines (the renderer's debug overlay); none is installed by default.
class DebugLineTarget {
public:
  virtual ~DebugLineTarget() = default;
  virtual void drawLine(const KtVector4& from, const KtVector4& to, uint32_t colour, const char* group) = 0;
};
void setDebugLineTarget(DebugLineTarget* target);
DebugLineTarget* getDebugLineTarget();

class Path {
public:
  struct Knot {
    KtVector4 position;
    KtVector4 up;
  };

  explicit Path(KtIAllocPool* pool);
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // 12 when the knot list cannot grow.
  [[nodiscard]] KtErrorCode addKnot(const KtVector4& position, const KtVector4& up);
  uint32_t getKnotCount() const { return m_knots.count(); }
  const Knot& getKnot(uint32_t i) const { return m_knots[i]; }

  // Measures the segments (after the last knot is added); 12 when the table cannot be made.
  [[nodiscard]] KtErrorCode buildSegments();
  void releaseSegments();
  // No knots and no segments (the storage is kept).
  void clear() {
    m_knots.clear();
    m_cumulative.clear();
  }
  bool hasSegments() const { return !m_cumulative.isEmpty(); }
  uint32_t getSegmentCount() const { return m_knots.count() > 1 ? m_knots.count() - 1 : 0; }
  // Sum of the segments' chord lengths; 0 before buildSegments.
  float getLength() const { return m_cumulative.isEmpty() ? 0.0f : m_cumulative[m_cumulative.count() - 1]; }
  // Point of segment i at u (0..1).
  KtVector4 evaluateSegment(uint32_t i, float u) const;

  // Rows lateral, vertical, forward (along the curve) and position at parameter t (clamped to
  // 0..1); 0 (out untouched) without knots or segments.
  int getTransformAt(float t, KtMatrix4& out) const;
  // Lines between consecutive knots through the installed target, unless the group is off.
  void debugDraw(const char* group, uint32_t colour) const;

private:
  KtVector<Knot> m_knots;
  KtVector<float> m_cumulative;  // distance at knot i
};

// The path's knots in order (getKnotCount of them), each beginning with its position; null when none.
inline const Path::Knot* getPathPoints(const Path& path) { return path.getKnotCount() > 0 ? &path.getKnot(0) : nullptr; }

} // namespace Utils

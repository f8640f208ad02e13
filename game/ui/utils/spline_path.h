// SplinePath: a Catmull-Rom curve through points with up vectors (the track-space, power-up and
// AI splines), measured along the curve so that a distance is a true distance.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

// One span between two consecutive points.
struct alignas(16) SplinePathSegment {
  static constexpr uint32_t kSamples = 20;  // arc-length table resolution (t = 0.05 steps)

  KtVector4 upStart = {0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 upEnd = {0.0f, 1.0f, 0.0f, 0.0f};
  KtMatrix4 coefficients;  // basis x control points: P(t) = 1/2 (1, t, t^2, t^3) x coefficients
  float startDistance = 0.0f;
  float length = 0.0f;  // along the curve; 0 for a span between coincident points
  float arc[kSamples + 1] = {};  // distance from the segment's start at t = i / kSamples

  // The point at local parameter t (w 0).
  void evaluate(float t, KtVector4& out) const;
  // The unnormalised derivative at t.
  KtVector4 derivative(float t) const;
  // Local parameter at distance d from the segment's start (0 <= d <= length).
  float parameterAt(float d) const;
  // Distance from the segment's start at parameter t.
  float distanceAt(float t) const;
};

class SplinePath {
public:
  struct Point {
    KtVector4 position;
    KtVector4 up;
  };

  explicit SplinePath(KtIAllocPool* allocator);
  ~SplinePath() { clear(); }
  SplinePath(const SplinePath&) = delete;
  SplinePath& operator=(const SplinePath&) = delete;

  // 12 when the point list cannot grow (nothing added).
  [[nodiscard]] KtErrorCode addPoint(const KtVector4& position, const KtVector4& up);
  // One segment per span between consecutive points (none for fewer than two), replacing any
  // built before; 12 when a segment cannot be made (the path then has none).
  [[nodiscard]] KtErrorCode buildSegments();
  void releaseSegments();
  // Empties the point list, keeping its storage.
  void clearPoints() { m_points.clear(); }
  // Frees points and segments.
  void clear();

  uint32_t getPointCount() const { return m_points.count(); }
  const Point& getPoint(uint32_t i) const { return m_points[i]; }
  uint32_t getSegmentCount() const { return m_segments.count(); }
  const SplinePathSegment* getSegment(uint32_t i) const { return i < m_segments.count() ? m_segments[i] : nullptr; }
  // Total length; 0 without segments.
  float getLength() const;

  // Frame at fraction u of the length: col[0] lateral (up x forward), col[1] vertical, col[2]
  // forward along the curve, col[3] the position. False when no segment holds that distance.
  bool transformAt(float u, KtMatrix4& out) const;
  // False (out untouched) when no segment holds distance d.
  bool positionAtDistance(KtVector4& out, float d) const;
  // The first segment with startDistance <= d <= startDistance + length; zero-length segments
  // hold nothing. Null when none.
  const SplinePathSegment* findSegmentAt(float d) const;
  // Fraction of the length at the path point nearest to point; 0 without segments.
  float nearestParameter(const KtVector4& point) const;
  float nearestParameter(const KtMatrix4& transform) const { return nearestParameter(transform.col[3]); }

private:
  KtIAllocPool* m_allocator;
  KtVector<Point> m_points;
  KtVector<SplinePathSegment*> m_segments;
};

namespace Utils {
// The path's first point (the others follow it); null when it has none.
inline const SplinePath::Point* getPathPoints(const SplinePath& path) {
  return path.getPointCount() > 0 ? &path.getPoint(0) : nullptr;
}
} // namespace Utils

// One cubic piece of a spline: a uniform Catmull-Rom curve through four control points, running
// from P1 (t = 0) to P2 (t = 1), with the geometric questions the AI and the line followers ask.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <cstdint>

class SplineSegment {
public:
  // Mode 0 uses the points as given; mode 1 first moves the outer points to the inner chord's length.
  explicit SplineSegment(const KtVector3 points[4], uint32_t mode = 0);

  // Fills both coefficient matrices from valid points; invalid points leave them identity.
  void setup(const KtVector3 points[4], uint32_t mode);
  // False when a point is the unset marker; a knot at the origin is a real place on a track.
  static bool hasValidPoints(const KtVector3 points[4]);
  // P0 and P3 moved along their directions to |P2 - P1| from their inner neighbours.
  static void rescaleOuterPoints(KtVector3 points[4]);

  KtVector3 position(float t) const;
  KtVector3 derivative(float t) const;
  // Unit tangents and the horizontal normal (-d.z, 0, d.x); a zero derivative gives zero vectors.
  KtVector3 unitTangent(float t) const;
  KtVector3 horizontalTangent(float t) const;
  KtVector3 horizontalNormal(float t) const;
  void tangents(float t, KtVector3& horizontal, KtVector3& full) const;

  // Arc length over [0, 1], by 5-point Gauss-Legendre; cached once non-zero.
  float length();
  // Arc length over [from, to] by the same rule.
  float arcLength(float from, float to) const;
  // t in [0, 1] of the segment point nearest (in 3D) to point.
  float closestParameter(const KtVector3& point) const;
  // False only when every point of the segment lies horizontally farther from point than the
  // root of horizontalSquared (a box round the curve, with room for rounding): a nearest-point
  // search skips such a segment and still finds what testing it would have found.
  bool mayComeWithin(const KtVector3& point, float horizontalSquared) const;
  // Value at x of the parabola through (a0, b0), (a1, b1), (a2, b2); FLT_MAX for equal abscissae.
  static float interpolateQuadratic(float x, float a0, float a1, float a2, float b0, float b1, float b2);
  // The parameter reached after distance along the curve from t0, and what is left past t = 1;
  // false for t0 outside [0, 1].
  bool parameterAtDistance(float t0, float distance, float& t, float& remaining) const;
  // Sum of the absolute horizontal turning angles between nine chords, stored in turning.
  void computeTurning();

  float getTurning() const { return turning; }
  float getStartDistance() const { return startDistance; }
  void setStartDistance(float d) { startDistance = d; }

private:
  // 2 x the coefficients of t^k of the position polynomial, column k; and of its derivative.
  KtMatrix4 positionCoefficients;
  KtMatrix4 derivativeCoefficients;
  float cachedLength = 0.0f;
  float startDistance = 0.0f;
  float turning = 0.0f;
  // The curve's horizontal box over t in [0, 1]: minimum and maximum x, then z.
  float box[4] = {};

  void computeBox();
  float distanceTo(float t, const KtVector3& point) const;
  float coarseParameter(const KtVector3& point) const;
};

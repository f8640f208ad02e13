// Catmull-Rom segment: evaluation, Gauss-Legendre arc length, closest parameter by successive
// parabolas then a Newton refinement, distance stepping and turning.
#include "ai/spline_segment.h"

#include "base/math/kt_math.h"

#include <cfloat>
#include <cmath>

namespace {
// The Catmull-Rom basis doubled, and the basis of its first derivative (column-major).
const KtMatrix4 kBasis = {{{0, 2, 0, 0}, {-1, 0, 1, 0}, {2, -5, 4, -1}, {-1, 3, -3, 1}}};
// Column k is k + 1 times column k + 1 of kBasis, for example 2 x {2, -5, 4, -1} gives {4, -10, 8,
// -2}. Change both together: the tangents read this basis while derivative() works from the
// position coefficients.
const KtMatrix4 kDerivativeBasis = {{{-1, 0, 1, 0}, {4, -10, 8, -2}, {-3, 9, -9, 3}, {0, 0, 0, 0}}};

// Gauss-Legendre nodes on [-1, 1] and their weights.
constexpr float kNodes[5] = {0.0f, -0.5384693f, 0.5384693f, -0.9061798f, 0.9061798f};
// Paired with kNodes by index. The weights sum to 2, the width of [-1, 1], which is why arcLength
// multiplies by half the interval.
constexpr float kWeights[5] = {0.5688889f, 0.4786287f, 0.4786287f, 0.2369269f, 0.2369269f};
// closestParameter also holds 1 / kStep² as the literal 16000000, so the two must change together.
constexpr float kStep = 0.00025f;  // refinement's difference step

inline KtVector3 sub(const KtVector3& a, const KtVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline float dot(const KtVector3& a, const KtVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline KtVector3 scaled(const KtVector3& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline KtVector3 normalised(const KtVector3& v) {
  const float l2 = dot(v, v);
  // A zero vector stays zero instead of dividing by zero; computeTurning relies on this to
  // recognise a chord without direction.
  return l2 > 0.0f ? scaled(v, 1.0f / std::sqrt(l2)) : KtMath::kZero;
}
inline bool sameXyz(const KtVector3& a, const KtVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Columns c0..c3 of m weighted by w0..w3, halved: one cubic evaluation.
inline KtVector3 combine(const KtMatrix4& m, float w0, float w1, float w2, float w3) {
  const KtVector4* c = m.col;
  return {0.5f * (c[0].x * w0 + c[1].x * w1 + c[2].x * w2 + c[3].x * w3),
          0.5f * (c[0].y * w0 + c[1].y * w1 + c[2].y * w2 + c[3].y * w3),
          0.5f * (c[0].z * w0 + c[1].z * w1 + c[2].z * w2 + c[3].z * w3), 0.0f};
}

// The nearest-point searches evaluate these dozens of times a query: kept inline so each costs
// its arithmetic alone, the same operations in the same order as the members that call them.
__attribute__((always_inline)) inline KtVector3 pointAt(const KtMatrix4& c, float t) { return combine(c, 1.0f, t, t * t, t * t * t); }
__attribute__((always_inline)) inline float distanceFrom(const KtMatrix4& c, float t, const KtVector3& point) {
  const KtVector3 d = sub(pointAt(c, t), point);
  return std::sqrt(dot(d, d));
}
__attribute__((always_inline)) inline float quadraticAt(float x, float a0, float a1, float a2, float b0, float b1, float b2) {
  if (a0 == a1 || a0 == a2 || a1 == a2) return FLT_MAX;
  return b0 * (x - a1) * (x - a2) / ((a0 - a1) * (a0 - a2)) + b1 * (x - a0) * (x - a2) / ((a1 - a0) * (a1 - a2)) +
         b2 * (x - a0) * (x - a1) / ((a2 - a0) * (a2 - a1));
}

// The vertex abscissa of the parabola through three pairs; false when they make none.
bool parabolaVertex(const float t[3], const float d[3], float& v) {
  // Works for unevenly spaced samples. With t = 0, 0.5, 1 and d = 4, 1, 2, num is -2.5 and den is
  // -2, giving v = 0.625. The vertex may be a maximum or lie outside [0, 1], so the caller must
  // check it.
  const float num = (t[1] * t[1] - t[2] * t[2]) * d[0] + (t[2] * t[2] - t[0] * t[0]) * d[1] + (t[0] * t[0] - t[1] * t[1]) * d[2];
  const float den = (t[1] - t[2]) * d[0] + (t[2] - t[0]) * d[1] + (t[0] - t[1]) * d[2];
  if (den == 0.0f) return false;
  v = 0.5f * num / den;
  return true;
}
} // namespace

SplineSegment::SplineSegment(const KtVector3 points[4], uint32_t mode) { setup(points, mode); }

bool SplineSegment::hasValidPoints(const KtVector3 points[4]) {
  for (int i = 0; i < 4; ++i)
    if (sameXyz(points[i], KtMath::kUnset)) return false;
  return true;
}

void SplineSegment::rescaleOuterPoints(KtVector3 points[4]) {
  if (!hasValidPoints(points)) return;
  const float inner = dot(sub(points[2], points[1]), sub(points[2], points[1]));
  const KtVector3 before = sub(points[0], points[1]), after = sub(points[3], points[2]);
  const float b2 = dot(before, before), a2 = dot(after, after);
  // The negative scale turns sub into an addition along before. With P0, P1, P2 at x = -40, 0, 10
  // the factor is sqrt(100 / 1600) = 0.25 and P0 moves to -10. An outer point that coincides with
  // its neighbour has no direction and stays put.
  if (b2 > 0.0f) points[0] = sub(points[1], scaled(before, -std::sqrt(inner / b2)));
  if (a2 > 0.0f) points[3] = sub(points[2], scaled(after, -std::sqrt(inner / a2)));
}

void SplineSegment::setup(const KtVector3 points[4], uint32_t mode) {
  // Reset before the validity test, so rejected points cannot leave an earlier curve's
  // coefficients behind.
  positionCoefficients = derivativeCoefficients = KtMatrix4();
  KtVector3 p[4] = {points[0], points[1], points[2], points[3]};
  if (mode == 1) rescaleOuterPoints(p);
  // The box is still computed here, so it matches whatever position() returns for these
  // coefficients.
  if (!hasValidPoints(p)) return computeBox();
  KtMatrix4 g;
  // With the points as columns, each basis column mixes all four into the coefficient of one power
  // of t. The result stays doubled until combine halves it.
  for (int i = 0; i < 4; ++i) g.col[i] = {p[i].x, p[i].y, p[i].z, 0.0f};
  KtMatrix4::multiply(positionCoefficients, g, kBasis);
  KtMatrix4::multiply(derivativeCoefficients, g, kDerivativeBasis);
  computeBox();
}

// The cubic's Bernstein coefficients bound it over [0, 1] (the convex hull); the margin covers
// the rounding of position(), some ulps of the terms' sum, many times over.
void SplineSegment::computeBox() {
  const KtVector4* c = positionCoefficients.col;
  const float xs[4] = {c[0].x, c[1].x, c[2].x, c[3].x}, zs[4] = {c[0].z, c[1].z, c[2].z, c[3].z};
  const float* axes[2] = {xs, zs};
  for (int axis = 0; axis < 2; ++axis) {
    const float* a = axes[axis];
    const double a0 = 0.5 * a[0], a1 = 0.5 * a[1], a2 = 0.5 * a[2], a3 = 0.5 * a[3];
    // For 3t - 3t² these are 0, 1, 1, 0: the curve peaks at 0.75 but the bound is 1. The box may
    // be too large, never too small, which is what lets mayComeWithin reject by it.
    const double b[4] = {a0, a0 + a1 / 3.0, a0 + (2.0 * a1 + a2) / 3.0, a0 + a1 + a2 + a3};
    double low = b[0], high = b[0];
    for (int i = 1; i < 4; ++i) low = b[i] < low ? b[i] : low, high = b[i] > high ? b[i] : high;
    const double margin = 0.001 + 0.00001 * (std::fabs(a0) + std::fabs(a1) + std::fabs(a2) + std::fabs(a3));
    box[2 * axis] = static_cast<float>(low - margin);
    box[2 * axis + 1] = static_cast<float>(high + margin);
  }
}

bool SplineSegment::mayComeWithin(const KtVector3& point, float horizontalSquared) const {
  // The gap to the box on each axis, zero inside its range. For a box of x 0..10 and z 0..5, the
  // point x = 13, z = 9 has gaps 3 and 4, so it is rejected once horizontalSquared is clearly
  // below 25.
  const float dx = point.x < box[0] ? box[0] - point.x : (point.x > box[1] ? point.x - box[1] : 0.0f);
  const float dz = point.z < box[2] ? box[2] - point.z : (point.z > box[3] ? point.z - box[3] : 0.0f);
  // a NaN box or point compares false and keeps the segment
  return !(dx * dx + dz * dz > horizontalSquared * 1.0001f);
}

KtVector3 SplineSegment::position(float t) const { return pointAt(positionCoefficients, t); }

KtVector3 SplineSegment::derivative(float t) const {
  // Not normalised: its length is the distance covered per unit of t, which arcLength integrates
  // and parameterAtDistance divides by.
  return combine(positionCoefficients, 0.0f, 1.0f, 2.0f * t, 3.0f * t * t);
}

KtVector3 SplineSegment::unitTangent(float t) const {
  return normalised(combine(derivativeCoefficients, 1.0f, t, t * t, t * t * t));
}

KtVector3 SplineSegment::horizontalTangent(float t) const {
  KtVector3 d = combine(derivativeCoefficients, 1.0f, t, t * t, t * t * t);
  // Flattened before normalising, so the result has unit length on slopes too; a purely vertical
  // derivative gives zero.
  d.y = 0.0f;
  return normalised(d);
}

KtVector3 SplineSegment::horizontalNormal(float t) const {
  const KtVector3 d = combine(derivativeCoefficients, 1.0f, t, t * t, t * t * t);
  return normalised({-d.z, 0.0f, d.x, 0.0f});
}

void SplineSegment::tangents(float t, KtVector3& horizontal, KtVector3& full) const {
  KtVector3 d = combine(derivativeCoefficients, 1.0f, t, t * t, t * t * t);
  // The full tangent must be taken before d.y is cleared for the horizontal one.
  full = normalised(d);
  d.y = 0.0f;
  horizontal = normalised(d);
}

float SplineSegment::arcLength(float from, float to) const {
  const float half = 0.5f * (to - from);
  float sum = 0.0f;
  for (int i = 0; i < 5; ++i) {
    // Maps a node from [-1, 1] into [from, to]; node 0 lands on the midpoint.
    const KtVector3 d = derivative(from + half * (1.0f + kNodes[i]));
    sum += kWeights[i] * std::sqrt(dot(d, d));
  }
  return half * sum;
}

float SplineSegment::length() {
  // Zero doubles as "not measured yet", so a segment of zero length is integrated again on each
  // call.
  if (cachedLength == 0.0f) cachedLength = arcLength(0.0f, 1.0f);
  return cachedLength;
}

float SplineSegment::interpolateQuadratic(float x, float a0, float a1, float a2, float b0, float b1, float b2) {
  return quadraticAt(x, a0, a1, a2, b0, b1, b2);
}

float SplineSegment::distanceTo(float t, const KtVector3& point) const { return distanceFrom(positionCoefficients, t, point); }

// Fits a parabola to the distance at three parameters, tries its vertex, and swaps that in for one
// of the three, for up to eight rounds. The result is the best parameter actually measured, which
// closestParameter then refines.
float SplineSegment::coarseParameter(const KtVector3& point) const {
  const KtMatrix4& c = positionCoefficients;
  const auto from = [&c, &point](float t) { return distanceFrom(c, t, point); };
  const KtVector3 p0 = pointAt(c, 0.0f), chord = sub(pointAt(c, 1.0f), p0);
  const float c2 = dot(chord, chord);
  // Projects the point onto the chord as a first estimate: a chord from x = 0 to 10 and a point at
  // x = 4 give 0.4. Coincident ends have no chord, so the middle is used.
  float e = c2 > 0.0f ? dot(sub(point, p0), chord) / c2 : 0.5f;
  // Kept off the ends so the three starting parameters differ; equal ones would not define a
  // parabola.
  e = e < 0.0001f ? 0.0001f : (e > 0.9999f ? 0.9999f : e);
  float t[3] = {0.0f, e, 1.0f};
  float d[3] = {from(0.0f), from(e), from(1.0f)};
  float best = 0.0f, bestDistance = d[0];
  for (int i = 1; i < 3; ++i)
    if (d[i] < bestDistance) best = t[i], bestDistance = d[i];
  for (int iteration = 0; iteration < 8; ++iteration) {
    float v;
    if (!parabolaVertex(t, d, v)) break;
    const float dv = from(v);
    // A vertex outside [0, 1] cannot become the answer, though it may still replace a sample below
    // and shape the next parabola.
    if (dv < bestDistance && v >= 0.0f && v <= 1.0f) best = v, bestDistance = dv;
    const float r = quadraticAt(v, t[0], t[1], t[2], d[0], d[1], d[2]);
    // Each q[i] puts v in place of sample i and reads the new parabola at the parameter given up.
    // The highest prediction marks the sample to drop.
    const float q[3] = {quadraticAt(t[0], v, t[1], t[2], dv, d[1], d[2]),
                        quadraticAt(t[1], t[0], v, t[2], d[0], dv, d[2]),
                        quadraticAt(t[2], t[0], t[1], v, d[0], d[1], dv)};
    int worst = 0;
    for (int i = 1; i < 3; ++i)
      if (q[i] > q[worst]) worst = i;
    // Stops when no dropped sample is predicted above the old parabola's value at v; the negated
    // test also stops on NaN.
    if (!(q[worst] > r)) break;
    t[worst] = v;
    d[worst] = dv;
  }
  return best;
}

float SplineSegment::closestParameter(const KtVector3& point) const {
  const auto from = [this, &point](float t) { return distanceFrom(positionCoefficients, t, point); };
  float t = coarseParameter(point);
  // Leaves room for a probe on both sides within [0, 1]. The start of the segment can still be
  // returned, as t - kStep.
  t = t < kStep ? kStep : (t > 1.0f - kStep ? 1.0f - kStep : t);
  float best = t, bestDistance = FLT_MAX;
  for (int iteration = 0; iteration < 4; ++iteration) {
    const float here = from(t), ahead = from(t + kStep), behind = from(t - kStep);
    // All three probes compete for best, so a Newton step towards a maximum or out of range cannot
    // worsen the result.
    if (here < bestDistance) best = t, bestDistance = here;
    if (ahead < bestDistance) best = t + kStep, bestDistance = ahead;
    if (behind < bestDistance) best = t - kStep, bestDistance = behind;
    const float curvature = (ahead - 2.0f * here + behind) * 16000000.0f;
    if (curvature == 0.0f) break;
    const float step = (ahead - here) / (kStep * curvature);  // a Newton step on the distance
    if (std::fabs(step) < 0.00001f) break;
    t -= step;
    if (!(t >= kStep && t <= 1.0f - kStep)) break;
  }
  return best;
}

bool SplineSegment::parameterAtDistance(float t0, float distance, float& t, float& remaining) const {
  if (!(t0 >= 0.0f && t0 <= 1.0f)) return false;
  const float rest = arcLength(t0, 1.0f);
  // Past the end the answer is t = 1 plus the leftover: with 30 left on the curve and a distance
  // of 50, remaining is 20.
  if (rest < distance) {
    t = 1.0f;
    remaining = distance - rest;
    return true;
  }
  // Nothing lies ahead of t0, and the guess below would divide by rest.
  if (rest <= 0.0f) {
    t = t0;
    remaining = distance;
    return true;
  }
  // Assumes constant speed: t0 = 0.5, rest = 20 and distance = 5 start at 0.625.
  float guess = t0 + (1.0f - t0) * distance / rest;
  for (int iteration = 0; iteration < 16; ++iteration) {
    const float error = arcLength(t0, guess) - distance;
    if (std::fabs(error) <= 0.01f) break;
    const KtVector3 d = derivative(guess);
    const float speed = std::sqrt(dot(d, d));
    if (speed == 0.0f) break;  // a cusp: no direction to move the guess in
    // Arc length grows at the rate of speed, so this is a Newton step; the clamp then keeps the
    // guess between t0 and the segment's end.
    guess -= error / speed;
    guess = guess < t0 ? t0 : (guess > 1.0f ? 1.0f : guess);
  }
  t = guess;
  remaining = 0.0f;
  return true;
}

void SplineSegment::computeTurning() {
  KtVector3 previous = position(0.1f);
  KtVector3 chord = normalised(sub(previous, position(0.0f)));
  float sum = 0.0f;
  // Together with the first chord this makes nine chords, ending at t = 0.9, and eight angles.
  // Absolute values are summed, so equal left and right bends add up instead of cancelling.
  for (float t = 0.2f; t < 1.0f; t += 0.1f) {
    const KtVector3 next = position(t), nextChord = normalised(sub(next, previous));
    // A chord with no horizontal extent has no heading: it adds no turn rather than a NaN.
    if ((chord.x != 0.0f || chord.z != 0.0f) && (nextChord.x != 0.0f || nextChord.z != 0.0f))
      sum += std::fabs(KtVector3::signedHorizontalAngle(chord, nextChord));
    // Carried over even when it has no heading, so a vertical chord drops the turn on both of its
    // sides.
    chord = nextChord;
    previous = next;
  }
  turning = sum;
}

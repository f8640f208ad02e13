// Spline paths: control points per span, the Catmull-Rom basis, arc-length tables, frames,
// distances and nearest-point searches.
#include "ui/utils/spline_path.h"

#include "ui/utils/utils.h"

#include "base/core/kt_error.h"

#include <cmath>

namespace {
// Rows of the Catmull-Rom basis (times 1/2, applied on evaluation).
const float kBasis[4][4] = {{0, 2, 0, 0}, {-1, 0, 1, 0}, {2, -5, 4, -1}, {-1, 3, -3, 1}};

// An outer control point moved onto the line from the far inner point, at twice the projection
// of the near inner point (keeps an uneven spacing from overshooting).
KtVector4 reflectOuter(const KtVector4& outer, const KtVector4& near, const KtVector4& far) {
  // With far at 0, near at 1 and outer at 10 on one axis, the result is 2, as if the points were
  // evenly spaced; an outer already at 2 stays put.
  const KtVector4 d = Utils::sub(outer, far);
  const float l = Utils::length(d);
  // An outer point on top of far gives no direction to project on, and dividing by l would blow
  // up.
  if (l < 0.0001f) return outer;
  const KtVector4 u = Utils::scale(d, 1.0f / l);
  return Utils::add(far, Utils::scale(u, 2.0f * Utils::dot(Utils::sub(near, far), u)));
}
} // namespace

// The basis's missing 1/2 is folded into the weights. At t = 0 this gives exactly the span's first
// point and at t = 1, up to rounding, its second.
void SplinePathSegment::evaluate(float t, KtVector4& out) const {
  const float w[4] = {0.5f, 0.5f * t, 0.5f * t * t, 0.5f * t * t * t};
  out = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) out = Utils::add(out, Utils::scale(coefficients.col[i], w[i]));
}

KtVector4 SplinePathSegment::derivative(float t) const {
  // Derivatives of evaluate's weights; the constant column col[0] drops out.
  const float w[3] = {0.5f, t, 1.5f * t * t};
  KtVector4 out = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) out = Utils::add(out, Utils::scale(coefficients.col[i + 1], w[i]));
  return out;
}

// Inverts the arc table by linear interpolation. With arc[3] = 6 and arc[4] = 8, d = 7 stops at i
// = 3 with f = 0.5, giving t = 3.5 / 20 = 0.175.
float SplinePathSegment::parameterAt(float d) const {
  if (length <= 0.0f || d <= 0.0f) return 0.0f;
  if (d >= length) return 1.0f;
  uint32_t i = 0;
  while (i + 1 < kSamples && arc[i + 1] < d) ++i;
  const float span = arc[i + 1] - arc[i];
  const float f = span > 0.0f ? (d - arc[i]) / span : 0.0f;
  return (static_cast<float>(i) + f) / static_cast<float>(kSamples);
}

float SplinePathSegment::distanceAt(float t) const {
  // These two exits also keep i + 1 inside the table below.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return length;
  const float x = t * static_cast<float>(kSamples);
  const uint32_t i = static_cast<uint32_t>(x);
  return arc[i] + (x - static_cast<float>(i)) * (arc[i + 1] - arc[i]);
}

SplinePath::SplinePath(KtIAllocPool* allocator) : m_allocator(allocator), m_points(allocator), m_segments(allocator) {
  m_points.setAlignment(16);
  (void)m_points.setCapacity(16, KtVector<Point>::kUnbounded);
  m_segments.setAlignment(4);
  (void)m_segments.setCapacity(0, KtVector<SplinePathSegment*>::kUnbounded);
}

// The w lanes are set here whatever the caller passes. Segments already built don't change until
// buildSegments runs again.
KtErrorCode SplinePath::addPoint(const KtVector4& position, const KtVector4& up) {
  return m_points.append(Point{{position.x, position.y, position.z, 1.0f}, {up.x, up.y, up.z, 0.0f}});
}

KtErrorCode SplinePath::buildSegments() {
  releaseSegments();
  const uint32_t n = m_points.count();
  float distance = 0.0f;
  for (uint32_t k = 0; n > 1 && k + 1 < n; ++k) {
    auto* segment = ktPoolNew<SplinePathSegment>(m_allocator);
    if (segment == nullptr || m_segments.append(segment) != 0) {
      // A segment that could not be appended is not in the list, so releaseSegments would miss it.
      ktPoolDelete(m_allocator, segment);
      releaseSegments();
      return KT_FAIL(KtErr::kNoMemory, "SplinePath: no room for segment %u of %u", k, n - 1);
    }
    const KtVector4& p1 = m_points[k].position;
    const KtVector4& p2 = m_points[k + 1].position;
    // The path's ends repeat their point as the outer control; only true neighbours are moved.
    const KtVector4 p0 = k > 0 ? reflectOuter(m_points[k - 1].position, p1, p2) : p1;
    // Near and far swap roles at this end. At an inner point both spans' tangents lie on the line
    // through its two neighbours, but each is scaled to its own span, so the speed in t can jump
    // there while the line of travel holds.
    const KtVector4 p3 = k + 2 < n ? reflectOuter(m_points[k + 2].position, p2, p1) : p2;
    const KtVector4 control[4] = {p0, p1, p2, p3};
    for (int r = 0; r < 4; ++r) {
      KtVector4 row = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int c = 0; c < 4; ++c) row = Utils::add(row, Utils::scale(control[c], kBasis[r][c]));
      // Each col[r] holds the coefficient of t^r, not a control point.
      segment->coefficients.col[r] = row;
    }
    segment->upStart = m_points[k].up;
    segment->upEnd = m_points[k + 1].up;
    // Measured along the curve, so that a distance along the path is a true distance.
    KtVector4 previous, at;
    segment->evaluate(0.0f, previous);
    // arc[0] keeps its initial 0. Summing chords means the table never decreases, which the scan
    // in parameterAt relies on.
    for (uint32_t i = 1; i <= SplinePathSegment::kSamples; ++i) {
      segment->evaluate(static_cast<float>(i) / SplinePathSegment::kSamples, at);
      segment->arc[i] = segment->arc[i - 1] + Utils::length(Utils::sub(at, previous));
      previous = at;
    }
    segment->length = segment->arc[SplinePathSegment::kSamples];
    segment->startDistance = distance;
    distance += segment->length;
  }
  return 0;
}

void SplinePath::releaseSegments() {
  // The list owns its segments, so pointers handed out by getSegment or findSegmentAt dangle after
  // this.
  for (SplinePathSegment* segment : m_segments) ktPoolDelete(m_allocator, segment);
  m_segments.clear();
}

void SplinePath::clear() {
  releaseSegments();
  (void)m_segments.setCapacity(0, KtVector<SplinePathSegment*>::kUnbounded);
  (void)m_points.setCapacity(0, KtVector<Point>::kUnbounded);
}

float SplinePath::getLength() const {
  if (m_segments.isEmpty()) return 0.0f;
  const SplinePathSegment* last = m_segments[m_segments.count() - 1];
  return last->startDistance + last->length;
}

// A distance on a joint belongs to the earlier segment: with lengths 10 and 15, d = 10 is the end
// of the first.
const SplinePathSegment* SplinePath::findSegmentAt(float d) const {
  for (const SplinePathSegment* segment : m_segments)
    if (segment->length > 0.0f && segment->startDistance <= d && d <= segment->startDistance + segment->length)
      return segment;
  return nullptr;
}

bool SplinePath::positionAtDistance(KtVector4& out, float d) const {
  const SplinePathSegment* segment = findSegmentAt(d);
  if (segment == nullptr) return false;
  segment->evaluate(segment->parameterAt(d - segment->startDistance), out);
  return true;
}

bool SplinePath::transformAt(float u, KtMatrix4& out) const {
  // A negative u is clamped to the start, while a u above 1 lies past the last segment and returns
  // false.
  float d = u * getLength();
  if (d < 0.0f) d = 0.0f;
  const SplinePathSegment* segment = findSegmentAt(d);
  if (segment == nullptr) return false;
  const float t = segment->parameterAt(d - segment->startDistance);
  const KtVector4 forward = Utils::normalise(segment->derivative(t));
  const KtVector4 up = Utils::normalise(Utils::add(Utils::scale(segment->upStart, 1.0f - t), Utils::scale(segment->upEnd, t)));
  // normalise returns zero when up and forward are parallel, which the test below detects.
  KtVector4 lateral = Utils::normalise(Utils::cross(up, forward));
  // an up along the curve leaves the world's up to turn the frame
  if (Utils::dot(lateral, lateral) == 0.0f) lateral = Utils::normalise(Utils::cross(KtVector4{0, 1, 0, 0}, forward));
  out.col[0] = lateral;
  // Forward and lateral are perpendicular unit vectors here, so this needs no normalising. It
  // replaces the blended up, which may lean along the curve.
  out.col[1] = Utils::cross(forward, lateral);
  out.col[2] = forward;
  segment->evaluate(t, out.col[3]);
  out.col[3].w = 1.0f;
  return true;
}

// Searches coarsely at ten parameters per segment, then refines by distance around the best
// sample, which stays the answer unless a finer step is strictly closer.
float SplinePath::nearestParameter(const KtVector4& point) const {
  const float total = getLength();
  if (m_segments.isEmpty() || total <= 0.0f) return 0.0f;
  float best = 1.0e38f, u = 0.0f, from = 0.0f, to = 0.0f;
  KtVector4 at;
  for (const SplinePathSegment* segment : m_segments) {
    if (segment->length <= 0.0f) continue;
    for (uint32_t i = 0; i < 10; ++i) {
      const float t = 0.1f * static_cast<float>(i);
      segment->evaluate(t, at);
      const KtVector4 d = Utils::sub(at, point);
      const float squared = Utils::dot(d, d);
      if (squared >= best) continue;
      best = squared;
      const float along = segment->startDistance + segment->distanceAt(t);
      u = along / total;
      // The window reaches a tenth of the segment's length each way: a best sample at 30 in a
      // segment of length 20 searches from 28 to 32, possibly into a neighbouring segment.
      from = along - 0.1f * segment->length;
      to = along + 0.1f * segment->length;
    }
  }
  from = from < 0.0f ? 0.0f : from;
  to = to > total ? total : to;
  // Steps are half a unit of distance, so the work grows with the length of the winning segment.
  for (float distance = from; distance < to; distance += 0.5f) {
    if (!positionAtDistance(at, distance)) continue;
    const KtVector4 d = Utils::sub(at, point);
    const float squared = Utils::dot(d, d);
    if (squared < best) {
      best = squared;
      u = distance / total;
    }
  }
  return u;
}

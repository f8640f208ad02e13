// Knot paths: chord-length parameter, Catmull-Rom position and tangent, frames along the curve.
#include "ui/utils/utils_path.h"

#include "gfx/kt_debug_draw_groups.h"
#include "ui/utils/utils.h"

namespace Utils {

namespace {
// Turns a list of knots into a smooth curve and gives a frame at a fraction of its chord length.
// Knots are added first and buildSegments then measures them; a knot added later makes
// getTransformAt answer 0 until buildSegments runs again, since the two lists differ in length.
// Debug drawing needs only the knots and goes through one shared target, which is not owned here
// and must be unset before it is destroyed.
DebugLineTarget* s_lineTarget = nullptr;
} // namespace

void setDebugLineTarget(DebugLineTarget* target) { s_lineTarget = target; }
DebugLineTarget* getDebugLineTarget() { return s_lineTarget; }

Path::Path(KtIAllocPool* pool) : m_knots(pool), m_cumulative(pool) {
  m_knots.setAlignment(16);
  (void)m_knots.setCapacity(0, KtVector<Knot>::kUnbounded);
  (void)m_cumulative.setCapacity(0, KtVector<float>::kUnbounded);
}

KtErrorCode Path::addKnot(const KtVector4& position, const KtVector4& up) {
  return m_knots.append(Knot{{position.x, position.y, position.z, 1.0f}, {up.x, up.y, up.z, 0.0f}});
}

KtErrorCode Path::buildSegments() {
  m_cumulative.clear();
  float total = 0.0f;
  // One entry is made for each knot, beginning with 0: knots at x 0, 3 and 7 give the table 0, 3,
  // 7.
  for (uint32_t i = 0; i < m_knots.count(); ++i) {
    if (i > 0) total += length(sub(m_knots[i].position, m_knots[i - 1].position));
    if (KtErrorCode code = m_cumulative.append(total)) {
      releaseSegments();
      return code;
    }
  }
  return 0;
}

void Path::releaseSegments() { (void)m_cumulative.setCapacity(0, KtVector<float>::kUnbounded); }

KtVector4 Path::evaluateSegment(uint32_t i, float u) const {
  const uint32_t n = m_knots.count();
  const KtVector4& p1 = m_knots[i].position;
  const KtVector4& p2 = m_knots[i + 1 < n ? i + 1 : i].position;
  // An end segment lacks an outer neighbour, so its end knot is used twice.
  const KtVector4& p0 = i > 0 ? m_knots[i - 1].position : p1;
  const KtVector4& p3 = i + 2 < n ? m_knots[i + 2].position : p2;
  const float u2 = u * u, u3 = u2 * u;
  // The weights sum to 1 and give p1 at u 0 and p2 at u 1, so the curve meets its knots. At u 0.5
  // they are -0.0625, 0.5625, 0.5625 and -0.0625.
  const float b0 = -0.5f * u3 + u2 - 0.5f * u, b1 = 1.5f * u3 - 2.5f * u2 + 1.0f, b2 = -1.5f * u3 + 2.0f * u2 + 0.5f * u,
              b3 = 0.5f * u3 - 0.5f * u2;
  KtVector4 p = add(add(scale(p0, b0), scale(p1, b1)), add(scale(p2, b2), scale(p3, b3)));
  p.w = 1.0f;
  return p;
}

int Path::getTransformAt(float t, KtMatrix4& out) const {
  const uint32_t n = m_knots.count();
  if (n == 0 || m_cumulative.count() != n) return 0;
  if (n == 1) {
    out = KtMatrix4{};
    out.col[3] = m_knots[0].position;
    return 1;
  }
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  // With the table 0, 3, 7, t 0.5 gives s 3.5: the walk stops at i 1 and u is 0.5 / 4 = 0.125. i
  // never passes n - 2, so knot i + 1 exists.
  const float s = t * getLength();
  uint32_t i = 0;
  while (i + 2 < n && m_cumulative[i + 1] < s) ++i;
  const float segment = m_cumulative[i + 1] - m_cumulative[i];
  float u = segment > 0.0f ? (s - m_cumulative[i]) / segment : 0.0f;
  u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
  const KtVector4& p0 = i > 0 ? m_knots[i - 1].position : m_knots[i].position;
  const KtVector4& p1 = m_knots[i].position;
  const KtVector4& p2 = m_knots[i + 1].position;
  const KtVector4& p3 = i + 2 < n ? m_knots[i + 2].position : p2;
  const float u2 = u * u;
  // These are the derivatives of evaluateSegment's weights; the two sets must change together.
  const float d0 = -1.5f * u2 + 2.0f * u - 0.5f, d1 = 4.5f * u2 - 5.0f * u, d2 = -4.5f * u2 + 4.0f * u + 0.5f,
              d3 = 1.5f * u2 - u;
  KtVector4 forward = normalise(add(add(scale(p0, d0), scale(p1, d1)), add(scale(p2, d2), scale(p3, d3))));
  // The tangent vanishes at u 0 when the knots before and after knot i coincide; the chord then
  // gives the direction.
  if (dot(forward, forward) == 0.0f) forward = normalise(sub(p2, p1));
  const KtVector4 up = add(scale(m_knots[i].up, 1.0f - u), scale(m_knots[i + 1].up, u));
  KtVector4 lateral = normalise(cross(up, forward));
  if (dot(lateral, lateral) == 0.0f) lateral = normalise(cross(KtVector4{0, 1, 0, 0}, forward));
  out.col[0] = lateral;
  // Crossing again gives a vertical square to the curve, which the blended up vector need not be.
  out.col[1] = cross(forward, lateral);
  out.col[2] = forward;
  out.col[3] = evaluateSegment(i, u);
  return 1;
}

void Path::debugDraw(const char* group, uint32_t colour) const {
  if (s_lineTarget == nullptr || KtDebugDrawGroups::instance().isDisabled(group)) return;
  for (uint32_t i = 1; i < m_knots.count(); ++i)
    s_lineTarget->drawLine(m_knots[i - 1].position, m_knots[i].position, colour, group);
}

} // namespace Utils

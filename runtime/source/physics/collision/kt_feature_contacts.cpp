// Feature contact generation: support features of both geometries clipped against each
// other, one contact constraint per resulting point, with a single fallback contact.
#include "physics/collision/kt_feature_contacts.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/constraints/kt_physics_contact_constraint.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
// Scratch points left unset until written: the clip buffers are filled before they are read.
template <int N>
struct ScratchPoints {
  // Wrapping the array in an anonymous union keeps the KtVector4 constructors from running, so
  // declaring a buffer costs nothing. Its elements hold garbage until assigned; read just the
  // first count entries that a clip has reported.
  union {
    KtVector4 v[N];
  };
  ScratchPoints() {}
};

// Writes one contact unless it merges into a record of this pair; answers the new count.
int32_t emit(KtCollisionGeometry* x, KtCollisionGeometry* y, const KtVector4& q, const KtVector4& n, float depth,
             KtPhysicsContactConstraint* out, int32_t written, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  // There is no capacity check here, so the caller must make sure that written is below its
  // capacity before the call.
  KtPhysicsContactConstraint* slot = out + written;
  // A null pairFirst turns merging off. Otherwise the scan runs from the pair's first record,
  // which may lie before out, up to the free slot, so both pointers must belong to one contiguous
  // array.
  if (pairFirst != nullptr)
    for (KtPhysicsContactConstraint* c = pairFirst; c < slot; ++c) {
      // tryMerge's own first test, here to spare the call for the many records far away.
      if (std::fabs(q.x - c->point.x) >= 0.01f || std::fabs(q.y - c->point.y) >= 0.01f ||
          std::fabs(q.z - c->point.z) >= 0.01f)
        continue;
      // A non-zero answer means an existing record took the point in. The count stays as it was
      // and the slot is free for the next point.
      if (KtPhysicsContactConstraint::tryMerge(c, q, n, depth) != 0) return written;
    }
  KtVector4 p;
#if defined(__SSE2__)
  // w set to 1 in a register: a lane store just before init's 16-byte load would stall it.
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  // The mask clears the w lane and the OR puts 1.0 there; _mm_set_ps takes its arguments from the
  // highest lane down. The aligned loads and stores need KtVector4 to sit on a 16-byte boundary.
  _mm_store_ps(&p.x, _mm_or_ps(_mm_and_ps(_mm_load_ps(&q.x), xyz), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)));
#else
  p = q;
  p.w = 1.0f;
#endif
  KtPhysicsContactConstraint::init(slot, x, y, p, n, depth, 0, hard);
  return written + 1;
}

// Keeps the part of the closed polygon on the side the plane normal points to.
int32_t clipByPlane(const KtVector4* in, int32_t n, KtVector4* out, const KtVector4& planePoint,
                    const KtVector4& planeNormal) {
  // An empty polygon stays empty and out is left untouched.
  if (n <= 0) return 0;
  // One signed distance per input point, so n must not exceed kPhysicsClipBufferSize. Negative
  // means behind the plane; a point exactly on it has distance 0 and is kept.
  float d[kPhysicsClipBufferSize];
  int32_t behind = 0;
#if defined(__SSE2__)
  // dot3(n, p - q) with the difference and the products four lanes at once, then
  // (x + y) + z as dot3 adds them: the same bits.
  const __m128 n4 = _mm_load_ps(&planeNormal.x);
  const __m128 q4 = _mm_load_ps(&planePoint.x);
  auto distance = [&](int32_t j) __attribute__((always_inline)) {
    const __m128 t = _mm_mul_ps(n4, _mm_sub_ps(_mm_load_ps(&in[j].x), q4));
    d[j] = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)), _mm_shuffle_ps(t, t, 2)));
    behind += d[j] < 0.0f ? 1 : 0;
  };
#else
  auto distance = [&](int32_t j) __attribute__((always_inline)) {
    d[j] = dot3(planeNormal, sub(in[j], planePoint));
    behind += d[j] < 0.0f ? 1 : 0;
  };
#endif
  if (n == 4) {  // a box face, the common case, unrolled
    distance(0);
    distance(1);
    distance(2);
    distance(3);
  } else {
    for (int32_t j = 0; j < n; ++j) distance(j);
  }
  // All behind keeps nothing; none behind keeps every point, starting from the second as the
  // edge walk below does.
  if (behind == n) return 0;
  if (behind == 0) {
    if (n == 4) {
      out[0] = in[1];
      out[1] = in[2];
      out[2] = in[3];
    } else {
      for (int32_t j = 1; j < n; ++j) out[j - 1] = in[j];
    }
    // The first input point goes last, which matches the order of the edge walk, where an edge
    // writes its end and not its start. Contacts are emitted in this order, so it also decides
    // which points still fit a small capacity.
    out[n - 1] = in[0];
    return n;
  }
  int32_t m = 0;
  // Reached when there are points on both sides. Distances -1, 1, 1, 1 on a square give a
  // crossing, three corners and a second crossing: a convex polygon grows by at most one point per
  // plane. A two-point segment is walked there and back, so its crossing comes out twice.
  for (int32_t j = 0, k = n > 1 ? 1 : 0; j < n; ++j, k = (k + 1 == n) ? 0 : k + 1) {
    const float da = d[j];
    const float db = d[k];
    if (da < 0.0f && db < 0.0f) continue;
    if (da < 0.0f || db < 0.0f) {
      // The signs differ here, so da - db cannot be zero. With da = -1 and db = 3 the factor is -1
      // / -4 = 0.25, a quarter of the way from in[j] to in[k].
      KtVector4 c = add(in[j], scale(sub(in[k], in[j]), da / (da - db)));
      c.w = 1.0f;
      out[m++] = c;
      // When the edge comes back to the kept side its end follows the crossing. When it leaves,
      // the crossing alone is written, since the edge before has already written the start.
      if (db >= 0.0f) out[m++] = in[k];
      continue;
    }
    out[m++] = in[k];
  }
  return m;
}

// A point feature moves all its points. The other kinds hold their position in points[0] alone,
// with axis, length and radius beside it, so moving that one point moves the whole feature.
void shiftPoints(KtContactFeature& f, const KtVector4& by) {
  const int32_t n = f.kind == kContactFeaturePoints ? f.count : 1;
  for (int32_t i = 0; i < n; ++i) f.points[i] = add(f.points[i], by);
}

// Replaces a line with radius by the two-point segment on its surface, pushed out along normal by
// lineRadius. The radius has to be read before it is cleared. Clearing faceFlag stops the segment
// from being picked as the reference face, which needs at least three points.
void lineToSegment(KtContactFeature& f, const KtVector4& normal) {
  const KtVector4 start = add(f.points[0], scale(normal, f.lineRadius));
  f.points[0] = start;
  f.points[1] = add(start, scale(f.lineAxis, f.lineLength));
  f.count = 2;
  f.kind = kContactFeaturePoints;
  f.lineRadius = 0.0f;
  f.faceFlag = 0;
}

int32_t discTriangleThenPoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                               KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                               int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  // x lies on the side m points to, so its deepest rim point is the one towards -m, and the
  // triangle gets its first corner there. The call rewrites fx as a point feature, which
  // featurePointsPoints expects.
  KtContactFeature::discToTriangle(fx, scale(m, -1.0f));
  return KtPhysics::featurePointsPoints(x, y, fx, fy, m, out, capacity, pairFirst, hard);
}
} // namespace

// The row is the first feature's kind and the column the second's, at index kind * 4 + kind, so
// kinds 1 and 2 pick entry 6, featureDiscPoints with swapped set. A swapped entry takes geometries
// and features in reverse order along with the negated normal. Renumbering the kinds means
// reordering this table. A null routine leaves the pair to the single fallback contact.
const KtContactFeaturePairEntry kContactFeaturePairs[16] = {
    {nullptr, 0}, {KtPhysics::featurePointsPlane, 1}, {KtPhysics::featureDiscPlane, 1}, {nullptr, 0},
    {KtPhysics::featurePointsPlane, 0}, {KtPhysics::featurePointsPoints, 0}, {KtPhysics::featureDiscPoints, 1},
    {KtPhysics::featureLinePoints, 1}, {KtPhysics::featureDiscPlane, 0}, {KtPhysics::featureDiscPoints, 0},
    {KtPhysics::featureDiscDisc, 0}, {nullptr, 0}, {nullptr, 0}, {KtPhysics::featureLinePoints, 0}, {nullptr, 0},
    {nullptr, 0},
};

// Finds the inward normals of the polygon's sides and keeps them in the feature, so a second call
// costs nothing. Fewer than three points have no sides: sidePlanesReady then stays 0, and callers
// must test it before reading the normals.
void KtContactFeature::computeSidePlanes(KtContactFeature& f) {
  if (f.sidePlanesReady != 0 || f.count < 3) return;
  // The side normals go to points 4-7, which no side reads.
#if defined(__SSE2__)
  // unit(cross(normal, p1 - p0)), turned inwards, four lanes at once: each lane gets the
  // portable form's operations and the dot products add x, y, z in its order.
  const __m128 normal = _mm_load_ps(&f.normal.x);
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  auto dot3Of = [](__m128 a, __m128 b) __attribute__((always_inline)) {
    const __m128 t = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)), _mm_shuffle_ps(t, t, 2)));
  };
  auto side = [&](int32_t i, int32_t i1, int32_t i2) __attribute__((always_inline)) {
    const __m128 p1 = _mm_load_ps(&f.points[i1].x);
    const __m128 e = _mm_sub_ps(p1, _mm_load_ps(&f.points[i].x));
    // The two shuffles give (y, z, x) and (z, x, y), so the difference of products is
    // cross(normal, e). The mask then clears w.
    const __m128 c = _mm_and_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(normal, normal, _MM_SHUFFLE(3, 0, 2, 1)),
                              _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 1, 0, 2))),
                   _mm_mul_ps(_mm_shuffle_ps(normal, normal, _MM_SHUFFLE(3, 1, 0, 2)),
                              _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 0, 2, 1)))),
        xyz);
    const float l2 = dot3Of(c, c);
    __m128 s = _mm_setzero_ps();
    // A zero-length edge, or one parallel to the normal, leaves s at zero instead of dividing by
    // zero. A zero normal measures distance 0 for every point in clipByPlane and so cuts nothing.
    if (!(l2 <= 0.0f)) s = _mm_and_ps(_mm_mul_ps(c, _mm_set1_ps(1.0f / std::sqrt(l2))), xyz);
    // p1 - p2 points back out of the polygon across this edge, so a positive dot product means s
    // faces outwards and is flipped. For corners (0,0), (1,0), (1,1) and normal +z, s is +y, the
    // dot is -1 and s stays; with normal -z it is -y, the dot is 1 and it turns. The winding
    // therefore doesn't matter.
    if (dot3Of(s, _mm_sub_ps(p1, _mm_load_ps(&f.points[i2].x))) > 0.0f) s = _mm_mul_ps(s, _mm_set1_ps(-1.0f));
    _mm_store_ps(&f.points[4 + i].x, s);
  };
#else
  auto side = [&f](int32_t i, int32_t i1, int32_t i2) __attribute__((always_inline)) {
    const KtVector4& p0 = f.points[i];
    const KtVector4& p1 = f.points[i1];
    const KtVector4& p2 = f.points[i2];
    KtVector4 s = unitDirection(cross(f.normal, sub(p1, p0)));
    if (dot3(s, sub(p1, p2)) > 0.0f) s = scale(s, -1.0f);
    f.points[4 + i] = s;
  };
#endif
  // The first four points are the ones used, since the normals occupy points 4 to 7. The third
  // argument is the corner after the edge, which tells the inner side.
  if (f.count >= 4) {
    side(0, 1, 2);
    side(1, 2, 3);
    side(2, 3, 0);
    side(3, 0, 1);
  } else {
    side(0, 1, 2);
    side(1, 2, 0);
    side(2, 0, 1);
  }
  f.sidePlanesReady = 1;
}

// Replaces the disc by an inscribed triangle with one corner as far towards d as the rim allows.
// lineRadius is zeroed on the way, so a caller that still needs the radius must read it first.
// faceFlag is kept: a disc that was a face becomes a triangle that can still be the reference.
void KtContactFeature::discToTriangle(KtContactFeature& f, const KtVector4& d) {
  const float nd = dot3(f.normal, d);
  // If the disc is a face, or d is almost parallel to its normal, d has no useful part in the disc
  // plane and lineAxis supplies the first corner. Otherwise the first corner follows d projected
  // into that plane.
  KtVector4 radial = (f.faceFlag != 0 || std::fabs(nd) > 0.9999f) ? f.lineAxis : unitDirection(sub(d, scale(f.normal, nd)));
  radial = scale(radial, f.lineRadius);
  radial.w = 0.0f;
  const KtVector4 centre = f.points[0];
  // Rotation by 120 degrees about the disc normal (Rodrigues, the radial lies in the plane).
  const float c = std::cos(2.094395f);
  const float s = std::sin(2.094395f);
  KtVector4 r = radial;
  // With radius 2, a first radial of (2, 0, 0) and normal +z, the next two are (-1, 1.73, 0) and
  // (-1, -1.73, 0).
  for (int i = 0; i < 3; ++i) {
    f.points[i] = add(centre, r);
    f.points[i].w = 1.0f;
    r = add(scale(r, c), scale(cross(f.normal, r), s));
  }
  f.count = 3;
  f.lineRadius = 0.0f;
  f.kind = kContactFeaturePoints;
  // The corners are new, so side normals computed for the old points must not be reused.
  f.sidePlanesReady = 0;
}

// Clips by one plane after another, with the two buffers trading the roles of source and target.
// Both get overwritten and each needs room for count + planeCount points of a convex polygon. The
// answer is in scratch after an odd number of passes and in points after an even one, so read it
// through result.
int32_t KtPhysics::clipPolygonByPlanes(KtVector4* points, KtVector4* scratch, int32_t count,
                                       const KtVector4* planePoints, const KtVector4* planeNormals,
                                       int32_t planeCount, KtVector4** result) {
  KtVector4* in = points;
  KtVector4* out = scratch;
  for (int32_t i = 0; i < planeCount && count > 0; ++i) {
    count = clipByPlane(in, count, out, planePoints[i], planeNormals[i]);
    KtVector4* t = in;
    in = out;
    out = t;
  }
  *result = in;
  return count;
}

// Keeps the part of the polygon inside an endless cylinder through the circle: the test uses the
// coordinates along u and v, which must be unit and perpendicular, and ignores height. A start
// inside adds itself and at most one crossing, a start outside at most two crossings, so out needs
// room for 2 * n points.
int32_t KtPhysics::clipPolygonByCircle(const KtVector4* points, KtVector4* out, int32_t n, const KtVector4& centre,
                                       const KtVector4& u, const KtVector4& v, float radius) {
  int32_t m = 0;
  const float r2 = radius * radius;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    const KtVector4 di = sub(points[i], centre);
    const KtVector4 dj = sub(points[j], centre);
    const float ai = dot3(di, u);
    const float bi = dot3(di, v);
    if (ai * ai + bi * bi < r2) out[m++] = points[i];
    const float da = dot3(dj, u) - ai;
    const float db = dot3(dj, v) - bi;
    const float e2 = da * da + db * db;
    // An edge that shrinks to a point when seen along the circle's axis has no crossing to solve
    // for, and e2 is a divisor below.
    if (std::fabs(da) + std::fabs(db) <= 1e-6f || e2 <= 1e-6f) continue;
    const float b = 2.0f * (ai * da + bi * db);
    // Solves e2 t² + b t + (ai² + bi² - r2) = 0 along the edge. For radius 1 and an edge from (-2,
    // 0) to (2, 0), e2 = 16, b = -16 and disc = 256 - 192 = 64, so the roots are 0.25 and 0.75:
    // the points (-1, 0) and (1, 0).
    const float disc = b * b + (-4.0f) * e2 * (ai * ai + bi * bi - r2);
    if (disc < 0.0f) continue;
    const float root = std::sqrt(disc);
    float t0 = (root - b) / (2.0f * e2);
    float t1 = (-b - root) / (2.0f * e2);
    // The smaller root goes first so that the points come out in the direction of the walk and the
    // polygon keeps its order.
    if (t1 < t0) std::swap(t0, t1);
    const float roots[2] = {t0, t1};
    for (float t : roots)
      if (t > 0.0f && t < 1.0f) {
        KtVector4 q = add(points[i], scale(sub(points[j], points[i]), t));
        q.w = 1.0f;
        out[m++] = q;
      }
  }
  return m;
}

// Keeps the points of x that lie below the face of y and reports how far each one is under it. m
// points from y to x, so -m is both the kept side and the direction of depth. Without a face flag
// on y there is no plane to measure from and the answer is 0.
int32_t KtPhysics::featurePointsPlane(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                      KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                      int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  if (fy.faceFlag == 0 || fx.count == 0) return 0;
  KtVector4 clipped[kPhysicsClipBufferSize];
  const KtVector4 down = scale(m, -1.0f);
  const int32_t n = clipByPlane(fx.points, fx.count, clipped, fy.points[0], down);
  int32_t written = 0;
  for (int32_t i = 0; i < n && written < capacity; ++i) {
    // Crossings lie on the plane and may come out slightly negative through rounding; the clamp
    // keeps depths at zero or above.
    const float depth = std::fmax(0.0f, dot3(down, sub(clipped[i], fy.points[0])));
    written = emit(x, y, clipped[i], m, depth, out, written, pairFirst, hard);
  }
  return written;
}

int32_t KtPhysics::featureDiscPlane(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                    KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                    int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  if (fy.faceFlag == 0) return 0;
  // The plane routine works on points, so the disc becomes a triangle whose first corner is, for a
  // tilted disc, its lowest rim point.
  KtContactFeature::discToTriangle(fx, scale(m, -1.0f));
  return featurePointsPlane(x, y, fx, fy, m, out, capacity, pairFirst, hard);
}

// Clips the incident polygon against the reference face and its side planes; each point left is a
// contact with its depth below that face. x is the reference when it has the face flag, otherwise
// y is taken without a test, so the caller must make sure one of them has it.
int32_t KtPhysics::featurePointsPoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                       KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                       int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  const bool xRef = fx.faceFlag != 0;
  KtContactFeature& r = xRef ? fx : fy;
  KtContactFeature& inc = xRef ? fy : fx;
  KtCollisionGeometry* first = xRef ? x : y;
  KtCollisionGeometry* second = xRef ? y : x;
  // Geometry order and normal swap together: with y as reference the contact is written as (y, x)
  // with -m, which describes the same push as (x, y) with m.
  const KtVector4 f = xRef ? m : scale(m, -1.0f);
  KtContactFeature::computeSidePlanes(r);
  if (r.sidePlanesReady == 0) return 0;
  ScratchPoints<5> planePointBuffer;
  ScratchPoints<5> planeNormalBuffer;
  KtVector4* planePoints = planePointBuffer.v;
  KtVector4* planeNormals = planeNormalBuffer.v;
  // Plane 0 is the reference face itself, and f points into the reference shape, so the points
  // that have sunk into it remain. The sides follow, at most four, which gives the five entries of
  // the buffers.
  planePoints[0] = r.points[0];
  planeNormals[0] = f;
  const int32_t sides = r.count < 4 ? r.count : 4;
  for (int32_t k = 0; k < sides; ++k) {
    planePoints[1 + k] = r.points[k];
    planeNormals[1 + k] = r.sideNormal(k);
  }
  ScratchPoints<kPhysicsClipBufferSize> aBuffer;
  ScratchPoints<kPhysicsClipBufferSize> bBuffer;
  KtVector4* a = aBuffer.v;
  KtVector4* b = bBuffer.v;
  // The points are copied because clipping overwrites its input. Eight convex points cut by five
  // planes can grow to 13, which the clip buffers must hold.
  const int32_t incoming = inc.count < 8 ? inc.count : 8;
  for (int32_t i = 0; i < incoming; ++i) a[i] = inc.points[i];
  KtVector4* result = a;
  const int32_t n = clipPolygonByPlanes(a, b, incoming, planePoints, planeNormals, 1 + sides, &result);
  int32_t written = 0;
  for (int32_t i = 0; i < n && written < capacity; ++i) {
    const float depth = std::fmax(0.0f, dot3(f, sub(result[i], r.points[0])));
    written = emit(first, second, result[i], f, depth, out, written, pairFirst, hard);
  }
  return written;
}

int32_t KtPhysics::featureDiscPoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                     KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                     int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  if (fx.faceFlag != 0) {
    const KtVector4 u = fx.lineAxis;
    const KtVector4 v = unitDirection(cross(fx.normal, fx.lineAxis));
    KtVector4 inside[kPhysicsClipBufferSize];
    const int32_t count = fy.count < 8 ? fy.count : 8;
    const int32_t n = clipPolygonByCircle(fy.points, inside, count, fx.points[0], u, v, fx.lineRadius);
    // Fewer than two points also covers a polygon that surrounds the whole disc: no corner is
    // inside and no edge crosses the rim. The disc is then turned into a triangle, whose corners
    // can still land within the polygon.
    if (n >= 2) {
      KtVector4 below[kPhysicsClipBufferSize];
      const int32_t k = clipByPlane(inside, n, below, fx.points[0], m);
      int32_t written = 0;
      for (int32_t i = 0; i < k && written < capacity; ++i) {
        const float depth = std::fmax(0.0f, dot3(m, sub(below[i], fx.points[0])));
        written = emit(x, y, below[i], m, depth, out, written, pairFirst, hard);
      }
      return written;
    }
  }
  return discTriangleThenPoints(x, y, fx, fy, m, out, capacity, pairFirst, hard);
}

int32_t KtPhysics::featureDiscDisc(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                   KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                   int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  const KtVector4 negM = scale(m, -1.0f);
  // With exactly one face, the other disc becomes a triangle and is cut by the face's circle. If y
  // has the face, the roles swap and the normal turns with them. Each triangle is aimed at the
  // opposing shape: -m for x, m for y.
  if ((fx.faceFlag != 0) != (fy.faceFlag != 0)) {
    if (fx.faceFlag == 0) {
      KtContactFeature::discToTriangle(fx, negM);
      return featureDiscPoints(y, x, fy, fx, negM, out, capacity, pairFirst, hard);
    }
    KtContactFeature::discToTriangle(fy, m);
    return featureDiscPoints(x, y, fx, fy, m, out, capacity, pairFirst, hard);
  }
  const float rX = fx.lineRadius;
  const float rY = fy.lineRadius;
  KtVector4 lat = sub(fy.points[0], fx.points[0]);
  // Removing the part along m leaves the sideways offset between the centres, which decides how
  // the discs overlap when seen along m.
  lat = sub(lat, scale(m, dot3(lat, m)));
  lat.w = 0.0f;
  const float l2 = dot3(lat, lat);
  const float dr = rX - rY;
  // Nearly concentric discs, or one inside the other, have no two rim crossings. The smaller disc
  // becomes a triangle cut by the larger. The first test also keeps d below away from zero.
  if (l2 < 0.1f || l2 < dr * dr) {
    if (dr >= 0.0f) {
      KtContactFeature::discToTriangle(fy, m);
      return featureDiscPoints(x, y, fx, fy, m, out, capacity, pairFirst, hard);
    }
    KtContactFeature::discToTriangle(fx, negM);
    return featureDiscPoints(y, x, fy, fx, negM, out, capacity, pairFirst, hard);
  }
  const float d = std::sqrt(l2);
  const KtVector4 u = scale(lat, 1.0f / d);
  const KtVector4 w = unitDirection(cross(u, m));
  // a is the distance from x's centre to the chord through the rim crossings and k is half that
  // chord. Radii 5 and 5 with d = 6 give a = 36 / 12 = 3, prod = 16 * 4 * 36 = 2304 and k = 0.5 *
  // 48 / 6 = 4. Discs too far apart make prod negative, and the clamp then gives k = 0.
  const float a = (rX * rX + l2 - rY * rY) / (2.0f * d);
  const KtVector4 mid = add(fx.points[0], scale(u, a));
  const float prod = (rX + rY + d) * (rX + rY - d) * (rY - d - rX) * (rX - d - rY);
  const float k = 0.5f * std::sqrt(std::fmax(0.0f, prod)) / d;
  // Saved first, because points[0] is overwritten on the next line and y's centre is still needed
  // for points[2].
  const KtVector4 yCentre = fy.points[0];
  // The lens shared by the discs becomes four points in order round it: x's rim, one crossing, y's
  // rim, the other crossing. In the example above they lie at (5, 0), (3, 4), (1, 0) and (3, -4)
  // from x's centre.
  fy.points[0] = add(fx.points[0], scale(u, rX));
  fy.points[1] = add(mid, scale(w, k));
  fy.points[2] = sub(yCentre, scale(u, rY));
  fy.points[3] = sub(mid, scale(w, k));
  for (int i = 0; i < 4; ++i) fy.points[i].w = 1.0f;
  fy.count = 4;
  fy.kind = kContactFeaturePoints;
  fy.lineRadius = 0.0f;
  return featureDiscPoints(x, y, fx, fy, m, out, capacity, pairFirst, hard);
}

namespace {
// Depth of a point below the line's rounded surface along -m, or 0 when the probe misses.
float probeDepth(const KtVector4& q, const KtVector4& m, const KtVector4& centre, const KtPhysicsAxes& axes,
                 float length, float radius, bool& hit) {
  KtPhysicsClip probe;
  // The probe runs one diameter along -m, so its exit fraction times 2 * radius is the depth:
  // radius 0.5 and tExit 0.3 give 0.3.
  hit = KtPhysics::clipSegmentCylinder(q, scale(m, -2.0f * radius), centre, axes, length, radius, probe) != 0;
  return hit ? probe.tExit * 2.0f * radius : 0.0f;
}
} // namespace

// Treats the line as a cylinder and cuts each edge of y's polygon against it. An edge that passes
// through gives up to three contacts: the middle of the chord and its two ends.
int32_t KtPhysics::featureLinePoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                     KtContactFeature& fy, const KtVector4& m, KtPhysicsContactConstraint* out,
                                     int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard) {
  const float length = fx.lineLength;
  const float radius = fx.lineRadius;
  KtVector4 centre = add(fx.points[0], scale(fx.lineAxis, length * 0.5f));
  centre.w = 1.0f;
  KtPhysicsAxes axes;
  axes.row[0] = fx.normal;
  axes.row[1] = fx.lineAxis;
  axes.row[2] = unitDirection(cross(fx.normal, fx.lineAxis));
  for (KtVector4& r : axes.row) r.w = 0.0f;
  // Below three points there is a single edge; going round would walk a segment a second time
  // backwards.
  const int32_t edges = fy.count >= 3 ? fy.count : 1;
  int32_t written = 0;
  for (int32_t e = 0; e < edges && written < capacity; ++e) {
    const KtVector4 p = fy.points[e];
    const KtVector4 edge = sub(fy.points[(e + 1) % (fy.count > 0 ? fy.count : 1)], p);
    KtPhysicsClip clip;
    if (clipSegmentCylinder(p, edge, centre, axes, length * 0.5f, radius, clip) == 0) continue;
    bool hit = false;
    KtVector4 mid = add(p, scale(edge, (clip.tEnter + clip.tExit) * 0.5f));
    mid.w = 1.0f;
    const float midDepth = probeDepth(mid, m, centre, axes, length, radius, hit);
    if (hit) written = emit(x, y, mid, m, midDepth, out, written, pairFirst, hard);
    const float ts[2] = {clip.tEnter, clip.tExit};
    const int32_t features[2] = {clip.enterFeature, clip.exitFeature};
    for (int i = 0; i < 2 && written < capacity; ++i) {
      KtVector4 q = add(p, scale(edge, ts[i]));
      q.w = 1.0f;
      float depth = 0.0f;
      // An end inside the edge where it meets the curved surface lies on that surface, so its
      // depth is 0 without a probe. An end at a polygon corner or on another part of the cylinder
      // may lie deeper and is probed.
      if (!(ts[i] > 0.0f && ts[i] < 1.0f && features[i] == kPhysicsClipLateral))
        depth = probeDepth(q, m, centre, axes, length, radius, hit);
      written = emit(x, y, q, m, depth, out, written, pairFirst, hard);
    }
  }
  return written;
}

int32_t KtPhysics::generateFeatureContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                           KtPhysicsSupportFeatureFunction featureFirst,
                                           KtPhysicsSupportFeatureFunction featureSecond, const KtVector4& point,
                                           const KtVector4& normal, float depth, KtPhysicsContactConstraint* out,
                                           int32_t capacity, KtPhysicsContactConstraint* pairFirst, void* cacheFirst,
                                           void* cacheSecond, uint8_t hard) {
  return generateFeatureContactsLazy(
      first, second, featureFirst, featureSecond, [](const void* p) { return *static_cast<const KtVector4*>(p); },
      &point, normal, depth, out, capacity, pairFirst, cacheFirst, cacheSecond, hard);
}

int32_t KtPhysics::generateFeatureContactsLazy(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                               KtPhysicsSupportFeatureFunction featureFirst,
                                               KtPhysicsSupportFeatureFunction featureSecond,
                                               KtPhysicsPointSource pointSource, const void* pointContext,
                                               const KtVector4& normal, float depth, KtPhysicsContactConstraint* out,
                                               int32_t capacity, KtPhysicsContactConstraint* pairFirst,
                                               void* cacheFirst, void* cacheSecond, uint8_t hard) {
  // Besides answering an empty request, this guarantees the free slot that the closing emit relies
  // on.
  if (capacity <= 0) return 0;
  int32_t written = 0;
  KtContactFeature fa;
  KtContactFeature fb;
  const KtVector4 negNormal = scale(normal, -1.0f);
  // The first shape is asked along -normal and the second along +normal, as the normal points from
  // second to first. If the first has no feature the second is not asked, and fb must not be read.
  bool features = featureFirst(first, negNormal, fa, cacheFirst) == 1 && featureSecond(second, normal, fb, cacheSecond) == 1;
  KtVector4 m;
  if (features) {
    if (fa.kind == kContactFeatureLine && fb.kind == kContactFeatureLine)
      lineToSegment(fb, fb.normal);
    else if (fa.kind == kContactFeatureLine && fb.faceFlag != 0)
      lineToSegment(fa, fa.normal);
    else if (fb.kind == kContactFeatureLine && fa.faceFlag != 0)
      lineToSegment(fb, fb.normal);
    if (fa.faceFlag == 0 && fb.faceFlag == 0) {
      // With no face on either side there is no reference plane to clip against, so only the
      // single contact remains.
      features = false;
    } else if (fa.faceFlag != 0 && fb.faceFlag != 0) {
      // Two faces need one reference. A shape without a body wins, the first if both lack one;
      // between two bodies it is the face whose normal is closer to the contact normal, say 0.99
      // against 0.95. The other loses its flag, so the routines see one face.
      const bool takeA = first->body == nullptr ||
                         (second->body != nullptr && std::fabs(dot3(fa.normal, normal)) > std::fabs(dot3(fb.normal, normal)));
      m = takeA ? fa.normal : fb.normal;
      (takeA ? fb : fa).faceFlag = 0;
    } else {
      m = fa.faceFlag != 0 ? fa.normal : fb.normal;
    }
  }
  if (features) {
    m.w = 0.0f;
    // The chosen face normal may point either way; turning it to agree with normal keeps m
    // pointing from second to first, as the routines assume.
    if (dot3(m, normal) < 0.0f) m = scale(m, -1.0f);
    // The features describe the core of a rounded shape. Moving each towards the other by its
    // pointRadius puts them on the real surfaces, so the depths come out right.
    shiftPoints(fa, scale(m, -fa.pointRadius));
    shiftPoints(fb, scale(m, fb.pointRadius));
    const KtContactFeaturePairEntry& entry = kContactFeaturePairs[fa.kind * 4 + fb.kind];
    if (entry.routine != nullptr) {
      // Must be worked out before the routine runs, because the routines rewrite kind and count
      // when they turn discs into points.
      const bool segmentCase = (fa.kind == kContactFeaturePoints && fa.count == 2 && fb.kind != kContactFeatureLine) ||
                               (fb.kind == kContactFeaturePoints && fb.count == 2 && fa.kind != kContactFeatureLine);
      written = entry.swapped == 0
                    ? entry.routine(first, second, fa, fb, m, out, capacity, pairFirst, hard)
                    : entry.routine(second, first, fb, fa, scale(m, -1.0f), out, capacity, pairFirst, hard);
      const int32_t earlier = pairFirst != nullptr ? static_cast<int32_t>(out - pairFirst) : 0;
      // A segment pair is content with one contact, other pairs want at least three, counting
      // those the pair already had in front of out. Two contacts from a face pair with none
      // earlier therefore go on to the single contact below. A full buffer returns here because
      // emit would write past its end.
      if ((segmentCase && written + earlier > 0) || (!segmentCase && written + earlier > 2) || written == capacity)
        return written;
    }
  }
  // pointSource is called just here, so a costly point is computed when it is needed. With a
  // pairFirst, the contact may still merge into one already written.
  return emit(first, second, pointSource(pointContext), normal, depth, out, written, pairFirst, hard);
}

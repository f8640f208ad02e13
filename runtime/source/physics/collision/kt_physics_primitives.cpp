// Point, segment, ray and bounds queries of the collision code.
#include "physics/collision/kt_physics_primitives.h"

#include "physics/collision/kt_physics_math.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
constexpr float kEps = 1e-6f;
constexpr float kOneAndABit = 1.000001f;  // 1 + 8 x 2^-23: bounds reach just past 1

// Each thread keeps its own rejecting planes: the collision jobs run the slab tests in
// parallel, and a shared word would be written by all of them at once.
thread_local int32_t tBoxSlabCache = 0;
thread_local int32_t tRectSlabCache = 0;

// Keeps the widest interval of accepted roots and the features they came through.
struct RootAcceptor {
  KtPhysicsClip& out;
  bool any = false;

  void accept(float t, int32_t feature) {
    if (!any) {
      out.tEnter = out.tExit = t;
      out.enterFeature = out.exitFeature = feature;
      any = true;
    } else if (t < out.tEnter) {
      out.tEnter = t;
      out.enterFeature = feature;
    } else if (t > out.tExit) {
      out.tExit = t;
      out.exitFeature = feature;
    }
  }
};

KtVector4 localOffset(const KtVector4& v, const KtVector4& centre, const KtPhysicsAxes& axes) {
  const KtVector4 rel = sub(v, centre);
  return {dot(rel, axes.row[0]), dot(rel, axes.row[1]), dot(rel, axes.row[2]), 0.0f};
}

KtVector4 localDirection(const KtVector4& d, const KtPhysicsAxes& axes) {
  return {dot(d, axes.row[0]), dot(d, axes.row[1]), dot(d, axes.row[2]), 0.0f};
}

void resetClip(KtPhysicsClip& out) { out = KtPhysicsClip(); }

// The lateral surface of the infinite cylinder about local y; false when the line misses it
// (a negative discriminant), which ends the clip at once.
bool lateralRoots(const KtVector4& p, const KtVector4& d, float h, float radius, RootAcceptor& roots) {
  if (std::fabs(d.x) + std::fabs(d.z) <= kEps) return true;
  const float a = d.x * d.x + d.z * d.z;
  if (std::fabs(a) <= kEps) return true;
  const float b = 2.0f * (p.x * d.x + p.z * d.z);
  const float c = p.x * p.x + p.z * p.z - radius * radius;
  const float disc = b * b + (-4.0f) * a * c;
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  const float ts[2] = {(root - b) / (2.0f * a), (-b - root) / (2.0f * a)};
  for (float t : ts) {
    const float y = p.y + d.y * t;
    if (-h <= y && y <= h) roots.accept(t, kPhysicsClipLateral);
  }
  return true;
}

void capRoots(const KtVector4& p, const KtVector4& d, float capY, float radius, bool top, RootAcceptor& roots) {
  const KtVector4 oc = {p.x, p.y - capY, p.z, 0.0f};
  const float a = dot3(d, d);
  const float b = 2.0f * dot3(d, oc);
  const float c = dot3(oc, oc) - radius * radius;
  const float disc = b * b + (-4.0f) * a * c;
  if (disc < 0.0f) return;
  const float root = std::sqrt(disc);
  const float ts[2] = {(-b - root) / (2.0f * a), (root - b) / (2.0f * a)};
  for (float t : ts) {
    const float y = p.y + d.y * t;
    if (top ? y >= capY : y <= capY) roots.accept(t, top ? kPhysicsClipTop : kPhysicsClipBottom);
  }
}

// Line clip of the capsule in local coordinates; -1 when the lateral test ends it.
int32_t capsuleRoots(const KtVector4& p, const KtVector4& d, float h, float radius, RootAcceptor& roots) {
  if (!lateralRoots(p, d, h, radius, roots)) return -1;
  // The caps are tried for every direction: a line across the axis still meets a rounded end.
  if (dot3(d, d) >= kEps) {
    capRoots(p, d, h, radius, true, roots);
    capRoots(p, d, -h, radius, false, roots);
  }
  return roots.any ? 1 : 0;
}

// Keeps the part of a line clip within [0, 1].
int32_t segmentRule(bool any, KtPhysicsClip& out) {
  if (!any) return 0;
  if ((out.tEnter < 0.0f && out.tExit < 0.0f) || (out.tEnter > 1.0f && out.tExit > 0.0f)) return 0;
  out.tEnter = out.tEnter < 0.0f ? 0.0f : (out.tEnter > 1.0f ? 1.0f : out.tEnter);
  out.tExit = out.tExit < 0.0f ? 0.0f : (out.tExit > 1.0f ? 1.0f : out.tExit);
  return 1;
}
} // namespace

float KtPhysics::closestPointOnSegment(const KtVector4& p, KtVector4& out, const KtVector4& a, const KtVector4& b) {
  const KtVector4 d = sub(b, a);
  const float t = dot(sub(p, a), d);
  if (t <= 0.0f) {
    out = a;
  } else {
    const float l = dot(d, d);
    out = l <= t ? b : add(a, scale(d, t / l));
  }
  const KtVector4 gap = sub(p, out);
  return dot(gap, gap);
}

float KtPhysics::closestPointOnTriangle(const KtVector4& p, KtVector4& out, const KtVector4* tri) {
  float best = 0.0f;
  for (int i = 0; i < 3; ++i) {
    KtVector4 c;
    const float d2 = closestPointOnSegment(p, c, tri[i], tri[(i + 1) % 3]);
    if (i == 0 || d2 < best) {
      best = d2;
      out = c;
    }
  }
  KtVector4 n = cross(sub(tri[1], tri[0]), sub(tri[2], tri[0]));
  n = scale(n, 1.0f / std::sqrt(dot3(n, n)));
  const float s = dot(p, n) - dot(tri[0], n);
  if (!(s * s < best)) return best;  // also a degenerate triangle, whose normal is not a number
  const KtVector4 q = sub(p, scale(n, s));
  for (int i = 0; i < 3; ++i) {
    const KtVector4& a = tri[(i + 1) % 3];
    const KtVector4 c = cross(sub(tri[(i + 2) % 3], a), n);
    if ((dot(tri[i], c) - dot(a, c)) * (dot(q, c) - dot(a, c)) < 0.0f) return best;
  }
  out = q;
  return s * s;
}

int32_t KtPhysics::boundsOverlap(const KtCollisionBounds& a, const KtCollisionBounds& b) {
  if (a.min.x > b.max.x || a.min.y > b.max.y || a.min.z > b.max.z || a.min.w > b.max.w) return 0;
  if (b.min.x > a.max.x || b.min.y > a.max.y || b.min.z > a.max.z || b.min.w > a.max.w) return 0;
  return 1;
}

int32_t KtPhysics::getBoxSlabCache() { return tBoxSlabCache; }
int32_t KtPhysics::getRectSlabCache() { return tRectSlabCache; }

namespace {

// Slab test of a segment against a centred box of Axes axes. The six (or four) planes are tried
// starting with the one that rejected last time on this thread: consecutive queries of one
// segment against neighbouring boxes tend to be rejected by the same plane.
template <int Axes>
int32_t segmentOverlapsSlabs(const float* rel, const float* delta, const float* e, int32_t& cache) {
  constexpr int kPlanes = 2 * Axes;
  float tEnter = 0.0f;
  float tExit = 1.0f;
  int32_t k = cache >= kPlanes || cache < 0 ? 0 : cache;
  float sign = k % 2 == 0 ? 1.0f : -1.0f;
  for (int i = 0; i < kPlanes; ++i) {
    const int a = k / 2;
    const float den = sign * delta[a];
    const float num = -sign * rel[a] - e[a];
    bool reject = false;
    if (den > 0.0f) {
      reject = num > tExit * den;
      if (!reject && num > tEnter * den) tEnter = num / den;
    } else if (den < 0.0f) {
      reject = num > tEnter * den;
      if (!reject && num > tExit * den) tExit = num / den;
    } else {
      reject = num > 0.0f;
    }
    if (reject) {
      cache = k;
      return 0;
    }
    sign = -sign;
    k = k == kPlanes - 1 ? 0 : k + 1;
  }
  return 1;
}

} // namespace

int32_t KtPhysics::segmentOverlapsBox(const KtVector4& start, const KtVector4& delta, const KtCollisionBounds& box) {
  const KtVector4 half = scale(sub(box.max, box.min), 0.5f);
  const KtVector4 rel = sub(start, add(box.min, half));
  const float relA[3] = {rel.x, rel.y, rel.z};
  const float deltaA[3] = {delta.x, delta.y, delta.z};
  const float e[3] = {half.x, half.y, half.z};
  return segmentOverlapsSlabs<3>(relA, deltaA, e, tBoxSlabCache);
}

int32_t KtPhysics::segmentOverlapsRect(const float* startX, const float* startY, const float* deltaX,
                                       const float* deltaY, const float* centreX, const float* centreY,
                                       const float* halfX, const float* halfY) {
  const float rel[2] = {*startX - *centreX, *startY - *centreY};
  const float delta[2] = {*deltaX, *deltaY};
  const float e[2] = {*halfX, *halfY};
  return segmentOverlapsSlabs<2>(rel, delta, e, tRectSlabCache);
}

int32_t KtPhysics::intersectRayTriangle(const KtVector4& origin, const KtVector4& direction, const KtVector4& t0,
                                        const KtVector4& t1, const KtVector4& t2, float& t, float& u, float& v,
                                        uint8_t& backFace) {
  const KtVector4 e1 = sub(t1, t0);
  const KtVector4 e2 = sub(t2, t0);
  const KtVector4 p = cross(direction, e2);
  const float det = dot(e1, p);
  if (-kEps < det && det < kEps) return 0;
  const float inv = 1.0f / det;
  const KtVector4 tv = sub(origin, t0);
  u = dot(tv, p) * inv;
  if (u < -kEps || u > kOneAndABit) return 0;
  const KtVector4 q = cross(tv, e1);
  v = dot(direction, q) * inv;
  if (v < -kEps || u + v > kOneAndABit) return 0;
  t = dot(e2, q) * inv;
  backFace = dot(cross(e1, e2), direction) > 0.0f ? 1 : 0;
  return 1;
}

bool KtPhysics::intersectSegmentTriangle(const KtVector4& origin, const KtVector4& delta, const KtVector4& t0,
                                         const KtVector4& t1, const KtVector4& t2, float& t, float& u, float& v) {
  const KtVector4 e1 = sub(t1, t0);
  const KtVector4 e2 = sub(t2, t0);
  const KtVector4 p = cross(delta, e2);
  const float det = dot(e1, p);
  if (-kEps < det && det < kEps) return false;
  const float inv = 1.0f / det;
  const KtVector4 tv = sub(origin, t0);
  u = dot(tv, p) * inv;
  if (u < -kEps || u > kOneAndABit) return false;
  const KtVector4 q = cross(tv, e1);
  v = dot(delta, q) * inv;
  if (v < -kEps || u + v > kOneAndABit) return false;
  t = dot(e2, q) * inv;
  return -kEps <= t && t <= kOneAndABit;
}

bool KtPhysics::intersectSegmentTriangleByValue(KtVector4 origin, KtVector4 delta, KtVector4 t0, KtVector4 t1,
                                                KtVector4 t2, float& t) {
  const KtVector4 e1 = sub(t1, t0);
  const KtVector4 e2 = sub(t2, t0);
  const KtVector4 p = cross(delta, e2);
  const float det = dot(e1, p);
  const KtVector4 tv = sub(origin, t0);
  const KtVector4 q = cross(tv, e1);
  const float inv = 1.0f / det;
  const float u = dot(tv, p) * inv;
  const float v = dot(delta, q) * inv;
  t = dot(e2, q) * inv;
  const float values[4] = {t, u, v, u + v};
  bool inside = !(-kEps < det && det < kEps);
  for (float value : values) inside = inside && value >= -kEps && value <= kOneAndABit;
  return inside;
}

int32_t KtPhysics::intersectRaySphere(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre,
                                      float radius, float& tEnter, float& tExit, int32_t clamp) {
  const float a = dot(direction, direction);
  if (a < kEps) return 0;
  const KtVector4 oc = sub(origin, centre);
  const float c = dot(oc, oc) - radius * radius;
  const float b = 2.0f * dot(direction, oc);
  const float disc = b * b + (-4.0f) * a * c;
  if (disc < 0.0f) return 0;
  const float root = std::sqrt(disc);
  const float ta = (root - b) / (2.0f * a);
  const float tb = (-b - root) / (2.0f * a);
  tEnter = ta < tb ? ta : tb;
  tExit = ta < tb ? tb : ta;
  if (clamp != 1) return 1;
  if ((tEnter < 0.0f && tExit < 0.0f) || (tEnter > 1.0f && tExit > 0.0f)) return 0;
  tEnter = tEnter < 0.0f ? 0.0f : (tEnter > 1.0f ? 1.0f : tEnter);
  tExit = tExit < 0.0f ? 0.0f : (tExit > 1.0f ? 1.0f : tExit);
  return 1;
}

int32_t KtPhysics::clipLineCapsule(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre,
                                   const KtPhysicsAxes& axes, float halfLength, float radius, KtPhysicsClip& out) {
  resetClip(out);
  RootAcceptor roots{out};
  return capsuleRoots(localOffset(origin, centre, axes), localDirection(direction, axes), halfLength, radius, roots) ==
                 1
             ? 1
             : 0;
}

int32_t KtPhysics::clipSegmentCapsule(const KtVector4& start, const KtVector4& delta, const KtVector4& centre,
                                      const KtPhysicsAxes& axes, float halfLength, float radius, KtPhysicsClip& out) {
  resetClip(out);
  RootAcceptor roots{out};
  const int32_t found =
      capsuleRoots(localOffset(start, centre, axes), localDirection(delta, axes), halfLength, radius, roots);
  return found == 1 ? segmentRule(true, out) : 0;
}

int32_t KtPhysics::clipSegmentCylinder(const KtVector4& start, const KtVector4& delta, const KtVector4& centre,
                                       const KtPhysicsAxes& axes, float h, float radius, KtPhysicsClip& out) {
  resetClip(out);
  RootAcceptor roots{out};
  const KtVector4 p = localOffset(start, centre, axes);
  const KtVector4 d = localDirection(delta, axes);
  if (std::fabs(d.y) > kEps) {
    const float tTop = (h - p.y) / d.y;
    const float tBottom = (-h - p.y) / d.y;
    if (tTop < 0.0f && tBottom < 0.0f) return 0;
    const float caps[2] = {tTop, tBottom};
    for (int i = 0; i < 2; ++i) {
      const float x = p.x + d.x * caps[i];
      const float z = p.z + d.z * caps[i];
      if (x * x + z * z <= radius * radius) roots.accept(caps[i], i == 0 ? kPhysicsClipTop : kPhysicsClipBottom);
    }
  }
  if (!lateralRoots(p, d, h, radius, roots)) return 0;
  return segmentRule(roots.any, out);
}

int32_t KtPhysics::clipLineCone(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre,
                                const KtPhysicsAxes& axes, float baseRadius, float apexHeight, float baseHeight,
                                float cosHalf, KtPhysicsClip& out) {
  resetClip(out);
  RootAcceptor roots{out};
  const KtVector4 p = localOffset(origin, centre, axes);
  const KtVector4 d = localDirection(direction, axes);
  const float height = apexHeight - baseHeight;
  if (std::fabs(d.y) > kEps) {
    const float t = (baseHeight - p.y) / d.y;
    const float x = p.x + d.x * t;
    const float z = p.z + d.z * t;
    if (x * x + z * z <= baseRadius * baseRadius) roots.accept(t, kPhysicsClipBottom);
  }
  if (std::fabs(d.x) + std::fabs(d.z) <= kEps) {
    // Parallel to the axis the quadratic degenerates: the line meets the side where the cone is
    // as wide as the line is far from the axis, at the apex itself for the axis.
    const float r2 = p.x * p.x + p.z * p.z;
    if (std::fabs(d.y) > kEps && r2 < baseRadius * baseRadius) {
      const float y = apexHeight - height * std::sqrt(r2) / baseRadius;
      roots.accept((y - p.y) / d.y, kPhysicsClipLateral);
    }
  } else {
    const KtVector4 q = {p.x, p.y - apexHeight, p.z, 0.0f};
    const float c2 = cosHalf * cosHalf;
    const float a = d.y * d.y - c2 * dot3(d, d);
    const float b = d.y * q.y - c2 * dot3(d, q);
    const float c = q.y * q.y - c2 * dot3(q, q);
    float ts[2];
    int n = 0;
    if (std::fabs(a) < kEps) {
      if (std::fabs(b) >= kEps) ts[n++] = -(0.5f * c) / b;
    } else {
      const float disc = b * b - a * c;
      if (disc == 0.0f) {
        ts[n++] = -b / a;
      } else if (disc > 0.0f) {
        const float root = std::sqrt(disc);
        ts[n++] = (root - b) / a;
        ts[n++] = (-b - root) / a;
      }
    }
    for (int i = 0; i < n; ++i) {
      const float below = apexHeight - (p.y + d.y * ts[i]);
      if (0.0f < below && below < height) roots.accept(ts[i], kPhysicsClipLateral);
    }
  }
  return roots.any ? 1 : 0;
}

int32_t KtPhysics::clipSegmentCone(const KtVector4& from, const KtVector4& delta, const KtVector4& centre,
                                   const KtPhysicsAxes& axes, float baseRadius, float apexHeight, float baseHeight,
                                   float cosHalf, KtPhysicsClip& out) {
  if (clipLineCone(from, delta, centre, axes, baseRadius, apexHeight, baseHeight, cosHalf, out) == 0) return 0;
  return segmentRule(true, out);
}

int32_t KtPhysics::clipSegmentBox(const KtVector4& from, const KtVector4& delta, const KtVector4& centre,
                                  const KtPhysicsAxes& axes, const KtVector4& halfExtents, KtPhysicsClip& out) {
  const KtVector4 s = localOffset(from, centre, axes);
  const KtVector4 e = localDirection(delta, axes);
  const float sA[3] = {s.x, s.y, s.z};
  const float eA[3] = {e.x, e.y, e.z};
  const float hA[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  float t0 = 0.0f;
  float t1 = 1.0f;
  int32_t f0 = kPhysicsClipNone;
  int32_t f1 = kPhysicsClipNone;
  for (int k = 0; k < 3; ++k) {
    const float dk = eA[k];
    if (dk == 0.0f) {
      if (sA[k] < -hA[k] || sA[k] > hA[k]) return 0;
      continue;
    }
    // Entering through the face the segment comes from, leaving through the other one.
    const float nearNum = dk > 0.0f ? -hA[k] - sA[k] : hA[k] - sA[k];
    const float farNum = dk > 0.0f ? hA[k] - sA[k] : -hA[k] - sA[k];
    const int32_t nearFace = dk > 0.0f ? -(k + 1) : k + 1;
    const bool raises = dk > 0.0f ? nearNum > t0 * dk : nearNum < t0 * dk;
    const bool lowers = dk > 0.0f ? farNum < t1 * dk : farNum > t1 * dk;
    if (raises) {
      t0 = nearNum / dk;
      f0 = nearFace;
    }
    if (lowers) {
      t1 = farNum / dk;
      f1 = -nearFace;
    }
    if (t0 > t1) return 0;
  }
  const bool ordered = t0 < t1;
  out.tEnter = ordered ? t0 : t1;
  out.tExit = ordered ? t1 : t0;
  out.enterFeature = ordered ? f0 : f1;
  out.exitFeature = ordered ? f1 : f0;
  return 1;
}

bool KtPhysics::triangleOverlapsRectXZ(const KtVector4* centre, const KtVector4* half, const KtVector4* t0,
                                       const KtVector4* t1, const KtVector4* t2) {
  const KtVector4 v[3] = {sub(*t0, *centre), sub(*t1, *centre), sub(*t2, *centre)};
  const float ex = half->x;
  const float ez = half->z;
  if (std::fmin(v[0].x, std::fmin(v[1].x, v[2].x)) > ex || std::fmax(v[0].x, std::fmax(v[1].x, v[2].x)) < -ex) return false;
  if (std::fmin(v[0].z, std::fmin(v[1].z, v[2].z)) > ez || std::fmax(v[0].z, std::fmax(v[1].z, v[2].z)) < -ez) return false;
  for (int i = 0; i < 3; ++i) {
    const KtVector4& a = v[i];
    const KtVector4& other = v[(i + 2) % 3];
    const KtVector4 edge = sub(v[(i + 1) % 3], a);
    const float r = ex * std::fabs(edge.z) + ez * std::fabs(edge.x);
    const float pa = a.x * edge.z - a.z * edge.x;
    const float po = other.x * edge.z - other.z * edge.x;
    if ((pa > r && po > r) || (pa < -r && po < -r)) return false;
  }
  return true;
}

#if !defined(__SSE2__)
namespace {
// fmin(a, fmin(b, c)) > limit and fmax(a, fmax(b, c)) < limit, NaNs ignored as fmin and fmax
// ignore them, without the library calls: this test runs for every candidate triangle.
inline bool allAbove(float a, float b, float c, float limit) {
  return !(a <= limit) & !(b <= limit) & !(c <= limit) & ((a == a) | (b == b) | (c == c));
}
inline bool allBelow(float a, float b, float c, float limit) {
  return !(a >= limit) & !(b >= limit) & !(c >= limit) & ((a == a) | (b == b) | (c == c));
}
} // namespace
#else
namespace {
// fmin of the corners' values > limit and their fmax < limit, NaNs ignored as fmin and fmax
// ignore them. The values sit in lanes 0-2 with lane 3 a copy of lane 2, so "all three" is
// "all four lanes" and "any of three" is "any lane".
inline bool lanesAbove(__m128 p, __m128 limit) {
  return _mm_movemask_ps(_mm_cmpnle_ps(p, limit)) == 15 && _mm_movemask_ps(_mm_cmpord_ps(p, p)) != 0;
}
inline bool lanesBelow(__m128 p, __m128 limit) {
  return _mm_movemask_ps(_mm_cmpnge_ps(p, limit)) == 15 && _mm_movemask_ps(_mm_cmpord_ps(p, p)) != 0;
}
} // namespace
#endif

int32_t KtPhysics::triangleOverlapsBox(const KtVector4* centre, const KtVector4* half, const KtVector4* t0,
                                       const KtVector4* t1, const KtVector4* t2) {
  const KtVector4 v[3] = {sub(*t0, *centre), sub(*t1, *centre), sub(*t2, *centre)};
  const float e[3] = {half->x, half->y, half->z};
#if defined(__SSE2__)
  // The corners' x, y and z in lanes: each projection is dot3's own products and sums.
  const __m128 xs = _mm_setr_ps(v[0].x, v[1].x, v[2].x, v[2].x);
  const __m128 ys = _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[2].y);
  const __m128 zs = _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[2].z);
  // A corner inside the box: no box axis and no edge axis can part them (each projection of
  // that corner is, rounding included, within the box's radius on the axis), so only the
  // plane is left to test. Magnitudes below 1e18 keep every product and sum finite.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 ax = _mm_and_ps(xs, magnitude);
  const __m128 ay = _mm_and_ps(ys, magnitude);
  const __m128 az = _mm_and_ps(zs, magnitude);
  const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(ax, _mm_set1_ps(e[0])), _mm_cmple_ps(ay, _mm_set1_ps(e[1]))),
                                   _mm_cmple_ps(az, _mm_set1_ps(e[2])));
  // Compared lane by lane, so that a NaN anywhere (box or corner) keeps the full test.
  const __m128 big = _mm_set1_ps(1e18f);
  const __m128 bounded = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(ax, big), _mm_cmple_ps(ay, big)),
                                    _mm_and_ps(_mm_cmple_ps(az, big), _mm_cmple_ps(_mm_setr_ps(e[0], e[1], e[2], 0.0f), big)));
  const bool cornerInside = _mm_movemask_ps(inside) != 0 && _mm_movemask_ps(bounded) == 15;
  if (!cornerInside) {
    // The three box axes.
    const __m128 lanes[3] = {xs, ys, zs};
    for (int k = 0; k < 3; ++k)
      if (lanesAbove(lanes[k], _mm_set1_ps(e[k])) || lanesBelow(lanes[k], _mm_set1_ps(-e[k]))) return 0;
  }
  auto apart = [&](const KtVector4& axis) __attribute__((always_inline)) {
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, _mm_set1_ps(axis.x)), _mm_mul_ps(ys, _mm_set1_ps(axis.y))),
                                _mm_mul_ps(zs, _mm_set1_ps(axis.z)));
    const float r = e[0] * std::fabs(axis.x) + e[1] * std::fabs(axis.y) + e[2] * std::fabs(axis.z);
    return lanesAbove(p, _mm_set1_ps(r)) || lanesBelow(p, _mm_set1_ps(-r));
  };
#else
  // The three box axes.
  for (int k = 0; k < 3; ++k) {
    const float a = (&v[0].x)[k];
    const float b = (&v[1].x)[k];
    const float c = (&v[2].x)[k];
    if (allAbove(a, b, c, e[k]) || allBelow(a, b, c, -e[k])) return 0;
  }
  auto apart = [&](const KtVector4& axis) __attribute__((always_inline)) {
    const float p0 = dot3(v[0], axis);
    const float p1 = dot3(v[1], axis);
    const float p2 = dot3(v[2], axis);
    const float r = e[0] * std::fabs(axis.x) + e[1] * std::fabs(axis.y) + e[2] * std::fabs(axis.z);
    return allAbove(p0, p1, p2, r) || allBelow(p0, p1, p2, -r);
  };
#endif
  // The nine cross products of the box axes with the edges, unrolled: each edge, then each
  // box axis crossed with it.
  const KtVector4 edges[3] = {sub(v[1], v[0]), sub(v[2], v[1]), sub(v[0], v[2])};
#if defined(__SSE2__)
  if (!cornerInside)
#endif
    for (const KtVector4& f : edges)
      if (apart(direction(0.0f, -f.z, f.y)) || apart(direction(f.z, 0.0f, -f.x)) || apart(direction(-f.y, f.x, 0.0f)))
        return 0;
  // The triangle's plane against the box.
  const KtVector4 n = cross(edges[0], edges[1]);
  const float r = e[0] * std::fabs(n.x) + e[1] * std::fabs(n.y) + e[2] * std::fabs(n.z);
  const float s = dot3(n, v[0]);
  return (s > r || s < -r) ? 0 : 1;
}

bool KtPhysics::triangleOverlapsBoxByValue(KtVector4 centre, KtVector4 half, KtVector4 t0, KtVector4 t1, KtVector4 t2) {
  return triangleOverlapsBox(&centre, &half, &t0, &t1, &t2) == 1;
}

void KtPhysics::removeFromOrderedList(KtOrderedList* owner, const void* pointer) {
  for (uint32_t i = 0; i < owner->count; ++i) {
    if (owner->entries[i] != pointer) continue;
    memmove(&owner->entries[i], &owner->entries[i + 1], (owner->count - i - 1) * sizeof(void*));
    --owner->count;
    return;
  }
}

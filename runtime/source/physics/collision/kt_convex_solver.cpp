// GJK distance with a Voronoi simplex, penetration by sampled directions, overlap and the
// conservative-advancement sweep of the convex toolkit.
#include "physics/collision/kt_convex_solver.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_collision_triangle.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
// Unit directions spread around the sphere, tried by penetrationBySampling. That method appends
// its own directions from slot 44 on with literal indices, so the number of entries here cannot
// change without changing those indices and the size of its values array.
const KtVector4 kConvexSampleDirections[kConvexSampleDirectionCount] = {
    {0, 0, -1, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-1, 0, 0, 0},
    {0.723608f, -0.525725f, -0.447219f, 0}, {-0.276388f, -0.850649f, -0.447219f, 0},
    {-0.894426f, 0, -0.447216f, 0}, {-0.276388f, 0.850649f, -0.447220f, 0},
    {0.723608f, 0.525725f, -0.447219f, 0}, {0.276388f, -0.850649f, 0.447220f, 0},
    {-0.723608f, -0.525725f, 0.447219f, 0}, {-0.723608f, 0.525725f, 0.447219f, 0},
    {0.276388f, 0.850649f, 0.447219f, 0}, {0.894426f, 0, 0.447216f, 0},
    {0.425323f, -0.309011f, -0.850654f, 0}, {-0.162456f, -0.499995f, -0.850654f, 0},
    {0.262869f, -0.809012f, -0.525738f, 0}, {0.425323f, 0.309011f, -0.850654f, 0},
    {0.850648f, 0, -0.525736f, 0}, {-0.525730f, 0, -0.850652f, 0},
    {-0.688190f, -0.499997f, -0.525736f, 0}, {-0.162456f, 0.499995f, -0.850654f, 0},
    {-0.688190f, 0.499997f, -0.525736f, 0}, {0.262869f, 0.809012f, -0.525738f, 0},
    {0.951058f, 0.309013f, 0, 0}, {0.951058f, -0.309013f, 0, 0}, {0.587786f, -0.809017f, 0, 0},
    {-0.587786f, -0.809017f, 0, 0}, {-0.951058f, -0.309013f, 0, 0}, {-0.951058f, 0.309013f, 0, 0},
    {-0.587786f, 0.809017f, 0, 0}, {0.587786f, 0.809017f, 0, 0}, {0.688190f, -0.499997f, 0.525736f, 0},
    {-0.262869f, -0.809012f, 0.525738f, 0}, {-0.850648f, 0, 0.525736f, 0},
    {-0.262869f, 0.809012f, 0.525738f, 0}, {0.688190f, 0.499997f, 0.525736f, 0},
    {0.525730f, 0, 0.850652f, 0}, {0.162456f, -0.499995f, 0.850654f, 0},
    {-0.425323f, -0.309011f, 0.850654f, 0}, {-0.425323f, 0.309011f, 0.850654f, 0},
    {0.162456f, 0.499995f, 0.850654f, 0},
};

inline float lengthSq(const KtVector4& v) { return dot3(v, v); }

// A zero vector has no direction, so the X axis stands in and callers get something they can scale
// by a margin without dividing by zero.
inline KtVector4 normalisedOrAxisX(const KtVector4& v) {
  const float l2 = lengthSq(v);
  if (l2 <= 0.0f) return direction(1.0f, 0.0f, 0.0f);
  return scale(v, 1.0f / std::sqrt(l2));
}

bool allFinite(const KtVector4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A null matrix stands for identity in the queries, so it passes as finite.
bool allFinite(const KtMatrix4* m) {
  if (m == nullptr) return true;
#if defined(__SSE2__)
  // x - x is 0 for a finite x and NaN for an infinite or NaN one; the sum keeps any NaN.
  auto spread = [&](int i) {
    // The unaligned load takes x, y, z and w of one column together, so it relies on the four
    // floats lying next to each other.
    const __m128 c = _mm_loadu_ps(&m->col[i].x);
    return _mm_sub_ps(c, c);
  };
  const __m128 t = _mm_add_ps(_mm_add_ps(spread(0), spread(1)), _mm_add_ps(spread(2), spread(3)));
  // An ordered compare of t with itself fails in a lane holding NaN, so the mask is 15 only when
  // all four lanes are finite.
  return _mm_movemask_ps(_mm_cmpord_ps(t, t)) == 15;
#else
  return allFinite(m->col[0]) && allFinite(m->col[1]) && allFinite(m->col[2]) && allFinite(m->col[3]);
#endif
}

// Returns true when the query must stop. The queries call it before any arithmetic, because a NaN
// makes the comparisons in the GJK loop false and would spoil the axis kept between calls.
bool refuseInput(const KtMatrix4* a, const KtMatrix4* b, const KtVector4* axis) {
  if (allFinite(a) && allFinite(b) && (axis == nullptr || allFinite(*axis))) return false;
  KtLog::outputArgs("ENGINE", "convex query refused: a pose or axis is not finite\n");
  return true;
}

// Closest point to the origin on triangle abc: weights and used corners.
KtVector4 closestOnTriangle(const KtVector4& a, const KtVector4& b, const KtVector4& c, float weights[3],
                            bool used[3]) {
  // The tests below go corner, edge, then interior. The d values are projections of the vector
  // from a corner to the origin on the edges ab and ac. Unused corners keep weight 0, so a caller
  // can blend other points with the same weights.
  used[0] = used[1] = used[2] = false;
  weights[0] = weights[1] = weights[2] = 0.0f;
  const KtVector4 ab = sub(b, a);
  const KtVector4 ac = sub(c, a);
  const float d1 = -dot3(ab, a);
  const float d2 = -dot3(ac, a);
  if (d1 <= 0.0f && d2 <= 0.0f) {
    used[0] = true;
    weights[0] = 1.0f;
    return a;
  }
  const float d3 = -dot3(ab, b);
  const float d4 = -dot3(ac, b);
  if (d3 >= 0.0f && d4 <= d3) {
    used[1] = true;
    weights[1] = 1.0f;
    return b;
  }
  const float vc = d1 * d4 - d3 * d2;
  // The difference d1 - d3 is the squared length of ab, so the last test keeps a collapsed edge
  // out of the division. With a = (-1,1,0), b = (3,1,0), c = (0,3,0): d1 = 4, d3 = -12, v = 4/16 =
  // 0.25, and the closest point is (0,1,0).
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > 1e-6f) {
    const float v = d1 / (d1 - d3);
    used[0] = used[1] = true;
    weights[0] = 1.0f - v;
    weights[1] = v;
    return add(a, scale(ab, v));
  }
  const float d5 = -dot3(ab, c);
  const float d6 = -dot3(ac, c);
  if (d6 >= 0.0f && d5 <= d6) {
    used[2] = true;
    weights[2] = 1.0f;
    return c;
  }
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > 1e-6f) {
    const float w = d2 / (d2 - d6);
    used[0] = used[2] = true;
    weights[0] = 1.0f - w;
    weights[2] = w;
    return add(a, scale(ac, w));
  }
  const float va = d3 * d6 - d5 * d4;
  // Here (d4 - d3) + (d5 - d6) is the squared length of bc, and w runs from b towards c.
  if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f && (d4 - d3) + (d5 - d6) > 1e-6f) {
    const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    used[1] = used[2] = true;
    weights[1] = 1.0f - w;
    weights[2] = w;
    return add(b, scale(sub(c, b), w));
  }
  // Inside the face, va, vb and vc are the unnormalised weights of a, b and c. Their sum is the
  // squared length of the cross product of ab and ac, which is near zero for a sliver, and then
  // the division is skipped.
  const float sum = va + vb + vc;
  if (sum > 1e-6f) {
    const float v = vb / sum;
    const float w = vc / sum;
    used[0] = used[1] = used[2] = true;
    weights[0] = 1.0f - v - w;
    weights[1] = v;
    weights[2] = w;
    return add(a, add(scale(ab, v), scale(ac, w)));
  }
  // A degenerate triangle: its nearest corner.
  const float la = lengthSq(a);
  const float lb = lengthSq(b);
  const float lc = lengthSq(c);
  const int k = (la <= lb && la <= lc) ? 0 : (lb <= lc ? 1 : 2);
  used[k] = true;
  weights[k] = 1.0f;
  return k == 0 ? a : (k == 1 ? b : c);
}

// -1 degenerate, 1 when the origin lies on the far side of plane pqr from opposite.
int32_t originOutside(const KtVector4& p, const KtVector4& q, const KtVector4& r, const KtVector4& opposite) {
  // signOpposite is six times the signed volume of the tetrahedron, so an absolute value under
  // 1e-4 counts as flat. An origin lying exactly on the plane gives product 0 and counts as
  // inside. Example: p = (0,0,1), q = (1,0,1), r = (0,1,1), opposite = (0,0,2) gives -1 and 1, so
  // the origin is outside.
  const KtVector4 n = cross(sub(q, p), sub(r, p));
  const float signOrigin = -dot3(p, n);
  const float signOpposite = dot3(sub(opposite, p), n);
  if (signOpposite * signOpposite < 1e-8f) return -1;
  return signOrigin * signOpposite < 0.0f ? 1 : 0;
}

// Farthest point of B along d, with d and the result in the first shape's frame. Spheres and
// capsules answer with their core only, a centre or a segment end, and their radius is put back
// through marginB. setCores and setCaches must have run on the pair.
inline void supportB(const KtConvexPair& pair, const KtVector4& d, KtVector4& out) {
  const KtMatrix4& t = pair.transformB;
  if (pair.coreB == 1) {
    out = t.col[3];
  } else if (pair.coreB == 2) {
    // The capsule's segment lies along its local Y axis, which is column 1 of the pose.
    const float h = dot3(t.col[1], d) >= 0.0f ? pair.halfLengthB : -pair.halfLengthB;
    out = add(t.col[3], scale(t.col[1], h));
  } else if (pair.cacheB != nullptr) {
    // The hull works in its own space, so the direction goes in through the pose and the point
    // comes back out. Setting w to 1 makes the translation apply.
    KtVector4 p;
    KtCollisionConvexHull::getLocalSupportCached(pair.b, toLocalDirection(t, d), *pair.cacheB, p);
    p.w = 1.0f;
    out = transform(t, p);
  } else {
    pair.groupB->worldSupport(pair.b, d, t, out);
  }
}

// The counterpart of supportB for A. The query runs in A's own frame, so no pose is applied and
// the sign of d.y alone picks the capsule's end.
inline void supportA(const KtConvexPair& pair, const KtVector4& d, KtVector4& out) {
  if (pair.coreA == 1) {
    out = point(0.0f, 0.0f, 0.0f);
  } else if (pair.coreA == 2) {
    out = point(0.0f, d.y >= 0.0f ? pair.halfLengthA : -pair.halfLengthA, 0.0f);
  } else if (pair.cacheA != nullptr) {
    KtCollisionConvexHull::getLocalSupportCached(pair.a, d, *pair.cacheA, out);
  } else {
    pair.groupA->localSupport(pair.a, d, out);
  }
}

void coreOf(const KtCollisionGeometry* g, float& margin, float& halfLength, uint8_t& core) {
  margin = g->shellRadius;
  core = 0;
  if (g->type == kPhysicsGeometrySphere) {
    margin += static_cast<const KtCollisionSphere*>(g)->radius;
    core = 1;
  } else if (g->type == kPhysicsGeometryCapsule) {
    const auto* c = static_cast<const KtCollisionCapsule*>(g);
    margin += c->radius;
    halfLength = c->halfLength;
    core = 2;
  }
}
} // namespace

void KtConvexPair::setCores() {
  coreOf(a, marginA, halfLengthA, coreA);
  coreOf(b, marginB, halfLengthB, coreB);
}

// A side whose cache comes back null uses its support group instead, so both paths have to give
// matching supports.
void KtConvexPair::setCaches(void* first, void* second) {
  cacheA = KtConvexHullSupportCache::of(first, a);
  cacheB = KtConvexHullSupportCache::of(second, b);
}

// Expresses a pose in the space of frame, with null read as identity. out must not be the same
// matrix as frame, which is still read after the first column has been written.
void KtPhysics::toLocalFrame(KtMatrix4& out, const KtMatrix4* transform, const KtMatrix4& frame) {
  const KtMatrix4 identity;
  const KtMatrix4& t = transform != nullptr ? *transform : identity;
  for (int i = 0; i < 3; ++i) out.col[i] = toLocalDirection(frame, t.col[i]);
  out.col[3] = toLocalPoint(frame, t.col[3]);
}

const KtVector4* KtConvexSolver::getSampleDirections() { return kConvexSampleDirections; }

KtConvexSolver::KtConvexSolver() {
  resetSimplex();
  // The table is copied because penetrationBySampling writes per-query directions behind it in
  // this member. With the simplex also a member, one solver can serve only one query at a time.
  memcpy(directions, kConvexSampleDirections, sizeof(kConvexSampleDirections));
}

void KtConvexSolver::reset() { resetSimplex(); }

void KtConvexSolver::resetSimplex() {
  KtConvexSimplex& s = simplex;
  s = KtConvexSimplex{};
  // No real support point comes near FLT_MAX, so the repeat test against lastW cannot succeed
  // before the first point is added.
  s.lastW = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  s.needsUpdate = 1;
}

// w is a point of the difference A - B and p is the point of A it came from. Keeping both lets the
// weights found for w also give the witness on A. There must be fewer than four points on entry.
// Returns false when the new simplex is degenerate.
bool KtConvexSolver::addPoint(const KtVector4& w, const KtVector4& p) {
  KtConvexSimplex& s = simplex;
  s.lastW = w;
  s.needsUpdate = 1;
  const int i = s.count;
  s.w[i] = w;
  s.p[i] = p;
  s.normSq[i] = lengthSq(w);
  if (s.normSq[i] >= s.largestNormSq) {
    s.largestNormSq = s.normSq[i];
    s.largestIndex = i;
  }
  s.count = static_cast<uint8_t>(i + 1);
  return updateClosest();
}

// Drops unused points by moving the last one into the gap. Going from high to low index means the
// point moved in has already been checked. With points 0 and 3 used out of four, slot 2 takes 3,
// then slot 1 takes it, leaving 0 and 3.
void KtConvexSolver::reduceSimplex(const bool used[4]) {
  KtConvexSimplex& s = simplex;
  for (int i = s.count - 1; i >= 0; --i) {
    if (used[i]) continue;
    const int last = s.count - 1;
    // The largest norm is no longer known once its point goes, so runGjk sees this flag and scans
    // the remaining points again.
    if (s.largestIndex == i) s.removedFlag = 1;
    s.w[i] = s.w[last];
    s.p[i] = s.p[last];
    s.normSq[i] = s.normSq[last];
    if (s.largestIndex == last) s.largestIndex = i;
    s.count = static_cast<uint8_t>(last);
  }
}

// Returns -1 for a flat tetrahedron, 0 when the origin is outside no face, and 1 otherwise, with
// the closest point, witness and used flags taken from the nearest of the outside faces.
int32_t KtConvexSolver::closestOnTetrahedron(bool used[4]) {
  KtConvexSimplex& s = simplex;
  // Each row holds the three corners of a face and then the corner opposite to it.
  static const int kFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
  float best = FLT_MAX;
  bool anyOutside = false;
  for (const auto& f : kFaces) {
    const int32_t outside = originOutside(s.w[f[0]], s.w[f[1]], s.w[f[2]], s.w[f[3]]);
    if (outside < 0) return -1;
    if (outside == 0) continue;
    anyOutside = true;
    float weights[3];
    bool faceUsed[3];
    const KtVector4 q = closestOnTriangle(s.w[f[0]], s.w[f[1]], s.w[f[2]], weights, faceUsed);
    const float d = lengthSq(q);
    if (d >= best) continue;
    best = d;
    s.cachedClosest = q;
    s.cachedWitnessA = add(add(scale(s.p[f[0]], weights[0]), scale(s.p[f[1]], weights[1])),
                           scale(s.p[f[2]], weights[2]));
    for (int k = 0; k < 4; ++k) used[k] = false;
    for (int k = 0; k < 3; ++k) used[f[k]] = faceUsed[k];
  }
  return anyOutside ? 1 : 0;
}

// Recomputes the point of the simplex closest to the origin and cuts the simplex down to the
// points that carry it. It does the work once per change: with needsUpdate clear it returns the
// stored validity.
bool KtConvexSolver::updateClosest() {
  KtConvexSimplex& s = simplex;
  if (s.needsUpdate == 0) return s.closestValid != 0;
  s.needsUpdate = 0;
  // The previous result is kept so that runGjk can go back to it when the new point brings no
  // progress or a degenerate simplex.
  s.savedWitnessA = s.cachedWitnessA;
  s.savedClosest = s.cachedClosest;
  bool used[4] = {false, false, false, false};
  s.closestValid = 1;
  switch (s.count) {
  case 0:
    s.closestValid = 0;
    return false;
  // Returns early because used is still all false here, and reduceSimplex would remove the only
  // point.
  case 1:
    s.cachedWitnessA = s.p[0];
    s.cachedClosest = s.w[0];
    return true;
  case 2: {
    const KtVector4 e = sub(s.w[1], s.w[0]);
    const float t = -dot3(s.w[0], e);
    const float e2 = lengthSq(e);
    // Coincident points give t = 0 and land here, so e2 is never a zero divisor below. For w[0] =
    // (-1,2,0) and w[1] = (3,2,0), t = 4, e2 = 16 and f = 0.25.
    if (t <= 0.0f) {
      used[0] = true;
      s.cachedWitnessA = s.p[0];
      s.cachedClosest = s.w[0];
    } else if (t < e2) {
      const float f = t / e2;
      used[0] = used[1] = true;
      s.cachedWitnessA = add(s.p[0], scale(sub(s.p[1], s.p[0]), f));
      s.cachedClosest = add(s.w[0], scale(e, f));
    } else {
      used[1] = true;
      s.cachedWitnessA = s.p[1];
      s.cachedClosest = s.w[1];
    }
    break;
  }
  case 3: {
    float weights[3];
    s.cachedClosest = closestOnTriangle(s.w[0], s.w[1], s.w[2], weights, used);
    s.cachedWitnessA = add(add(scale(s.p[0], weights[0]), scale(s.p[1], weights[1])), scale(s.p[2], weights[2]));
    break;
  }
  default: {
    const int32_t found = closestOnTetrahedron(used);
    if (found < 0) {
      s.closestValid = 0;
      return false;
    }
    // All four points are kept by returning before reduceSimplex, since no face marked any of them
    // as used.
    if (found == 0) {
      // The origin is enclosed.
      s.cachedClosest = direction(0.0f, 0.0f, 0.0f);
      s.cachedWitnessA = s.p[0];
      return true;
    }
    break;
  }
  }
  s.cachedWitnessA.w = 1.0f;
  s.cachedClosest.w = 0.0f;
  reduceSimplex(used);
  return true;
}

// Iterates from the axis in v towards the point of A - B closest to the origin and leaves the last
// axis in v. allowed is the squared distance up to which the cores count as touching. Outcomes:
// converged means a core distance was found; within without converged means the cores overlap;
// within false means apart. Only running out of iterations returns false.
bool KtConvexSolver::runGjk(const KtConvexPair& pair, float allowed, KtVector4& v, bool& converged, bool& within) {
  KtConvexSimplex& s = simplex;
  resetSimplex();
  converged = false;
  within = true;
  float distanceSq = FLT_MAX;
  float limit = FLT_MAX;
  for (int32_t iteration = 0; iteration < kConvexGjkIterationLimit; ++iteration) {
    KtVector4 p;
    KtVector4 q;
    // A is searched against v and B along it, which makes w the point of A - B with the smallest
    // projection on v. Swapping the signs would break the lower bound below.
    supportA(pair, scale(v, -1.0f), p);
    supportB(pair, v, q);
    KtVector4 w = sub(p, q);
    w.w = 0.0f;
    const float delta = dot3(v, w);
    // delta divided by the length of v is a lower bound on the distance. With squared length 4,
    // allowed 0.25 and delta 3, limit is 1 and 9 exceeds it: the gap is at least 1.5, more than
    // 0.5. The first pass has limit FLT_MAX, as v is then only a guess.
    if (delta > 0.0f && delta * delta > limit) {
      within = false;
      return true;
    }
    bool repeated = false;
    for (int i = 0; i < s.count && !repeated; ++i)
      repeated = std::fabs(w.x - s.w[i].x) + std::fabs(w.y - s.w[i].y) + std::fabs(w.z - s.w[i].z) < 1e-6f;
    // A repeated support point, or a bound within about one millionth of the squared distance,
    // means further points cannot bring v noticeably closer.
    if (repeated || std::fabs(w.x - s.lastW.x) + std::fabs(w.y - s.lastW.y) + std::fabs(w.z - s.lastW.z) < 1e-6f ||
        distanceSq - delta <= distanceSq * 1.0000001e-6f) {
      converged = true;
      return true;
    }
    const bool ok = addPoint(w, p);
    // Lane by lane: updateClosest has just stored the lanes one by one, and a 16-byte load
    // of them would wait for the stores to drain.
    v.x = s.cachedClosest.x;
    v.y = s.cachedClosest.y;
    v.z = s.cachedClosest.z;
    v.w = s.cachedClosest.w;
    if (s.removedFlag != 0) {
      s.removedFlag = 0;
      s.largestNormSq = 0.0f;
      s.largestIndex = -1;
      for (int i = 0; i < s.count; ++i)
        if (s.normSq[i] >= s.largestNormSq) {
          s.largestNormSq = s.normSq[i];
          s.largestIndex = i;
        }
    }
    const float vv = lengthSq(v);
    // When the step failed or barely shortened v, the saved result is at least as good, so it is
    // put back. needsUpdate is cleared so that the restored values are not computed again.
    if (!ok || distanceSq - vv <= distanceSq * 9.9999997e-7f) {
      converged = true;
      s.needsUpdate = 0;
      s.cachedWitnessA = s.savedWitnessA;
      s.cachedClosest = s.savedClosest;
      v = s.savedClosest;
      return true;
    }
    // v has practically reached the origin, so the cores overlap. converged stays false, and that
    // is how closestWithMargins knows to look for a depth.
    if (vv <= 1e-6f) return true;
    distanceSq = vv;
    limit = distanceSq * allowed;
    if (s.count == 4) return true;
  }
  KtLog::outputArgs("ENGINE", "convex distance query stopped after %d iterations\n", kConvexGjkIterationLimit);
  converged = false;
  within = false;
  return false;
}

// Distance between the cores first, then the margins. Cores apart but within the margins give
// witnesses straight from GJK; overlapping cores go on to penetrationBySampling. Without both
// witness pointers it is a yes or no answer.
int32_t KtConvexSolver::closestWithMargins(const KtConvexPair& pair, KtVector4& axis, KtVector4* witnessA,
                                           KtVector4* witnessB) {
  const float r = pair.marginA + pair.marginB;
  if (pair.a->shellRadius + pair.b->shellRadius < 0.0f) return 0;
  const KtVector4 entryAxis = axis;
  bool converged = false;
  bool within = false;
  if (!runGjk(pair, r * r, axis, converged, within)) return 0;
  if (witnessA == nullptr || witnessB == nullptr) return (converged || within) ? 1 : 0;
  if (converged) {
    const KtConvexSimplex& s = simplex;
    // cachedClosest is the point on A minus the point on B, so n points from B to A. Each witness
    // moves from its core towards the other shape by its own margin, A against n and B along it.
    const KtVector4 n = normalisedOrAxisX(s.cachedClosest);
    *witnessA = sub(s.cachedWitnessA, scale(n, pair.marginA));
    *witnessB = add(sub(s.cachedWitnessA, s.cachedClosest), scale(n, pair.marginB));
    witnessA->w = 1.0f;
    witnessB->w = 1.0f;
    return 1;
  }
  if (!within) return 0;
  // After an overlap axis holds a vector near zero, so the sampling starts again from the axis the
  // caller gave.
  axis = entryAxis;
  return penetrationBySampling(pair, axis, *witnessA, *witnessB);
}

// Estimates the depth in two stages: the sampled direction with the least overlap, then GJK on a
// copy of B moved clear along it. Returns 0 if the shapes prove to be apart or no pass converges.
int32_t KtConvexSolver::penetrationBySampling(const KtConvexPair& pair, KtVector4& axis, KtVector4& witnessA,
                                              KtVector4& witnessB) {
  int32_t n = 52;
  // Slots 44 to 51 hold the incoming axis and B's three pose axes, each with its opposite. The
  // axis helps when the pair has moved little since the last query.
  directions[44] = normalisedOrAxisX(axis);
  directions[45] = scale(directions[44], -1.0f);
  for (int i = 0; i < 3; ++i) {
    directions[46 + 2 * i] = normalisedOrAxisX(pair.transformB.col[i]);
    directions[47 + 2 * i] = scale(directions[46 + 2 * i], -1.0f);
  }
  if (pair.a->type == kPhysicsGeometryTriangle) {
    const auto* t = static_cast<const KtCollisionTriangle*>(pair.a);
    // A triangle is flat, so its normal is a likely direction of least depth; both signs are
    // tried.
    directions[52] = normalisedOrAxisX(cross(sub(t->vertices[1], t->vertices[0]), sub(t->vertices[2], t->vertices[0])));
    directions[53] = scale(directions[52], -1.0f);
    n = 54;
  }
  float values[54];
  float smallest = FLT_MAX;
  int32_t index = -1;
  // Hulls climb from their warm starts; the other shapes answer through their groups.
  if (pair.cacheA != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      KtVector4 p;
      KtCollisionConvexHull::getLocalSupportCached(pair.a, scale(directions[i], -1.0f), *pair.cacheA, p);
      // First pass: the smallest projection of A on each direction. The second pass subtracts it
      // from B's largest, so A = 2 and B = 2.4 leave an overlap of 0.4, and a negative value is a
      // gap.
      values[i] = dot3(directions[i], p);
    }
  } else {
    pair.groupA->minProjections(pair.a, directions, n, values);
  }
  if (pair.cacheB != nullptr) {
    const KtMatrix4& t = pair.transformB;
    for (int32_t i = 0; i < n; ++i) {
      KtVector4 q;
      KtCollisionConvexHull::getLocalSupportCached(pair.b, toLocalDirection(t, directions[i]), *pair.cacheB, q);
      q.w = 1.0f;
      values[i] = dot3(directions[i], transform(t, q)) - values[i];
      if (values[i] < smallest) {
        smallest = values[i];
        index = i;
      }
    }
  } else {
    index = pair.groupB->separations(pair.b, values, directions, n, smallest, pair.transformB);
  }
  if (index < 0) return 0;
  const float shells = pair.a->shellRadius + pair.b->shellRadius;
  const float depth = smallest + shells;
  KtVector4 dir = directions[index];
  // A direction without overlap separates the shapes. It is handed back as the axis so that the
  // next query can start from it.
  if (depth <= 0.0f) {
    axis = dir;
    return 0;
  }
  // Push B out along the sampled axis, measure with GJK, then refine along the axis found
  // while that makes the depth smaller (a few passes at most).
  KtConvexPair moved = pair;
  // The extra 5 percent and 0.02 leave a small gap for GJK to measure. For depth 0.4 the offset is
  // 0.44, leaving about 0.04 along dir.
  float offset = depth * 1.05f + 0.02f;
  float bestDepth = FLT_MAX;
  KtVector4 bestA;
  KtVector4 bestB;
  KtVector4 bestAxis;
  for (int pass = 0; pass < 4; ++pass) {
    // dir points from B to A, so B moves against it.
    moved.transformB.col[3] = sub(pair.transformB.col[3], scale(dir, offset));
    KtVector4 v = dir;
    bool converged = false;
    bool within = false;
    // The limit 10000 is a squared distance, so the apart test only cuts in beyond 100 units.
    if (!runGjk(moved, 10000.0f, v, converged, within) || !converged) break;
    const KtConvexSimplex& s = simplex;
    const KtVector4 nAxis = normalisedOrAxisX(s.cachedClosest);
    // The depth is the push minus the remaining core distance plus both margins: 0.44 - 0.04 = 0.4
    // with no margins. A pass that does not lower it ends the search.
    const float found = offset - length3(s.cachedClosest) + pair.marginA + pair.marginB;
    if (found >= bestDepth - 1e-6f) break;
    bestDepth = found;
    bestAxis = nAxis;
    bestA = sub(s.cachedWitnessA, scale(nAxis, pair.marginA));
    // B was measured in its moved place, so its witness is shifted back by the same offset. This
    // has to come before dir and offset change for the next pass.
    bestB = add(add(sub(s.cachedWitnessA, s.cachedClosest), scale(nAxis, pair.marginB)), scale(dir, offset));
    dir = nAxis;
    KtVector4 p;
    KtVector4 q;
    supportA(pair, scale(dir, -1.0f), p);
    supportB(pair, dir, q);
    // The overlap along the new axis is measured at B's original pose, so the next push again just
    // clears it.
    offset = (dot3(dir, sub(q, p)) + pair.marginA + pair.marginB) * 1.05f + 0.02f;
  }
  if (bestDepth == FLT_MAX) return 0;
  witnessA = bestA;
  witnessB = bestB;
  witnessA.w = 1.0f;
  witnessB.w = 1.0f;
  axis = bestAxis;
  return 1;
}

// pairCache must be non-null. It carries the separating axis between calls in world space, while
// the query itself runs in the first shape's frame, so the axis is turned in at the start and out
// at the end. The result is 1 for contact.
int32_t KtConvexSolver::closestPoints(const KtCollisionGeometry* first, const KtCollisionGeometry* second,
                                      void* cacheFirst, void* cacheSecond, const KtMatrix4* transformFirst, const KtMatrix4* transformSecond,
                                      const KtPhysicsConvexSupportGroup* groupFirst,
                                      const KtPhysicsConvexSupportGroup* groupSecond, KtVector4* pairCache,
                                      KtVector4* outWitnessFirst, KtVector4* outWitnessSecond) {
  if (refuseInput(transformFirst, transformSecond, pairCache)) return 0;
  KtVector4 axis = *pairCache;
  axis.w = 0.0f;
  // Nothing can be searched along a zero or tiny axis, such as a fresh cache.
  if (lengthSq(axis) < 1e-6f) axis = direction(1.0f, 0.0f, 0.0f);
  KtConvexPair pair{first, second, groupFirst, groupSecond, KtMatrix4(), KtMatrix4()};
  pair.setCores();
  pair.setCaches(cacheFirst, cacheSecond);
  if (transformFirst != nullptr) {
    KtPhysics::toLocalFrame(pair.transformB, transformSecond, *transformFirst);
    axis = toLocalDirection(*transformFirst, axis);
  } else if (transformSecond != nullptr) {
    pair.transformB = *transformSecond;
  }
  const float shells = first->shellRadius + second->shellRadius;
  int32_t result = 0;
  // Apart along the previous axis: nothing more to do.
  const KtVector4 unit = normalisedOrAxisX(axis);
  float value = 0.0f;
  // A single projection along the old axis costs far less than GJK. After the separations call,
  // value is the overlap along unit, and anything below -0.01 with the shells added ends the query
  // with result 0.
  groupFirst->minProjections(first, &unit, 1, &value);
  float minimum = FLT_MAX;
  (void)groupSecond->separations(second, &value, &unit, 1, minimum, pair.transformB);  // one direction: index 0
  if (value + shells < -0.01f) {
    axis = unit;
  } else if (outWitnessFirst != nullptr && outWitnessSecond != nullptr) {
    result = closestWithMargins(pair, axis, outWitnessFirst, outWitnessSecond);
  } else if (shells >= 0.0f) {
    bool converged = false;
    bool within = false;
    const float reach = pair.marginA + pair.marginB;
    if (runGjk(pair, reach * reach, axis, converged, within)) result = (converged || within) ? 1 : 0;
  }
  if (transformFirst != nullptr) {
    // Built as a direction, w = 0, so that only the rotation applies; the witnesses are points and
    // take the translation too.
    axis = transform(*transformFirst, direction(axis.x, axis.y, axis.z));
    if (result != 0 && outWitnessFirst != nullptr && outWitnessSecond != nullptr) {
      *outWitnessFirst = transform(*transformFirst, *outWitnessFirst);
      *outWitnessSecond = transform(*transformFirst, *outWitnessSecond);
    }
  }
  *pairCache = axis;
  return result;
}

// The yes or no form of closestPoints, without the test along the old axis and without witnesses.
// pairCache is written only when the shapes are found apart, since overlapping cores leave no
// usable axis.
int32_t KtConvexSolver::overlaps(const KtCollisionGeometry* first, const KtCollisionGeometry* second, void* cacheFirst,
                                 void* cacheSecond, const KtMatrix4* transformFirst, const KtMatrix4* transformSecond,
                                 const KtPhysicsConvexSupportGroup* groupFirst,
                                 const KtPhysicsConvexSupportGroup* groupSecond, KtVector4* pairCache) {
  if (refuseInput(transformFirst, transformSecond, pairCache)) return 0;
  KtVector4 axis = *pairCache;
  axis.w = 0.0f;
  if (lengthSq(axis) < 1e-6f) axis = direction(1.0f, 0.0f, 0.0f);
  KtConvexPair pair{first, second, groupFirst, groupSecond, KtMatrix4(), KtMatrix4()};
  pair.setCores();
  pair.setCaches(cacheFirst, cacheSecond);
  if (transformFirst != nullptr) {
    KtPhysics::toLocalFrame(pair.transformB, transformSecond, *transformFirst);
    axis = toLocalDirection(*transformFirst, axis);
  } else if (transformSecond != nullptr) {
    pair.transformB = *transformSecond;
  }
  const float shells = first->shellRadius + second->shellRadius;
  if (shells < 0.0f) return 0;
  bool converged = false;
  bool within = false;
  const float reach = pair.marginA + pair.marginB;
  if (!runGjk(pair, reach * reach, axis, converged, within)) return 0;
  if (converged || within) return 1;
  *pairCache = transformFirst != nullptr ? transform(*transformFirst, direction(axis.x, axis.y, axis.z)) : axis;
  return 0;
}

namespace {
// Support of a shape inflated by its shell, at an offset.
KtVector4 marginSupport(const KtPhysicsConvexSupportGroup* group, const KtCollisionGeometry* g, const KtMatrix4& t,
                        const KtVector4& d) {
  KtVector4 out;
  group->worldSupport(g, d, t, out);
  const float l2 = lengthSq(d);
  // The shell is added along the unit direction; a near-zero d gives none, and the bare support is
  // returned.
  if (l2 > 1e-12f) out = add(out, scale(d, g->shellRadius / std::sqrt(l2)));
  out.w = 1.0f;
  return out;
}
} // namespace

// Sweeps by translation only: rotations stay as in the start poses. A GJK loop moves the second
// shape forward by a distance that cannot pass the first contact. Returns 0 for a miss; on a hit,
// outFraction is the part of the motion covered, from 0 to 1.
int32_t KtConvexSolver::castConvex(const KtCollisionGeometry* first, const KtCollisionGeometry* second, void*, void*,
                                   const KtMatrix4* startFirst, const KtMatrix4* endFirst, const KtMatrix4* startSecond,
                                   const KtMatrix4* endSecond, const KtPhysicsConvexSupportGroup* groupFirst,
                                   const KtPhysicsConvexSupportGroup* groupSecond, const void*, const void*,
                                   float& outFraction, KtVector4& outPoint, KtVector4& outNormal) {
  if (refuseInput(startFirst, endFirst, nullptr) || refuseInput(startSecond, endSecond, nullptr)) return 0;
  const KtMatrix4 identity;
  const KtMatrix4& frame = startFirst != nullptr ? *startFirst : identity;
  // Everything in the first shape's start frame; the motion is the second's relative to it.
  KtMatrix4 b0;
  KtPhysics::toLocalFrame(b0, startSecond, frame);
  KtVector4 motionB = sub(endSecond != nullptr ? endSecond->col[3] : identity.col[3],
                          startSecond != nullptr ? startSecond->col[3] : identity.col[3]);
  // A null end pose for the first shape means it does not move, whereas a null pose of the second
  // counts as the origin.
  const KtVector4 motionA = sub(endFirst != nullptr ? endFirst->col[3] : frame.col[3], frame.col[3]);
  motionB = toLocalDirection(frame, sub(motionB, motionA));
  const KtMatrix4 a0;
  resetSimplex();
  KtConvexSimplex& s = simplex;
  float lambda = 0.0f;
  KtVector4 normal = direction(0.0f, 0.0f, 0.0f);
  KtVector4 v = sub(a0.col[3], b0.col[3]);
  v.w = 0.0f;
  if (lengthSq(v) < 1e-12f) v = direction(1.0f, 0.0f, 0.0f);
  KtMatrix4 bAt = b0;
  uint32_t iterations = 0;
  // Ends when v is nearly zero, when the simplex is degenerate or encloses the origin, or at the
  // iteration limit. Each of these goes on to report a hit at the lambda reached; the misses
  // return from inside the loop.
  while (lengthSq(v) > 1e-6f && iterations++ < castIterationLimit) {
    const KtVector4 p = marginSupport(groupFirst, first, a0, scale(v, -1.0f));
    const KtVector4 q = marginSupport(groupSecond, second, bAt, v);
    KtVector4 w = sub(p, q);
    w.w = 0.0f;
    const float vw = dot3(v, w);
    if (vw > 0.0f) {
      // v points from the second shape to the first, so vr is the closing speed along it. If it is
      // not positive the gap along v never closes. With vw = 2 and vr = 8, lambda grows by 0.25.
      const float vr = dot3(v, motionB);
      if (vr <= 1e-12f) return 0;
      lambda += vw / vr;
      if (lambda > 1.0f) return 0;
      normal = v;
      bAt.col[3] = add(b0.col[3], scale(motionB, lambda));
      // The stored points were built with the second shape at its old position and do not fit the
      // new one, so the simplex starts afresh and only the second support is taken again.
      resetSimplex();
      const KtVector4 q2 = marginSupport(groupSecond, second, bAt, v);
      w = sub(p, q2);
      w.w = 0.0f;
    }
    if (!addPoint(w, p)) break;
    v = s.cachedClosest;
    if (s.count == 4 && lengthSq(v) <= 1e-6f) break;
  }
  outFraction = lambda;
  // normal is still zero when lambda never advanced, as with shapes that touch at the start. The
  // last v or the X axis then serves.
  if (lengthSq(normal) <= 0.0f) normal = lengthSq(v) > 0.0f ? v : direction(1.0f, 0.0f, 0.0f);
  outNormal = transform(frame, direction(normal.x, normal.y, normal.z));
  outNormal = normalisedOrAxisX(outNormal);
  // The witness lies on the first shape, which stands still in this frame, so its start pose takes
  // the point to world space.
  KtVector4 witness = s.cachedWitnessA;
  witness.w = 1.0f;
  outPoint = transform(frame, witness);
  return 1;
}

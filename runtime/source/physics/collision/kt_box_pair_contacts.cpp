// Box pairs by a separating-axis search, the swept contacts of convex pairs and of a convex
// shape against a plane, and the contact normal near a triangle edge.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_feature_contacts.h"
#include "physics/collision/kt_narrow_phase.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_triangle.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {

float clampTo(float v, float h) { return v < -h ? -h : (v > h ? h : v); }

struct BoxFrame {
  KtVector4 axes[3];  // B's axes in A's frame
  KtVector4 t;        // B's centre in A's frame
  float hA[3];
  float hB[3];
};

float separation(const BoxFrame& f, const KtVector4& n) {
  const float ra = f.hA[0] * std::fabs(n.x) + f.hA[1] * std::fabs(n.y) + f.hA[2] * std::fabs(n.z);
  float rb = 0.0f;
  for (int k = 0; k < 3; ++k) rb += f.hB[k] * std::fabs(dot3(f.axes[k], n));
  return std::fabs(dot3(f.t, n)) - (ra + rb);
}

#if defined(__SSE2__)
// witnessPoint four lanes at once, for half extents at or above 0 (NaN not): there
// max(-h, min(h, v)) is clampTo(v, h) bit for bit, NaN v included, and the axis sums are dot3's
// products and sums in its order. False leaves the work to the portable form.
bool witnessPacked(const BoxFrame& f, KtVector4& out) {
  for (int k = 0; k < 3; ++k)
    if (!(f.hA[k] >= 0.0f) || !(f.hB[k] >= 0.0f)) return false;
  const __m128 hA = _mm_setr_ps(f.hA[0], f.hA[1], f.hA[2], 0.0f);
  const __m128 hB = _mm_setr_ps(f.hB[0], f.hB[1], f.hB[2], 0.0f);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  const __m128 lowA = _mm_mul_ps(hA, minusOne);
  const __m128 lowB = _mm_mul_ps(hB, minusOne);
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 a0 = _mm_load_ps(&f.axes[0].x);
  const __m128 a1 = _mm_load_ps(&f.axes[1].x);
  const __m128 a2 = _mm_load_ps(&f.axes[2].x);
  // Rows of the axes: lane k of rowX is axis k's x.
  __m128 rowX = a0;
  __m128 rowY = a1;
  __m128 rowZ = a2;
  __m128 rowW = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(rowX, rowY, rowZ, rowW);
  const __m128 t = _mm_load_ps(&f.t.x);
  __m128 p = _mm_mul_ps(t, _mm_set1_ps(0.5f));
  for (int i = 0; i < 6; ++i) {
    const __m128 pA = _mm_max_ps(lowA, _mm_min_ps(hA, p));
    const __m128 rel = _mm_sub_ps(p, t);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rowX, _mm_shuffle_ps(rel, rel, _MM_SHUFFLE(0, 0, 0, 0))),
                                           _mm_mul_ps(rowY, _mm_shuffle_ps(rel, rel, _MM_SHUFFLE(1, 1, 1, 1)))),
                                _mm_mul_ps(rowZ, _mm_shuffle_ps(rel, rel, _MM_SHUFFLE(2, 2, 2, 2))));
    const __m128 c = _mm_max_ps(lowB, _mm_min_ps(hB, d));
    __m128 pB = _mm_add_ps(t, _mm_mul_ps(a0, _mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 0, 0, 0))));
    pB = _mm_add_ps(pB, _mm_mul_ps(a1, _mm_shuffle_ps(c, c, _MM_SHUFFLE(1, 1, 1, 1))));
    pB = _mm_add_ps(pB, _mm_mul_ps(a2, _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 2, 2, 2))));
    p = _mm_and_ps(_mm_mul_ps(_mm_add_ps(pA, pB), _mm_set1_ps(0.5f)), xyz);
  }
  _mm_store_ps(&out.x, p);
  return true;
}
#endif

// The middle between the boxes, pulled into both six times.
KtVector4 witnessPoint(const BoxFrame& f) {
#if defined(__SSE2__)
  KtVector4 packed;
  if (witnessPacked(f, packed)) return packed;
#endif
  KtVector4 p = scale(f.t, 0.5f);
  for (int i = 0; i < 6; ++i) {
    const KtVector4 pA = direction(clampTo(p.x, f.hA[0]), clampTo(p.y, f.hA[1]), clampTo(p.z, f.hA[2]));
    const KtVector4 rel = sub(p, f.t);
    KtVector4 pB = add(f.t, scale(f.axes[0], clampTo(dot3(f.axes[0], rel), f.hB[0])));
    pB = add(pB, scale(f.axes[1], clampTo(dot3(f.axes[1], rel), f.hB[1])));
    pB = add(pB, scale(f.axes[2], clampTo(dot3(f.axes[2], rel), f.hB[2])));
    p = scale(add(pA, pB), 0.5f);
    p.w = 0.0f;
  }
  return p;
}

// toLocalDirection for several directions into one frame: with SSE2 the frame's rows are
// formed once and each lane sums dot3's products in its order; w is 0 either way.
struct ToLocal {
#if defined(__SSE2__)
  __m128 rowX;
  __m128 rowY;
  __m128 rowZ;
  explicit ToLocal(const KtMatrix4& m) {
    rowX = _mm_load_ps(&m.col[0].x);
    rowY = _mm_load_ps(&m.col[1].x);
    rowZ = _mm_load_ps(&m.col[2].x);
    __m128 rowW = _mm_load_ps(&m.col[3].x);
    _MM_TRANSPOSE4_PS(rowX, rowY, rowZ, rowW);
  }
  KtVector4 operator()(const KtVector4& d) const { return (*this)(_mm_load_ps(&d.x)); }
  // The difference of two points: formed in a register.
  KtVector4 operator()(const KtVector4& p, const KtVector4& q) const {
    return (*this)(_mm_sub_ps(_mm_load_ps(&p.x), _mm_load_ps(&q.x)));
  }
  KtVector4 operator()(__m128 v) const {
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rowX, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                             _mm_mul_ps(rowY, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)))),
                                  _mm_mul_ps(rowZ, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    KtVector4 out;
    _mm_store_ps(&out.x, _mm_and_ps(sum, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
    return out;
  }
#else
  const KtMatrix4& m;
  explicit ToLocal(const KtMatrix4& frame) : m(frame) {}
  KtVector4 operator()(const KtVector4& d) const { return toLocalDirection(m, d); }
  KtVector4 operator()(const KtVector4& p, const KtVector4& q) const { return toLocalDirection(m, sub(p, q)); }
#endif
};

const KtMatrix4& matrixOf(const KtMatrix4* m, const KtCollisionGeometry* g) {
  static const KtMatrix4 identity;
  if (m != nullptr) return *m;
  return g->transformRef != nullptr ? *g->transformRef : identity;
}
} // namespace

bool KtPhysics::isHard(const KtCollisionGeometry* g) {
  return g->material == nullptr || (g->material->minSoftK == 0.0f && g->material->minSoftS == 0.0f);
}

int32_t KtPhysics::boxBoxContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                  KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                  const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                  const KtMatrix4* currentSecond, KtCollisionWorkspace*) {
  const KtMatrix4& a = matrixOf(currentFirst, first);
  const KtMatrix4& b = matrixOf(currentSecond, second);
  const KtVector4& hA = static_cast<const KtCollisionBox*>(first)->halfExtents;
  const KtVector4& hB = static_cast<const KtCollisionBox*>(second)->halfExtents;
  const ToLocal toA(a);
  BoxFrame f{{toA(b.col[0]), toA(b.col[1]), toA(b.col[2])},
             toA(b.col[3], a.col[3]),
             {hA.x, hA.y, hA.z},
             {hB.x, hB.y, hB.z}};
  const float margins = first->shellRadius + second->shellRadius;
  // r[i][k]: component i of B's axis k in A's frame; the face and edge axes come from it.
  float r[3][3];
  float ar[3][3];
  for (int k = 0; k < 3; ++k) {
    const float c[3] = {f.axes[k].x, f.axes[k].y, f.axes[k].z};
    for (int i = 0; i < 3; ++i) {
      r[i][k] = c[i];
      ar[i][k] = std::fabs(c[i]);
    }
  }
  const float t[3] = {f.t.x, f.t.y, f.t.z};
  float best = -999.0f;
  KtVector4 bestAxis = direction(1.0f, 0.0f, 0.0f);
  bool apart = false;
  auto consider = [&](float s, const KtVector4& axis) {
    if (s > best) {
      best = s;
      bestAxis = axis;
    }
    if (s > margins) apart = true;
  };
  const KtVector4 cached = toA(*pairCache);
  const float cached2 = dot3(cached, cached);
  if (cached2 > 0.0f) {
    const KtVector4 axis = scale(cached, 1.0f / std::sqrt(cached2));
    consider(separation(f, axis), axis);
  }
  // B's axis i, then A's axis i; both are unit already. Unrolled as the edges below.
  auto face = [&](int i) __attribute__((always_inline)) {
    const float sb = std::fabs(t[0] * r[0][i] + t[1] * r[1][i] + t[2] * r[2][i]) -
                     (f.hA[0] * ar[0][i] + f.hA[1] * ar[1][i] + f.hA[2] * ar[2][i] + f.hB[i]);
    consider(sb, f.axes[i]);
    if (apart) return;
    const float sa = std::fabs(t[i]) - (f.hA[i] + f.hB[0] * ar[i][0] + f.hB[1] * ar[i][1] + f.hB[2] * ar[i][2]);
    consider(sa, direction(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f));
  };
  if (!apart) face(0);
  if (!apart) face(1);
  if (!apart) face(2);
  // A's axis i crossed with B's axis k, for k then i in order; parallel edges give no axis.
  auto edge = [&](int i, int k) __attribute__((always_inline)) {
    const float len2 = 1.0f - r[i][k] * r[i][k];
    if (!(len2 > 1e-6f)) return;
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    const int k1 = (k + 1) % 3;
    const int k2 = (k + 2) % 3;
    const float ra = f.hA[i1] * ar[i2][k] + f.hA[i2] * ar[i1][k];
    const float rb = f.hB[k1] * ar[i][k2] + f.hB[k2] * ar[i][k1];
    const float raw = std::fabs(t[i2] * r[i1][k] - t[i1] * r[i2][k]) - (ra + rb);
    // inv >= 1, so a raw separation at or below 0 only shrinks: when it is already no
    // better than the best and not apart, the scaled one is neither (no square root).
    if (raw <= 0.0f && raw <= best && raw <= margins) return;
    const float inv = 1.0f / std::sqrt(len2);
    const float s = raw * inv;
    if (s <= best && s <= margins) return;
    const KtVector4& v = f.axes[k];
    const KtVector4 crossed = i == 0 ? direction(0.0f, -v.z, v.y)
                                     : (i == 1 ? direction(v.z, 0.0f, -v.x) : direction(-v.y, v.x, 0.0f));
    consider(s, scale(crossed, inv));
  };
  // Unrolled so that every index is a constant.
  if (!apart) edge(0, 0);
  if (!apart) edge(1, 0);
  if (!apart) edge(2, 0);
  if (!apart) edge(0, 1);
  if (!apart) edge(1, 1);
  if (!apart) edge(2, 1);
  if (!apart) edge(0, 2);
  if (!apart) edge(1, 2);
  if (!apart) edge(2, 2);
  if (apart) {
    *pairCache = transform(a, direction(bestAxis.x, bestAxis.y, bestAxis.z));
    return 0;
  }
  KtVector4 normal = transform(a, direction(bestAxis.x, bestAxis.y, bestAxis.z));
  *pairCache = normal;
  if (dot3(normal, sub(b.col[3], a.col[3])) < 0.0f) normal = scale(normal, -1.0f);
  const float depth = margins - best;
  const uint8_t hard = isHard(first) && isHard(second) ? 1 : 0;
  // The witness point only serves the fallback contact: found when that is written.
  struct Witness {
    const BoxFrame* frame;
    const KtMatrix4* a;
  } witness{&f, &a};
  return generateFeatureContactsLazy(
      second, first, kPhysicsSupportFeature[kPhysicsGeometryBox], kPhysicsSupportFeature[kPhysicsGeometryBox],
      [](const void* context) {
        const auto* w = static_cast<const Witness*>(context);
        const KtVector4 local = witnessPoint(*w->frame);
        return transform(*w->a, point(local.x, local.y, local.z));
      },
      &witness, normal, depth, out, capacity, out, nullptr, nullptr, hard);
}

int32_t KtPhysics::planeSweptContact(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                     const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                     const KtMatrix4* previousSecond, const KtMatrix4*, KtSweptContact* out,
                                     int32_t capacity, KtVector4*, KtCollisionWorkspace*) {
  if (capacity <= 0 || !isHard(first)) return 0;
  const auto* plane = static_cast<const KtCollisionPlane*>(second);
  KtVector4 n = plane->normal;
  KtVector4 p = point(0.0f, 0.0f, 0.0f);
  if (previousSecond != nullptr) {
    n = transform(*previousSecond, plane->normal);
    n.w = 0.0f;
    p = previousSecond->col[3];
  }
  const KtPhysicsMarginSupportFunction support = kPhysicsMarginSupport[first->type];
  KtVector4 s0;
  KtVector4 s1;
  const KtVector4 down = scale(n, -1.0f);
  support(first, s0, down, matrixOf(previousFirst, first));
  support(first, s1, down, matrixOf(currentFirst, first));
  const float d0 = dot3(n, sub(s0, p));
  const float d1 = dot3(n, sub(s1, p));
  const float m = second->shellRadius;
  if (m >= d0) {
    out->point = s0;
    out->normal = n;
    out->fraction = 0.0f;
    return 1;
  }
  if (m >= d1 && std::fabs(d0 - d1) > 1e-6f) {
    const float t = (m - d0) / (d1 - d0);
    out->point = add(s0, scale(sub(s1, s0), t));
    out->normal = n;
    out->fraction = t;
    return 1;
  }
  return 0;
}

int32_t KtPhysics::convexSweptContact(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                      const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                      const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                      KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                                      KtCollisionWorkspace* workspace) {
  if (capacity <= 0 || !isHard(first) || !isHard(second)) return 0;
  KtConvexSolver& solver = workspace->solver;
  const KtPhysicsConvexSupportGroup* ga = &kPhysicsConvexSupport[first->type];
  const KtPhysicsConvexSupportGroup* gb = &kPhysicsConvexSupport[second->type];
  const KtMatrix4& pa = matrixOf(previousFirst, first);
  const KtMatrix4& pb = matrixOf(previousSecond, second);
  KtVector4 wFirst;
  KtVector4 wSecond;
  if (solver.closestPoints(first, second, nullptr, nullptr, &pa, &pb, ga, gb, pairCache, &wFirst, &wSecond) == 1) {
    const KtVector4 d = sub(wSecond, wFirst);
    const float len = length3(d);
    if (len <= 0.001f) return 0;
    KtVector4 n = scale(d, 1.0f / len);
    n.w = 0.0f;
    (void)orientContactNormal(pb.col[3], pa.col[3], n, wSecond, wFirst);  // only orients the record's normal
    out->point = wSecond;
    out->normal = n;
    out->fraction = 0.0f;
    return 1;
  }
  float fraction = 0.0f;
  KtVector4 p;
  KtVector4 normal;
  if (solver.castConvex(first, second, nullptr, nullptr, &pa, &matrixOf(currentFirst, first), &pb,
                        &matrixOf(currentSecond, second), ga, gb, nullptr, nullptr, fraction, p, normal) == 0 ||
      fraction <= 0.0f)
    return 0;
  out->point = p;
  out->normal = scale(unitDirection(normal), -1.0f);
  out->fraction = fraction;
  return 1;
}

void KtPhysics::adjustTriangleEdgeNormal(uint32_t edgeFlags, const KtVector4& faceNormal, KtVector4& normal,
                                         const void*, const KtVector4& p, const KtCollisionGeometry* triangle,
                                         const KtVector4& q, uint8_t& steep) {
  if ((edgeFlags & 7u) == 7u) {
    normal = faceNormal;
    return;
  }
  const KtVector4* t = static_cast<const KtCollisionTriangle*>(triangle)->vertices;
  int32_t chosen = -1;
  float smallest = 0.025f;
  for (int32_t i = 0; i < 3; ++i) {
    const KtVector4 inward = unitDirection(cross(faceNormal, sub(t[(i + 1) % 3], t[i])));
    const float d = dot3(sub(p, t[i]), inward);
    if (d < smallest) {
      smallest = d;
      chosen = i;
    }
  }
  if (chosen < 0) {
    normal = faceNormal;
    return;
  }
  if ((edgeFlags & (1u << chosen)) != 0) {
    normal = unitDirection(normal);
    if (dot3(normal, faceNormal) < 0.85f) steep = 1;
    return;
  }
  const KtVector4 edge = unitDirection(sub(t[(chosen + 1) % 3], t[chosen]));
  KtVector4 w = sub(q, p);
  w = sub(w, scale(edge, dot3(w, edge)));
  w.w = 0.0f;
  if (dot3(w, w) <= 1e-9f) {
    normal = faceNormal;
    return;
  }
  normal = unitDirection(w);
  if (dot3(normal, sub(q, t[chosen])) < 0.0f) normal = scale(normal, -1.0f);
}

// Convex pair routines of the narrow phase: contacts through the convex toolkit and the
// feature generator, convex shapes on planes, and the cheap overlap tests of triggers.
#include "physics/collision/kt_narrow_phase.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_feature_contacts.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_sphere.h"

#include <cmath>

using namespace KtPhysicsMath;

namespace {

// Answers for one pair of convex shapes, or a convex and a plane, either with contact records or
// with a plain 1 or 0. The contact routines find a single point, normal and depth and hand them to
// generateFeatureContacts, which fills the caller's array; the overlap routines write no contacts.
// Several routines cast their arguments to a concrete shape without checking, so they rely on the
// argument order set up by the narrow-phase table. A geometry without a transform counts as
// sitting at the origin.
KtVector4 centreOf(const KtCollisionGeometry* g) {
  KtVector4 c = g->transformRef != nullptr ? g->transformRef->col[3] : KtVector4{};
  c.w = 0.0f;
  return c;
}
} // namespace

// Makes the normal point from first towards second and returns 1 if it had to flip. The witnesses
// are exchanged along with the sign, so witnessFirst minus witnessSecond stays a positive multiple
// of the normal.
int32_t KtPhysics::orientContactNormal(const KtVector4& originFirst, const KtVector4& originSecond, KtVector4& normal,
                                       KtVector4& witnessFirst, KtVector4& witnessSecond) {
  // With a correct normal both vectors lean along it: u runs from first's centre out to its
  // witness, v from second's witness in to its centre.
  const KtVector4 u = sub(witnessFirst, originFirst);
  const KtVector4 v = sub(originSecond, witnessSecond);
  const float lu = length3(u);
  const float lv = length3(v);
  float decide = 0.0f;
  if (lu > 1e-5f && lv > 1e-5f) {
    const float a = dot3(u, normal) / lu;
    const float b = dot3(v, normal) / lv;
    // Dividing by length leaves cosines, so the vector better aligned with the normal decides, not
    // the longer one. With a = -0.9 and b = 0.2 the result is -0.9 and the normal flips.
    decide = std::fabs(a) > std::fabs(b) ? a : b;
  } else {
    // Decide by the longer vector: a zero-length one has no direction to offer.
    decide = dot3(lu * lu > lv * lv ? u : v, normal);
  }
  // Written as a negated test so that zero, and also NaN, leaves the normal and witnesses as they
  // were.
  if (!(decide < 0.0f)) return 0;
  normal = scale(normal, -1.0f);
  const KtVector4 t = witnessFirst;
  witnessFirst = witnessSecond;
  witnessSecond = t;
  return 1;
}

// Takes the solver's two witness points, derives normal and depth from their difference, then
// expands that one point into a set of contacts between the shapes' supporting features.
int32_t KtPhysics::convexContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                  KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                  const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                  const KtMatrix4* currentSecond, KtCollisionWorkspace* workspace) {
  // Hulls warm-start every support climb of this pair's queries.
  KtConvexHullSupportCache cacheFirst;
  KtConvexHullSupportCache cacheSecond;
  KtConvexHullSupportCache::init(&cacheFirst, first);
  KtConvexHullSupportCache::init(&cacheSecond, second);
  const uint8_t hard = isHard(first) && isHard(second) ? 1 : 0;
  const KtMatrix4& a = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtMatrix4& b = KtCollisionGeometry::currentTransform(currentSecond, second);
  KtVector4 wFirst;
  KtVector4 wSecond;
  // A zero result ends the pair here, before either witness point is read.
  if (workspace->solver.closestPoints(first, second, &cacheFirst, &cacheSecond, &a, &b, &kPhysicsConvexSupport[first->type],
                                      &kPhysicsConvexSupport[second->type], pairCache, &wFirst, &wSecond) == 0)
    return 0;
  KtVector4 d = sub(wFirst, wSecond);
  d.w = 0.0f;
  const float depth = length3(d);
  // Besides dropping very shallow results, this keeps the division below away from a zero length.
  if (depth <= 0.001f) return 0;
  KtVector4 normal = scale(d, 1.0f / depth);
  (void)orientContactNormal(a.col[3], b.col[3], normal, wFirst, wSecond);  // the flip is in the outputs
  // Second is passed before first, and so are its feature routine, witness and cache. The normal
  // points towards second, matching convexPlaneContacts, where it points towards the convex that
  // is passed first.
  return generateFeatureContacts(second, first, kPhysicsSupportFeature[second->type],
                                 kPhysicsSupportFeature[first->type], wSecond, normal, depth, out, capacity, out,
                                 &cacheSecond, &cacheFirst, hard);
}

// Needs no solver: the convex's support point against the plane normal is its deepest point, and
// that alone settles whether there is contact.
int32_t KtPhysics::convexPlaneContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                       KtPhysicsContactConstraint* out, int32_t capacity, KtVector4*,
                                       const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                       const KtMatrix4*, KtCollisionWorkspace*) {
  const auto* plane = static_cast<const KtCollisionPlane*>(second);
  KtVector4 n;
  KtVector4 o;
  plane->getWorldPlane(n, o);
  const uint8_t hard = isHard(first) ? 1 : 0;
  KtVector4 p;
  kPhysicsMarginSupport[first->type](first, p, scale(n, -1.0f), KtCollisionGeometry::currentTransform(currentFirst, first));
  const float dist = dot3(sub(p, o), n);
  // The plane's shell widens the contact range. With a shellRadius of 0.05, a point 0.02 above the
  // plane still gives contacts of depth 0.03, while one at 0.06 gives none.
  if (dist > second->shellRadius) return 0;
  return generateFeatureContacts(first, second, kPhysicsSupportFeature[first->type], KtCollisionPlane::getSupportFeature,
                                 p, n, second->shellRadius - dist, out, capacity, out, nullptr, nullptr, hard);
}

// Shares the support tables with convexContacts but asks only for a yes or no. The hull caches
// last for this call; pairCache belongs to the caller.
int32_t KtPhysics::convexOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                                 KtCollisionWorkspace* workspace) {
  KtConvexHullSupportCache cacheFirst;
  KtConvexHullSupportCache cacheSecond;
  KtConvexHullSupportCache::init(&cacheFirst, first);
  KtConvexHullSupportCache::init(&cacheSecond, second);
  return workspace->solver.overlaps(first, second, &cacheFirst, &cacheSecond, first->transformRef, second->transformRef,
                                    &kPhysicsConvexSupport[first->type], &kPhysicsConvexSupport[second->type],
                                    pairCache);
}

int32_t KtPhysics::sphereSphereOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                       KtCollisionWorkspace*) {
  const KtVector4 d = sub(centreOf(first), centreOf(second));
  const float r = static_cast<const KtCollisionSphere*>(first)->radius +
                  static_cast<const KtCollisionSphere*>(second)->radius;
  // Squares are compared to avoid a root, and touching counts: radii 1 and 2 at distance 3 give 9
  // <= 9.
  return dot3(d, d) <= r * r ? 1 : 0;
}

int32_t KtPhysics::sphereBoxOverlap(KtCollisionGeometry* sphere, KtCollisionGeometry* box, KtVector4*,
                                    KtCollisionWorkspace*) {
  const KtVector4 c = centreOf(sphere);
  KtVector4 local = c;
  // Working in the box's frame turns it into an axis-aligned box around the origin, so each axis
  // can be measured separately.
  if (box->transformRef != nullptr) local = toLocalDirection(*box->transformRef, sub(c, centreOf(box)));
  const KtVector4& h = static_cast<const KtCollisionBox*>(box)->halfExtents;
  const float l[3] = {local.x, local.y, local.z};
  const float hs[3] = {h.x, h.y, h.z};
  float e2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // At most one term is non-zero, giving the distance outside the slab on this axis, or 0 within
    // it. For l = 1.5 and a half extent of 1, e is 0.5.
    const float e = std::fmax(l[i] - hs[i], 0.0f) + std::fmax(-hs[i] - l[i], 0.0f);
    e2 += e * e;
  }
  const float r = static_cast<const KtCollisionSphere*>(sphere)->radius;
  return e2 <= r * r ? 1 : 0;
}

// Separating-axis test over 15 axes: three face normals of each box and nine edge cross products.
// The first axis with a gap returns 0; equality is no gap, so touching boxes overlap.
int32_t KtPhysics::boxBoxOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                 KtCollisionWorkspace*) {
  KtMatrix4 rel;
  KtPhysics::toLocalFrame(rel, second->transformRef, KtCollisionGeometry::currentTransform(nullptr, first));
  float r[3][3];
  float ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const KtVector4& c = rel.col[j];
      // r[i][j] is component i of second's axis j, expressed in first's frame.
      r[i][j] = i == 0 ? c.x : (i == 1 ? c.y : c.z);
      ar[i][j] = std::fabs(r[i][j]);
    }
  const KtVector4& ha = static_cast<const KtCollisionBox*>(first)->halfExtents;
  const KtVector4& hb = static_cast<const KtCollisionBox*>(second)->halfExtents;
  const float a[3] = {ha.x, ha.y, ha.z};
  const float b[3] = {hb.x, hb.y, hb.z};
  const float t[3] = {rel.col[3].x, rel.col[3].y, rel.col[3].z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > a[i] + b[0] * ar[i][0] + b[1] * ar[i][1] + b[2] * ar[i][2]) return 0;
  // Second's face normals: the offset is projected on column j of r, and first's extents are
  // projected through the absolute values.
  for (int j = 0; j < 3; ++j)
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
        b[j] + a[0] * ar[0][j] + a[1] * ar[1][j] + a[2] * ar[2][j])
      return 0;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = a[i1] * ar[i2][j] + a[i2] * ar[i1][j];
      const float rb = b[j1] * ar[i][j2] + b[j2] * ar[i][j1];
      // The cross axis is not normalised; both sides carry the same length factor, so the
      // comparison still holds.
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return 0;
    }
  }
  return 1;
}

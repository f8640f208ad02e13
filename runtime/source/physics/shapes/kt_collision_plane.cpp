// The plane record and the feature the contact generator clips against.
#include "physics/shapes/kt_collision_plane.h"

#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

// The base gets no description. The plane passes through the origin of its own frame, and w = 0
// makes the normal a direction that a transform turns but does not shift.
KtCollisionPlane::KtCollisionPlane(const KtVector4& localNormal)
    : KtCollisionGeometry(nullptr, kPhysicsGeometryPlane), normal(localNormal) {
  normal.w = 0.0f;
}

int32_t KtCollisionPlane::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  return 0;
}

// Since the local plane contains its origin, the transform's translation is a point on the world
// plane. Without a transform the local frame is the world.
void KtCollisionPlane::getWorldPlane(KtVector4& outNormal, KtVector4& outPoint) const {
  if (transformRef == nullptr) {
    outNormal = normal;
    outPoint = point(0.0f, 0.0f, 0.0f);
    return;
  }
  outNormal = transform(*transformRef, normal);
  outNormal.w = 0.0f;
  outPoint = transformRef->col[3];
}

// Offers the plane as a contact face when the query direction runs nearly along its normal, either
// way round.
int32_t KtCollisionPlane::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& d, KtContactFeature& out,
                                            void*) {
  const auto* plane = static_cast<const KtCollisionPlane*>(g);
  KtVector4 n;
  KtVector4 p;
  plane->getWorldPlane(n, p);
  // For unit vectors 0.99 allows about 8 degrees of tilt. Beyond that the result is 0 and out is
  // left as it was.
  if (std::fabs(dot3(n, d)) <= 0.99f) return 0;
  out.kind = kContactFeaturePlane;
  out.normal = n;
  out.lineAxis = {0.0f, 0.0f, 0.0f, 1.0f};
  // One point and the normal describe the whole plane, so no outline is stored.
  out.points[0] = p;
  out.count = 1;
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  out.pointRadius = g->shellRadius;
  out.faceFlag = 1;
  out.sidePlanesReady = 0;
  return 1;
}

void KtCollisionPlane::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* placed, KtCollisionBounds& out) {
  const auto* plane = static_cast<const KtCollisionPlane*>(g);
  KtVector4 n = plane->normal;
  KtVector4 p = point(0.0f, 0.0f, 0.0f);
  if (placed != nullptr) {
    n = transform(*placed, plane->normal);
    n.w = 0.0f;
    p = placed->col[3];
  }
  const float r = g->shellRadius;
  out.min = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  out.max = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  const float nn[3] = {n.x, n.y, n.z};
  const float pp[3] = {p.x, p.y, p.z};
  // Indexing from x relies on x, y and z lying one after another in the vector.
  float* lo = &out.min.x;
  float* hi = &out.max.x;
  for (int k = 0; k < 3; ++k) {
    // Only a normal exactly along an axis limits the box. For (0, 1, 0) at height 2 with r = 0.1
    // the top becomes 2.1 and the other five sides stay unlimited; a slight tilt leaves all six
    // unlimited.
    if (std::fabs(nn[k]) < 1.0f) continue;
    if (nn[k] > 0.0f)
      hi[k] = pp[k] + r;
    else
      lo[k] = pp[k] - r;
    return;
  }
}

int32_t KtCollisionPlane::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                  KtVector4& outNormal, float& outFraction, float& outDepth,
                                  const KtPhysicsMaterial** outMaterial) {
  const auto* plane = static_cast<const KtCollisionPlane*>(g);
  // Set before the crossing test, so a miss also hands back the material.
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  KtVector4 n;
  KtVector4 p;
  plane->getWorldPlane(n, p);
  const float m = dot3(sub(from, p), n);
  const float e = dot3(sub(to, p), n);
  // The signed distances must have strictly opposite signs, so a ray that starts or ends exactly
  // on the plane does not hit. Both directions of crossing count.
  if (!((m > 0.0f && e < 0.0f) || (m < 0.0f && e > 0.0f))) return 0;
  // With m = 3 and e = -1 this is -3 / -4 = 0.75, three quarters of the way along.
  outFraction = -m / (e - m);
  // The normal is turned to face the side the ray came from.
  outNormal = m > 0.0f ? n : scale(n, -1.0f);
  return 1;
}

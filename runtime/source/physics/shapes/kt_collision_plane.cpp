// The plane record and the feature the contact generator clips against.
#include "physics/shapes/kt_collision_plane.h"

#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"

#include <cmath>

using namespace KtPhysicsMath;

KtCollisionPlane::KtCollisionPlane(const KtVector4& localNormal)
    : KtCollisionGeometry(nullptr, kPhysicsGeometryPlane), normal(localNormal) {
  normal.w = 0.0f;
}

int32_t KtCollisionPlane::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  return 0;
}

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

int32_t KtCollisionPlane::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& d, KtContactFeature& out,
                                            void*) {
  const auto* plane = static_cast<const KtCollisionPlane*>(g);
  KtVector4 n;
  KtVector4 p;
  plane->getWorldPlane(n, p);
  if (std::fabs(dot3(n, d)) <= 0.99f) return 0;
  out.kind = kContactFeaturePlane;
  out.normal = n;
  out.lineAxis = {0.0f, 0.0f, 0.0f, 1.0f};
  out.points[0] = p;
  out.count = 1;
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  out.pointRadius = g->shellRadius;
  out.faceFlag = 1;
  out.sidePlanesReady = 0;
  return 1;
}

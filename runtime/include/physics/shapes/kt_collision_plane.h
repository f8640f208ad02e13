// Plane geometry record: a unit local normal behind the base fields; the plane passes through
// the geometry's position and the solid half-space lies opposite the normal.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

struct KtContactFeature;

class KtCollisionPlane : public KtCollisionGeometry {
public:
  // Built like the scratch geometries: the owner fills the base fields it needs.
  explicit KtCollisionPlane(const KtVector4& localNormal);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }

  // The world normal and a point of the plane.
  void getWorldPlane(KtVector4& outNormal, KtVector4& outPoint) const;
  // Unbounded except along an axis-aligned normal, where the solid side ends at the plane.
  static void computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out);
  // A segment that crosses the plane strictly; one touching it at an end misses.
  static int32_t castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  // A plane feature when the direction is within 0.99 of the normal, else none.
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  KtVector4 normal;
};

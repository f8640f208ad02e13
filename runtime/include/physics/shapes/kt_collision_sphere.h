// Sphere geometry: a core radius around the local origin, wrapped in the shell radius.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

class KtCollisionSphere : public KtCollisionGeometry {
public:
  // Radius from the description's first type parameter; small below 0.2.
  KtCollisionSphere(const KtCollisionGeometryDesc* desc, float sphereRadius);

  static uint32_t getSize(uint32_t alignment);
  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4& transform, KtCollisionBounds& out);

  float computeMass(float density) const override;
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return radius; }

  float radius;  // the core, without the shell
};

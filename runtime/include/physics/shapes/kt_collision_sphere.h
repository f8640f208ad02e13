// Sphere geometry: a core radius around the local origin, wrapped in the shell radius.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

class KtCollisionSphere : public KtCollisionGeometry {
public:
  // Small below a radius of 0.2.
  KtCollisionSphere(const KtCollisionGeometryDesc* desc, float sphereRadius);

  static uint32_t getSize(uint32_t alignment);

  // The shell counts: density x 4/3 pi (radius + shell)^3.
  float computeMass(float density) const override;
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return radius; }
  // Entry and exit of origin + t direction, t in [0, 1], through the core sphere: 2 or 0.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;

  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* geometry, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  static void getLocalSupport(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  static void getWorldSupport(const KtCollisionGeometry* geometry, const KtVector4& direction,
                              const KtMatrix4& transform, KtVector4& out);
  static void getMinProjections(const KtCollisionGeometry* geometry, const KtVector4* directions, int32_t n,
                                float* out);
  static int32_t getSeparations(const KtCollisionGeometry* geometry, float* values, const KtVector4* directions,
                                int32_t n, float& minimum, const KtMatrix4& transform);
  static void getMarginSupport(const KtCollisionGeometry* geometry, KtVector4& out, const KtVector4& direction,
                               const KtMatrix4& transform);

  float radius;  // the core, without the shell
};

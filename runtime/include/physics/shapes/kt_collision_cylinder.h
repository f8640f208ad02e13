// Cylinder geometry: axis along local y, caps at +-halfHeight, centred on the local origin.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

struct KtContactFeature;

class KtCollisionCylinder : public KtCollisionGeometry {
public:
  KtCollisionCylinder(const KtCollisionGeometryDesc* desc, float cylinderRadius, float cylinderHalfHeight);

  static uint32_t getStorageSize(uint32_t alignment);

  float computeMass(float density) const override;
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return radius < halfHeight ? radius : halfHeight; }
  // The segment origin + t direction, t in [0, 1], against the core: 2 with both parameters.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  // Two rings of seven points, shell included: 14 vertices.
  int32_t writeVertices(KtVector4* out, float scale) const override;
  void buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                      int32_t* outTriangleCount, float scale, bool detailed) const override;

  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4* transform, KtCollisionBounds& out);
  // A start inside answers fraction 0 or less, the nearest face's normal and its gap as depth.
  static int32_t castRay(const KtCollisionGeometry* geometry, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  static void getLocalSupport(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  static void getMarginSupport(const KtCollisionGeometry* geometry, KtVector4& out, const KtVector4& direction,
                               const KtMatrix4& transform);
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  float radius;
  float halfHeight;
};

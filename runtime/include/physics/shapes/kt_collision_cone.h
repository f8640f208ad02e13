// Cone geometry: axis along local y, apex at 0.75 h, base disc at -0.25 h, so the local origin
// is the centre of mass.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

struct KtContactFeature;

class KtCollisionCone : public KtCollisionGeometry {
public:
  // height must be above 0 (the world refuses others before building).
  KtCollisionCone(const KtCollisionGeometryDesc* desc, float coneRadius, float height);

  static uint32_t getStorageSize(uint32_t alignment);

  float computeMass(float density) const override;
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  // The smallest positive extent: the collision pass compares movement against it.
  float getSmallestExtent() const override;
  // The line through the core: 2 with the entry and exit parameters.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  // A ring of seven points and the apex, shell included: 8 vertices.
  int32_t writeVertices(KtVector4* out, float scale) const override;
  void buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                      int32_t* outTriangleCount, float scale, bool detailed) const override;

  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* geometry, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  static void getLocalSupport(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  static void getMarginSupport(const KtCollisionGeometry* geometry, KtVector4& out, const KtVector4& direction,
                               const KtMatrix4& transform);
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  float radius;
  float apexHeight;
  float baseHeight;
  float sinHalfAngle;
  float tanHalfAngle;
  float cosHalfAngle;
  float halfAngle;
};

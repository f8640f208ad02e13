// Box geometry: an oriented box of half extents about the local origin, wrapped in the
// shell radius where the bounds, mass and margin support say so.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

struct KtContactFeature;

class KtCollisionBox : public KtCollisionGeometry {
public:
  KtCollisionBox(const KtCollisionGeometryDesc* desc, const KtVector4& halfExtents);

  static uint32_t getSize(uint32_t alignment);
  // Re-creation over an existing handle: shell, group, bit 6, local transform (when given)
  // and half extents; material, masks, id and broadphase membership stay.
  static void reinitialise(KtCollisionBox* box, const KtCollisionGeometryDesc& desc, const KtVector4& halfExtents);

  float computeMass(float density) const override;
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override;
  // The interval of the line inside the core box (local frame); 0 when it misses.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  int32_t writeVertices(KtVector4* out, float scale) const override;
  // Detailed: 24 vertices, 44 triangles (faces, edge chamfers, corners); else 8 and 12.
  void buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                      int32_t* outTriangleCount, float scale, bool detailed) const override;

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
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  KtVector4 halfExtents;
};

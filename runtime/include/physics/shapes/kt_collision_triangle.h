// The single-triangle scratch geometry of a collision workspace: one triangle of a mesh
// seen as a convex shape, with supports of its own outside the per-type tables.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

struct KtContactFeature;

class KtCollisionTriangle : public KtCollisionGeometry {
public:
  // Built without a description; the workspace sets the shell radius and the vertices.
  KtCollisionTriangle();

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }
  // 1 with the segment's parameter when origin + t delta, t in [0, 1], crosses the triangle.
  int32_t testSegment(const KtVector4& origin, const KtVector4& delta, float& outT) const;

  // The group of four the convex queries use for this shape.
  static const KtPhysicsConvexSupportGroup kSupport;
  static void getLocalSupport(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  static void getWorldSupport(const KtCollisionGeometry* geometry, const KtVector4& direction,
                              const KtMatrix4& transform, KtVector4& out);
  static void getMinProjections(const KtCollisionGeometry* geometry, const KtVector4* directions, int32_t n,
                                float* out);
  static int32_t getSeparations(const KtCollisionGeometry* geometry, float* values, const KtVector4* directions,
                                int32_t n, float& minimum, const KtMatrix4& transform);
  // The three vertices as a point set, the normal turned towards the direction.
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  KtVector4 vertices[3];
  const KtCollisionGeometry* parent = nullptr;  // the triangle source it was taken from
  uint32_t scratch[2] = {0, 0};
};

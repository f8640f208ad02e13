// Capsule geometry: the core segment from (0, -halfLength, 0) to (0, +halfLength, 0)
// swept by a sphere of the radius, wrapped in the shell radius.
#pragma once

#include "physics/collision/kt_collision_geometry.h"

// Holds a capsule as a radius and a half length, with its volume stored beside them, and declares
// the mass, line-clip, ray, bounds and support queries on it. The virtual methods act on the
// object itself. The static queries take a base geometry pointer, so their signatures do not
// ensure that the shape passed is a capsule; the caller has to match them.
struct KtContactFeature;

class KtCollisionCapsule : public KtCollisionGeometry {
public:
  KtCollisionCapsule(const KtCollisionGeometryDesc* desc, float capsuleRadius, float capsuleHalfLength);

  static uint32_t getStorageSize(uint32_t alignment);

  // Reads the stored volume, so a change to the dimensions alone leaves the mass as it was.
  float computeMass(float density) const override { return density * volume; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  // No comparison with the length is needed: along y the core reaches halfLength + radius, which
  // is never below radius while halfLength is not negative.
  float getSmallestExtent() const override { return radius; }
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  // A heptagonal prism around the cylinder part: 14 vertices.
  int32_t writeVertices(KtVector4* out, float scale) const override;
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

  float radius;      // without the shell
  // Excludes the round ends: with radius 0.5 and halfLength 1 the core spans y from -1.5 to 1.5.
  float halfLength;
  // With r = radius + shell this is pi r^2 (2 halfLength) + 4/3 pi r^3: radius 0.4, shell 0.1 and
  // halfLength 1 give about 1.571 + 0.524 = 2.094.
  float volume;      // of the shell-inflated capsule
  float sphereFraction;
  float cylinderFraction;
};

// Contact manifolds from one normal and depth: the support features of both geometries are
// clipped against each other and each resulting point becomes a contact constraint.
#pragma once

#include "base/math/kt_vector4.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_contact_feature.h"

#include <cstdint>

class KtPhysicsContactConstraint;

// (geometryX, geometryY, featureX, featureY, normal from Y towards X, out, capacity,
// pairFirst, hard) -> contacts written.
using KtPhysicsFeaturePairRoutine = int32_t (*)(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                                                KtContactFeature& fy, const KtVector4& normal,
                                                KtPhysicsContactConstraint* out, int32_t capacity,
                                                KtPhysicsContactConstraint* pairFirst, uint8_t hard);

struct KtContactFeaturePairEntry {
  KtPhysicsFeaturePairRoutine routine;
  uint8_t swapped;
};
extern const KtContactFeaturePairEntry kContactFeaturePairs[16];

inline constexpr int32_t kPhysicsClipBufferSize = 20;

namespace KtPhysics {
// point: deepest point of first inside second; normal: unit, from second towards first.
int32_t generateFeatureContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                KtPhysicsSupportFeatureFunction featureFirst,
                                KtPhysicsSupportFeatureFunction featureSecond, const KtVector4& point,
                                const KtVector4& normal, float depth, KtPhysicsContactConstraint* out,
                                int32_t capacity, KtPhysicsContactConstraint* pairFirst, void* cacheFirst,
                                void* cacheSecond, uint8_t hard);

// The same with the fallback point computed only when the fallback is written.
using KtPhysicsPointSource = KtVector4 (*)(const void* context);
int32_t generateFeatureContactsLazy(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                    KtPhysicsSupportFeatureFunction featureFirst,
                                    KtPhysicsSupportFeatureFunction featureSecond, KtPhysicsPointSource point,
                                    const void* pointContext, const KtVector4& normal, float depth,
                                    KtPhysicsContactConstraint* out, int32_t capacity,
                                    KtPhysicsContactConstraint* pairFirst, void* cacheFirst, void* cacheSecond,
                                    uint8_t hard);

int32_t featurePointsPlane(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx, KtContactFeature& fy,
                           const KtVector4& normal, KtPhysicsContactConstraint* out, int32_t capacity,
                           KtPhysicsContactConstraint* pairFirst, uint8_t hard);
int32_t featureDiscPlane(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx, KtContactFeature& fy,
                         const KtVector4& normal, KtPhysicsContactConstraint* out, int32_t capacity,
                         KtPhysicsContactConstraint* pairFirst, uint8_t hard);
int32_t featurePointsPoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx,
                            KtContactFeature& fy, const KtVector4& normal, KtPhysicsContactConstraint* out,
                            int32_t capacity, KtPhysicsContactConstraint* pairFirst, uint8_t hard);
int32_t featureDiscPoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx, KtContactFeature& fy,
                          const KtVector4& normal, KtPhysicsContactConstraint* out, int32_t capacity,
                          KtPhysicsContactConstraint* pairFirst, uint8_t hard);
int32_t featureDiscDisc(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx, KtContactFeature& fy,
                        const KtVector4& normal, KtPhysicsContactConstraint* out, int32_t capacity,
                        KtPhysicsContactConstraint* pairFirst, uint8_t hard);
int32_t featureLinePoints(KtCollisionGeometry* x, KtCollisionGeometry* y, KtContactFeature& fx, KtContactFeature& fy,
                          const KtVector4& normal, KtPhysicsContactConstraint* out, int32_t capacity,
                          KtPhysicsContactConstraint* pairFirst, uint8_t hard);

// Clips the polygon by each plane in turn (keeping the side the normal points to),
// alternating between points and scratch; result points at the buffer that holds it.
int32_t clipPolygonByPlanes(KtVector4* points, KtVector4* scratch, int32_t count, const KtVector4* planePoints,
                            const KtVector4* planeNormals, int32_t planeCount, KtVector4** result);
// The polygon's vertices inside the circle and its edges' crossings of it.
int32_t clipPolygonByCircle(const KtVector4* points, KtVector4* out, int32_t count, const KtVector4& centre,
                            const KtVector4& u, const KtVector4& v, float radius);
} // namespace KtPhysics

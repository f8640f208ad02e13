// The per-type function tables, indexed by geometry type code.
#include "physics/collision/kt_collision_geometry.h"

#include "physics/shapes/kt_collision_sphere.h"

namespace {
void noBounds(const KtCollisionGeometry*, const KtMatrix4&, KtCollisionBounds&) {}

int32_t noRayHit(const KtCollisionGeometry*, const KtVector4&, const KtVector4&, KtVector4&, float&, float&,
                 uint32_t*) {
  return 0;
}
} // namespace

const KtPhysicsBoundsFunction kPhysicsGeometryBounds[kPhysicsGeometryTableSize] = {
    noBounds, noBounds, noBounds, KtCollisionSphere::computeBoundsOf, noBounds, noBounds, noBounds,
    noBounds, noBounds, noBounds, noBounds, noBounds, noBounds,
};

const KtPhysicsRayTestFunction kPhysicsGeometryRayTests[kPhysicsGeometryTableSize] = {
    noRayHit, noRayHit, noRayHit, noRayHit, noRayHit, noRayHit, noRayHit,
    noRayHit, noRayHit, noRayHit, noRayHit, noRayHit, noRayHit,
};

// The per-type function tables, indexed by geometry type code.
#include "physics/collision/kt_collision_geometry.h"

#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_cone.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_collision_cylinder.h"
#include "physics/shapes/kt_local_support_shape.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "physics/shapes/kt_collision_triangle_tree.h"
#include "physics/shapes/kt_physics_triangle_list.h"

#include <cfloat>

namespace {
// Placeholder for a type without bounds. It leaves out untouched, so the caller's starting values
// survive the call. Filling the slot with a function lets KtCollisionGeometry::computeBounds call
// through the table without a null test.
void noBounds(const KtCollisionGeometry*, const KtMatrix4*, KtCollisionBounds&) {}

// Returns 0 for no hit and writes none of the outputs, so a caller must look at the result before
// reading the hit point, distances or material.
int32_t noRayHit(const KtCollisionGeometry*, const KtVector4&, const KtVector4&, KtVector4&, float&, float&,
                 const KtPhysicsMaterial**) {
  return 0;
}

// The support placeholders write nothing to their output, so they give no sign that the shape
// lacks a support mapping.
void noSupport(const KtCollisionGeometry*, const KtVector4&, KtVector4&) {}
void noWorldSupport(const KtCollisionGeometry*, const KtVector4&, const KtMatrix4&, KtVector4&) {}
void noProjections(const KtCollisionGeometry*, const KtVector4*, int32_t, float*) {}
// Reports the largest float as the minimum and -1 as the index, so a search for the smallest
// separation does not pick this result over a real one.
int32_t noSeparations(const KtCollisionGeometry*, float*, const KtVector4*, int32_t, float& minimum, const KtMatrix4&) {
  minimum = FLT_MAX;
  return -1;
}
void noMargin(const KtCollisionGeometry*, KtVector4&, const KtVector4&, const KtMatrix4&) {}
// Returns 0 and leaves the feature record as it was.
int32_t noFeature(const KtCollisionGeometry*, const KtVector4&, KtContactFeature&, void*) { return 0; }

// The four members are filled by position: local support, world support, minimum projections,
// separations. A new group has to keep that order.
constexpr KtPhysicsConvexSupportGroup kNone = {noSupport, noWorldSupport, noProjections, noSeparations};
constexpr KtPhysicsConvexSupportGroup kBox = {KtCollisionBox::getLocalSupport, KtCollisionBox::getWorldSupport,
                                              KtCollisionBox::getMinProjections, KtCollisionBox::getSeparations};
constexpr KtPhysicsConvexSupportGroup kSphere = {KtCollisionSphere::getLocalSupport, KtCollisionSphere::getWorldSupport,
                                                 KtCollisionSphere::getMinProjections,
                                                 KtCollisionSphere::getSeparations};
constexpr KtPhysicsConvexSupportGroup kCapsule = {
    KtCollisionCapsule::getLocalSupport, KtCollisionCapsule::getWorldSupport, KtCollisionCapsule::getMinProjections,
    KtCollisionCapsule::getSeparations};
// Shapes given by a local support mapping share the rest of their group.
template <void (*Local)(const KtCollisionGeometry*, const KtVector4&, KtVector4&)>
constexpr KtPhysicsConvexSupportGroup kFromLocal = {Local, KtLocalSupportShape<Local>::world,
                                                    KtLocalSupportShape<Local>::minProjections,
                                                    KtLocalSupportShape<Local>::separations};
// Cylinder, cone and hull each supply just a local support function. It is a template argument, so
// each shape gets its own set of world, projection and separation functions built around that
// mapping.
constexpr KtPhysicsConvexSupportGroup kCylinder = kFromLocal<KtCollisionCylinder::getLocalSupport>;
constexpr KtPhysicsConvexSupportGroup kCone = kFromLocal<KtCollisionCone::getLocalSupport>;
constexpr KtPhysicsConvexSupportGroup kHull = kFromLocal<KtCollisionConvexHull::getLocalSupport>;
} // namespace

// The position in the list is the type code: box is 0, plane 1, sphere 3, convex hull 7, terrain
// 11 and mesh 12. Code 10 has no bounds of its own and takes the placeholder. Inserting or moving
// a row shifts the codes after it, so the other tables and the type constants would have to change
// with it.
const KtPhysicsBoundsFunction kPhysicsGeometryBounds[kPhysicsGeometryTableSize] = {
    KtCollisionBox::computeBoundsOf,
    KtCollisionPlane::computeBoundsOf,
    KtCollisionTriangleTree::computeBoundsOf,
    KtCollisionSphere::computeBoundsOf,
    KtCollisionCapsule::computeBoundsOf,
    KtCollisionCylinder::computeBoundsOf,
    KtCollisionCone::computeBoundsOf,
    KtCollisionConvexHull::computeBoundsOf,
    KtCollisionTriangleGrid::computeBoundsOf,
    KtPhysicsTriangleList::computeBoundsOf,
    noBounds,
    KtCollisionTerrain::computeBoundsOf,
    KtCollisionMesh::computeBoundsOf,
};

// Same row order as the bounds table, so one type code picks matching functions from both. Code 10
// reports no hit.
const KtPhysicsRayTestFunction kPhysicsGeometryRayTests[kPhysicsGeometryTableSize] = {
    KtCollisionBox::castRay,
    KtCollisionPlane::castRay,
    KtCollisionTriangleTree::castRay,
    KtCollisionSphere::castRay,
    KtCollisionCapsule::castRay,
    KtCollisionCylinder::castRay,
    KtCollisionCone::castRay,
    KtCollisionConvexHull::castRay,
    KtCollisionTriangleGrid::castRay,
    KtPhysicsTriangleList::castRay,
    noRayHit,
    KtCollisionTerrain::castRay,
    KtCollisionMesh::castRay,
};

// Listed for codes 0 to 10, shorter than the bounds and ray tables, so terrain (11) and mesh (12)
// have no row and must not be used as an index here. Real groups sit at 0 and 3 to 7; plane,
// triangle tree, triangle grid and triangle list take kNone.
const KtPhysicsConvexSupportGroup kPhysicsConvexSupport[kPhysicsSupportTableSize] = {
    kBox, kNone, kNone, kSphere, kCapsule, kCylinder, kCone, kHull, kNone, kNone, kNone,
};

// Real entries are at the same codes as in kPhysicsConvexSupport, 0 and 3 to 7. A shape given a
// support group there needs its margin function here as well, or its margin queries would leave
// the output unwritten.
const KtPhysicsMarginSupportFunction kPhysicsMarginSupport[kPhysicsSupportTableSize] = {
    KtCollisionBox::getMarginSupport,
    noMargin,
    noMargin,
    KtCollisionSphere::getMarginSupport,
    KtCollisionCapsule::getMarginSupport,
    KtCollisionCylinder::getMarginSupport,
    KtCollisionCone::getMarginSupport,
    KtCollisionConvexHull::getMarginSupport,
    noMargin,
    noMargin,
    noMargin,
};

// Sphere, code 3, differs from the other two support tables: it has support and margin functions
// but answers 0 for a feature. A caller therefore has to handle a zero result even for a convex
// shape.
const KtPhysicsSupportFeatureFunction kPhysicsSupportFeature[kPhysicsSupportTableSize] = {
    KtCollisionBox::getSupportFeature,
    noFeature,
    noFeature,
    noFeature,
    KtCollisionCapsule::getSupportFeature,
    KtCollisionCylinder::getSupportFeature,
    KtCollisionCone::getSupportFeature,
    KtCollisionConvexHull::getSupportFeature,
    noFeature,
    noFeature,
    noFeature,
};

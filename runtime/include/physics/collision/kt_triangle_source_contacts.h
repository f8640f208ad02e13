// Pair routines of convex shapes (first) against the large static triangle sources (second):
// cooked meshes, terrain and quadtree triangle sets. Each candidate triangle is copied into a scratch triangle in world
// space and met with the convex queries, as two convex shapes would be.
#pragma once

#include "physics/collision/kt_narrow_phase.h"

namespace KtPhysics {
// Fills the workspace's candidates of source for convex (the query the overlap tests read);
// 1 when source is a triangle source.
int32_t gatherSourceTriangles(KtCollisionGeometry* source, KtCollisionGeometry* convex, KtCollisionWorkspace* workspace);

// The convex shape goes in first and the triangle source in second, the reverse of
// gatherSourceTriangles, which takes the source first. Both are plain KtCollisionGeometry
// pointers, so a swapped call still compiles.
int32_t convexMeshContacts(KtCollisionGeometry* first, KtCollisionGeometry* second, KtPhysicsContactConstraint* out,
                           int32_t capacity, KtVector4* pairCache, const KtMatrix4* previousFirst,
                           const KtMatrix4* currentFirst, const KtMatrix4* previousSecond,
                           const KtMatrix4* currentSecond, KtCollisionWorkspace* workspace);
// With no output array, the answer travels in the return value; pairCache and workspace are the
// other arguments passed as writable besides the geometries.
int32_t convexMeshOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                          KtCollisionWorkspace* workspace);
// The four matrices come before out here, but after pairCache in convexMeshContacts. The elements
// are KtSweptContact, so one array cannot serve both routines. Contacts of this kind are the ones
// a material's sweptVeto can drop for a step.
int32_t convexMeshSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                const KtMatrix4* previousSecond, const KtMatrix4* currentSecond, KtSweptContact* out,
                                int32_t capacity, KtVector4* pairCache, KtCollisionWorkspace* workspace);

// The signature equals that of convexMeshContacts, so the compiler cannot notice a terrain handed
// to the mesh routine; the caller must choose by the kind of second.
int32_t convexTerrainContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                              KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                              const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                              const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                              KtCollisionWorkspace* workspace);
// The mesh, terrain and quadtree overlaps share one function type; a parameter changed here must
// change in all three to keep them interchangeable.
int32_t convexTerrainOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                             KtCollisionWorkspace* workspace);
// The matrices run body by body, previous before current, all of one type. Exchanging
// previousFirst and currentFirst compiles and describes the first shape's motion backwards.
int32_t convexTerrainSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                   const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                   const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                   KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                                   KtCollisionWorkspace* workspace);

// The source is static, yet its previous and current matrices remain separate arguments, which
// keeps this form matched to the mesh and terrain ones.
int32_t convexQuadtreeContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                               KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                               const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                               const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                               KtCollisionWorkspace* workspace);
// pairCache is the third argument here, the fifth in convexQuadtreeContacts and the ninth in
// convexQuadtreeSweptContacts.
int32_t convexQuadtreeOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                              KtCollisionWorkspace* workspace);
// This takes ten arguments like convexQuadtreeContacts, but in another order and with another
// element type, so a pointer to one cannot hold the other.
int32_t convexQuadtreeSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                    const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                    const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                    KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                                    KtCollisionWorkspace* workspace);
} // namespace KtPhysics

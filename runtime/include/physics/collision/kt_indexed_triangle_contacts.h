// Pair routines of the narrow phase with a triangle list (type 9) second: the other shape is
// turned into triangles, met with the list's sphere tree, and the crossing segments grouped
// into clusters, each giving a plane, a depth from line clips through both shapes and up to
// three contacts.
#pragma once

#include "physics/collision/kt_narrow_phase.h"

struct KtTriangleContact;

namespace KtPhysics {
// Sub-steps of the swept routines for a relative motion of this length: 0 at or below 0.35,
// else one more than the 0.35 lengths it spans, at most 4.
int32_t indexedTriSweptSteps(float motion);

// Constraints from grouped records (in list's frame at transformList); capacity caps what is
// written. Groups of one record, without a plane or whose line misses a shape give nothing.
int32_t clusterContacts(KtTriangleContact* records, int32_t count, KtCollisionGeometry* list,
                        KtPhysicsContactConstraint* out, int32_t capacity, KtCollisionGeometry* other,
                        const KtMatrix4& transformList, const KtMatrix4& transformOther, uint8_t hard);
// One contact along the line between the two shapes' origins when their chords overlap.
int32_t fallbackContact(KtCollisionGeometry* list, KtCollisionGeometry* other, KtPhysicsContactConstraint* out,
                        const KtMatrix4& transformList, const KtMatrix4& transformOther, uint8_t hard);
// How far the chords of both shapes along p + t d overlap; flip 1 when the list comes first
// along d. With a spread, lines through the nearest vertices of both shapes may deepen it.
// -FLT_MAX when a line misses a shape (fewer than two or an odd number of crossings).
float depthAlongLine(const KtVector4& p, const KtVector4& d, float spread, const KtCollisionGeometry* list,
                     const KtMatrix4& transformList, const KtCollisionGeometry* other,
                     const KtMatrix4& transformOther, uint8_t& flip);

// first: a convex shape or a plane.
int32_t convexIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                 KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                 const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                 const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                 KtCollisionWorkspace* workspace);
int32_t convexIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                                KtCollisionWorkspace* workspace);
// Only for lists whose flag byte is 1: the first intermediate pose that makes contacts.
int32_t convexIndexedTriSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                      const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                      const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                      KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                                      KtCollisionWorkspace* workspace);

int32_t sphereIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                 KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                 const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                 const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                 KtCollisionWorkspace* workspace);
int32_t sphereIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                                KtCollisionWorkspace* workspace);

// first: the quadtree triangle set.
int32_t quadtreeIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                   KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                   const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                   const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                   KtCollisionWorkspace* workspace);
int32_t quadtreeIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                                  KtCollisionWorkspace* workspace);

int32_t indexedTriPairContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                               KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                               const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                               const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                               KtCollisionWorkspace* workspace);
int32_t indexedTriPairOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                              KtCollisionWorkspace* workspace);
} // namespace KtPhysics

// The narrow phase's calling conventions and its pair routines: contact generators, overlap
// tests and swept-contact generators for convex shapes, box pairs and planes.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtCollisionGeometry;
class KtCollisionWorkspace;
class KtPhysicsContactConstraint;

// One contact found along the motion of the last step.
struct KtSweptContact {
  KtVector4 point;
  KtVector4 normal;
  float fraction = 0.0f;  // 0 when the shapes already overlap at the previous pose
  uint8_t accepted = 0;   // set by the caller
};

using KtPhysicsContactRoutine = int32_t (*)(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                            KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                            const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                            const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                            KtCollisionWorkspace* workspace);
using KtPhysicsOverlapRoutine = int32_t (*)(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                            KtVector4* pairCache, KtCollisionWorkspace* workspace);
using KtPhysicsSweptRoutine = int32_t (*)(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                          const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                          const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                          KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                                          KtCollisionWorkspace* workspace);

namespace KtPhysics {
// Both minSoftK and minSoftS exactly 0 (a geometry without a material counts as hard).
bool isHard(const KtCollisionGeometry* geometry);

int32_t boxBoxContacts(KtCollisionGeometry* first, KtCollisionGeometry* second, KtPhysicsContactConstraint* out,
                       int32_t capacity, KtVector4* pairCache, const KtMatrix4* previousFirst,
                       const KtMatrix4* currentFirst, const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                       KtCollisionWorkspace* workspace);
int32_t convexSweptContact(KtCollisionGeometry* first, KtCollisionGeometry* second, const KtMatrix4* previousFirst,
                           const KtMatrix4* currentFirst, const KtMatrix4* previousSecond,
                           const KtMatrix4* currentSecond, KtSweptContact* out, int32_t capacity,
                           KtVector4* pairCache, KtCollisionWorkspace* workspace);
// first is the convex geometry, second the plane.
int32_t planeSweptContact(KtCollisionGeometry* first, KtCollisionGeometry* second, const KtMatrix4* previousFirst,
                          const KtMatrix4* currentFirst, const KtMatrix4* previousSecond,
                          const KtMatrix4* currentSecond, KtSweptContact* out, int32_t capacity, KtVector4* pairCache,
                          KtCollisionWorkspace* workspace);
// Turns a contact normal near a triangle edge: edges whose flag bit is set keep the given
// normal (and may mark it steep), the others point from the edge towards Q.
void adjustTriangleEdgeNormal(uint32_t edgeFlags, const KtVector4& faceNormal, KtVector4& normal, const void* ignored,
                              const KtVector4& p, const KtCollisionGeometry* triangle, const KtVector4& q,
                              uint8_t& steep);

int32_t convexContacts(KtCollisionGeometry* first, KtCollisionGeometry* second, KtPhysicsContactConstraint* out,
                       int32_t capacity, KtVector4* pairCache, const KtMatrix4* previousFirst,
                       const KtMatrix4* currentFirst, const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                       KtCollisionWorkspace* workspace);
int32_t convexPlaneContacts(KtCollisionGeometry* first, KtCollisionGeometry* second, KtPhysicsContactConstraint* out,
                            int32_t capacity, KtVector4* pairCache, const KtMatrix4* previousFirst,
                            const KtMatrix4* currentFirst, const KtMatrix4* previousSecond,
                            const KtMatrix4* currentSecond, KtCollisionWorkspace* workspace);
int32_t convexOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                      KtCollisionWorkspace* workspace);
int32_t sphereSphereOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                            KtCollisionWorkspace* workspace);
int32_t sphereBoxOverlap(KtCollisionGeometry* sphere, KtCollisionGeometry* box, KtVector4* pairCache,
                         KtCollisionWorkspace* workspace);
int32_t boxBoxOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4* pairCache,
                      KtCollisionWorkspace* workspace);
// 1 when it flipped the normal (and exchanged the witnesses); a zero-length vector never flips.
int32_t orientContactNormal(const KtVector4& originFirst, const KtVector4& originSecond, KtVector4& normal,
                            KtVector4& witnessFirst, KtVector4& witnessSecond);
} // namespace KtPhysics

// The narrow-phase table: for each pair of geometry types its contact, overlap and swept
// routines, each cell written together with its mirror so routines see a fixed order.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_indexed_triangle_contacts.h"
#include "physics/collision/kt_narrow_phase.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_triangle_source_contacts.h"

namespace {
// first is the type the routines receive first.
void setCell(KtNarrowPhaseEntry (&table)[13][13], int32_t first, int32_t second, KtPhysicsContactRoutine contact,
             KtPhysicsOverlapRoutine overlap, KtPhysicsSweptRoutine swept) {
  KtNarrowPhaseEntry entry;
  entry.contactRoutine = contact;
  entry.overlapRoutine = overlap;
  entry.sweptRoutine = swept;
  // Stored before swapped is touched, so only the mirrored cell gets the mark.
  table[first][second] = entry;
  // On the diagonal both writes hit the same cell, so it must stay 0 there. Elsewhere 1 tells
  // users of the entry to exchange the pair, as applySweptCorrections does.
  entry.swapped = first == second ? 0 : 1;
  table[second][first] = entry;
}
} // namespace

// Fills the table from general to specific. Later setCell calls overwrite earlier ones, so the
// specialised pairs must stay below the convex loop.
void KtPhysicsCollisionSystem::fillNarrowPhase() {
  // Pairs that no call below covers, such as plane against plane or mesh against terrain, keep
  // this default entry.
  for (auto& row : narrowPhase)
    for (KtNarrowPhaseEntry& cell : row) cell = KtNarrowPhaseEntry();
  const int32_t convex[] = {kPhysicsGeometryBox,      kPhysicsGeometrySphere, kPhysicsGeometryCapsule,
                            kPhysicsGeometryCylinder, kPhysicsGeometryCone,   kPhysicsGeometryConvexHull};
  for (int32_t a : convex)
    for (int32_t b : convex) {
      if (b > a) continue;  // the higher type code goes first
      // Six types give 21 calls, which fill all 36 convex cells through the mirrors.
      setCell(narrowPhase, a, b, KtPhysics::convexContacts, KtPhysics::convexOverlap, KtPhysics::convexSweptContact);
    }
  // Replaces both the contact and the overlap routine; the sweep stays the general convex one.
  setCell(narrowPhase, kPhysicsGeometryBox, kPhysicsGeometryBox, KtPhysics::boxBoxContacts, KtPhysics::boxBoxOverlap,
          KtPhysics::convexSweptContact);
  // Only the overlap test is specialised here; contacts still go through the convex solver.
  setCell(narrowPhase, kPhysicsGeometrySphere, kPhysicsGeometrySphere, KtPhysics::convexContacts,
          KtPhysics::sphereSphereOverlap, KtPhysics::convexSweptContact);
  // Sphere has to be named first, because sphereBoxOverlap casts its first argument to a sphere
  // and its second to a box.
  setCell(narrowPhase, kPhysicsGeometrySphere, kPhysicsGeometryBox, KtPhysics::convexContacts,
          KtPhysics::sphereBoxOverlap, KtPhysics::convexSweptContact);
  // The plane goes second because convexPlaneContacts casts that argument. These cells hold no
  // overlap routine.
  for (int32_t a : convex)
    setCell(narrowPhase, a, kPhysicsGeometryPlane, KtPhysics::convexPlaneContacts, nullptr,
            KtPhysics::planeSweptContact);
  // Triangle sources always come second.
  for (int32_t a : convex) {
    // The three triangle sources differ only in how their routines are named per source; each gets
    // contact, overlap and swept entries for every convex type.
    setCell(narrowPhase, a, kPhysicsGeometryMesh, KtPhysics::convexMeshContacts, KtPhysics::convexMeshOverlap,
            KtPhysics::convexMeshSweptContacts);
    setCell(narrowPhase, a, kPhysicsGeometryTriangleSet, KtPhysics::convexQuadtreeContacts,
            KtPhysics::convexQuadtreeOverlap, KtPhysics::convexQuadtreeSweptContacts);
    setCell(narrowPhase, a, kPhysicsGeometryTerrain, KtPhysics::convexTerrainContacts, KtPhysics::convexTerrainOverlap,
            KtPhysics::convexTerrainSweptContacts);
  }
  // Triangle lists always come second.
  const int32_t beforeLists[] = {kPhysicsGeometryBox,      kPhysicsGeometryPlane, kPhysicsGeometryCapsule,
                                 kPhysicsGeometryCylinder, kPhysicsGeometryCone,  kPhysicsGeometryConvexHull};
  // Includes the plane but not the sphere, which has its own routines in the next call.
  for (int32_t a : beforeLists)
    setCell(narrowPhase, a, kPhysicsGeometryTriangleList, KtPhysics::convexIndexedTriContacts,
            KtPhysics::convexIndexedTriOverlap, KtPhysics::convexIndexedTriSweptContacts);
  // No swept routine is set for this pair, unlike the other convex types against a list.
  setCell(narrowPhase, kPhysicsGeometrySphere, kPhysicsGeometryTriangleList, KtPhysics::sphereIndexedTriContacts,
          KtPhysics::sphereIndexedTriOverlap, nullptr);
  // Here the triangle set comes first, although it is second against convex shapes.
  setCell(narrowPhase, kPhysicsGeometryTriangleSet, kPhysicsGeometryTriangleList,
          KtPhysics::quadtreeIndexedTriContacts, KtPhysics::quadtreeIndexedTriOverlap, nullptr);
  // A diagonal cell, so swapped stays 0 and the pair is used in the order it arrives.
  setCell(narrowPhase, kPhysicsGeometryTriangleList, kPhysicsGeometryTriangleList, KtPhysics::indexedTriPairContacts,
          KtPhysics::indexedTriPairOverlap, nullptr);
}

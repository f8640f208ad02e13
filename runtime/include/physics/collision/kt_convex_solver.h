// The convex toolkit of the narrow phase: GJK distance with a Voronoi simplex, penetration
// depth by sampled directions, a boolean overlap and a swept first-contact query. Shapes
// enter only through their support groups and shell radii; one solver per workspace.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstdint>

struct KtConvexHullSupportCache;

inline constexpr int32_t kConvexSampleDirectionCount = 44;
// Iterations after which a distance query gives up; it ends far sooner on any sane input.
inline constexpr int32_t kConvexGjkIterationLimit = 64;

struct KtConvexSimplex {
  KtVector4 w[4];  // points of A minus points of B
  KtVector4 p[4];  // the matching support points of A
  KtVector4 cachedWitnessA;
  KtVector4 cachedClosest;  // closest point of B to that of A: the separating axis
  KtVector4 savedWitnessA;
  KtVector4 savedClosest;
  KtVector4 lastW;
  float largestNormSq = 0.0f;
  float normSq[4] = {};
  int32_t largestIndex = -1;
  uint8_t count = 0;
  uint8_t removedFlag = 0;
  uint8_t closestValid = 0;
  uint8_t needsUpdate = 0;
};

// The two shapes of a query: geometry, support group and world transform (A at the identity
// once a query runs in A's frame).
// Spheres and capsules run GJK on their point or segment core with their radius moved into
// the margin: the same answer, reached in a few exact iterations instead of creeping over a
// curved surface.
struct KtConvexPair {
  const KtCollisionGeometry* a;
  const KtCollisionGeometry* b;
  const KtPhysicsConvexSupportGroup* groupA;
  const KtPhysicsConvexSupportGroup* groupB;
  KtMatrix4 transformA;
  KtMatrix4 transformB;
  float marginA = 0.0f;  // shell radius plus the rounding moved out of the core
  float marginB = 0.0f;
  float halfLengthA = 0.0f;  // segment cores: half length along local y
  float halfLengthB = 0.0f;
  uint8_t coreA = 0;  // 0 the shape's own support, 1 a point, 2 a segment
  uint8_t coreB = 0;
  KtConvexHullSupportCache* cacheA = nullptr;  // hulls' warm starts, when the caller keeps them
  KtConvexHullSupportCache* cacheB = nullptr;

  void setCores();
  void setCaches(void* first, void* second);
};

class alignas(16) KtConvexSolver {
public:
  KtConvexSolver();
  void reset();

  // 1 when the shapes touch within their shells; witnesses (when both given) are the deepest
  // point of each shape inside the other. The pair cache holds the last separating axis.
  int32_t closestPoints(const KtCollisionGeometry* first, const KtCollisionGeometry* second, void* cacheFirst,
                        void* cacheSecond, const KtMatrix4* transformFirst, const KtMatrix4* transformSecond,
                        const KtPhysicsConvexSupportGroup* groupFirst, const KtPhysicsConvexSupportGroup* groupSecond,
                        KtVector4* pairCache, KtVector4* outWitnessFirst, KtVector4* outWitnessSecond);
  // 1 when the cores come within the sum of the shells.
  int32_t overlaps(const KtCollisionGeometry* first, const KtCollisionGeometry* second, void* cacheFirst,
                   void* cacheSecond, const KtMatrix4* transformFirst, const KtMatrix4* transformSecond,
                   const KtPhysicsConvexSupportGroup* groupFirst, const KtPhysicsConvexSupportGroup* groupSecond,
                   KtVector4* pairCache);
  // First contact of the shell-inflated shapes between the start and end poses: 1 with the
  // fraction (0 when they start in contact), point and world normal, else 0.
  int32_t castConvex(const KtCollisionGeometry* first, const KtCollisionGeometry* second, void* cacheFirst,
                     void* cacheSecond, const KtMatrix4* startFirst, const KtMatrix4* endFirst,
                     const KtMatrix4* startSecond, const KtMatrix4* endSecond,
                     const KtPhysicsConvexSupportGroup* groupFirst, const KtPhysicsConvexSupportGroup* groupSecond,
                     const void* unused0, const void* unused1, float& outFraction, KtVector4& outPoint,
                     KtVector4& outNormal);

  static const KtVector4* getSampleDirections();

  KtConvexSimplex simplex;
  uint32_t castIterationLimit = 100;
  KtVector4 directions[54];

private:
  void resetSimplex();
  // Returns false when the iteration limit ended the run (the answer is then no contact).
  bool runGjk(const KtConvexPair& pair, float allowed, KtVector4& v, bool& converged, bool& within);
  int32_t closestWithMargins(const KtConvexPair& pair, KtVector4& axis, KtVector4* witnessA, KtVector4* witnessB);
  int32_t penetrationBySampling(const KtConvexPair& pair, KtVector4& axis, KtVector4& witnessA, KtVector4& witnessB);
  bool addPoint(const KtVector4& w, const KtVector4& p);
  bool updateClosest();
  // The nearest point of the faces the origin lies outside of: 1 with the witness and the corners
  // used, 0 when the origin is enclosed, -1 for a degenerate tetrahedron.
  int32_t closestOnTetrahedron(bool used[4]);
  void reduceSimplex(const bool used[4]);
};

namespace KtPhysics {
// Rigid inverse of m times n: n expressed in m's frame.
void toLocalFrame(KtMatrix4& out, const KtMatrix4* transform, const KtMatrix4& frame);
} // namespace KtPhysics

// The record shared by every collision shape of the physics world, its creation record,
// flag bits, type codes and the per-type function tables the collision code calls through.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
class KtPhysicsSimulation;
class KtPhysicsSimBody;
class KtPhysicsFixedObjectRecord;
struct KtPhysicsBroadphasePair;
struct KtContactFeature;
struct KtPhysicsMaterial;
struct KtPhysicsTriangleCache;
class KtCollisionGeometry;

// Codes stored in the record; each indexes the per-type tables.
enum KtPhysicsGeometryType : int32_t {
  kPhysicsGeometryBox = 0,
  kPhysicsGeometryPlane = 1,
  kPhysicsGeometryTriangleSet = 2,
  kPhysicsGeometrySphere = 3,
  kPhysicsGeometryCapsule = 4,
  kPhysicsGeometryCylinder = 5,
  kPhysicsGeometryCone = 6,
  kPhysicsGeometryConvexHull = 7,
  kPhysicsGeometryGridTriangleSet = 8,
  kPhysicsGeometryTriangleList = 9,
  kPhysicsGeometryWideTerrain = 10,
  kPhysicsGeometryTerrain = 11,
  kPhysicsGeometryMesh = 12,
  kPhysicsGeometryTriangle = 14,  // the collision workspace's scratch triangle, no table entries
};
inline constexpr int32_t kPhysicsGeometryTableSize = 13;
inline constexpr int32_t kPhysicsSupportTableSize = 11;

// Bits of the 24-bit flag word.
namespace KtCollisionGeometryFlags {
inline constexpr uint32_t sensor = 1u << 0;
inline constexpr uint32_t rayQueryable = 1u << 1;  // also: takes part in contacts and gathers
inline constexpr uint32_t small = 1u << 2;
inline constexpr uint32_t limitRoleA = 1u << 3;
inline constexpr uint32_t limitRoleB = 1u << 4;
inline constexpr uint32_t boundsReady = 1u << 5;
inline constexpr uint32_t bit6 = 1u << 6;
inline constexpr uint32_t hasDebugColour = 1u << 7;
inline constexpr uint32_t isDensity = 1u << 8;
inline constexpr uint32_t hasLocalTransform = 1u << 9;
inline constexpr uint32_t terrainMarker = 1u << 10;
inline constexpr uint32_t bit11 = 1u << 11;
inline constexpr uint32_t noResponse = 1u << 12;
inline constexpr uint32_t collisionDisabled = 1u << 13;
inline constexpr uint32_t limitAlways = 1u << 14;
inline constexpr uint32_t exemptRoleA = 1u << 15;
inline constexpr uint32_t exemptRoleB = 1u << 16;
inline constexpr uint32_t solverMark = 1u << 17;
inline constexpr uint32_t mask = 0x00ffffffu;
} // namespace KtCollisionGeometryFlags

// Internal creation record, filled by the world's create operations.
struct KtCollisionGeometryDesc {
  KtMatrix4 localTransform;
  uint8_t hasLocalTransform = 0;
  uint8_t sensor = 0;
  uint8_t limitRoleA = 0;
  uint8_t limitRoleB = 0;
  uint8_t bit6 = 0;
  uint8_t hasDebugColour = 0;
  uint32_t debugColour = 0;
  KtPhysicsSimulation* simulation = nullptr;
  float massOrDensity = 0.0f;
  uint8_t isDensity = 0;
  float shellRadius = 0.02f;
  float contactLimit = 3.4028235e38f;
  uint8_t limitAlways = 0;
  uint8_t exemptRoleA = 0;
  float slopeContactLimit = 3.4028235e38f;
  uint8_t exemptRoleB = 0;
  uint8_t rayQueryable = 0;
  uint8_t bit11 = 0;
  uint32_t materialId = 0;
  uint8_t collisionGroup = 0;
  uint64_t collisionMask = 0;
  uint64_t excludeMask = 0;
};

// One sweep-and-prune endpoint; six per geometry (x, y, z lower and upper).
struct KtCollisionEndpoint {
  KtCollisionEndpoint* next = nullptr;
  KtCollisionEndpoint* previous = nullptr;
  KtCollisionGeometry* geometry = nullptr;
  float value = 0.0f;
  uint8_t isLower = 0;
};

// Minimum then maximum corner in world space.
struct KtCollisionBounds {
  KtVector4 min;
  KtVector4 max;
};

// User pair filter: non-zero excludes the pair of the two handles.
using KtPhysicsPairFilter = int (*)(KtPhysicsGeometry* a, KtPhysicsGeometry* b);

class KtCollisionGeometry {
public:
  // Fills the base from desc (null for a scratch geometry). Never fails: an unknown
  // material gives the default one with code 2 recorded.
  KtCollisionGeometry(const KtCollisionGeometryDesc* desc, int32_t type);
  // Unhooks the record from the broadphase, its owner, its triangle caches and the
  // simulation's last-query words.
  virtual ~KtCollisionGeometry();
  KtCollisionGeometry(const KtCollisionGeometry&) = delete;
  KtCollisionGeometry& operator=(const KtCollisionGeometry&) = delete;

  virtual float computeMass(float density) const = 0;
  // Inertia about the local origin for mass; identity outside the 3x3 block. Answers 0.
  virtual int32_t computeInertia(float mass, KtMatrix4& out) const = 0;
  virtual void fillTriangleCache(KtPhysicsTriangleCache* cache, void* ignored, void* workspace);
  virtual int32_t collectCacheFeatures(void* outEntries, int32_t* outCount, int32_t maximum);
  virtual float getSmallestExtent() const = 0;
  // Parameters along origin + t direction where the line crosses the shape (local frame).
  virtual int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                           int32_t maximum) const;
  virtual int32_t writeVertices(KtVector4* out, float scale) const;
  // The stored vertex array, or 0 when the caller must use writeVertices.
  virtual int32_t getVertexArray(const KtVector4** out) const;
  virtual void buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                              int32_t* outTriangleCount, float scale, bool detailed) const;

  // The type's bounds at transform, then widened by motion (positive components raise the
  // maximum, others lower the minimum).
  static void computeBounds(const KtCollisionGeometry* geometry, const KtMatrix4& transform, const KtVector4* motion,
                            KtCollisionBounds& out);
  // Bounds of other (at otherTransform, widened by motion when given) in source's frame, grown
  // by source's shell: the box a triangle source gathers its candidates in. Answers 1 when it
  // wrote other's transform relative to source into relativeBuffer.
  static int32_t boundsInFrameOf(const KtCollisionGeometry* source, const KtCollisionGeometry* other,
                                 const KtMatrix4* otherTransform, KtMatrix4* relativeBuffer, const KtVector4* motion,
                                 KtCollisionBounds& out);
  static void setGridCell(KtCollisionGeometry* geometry, int32_t cell, KtCollisionGeometry** heads);
  static void setCollisionGroup(KtCollisionGeometry* geometry, uint8_t group);
  // Drops the geometry's pairs and triangle caches and enters it into the broadphase again, as
  // if it were new there: a body put somewhere else carries nothing of where it was.
  static void forgetContacts(KtCollisionGeometry* geometry);
  static uint32_t getDebugColour(const KtCollisionGeometry* geometry);
  // The cache keyed by other, only while it holds triangles.
  static KtPhysicsTriangleCache* findTriangleCache(const KtCollisionGeometry* geometry, const KtCollisionGeometry* other);
  // Points the four row references at matrix (all null with a null matrix).
  static void bindOwnerTransform(KtCollisionGeometry* geometry, const KtMatrix4* matrix);
  // The given matrix, else the one the geometry follows, else the identity.
  static const KtMatrix4& currentTransform(const KtMatrix4* given, const KtCollisionGeometry* geometry) {
    if (given != nullptr) return *given;
    return geometry->transformRef != nullptr ? *geometry->transformRef : KtMatrix4::kIdentity;
  }
  static void refreshMaterial(KtCollisionGeometry* geometry, uint32_t materialId);
  // The destructor's steps, for owners that rebuild a geometry in place.
  static void unhook(KtCollisionGeometry* geometry);

  bool hasFlag(uint32_t bit) const { return (flags & bit) != 0; }
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

  KtMatrix4 localTransform;  // valid with hasLocalTransform
  KtMatrix4 worldTransform;  // owner transform x local transform, with hasLocalTransform
  KtVector4 boundsMin;
  KtVector4 boundsMax;
  KtVector4 sweep;  // previous minus new centre of mass of the owning body over the last step
  uint32_t debugColour = 0;
  float massOrDensity = 0.0f;
  float shellRadius = 0.0f;
  float contactLimit = 3.4028235e38f;
  float slopeContactLimit = 3.4028235e38f;
  uint32_t id = 0;
  int32_t gridCell = -1;
  uint8_t gridDynamic = 0;  // which of the collision system's grids holds the cell
  uint8_t inBroadphase = 0;
  const KtPhysicsMaterial* material = nullptr;
  KtPhysicsSimulation* simulation = nullptr;
  KtPhysicsBroadphasePair* firstPairs = nullptr;
  KtPhysicsBroadphasePair* secondPairs = nullptr;
  KtPhysicsSimBody* body = nullptr;
  KtPhysicsFixedObjectRecord* fixedObject = nullptr;
  KtCollisionGeometry* nextInOwner = nullptr;
  KtCollisionGeometry* candidateLink = nullptr;
  KtCollisionGeometry* gridNext = nullptr;
  KtCollisionGeometry* gridPrev = nullptr;
  const KtMatrix4* transformRef = nullptr;  // the world matrix the geometry follows
  const KtVector4* rowX = nullptr;
  const KtVector4* rowY = nullptr;
  const KtVector4* rowZ = nullptr;
  const KtVector4* rowPos = nullptr;
  KtPhysicsTriangleCache* triangleCaches = nullptr;
  KtPhysicsGeometry* handle = nullptr;
  KtPhysicsPairFilter pairFilter = nullptr;
  KtCollisionEndpoint endpoints[6];
  int32_t type;
  uint8_t collisionGroup = 0;
  uint64_t collisionMask = 0;
  uint64_t groupRowMask = ~0ull;
  uint32_t flags = 0;
};

// The head of a triangle-collision cache as the geometry record sees it; the collision
// system owns the rest of the record.
struct KtPhysicsTriangleCache {
  const KtCollisionGeometry* key = nullptr;  // the partner geometry
  KtPhysicsTriangleCache* next = nullptr;
  uint32_t triangleCount = 0;
};

// World bounds at transform, the shell included; a null transform gives local bounds.
using KtPhysicsBoundsFunction = void (*)(const KtCollisionGeometry* geometry, const KtMatrix4* transform,
                                         KtCollisionBounds& out);
// The segment from -> to against the geometry at its world matrix: 1 on a hit with the
// fraction, world normal and depth (how far inside a start that lies inside is); the
// surface's material goes to outMaterial when asked.
using KtPhysicsRayTestFunction = int32_t (*)(const KtCollisionGeometry* geometry, const KtVector4& from,
                                             const KtVector4& to, KtVector4& outNormal, float& outFraction,
                                             float& outDepth, const KtPhysicsMaterial** outMaterial);

// The convex toolkit's view of a shape: support points without the shell, the smallest
// projection on local directions, and per-direction separations in the world.
struct KtPhysicsConvexSupportGroup {
  void (*localSupport)(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  void (*worldSupport)(const KtCollisionGeometry* geometry, const KtVector4& direction, const KtMatrix4& transform,
                       KtVector4& out);
  void (*minProjections)(const KtCollisionGeometry* geometry, const KtVector4* directions, int32_t n, float* out);
  // values[i] = the shape's largest world projection on directions[i] minus values[i]; the
  // smallest goes to minimum (FLT_MAX when n = 0) and its index is returned (-1 when n = 0).
  int32_t (*separations)(const KtCollisionGeometry* geometry, float* values, const KtVector4* directions, int32_t n,
                         float& minimum, const KtMatrix4& transform);
};
// The world support point plus the shell along the normalised direction (+x for a zero one).
using KtPhysicsMarginSupportFunction = void (*)(const KtCollisionGeometry* geometry, KtVector4& out,
                                                const KtVector4& direction, const KtMatrix4& transform);
// 1 with the feature written, 0 for types without features.
using KtPhysicsSupportFeatureFunction = int32_t (*)(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                                    KtContactFeature& out, void* cache);

// Indexed by type code; codes without a shape have entries that do nothing and report no hit.
extern const KtPhysicsBoundsFunction kPhysicsGeometryBounds[kPhysicsGeometryTableSize];
extern const KtPhysicsRayTestFunction kPhysicsGeometryRayTests[kPhysicsGeometryTableSize];
extern const KtPhysicsConvexSupportGroup kPhysicsConvexSupport[kPhysicsSupportTableSize];
extern const KtPhysicsMarginSupportFunction kPhysicsMarginSupport[kPhysicsSupportTableSize];
extern const KtPhysicsSupportFeatureFunction kPhysicsSupportFeature[kPhysicsSupportTableSize];

namespace KtPhysics {
// Types that live in the world's small-geometry pool (the others in the large one).
constexpr bool isSmallGeometryType(int32_t type) {
  return type == kPhysicsGeometryBox || type == kPhysicsGeometryPlane || (type >= kPhysicsGeometrySphere &&
                                                                          type <= kPhysicsGeometryConvexHull);
}
} // namespace KtPhysics

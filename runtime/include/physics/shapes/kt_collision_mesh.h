// Cooked triangle-mesh geometry: a static or body-attached mesh read in place from a block
// that holds vertices, triangles, a kd-tree and its leaf lists as offsets, never pointers.
#pragma once

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstddef>
#include <cstdint>

class KtCollisionWorkspace;

struct KtCookedMeshHeader {
  uint32_t nodeCount;
  uint32_t triangleCount;
  uint32_t leafIndexCount;
  uint32_t vertexCount;
  uint32_t version;  // above 6 the per-triangle surface ids follow the leaf lists
  uint8_t unused[12];
};

struct KtCookedMeshTriangle {
  uint32_t vertex[3];
  uint32_t materialId;
};

struct KtCookedMeshNode {
  float boundsMin[3];
  float boundsMax[3];
  int32_t offset;  // from this node: inner -> first child, leaf -> its first leaf index
  union {
    float split;
    uint32_t count;
  };
  uint32_t flags;  // bits 0-1 split axis, bit 2 leaf
  uint8_t unused[12];
};
static_assert(sizeof(KtCookedMeshHeader) == 32 && sizeof(KtCookedMeshTriangle) == 16 && sizeof(KtCookedMeshNode) == 48);

// The deepest kd-tree the walks accept; checked when the block is read.
inline constexpr uint32_t kMeshMaxDepth = 64;
inline constexpr uint32_t kMeshCandidateCapacity = 1024;

// Triangles of the last mesh query of a workspace, and the ring of recently rejected ones.
struct KtMeshTriangleCandidates {
  const KtCookedMeshTriangle* triangles[kMeshCandidateCapacity];
  const uint8_t* vertexBase = nullptr;  // vertex array of the mesh that filled the list
  uint32_t count = 0;
  uint32_t words[2] = {0, 0};
  uint32_t rejected[kMeshCandidateCapacity];
  uint32_t rejectedCount = 0;
  uint32_t rejectedNext = 0;
  // What the rejected triangles were found apart from: they are skipped only while the query
  // stays inside that box of that mesh.
  const void* rejectedMesh = nullptr;
  KtVector4 rejectedMin;
  KtVector4 rejectedMax;
};

// A ray's answer in the mesh's own frame.
struct KtMeshRayHit {
  float fraction = 1.0f;
  uint32_t triangle = 0;
  uint32_t surfaceId = 0;
  uint32_t leafVisits = 0;  // leaves the walk entered
};

class KtCollisionMesh : public KtCollisionGeometry {
public:
  // 0 when block (size bytes) is a mesh every operation can walk: sizes, indices, node and
  // leaf offsets, tree depth; 22 (reported) otherwise.
  [[nodiscard]] static KtErrorCode checkBlock(const void* block, size_t size);
  // The block must have passed checkBlock and outlive the geometry; it is never written.
  KtCollisionMesh(const KtCollisionGeometryDesc* desc, const void* block);

  static uint32_t getStorageSize(uint32_t alignment);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }

  static void computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out);
  // The segment is taken into the mesh's frame, the normal back out of it.
  static int32_t castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outApproach,
                         const KtPhysicsMaterial** outMaterial);
  // Nearest hit of the local segment; false on a miss (the visit count is still written).
  bool raycastLocal(const KtVector4& from, const KtVector4& to, KtMeshRayHit& out) const;
  // Fills the workspace's candidates with the triangles that overlap other's bounds; 0.
  int32_t collectTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                           KtMatrix4* relativeBuffer, const KtVector4* motion, KtCollisionWorkspace* workspace) const;
  // The same walk for a local box, into candidates.
  void collectBox(const KtVector4& boxMin, const KtVector4& boxMax, KtMeshTriangleCandidates& candidates) const;

  KtVector4 getVertex(uint32_t i) const;
  void getRootBounds(KtVector4& outMin, KtVector4& outMax) const;
  uint32_t getTriangleCount() const { return header->triangleCount; }
  const KtCookedMeshTriangle& getTriangle(uint32_t i) const { return triangles[i]; }

  const KtCookedMeshHeader* header;
  const KtCookedMeshNode* nodes;
  const KtCookedMeshTriangle* triangles;
  const uint8_t* vertices;  // 16 bytes each, x y z read
  const uint32_t* leafIndices;
  const uint32_t* surfaceIds = nullptr;

private:
  struct RayQuery;
  bool walkRay(const KtCookedMeshNode* node, const KtVector4& origin, float length, RayQuery& q) const;
};

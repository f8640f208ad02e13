// Convex hull geometry: a polyhedron read from a block of vertices, triangular faces and each
// vertex's neighbour and face lists, so supports climb from vertex to vertex.
#pragma once

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstddef>
#include <cstdint>

struct KtContactFeature;

struct KtConvexHullHeader {
  uint32_t vertexCount;
  uint32_t faceCount;
  uint32_t levelCount;  // neighbour levels the walk uses: 1
  uint32_t secondCount;
  float inertia[4][4];  // per unit mass
  float volume;
  uint32_t vertexOffset;
  uint32_t adjacencyOffset;
  uint32_t faceOffset;
  uint32_t neighbourOffset;
  uint32_t faceListOffset;
  float smallestExtent;
  uint32_t oriented;  // set once the face normals point outward
};
struct KtConvexHullVertex {
  float position[4];
  uint32_t index;
  uint32_t faceCount;
  uint32_t faceListStart;
  uint32_t unused;
};
struct KtConvexHullAdjacency {
  uint32_t neighbourCount;
  uint32_t neighbourListStart;
  uint32_t unused[2];
};
struct KtConvexHullFace {
  float normal[4];
  uint32_t vertex[3];
  uint32_t unused;
};
static_assert(sizeof(KtConvexHullHeader) == 112 && sizeof(KtConvexHullVertex) == 32 &&
              sizeof(KtConvexHullAdjacency) == 16 && sizeof(KtConvexHullFace) == 32);

// Warm starts of the support climb for the queries of one pair of shapes: the climb starts at
// the best of six vertices found before, and the last support names the face fan to use.
struct KtConvexHullSupportCache {
  const KtCollisionGeometry* geometry = nullptr;  // null: not a hull, the cache is unused
  uint32_t startVertex[6] = {};
  uint32_t lastSupport = 0;

  // Nothing unless geometry is a hull; then every start and the last support are vertex 0.
  static void init(KtConvexHullSupportCache* cache, const KtCollisionGeometry* geometry);
  // The cache when it belongs to geometry, else null.
  static KtConvexHullSupportCache* of(void* cache, const KtCollisionGeometry* geometry);
};

// Neighbour room a vertex on average; closed convex meshes need 6 - 12 / V.
inline constexpr uint32_t kConvexHullNeighbourRoom = 10;

namespace KtConvexHullData {
// Bytes a block of V vertices and F faces needs.
uint32_t getBuildSize(uint32_t vertexCount, uint32_t faceCount);
// Fills block (16-byte aligned, size bytes) from positions and index triples; 22 (reported)
// for a size too small, an index out of range or more neighbours than the block has room for.
[[nodiscard]] KtErrorCode build(void* block, size_t size, const KtVector4* vertices, uint32_t vertexCount,
                                const uint32_t* triangles, uint32_t faceCount);
// 0 for a block every operation can walk: layout inside size, counts, level count 1, indices,
// lists and the neighbour total; 22 (reported) otherwise.
[[nodiscard]] KtErrorCode checkBlock(const void* block, size_t size);
} // namespace KtConvexHullData

class KtIAllocPool;

namespace KtPhysics {
// The cooking entry of hulls: a block from allocator (16-byte aligned) built from the vertices
// and index triples, its size in outSize; the typeParams of createConvexHullGeometry. Null
// when the allocator refuses (12) or the mesh does not build (22), reported, nothing held.
void* buildConvexHullData(KtIAllocPool* allocator, const KtVector4* vertices, uint32_t vertexCount,
                          const uint32_t* triangles, uint32_t triangleCount, uint32_t* outSize);
} // namespace KtPhysics

class KtCollisionConvexHull : public KtCollisionGeometry {
public:
  // block passed checkBlock and outlives the record; its normals are turned outward once.
  KtCollisionConvexHull(const KtCollisionGeometryDesc* desc, void* block, uint32_t size);

  static uint32_t getStorageSize(uint32_t alignment);

  float computeMass(float density) const override { return density * header->volume; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return header->smallestExtent; }
  // Parameters of every face the line crosses, ascending.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  int32_t writeVertices(KtVector4* out, float scale) const override;
  void buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                      int32_t* outTriangleCount, float scale, bool detailed) const override;

  // The vertex the climb ends on from start for direction d.
  uint32_t climb(const KtVector4& d, uint32_t start) const;
  // The climb from the cache's best start; the end replaces that start and is the last support.
  uint32_t climb(const KtVector4& d, KtConvexHullSupportCache& cache) const;
  KtVector4 getVertex(uint32_t i) const;
  const KtConvexHullFace& getFace(uint32_t i) const { return faces[i]; }

  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* geometry, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  static void getLocalSupport(const KtCollisionGeometry* geometry, const KtVector4& direction, KtVector4& out);
  static void getLocalSupportCached(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                    KtConvexHullSupportCache& cache, KtVector4& out);
  static void getMarginSupport(const KtCollisionGeometry* geometry, KtVector4& out, const KtVector4& direction,
                               const KtMatrix4& transform);
  static int32_t getSupportFeature(const KtCollisionGeometry* geometry, const KtVector4& direction,
                                   KtContactFeature& out, void* cache);

  KtConvexHullHeader* header;
  uint32_t dataSize;
  const KtConvexHullVertex* vertices;
  const KtConvexHullAdjacency* adjacency;
  KtConvexHullFace* faces;
  const uint32_t* neighbours;
  const uint32_t* faceList;
};

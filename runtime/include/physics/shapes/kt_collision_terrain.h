// Terrain mesh geometry: static scenery read in place from a compact block of quantized
// vertices, packed triangles, material slots and an x/z quadtree with delta-coded lists.
#pragma once

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstddef>
#include <cstdint>

class KtCollisionWorkspace;
struct KtTriangleSet;

// The block's fixed header; the four offsets sit in 8-byte slots and stay offsets: the
// geometry keeps their addresses in its own fields, so shared asset data is never written.
struct KtTerrainMeshData {
  uint32_t unused;
  float boundsMin[3];
  float boundsMax[3];
  uint32_t triangleCount;
  uint32_t vertexCount;
  uint32_t materialCount;
  uint32_t vertices;
  uint32_t spare0;
  uint32_t nodes;
  uint32_t spare1;
  uint32_t triangles;
  uint32_t spare2;
  uint32_t lists;
  uint32_t spare3;
};
static_assert(sizeof(KtTerrainMeshData) == 72);

inline constexpr uint32_t kTerrainMaterialSlots = 8;
// Pending nodes of the walks; four children a level keep trees of this depth inside it.
inline constexpr uint32_t kTerrainStackSize = 64;
inline constexpr uint32_t kTerrainMaxDepth = 21;
inline constexpr uint32_t kTerrainListChunk = 256;
inline constexpr uint32_t kTerrainCacheLimit = 100;

// Where a compact list decode goes on from.
struct KtTerrainListCursor {
  uint32_t position = 0;
  uint32_t running = 0;
  uint8_t started = 0;
  uint8_t done = 0;
};

// Triangles near a box in world space, as the collision pass keeps them for a terrain pair.
struct KtTerrainTriangleCache {
  KtVector4 vertices[kTerrainCacheLimit][3];
  const struct KtPhysicsMaterial* materials[kTerrainCacheLimit];
  uint8_t straddles[kTerrainCacheLimit];
  uint32_t count = 0;
  uint8_t anyStraddle = 0;
};

class KtCollisionTerrain : public KtCollisionGeometry {
public:
  // 0 when block (size bytes) is a terrain every operation can walk: offsets, counts, vertex
  // and triangle indices, material slots, node indices, tree depth and every list; 22
  // (reported) otherwise.
  [[nodiscard]] static KtErrorCode checkBlock(const void* block, size_t size);
  // block must have passed checkBlock and outlive the geometry; null makes an empty terrain.
  KtCollisionTerrain(const KtCollisionGeometryDesc* desc, const void* block, size_t size, uint32_t creationWord);

  static uint32_t getStorageSize(uint32_t alignment);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }
  // Entry and exit parameters of the line through the surface, in pairs.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;

  static void computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);
  // Takes a triangle set of the workspace and fills its hits with the packed triangles near
  // other; 1 when relativeBuffer received other's transform in the terrain's frame.
  int32_t gatherTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                          KtMatrix4* relativeBuffer, const KtVector4* motion, KtCollisionWorkspace* workspace) const;
  // The quadtree walk for a local box into set (stamps and seen list against repeats).
  void gatherBox(const KtVector4& boxMin, const KtVector4& boxMax, KtTriangleSet& set) const;
  // The triangles near a world box in world space; 0 (nothing copied) when 100 or more.
  int32_t fillCache(const KtVector4& boxMin, const KtVector4& boxMax, KtTerrainTriangleCache& cache) const;
  // Distance from the point down to the surface, -1 when there is none below it.
  float probeHeight(const KtVector4& point, KtVector4* outUp, const KtPhysicsMaterial** outMaterial) const;

  void setCellRect(int32_t i0, int32_t j0, int32_t i1, int32_t j1, int32_t divisions);
  bool containsXZ(const KtVector4& p) const;

  // Decodes up to 256 indices of the compact list at the cursor; stops at the list's end or
  // at the end of the stream.
  static uint32_t decodeList(const uint8_t* stream, size_t size, KtTerrainListCursor& cursor, uint32_t* out);

  uint32_t getTriangleCount() const { return m_triangleCount; }
  KtVector4 getVertex(uint32_t i) const;
  // Corners in the terrain's frame, in stored order.
  void getTriangle(uint32_t i, KtVector4* out) const;
  // Whether triangle i lies wholly above or below the slab centreY +- halfY, from its corners'
  // heights alone (the same arithmetic as getVertex).
  bool outsideHeights(uint32_t i, float centreY, float halfY) const;
  uint32_t getEdgeFlags(uint32_t i) const { return m_triangles[4 * i] >> 5; }
  const KtPhysicsMaterial* getMaterial(uint32_t i) const { return m_materials[(m_triangles[4 * i] >> 2) & 7u]; }
  uint32_t indexOf(const void* packed) const {
    return static_cast<uint32_t>((static_cast<const uint8_t*>(packed) - m_triangles) / 4);
  }

  uint32_t creationWord = 0;
  const uint8_t* data = nullptr;
  KtVector4 scale;
  KtVector4 origin;
  KtVector4 localBoundsMin;
  KtVector4 localBoundsMax;
  uint32_t sheetMaterialMask = 0;
  float cellRect[4];

  // A node of the quadtree walks with its rectangle.
  struct QuadEntry {
    uint32_t node;
    uint32_t depth;
    float x0, z0, x1, z1;
  };

private:
  uint16_t nodeWord(uint32_t i) const;
  // Where a walk for the rectangle may start (the root, or a node found for an earlier query
  // close by): a rectangle strictly inside a node reaches only that node's subtree, and in the
  // order a walk from the root takes, so every walk answers the same from there.
  QuadEntry startNode(float minX, float minZ, float maxX, float maxZ) const;
  template <typename Visit> void walkLeaves(float minX, float minZ, float maxX, float maxZ, Visit&& visit) const;
  bool rayLocal(const KtVector4& from, const KtVector4& to, float& outFraction, uint32_t& outTriangle) const;

  size_t m_size = 0;
  uint64_t m_serial = 0;  // unique to this terrain's life: start nodes of another never match
  uint32_t m_triangleCount = 0;
  const uint8_t* m_vertices = nullptr;
  const uint8_t* m_nodes = nullptr;
  const uint8_t* m_triangles = nullptr;
  const uint8_t* m_lists = nullptr;
  size_t m_listBytes = 0;
  const KtPhysicsMaterial* m_materials[kTerrainMaterialSlots] = {};
};

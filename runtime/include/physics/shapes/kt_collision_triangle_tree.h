// Static triangle sets read in place from cooked blocks: one organised in an x/z quadtree
// (type 2, a narrow-phase source for convex shapes) and one bucketed in a regular x/z grid
// (type 8, bounds and rays). Blocks hold indices and offsets only.
#pragma once

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstddef>
#include <cstdint>

class KtCollisionWorkspace;
struct KtTriangleSet;

// Shared by both blocks: corners by index, then the surface word (a material id).
struct KtCookedSetTriangle {
  uint32_t vertex[3];
  uint32_t surface;
};

struct KtTriangleTreeHeader {
  uint32_t nodeCount;
  uint32_t triangleCount;
  uint32_t vertexCount;
  uint32_t referenceCount;
  float boundsMin[3];
  float boundsMax[3];
  uint32_t reserved[2];
};

// firstChild: index of four consecutive children, 0 for none; a node with triangles is a leaf.
struct KtTriangleTreeNode {
  uint32_t firstChild;
  uint32_t firstReference;
  uint32_t triangleCount;
  float minX, minZ, sizeX, sizeZ;
  uint32_t reserved;
};
static_assert(sizeof(KtTriangleTreeHeader) == 48 && sizeof(KtTriangleTreeNode) == 32);
inline constexpr uint32_t kTriangleTreeMaxDepth = 32;

class KtCollisionTriangleTree : public KtCollisionGeometry {
public:
  // 0 for a block every walk can take: sizes, indices, child links (forward only), leaf
  // ranges and depth; 22 (reported) otherwise.
  [[nodiscard]] static KtErrorCode checkBlock(const void* block, size_t size);
  // block passed checkBlock (or is null: a set with no triangles) and outlives the record.
  KtCollisionTriangleTree(const KtCollisionGeometryDesc* desc, const void* block);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }

  static void computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outSurface);
  // Takes a triangle set of the workspace for the triangles near other; 1 when relativeBuffer
  // received other's transform in the tree's frame.
  int32_t collectTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                           KtMatrix4* relativeBuffer, const KtVector4* motion, KtCollisionWorkspace* workspace) const;
  // The collection walk for a local box into set (candidates, and hits that overlap it).
  void collectBox(const KtVector4& boxMin, const KtVector4& boxMax, KtTriangleSet& set) const;

  uint32_t getTriangleCount() const { return header != nullptr ? header->triangleCount : 0; }
  void getTriangle(const KtCookedSetTriangle* t, KtVector4* out) const;
  const KtCookedSetTriangle* getTriangleRecord(uint32_t i) const { return triangles + i; }
  const KtPhysicsMaterial* getMaterial(const KtCookedSetTriangle* t) const;

  const KtTriangleTreeHeader* header = nullptr;
  const float* vertices = nullptr;
  const KtCookedSetTriangle* triangles = nullptr;
  const KtTriangleTreeNode* nodes = nullptr;
  const uint32_t* references = nullptr;
};

struct KtTriangleGridHeader {
  float boundsMin[3];
  float boundsMax[3];
  int32_t columns;
  int32_t rows;
  int32_t blockStride;  // blocks a row of the coarse table
  uint32_t vertexCount;
  uint32_t triangleCount;
  uint32_t blockCount;
  uint32_t listBytes;
  uint32_t reserved;
};
static_assert(sizeof(KtTriangleGridHeader) == 56);

class KtCollisionTriangleGrid : public KtCollisionGeometry {
public:
  // 0 for a block whose tables, cells and lists stay inside it and name only its triangles
  // and vertices; 22 (reported) otherwise.
  [[nodiscard]] static KtErrorCode checkBlock(const void* block, size_t size);
  KtCollisionTriangleGrid(const KtCollisionGeometryDesc* desc, const void* block);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }

  // The triangles of the cell holding (x, z); the column and row truncate toward zero.
  void findCellTriangles(float x, float z, const KtCookedSetTriangle** out, uint32_t& outCount) const;
  static void computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out);
  // Walks every cell the segment crosses, nearest first.
  static int32_t castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outSurface);

  void getTriangle(const KtCookedSetTriangle* t, KtVector4* out) const;

  const KtTriangleGridHeader* header = nullptr;
  const float* vertices = nullptr;
  const KtCookedSetTriangle* triangles = nullptr;
  const uint16_t* blockTable = nullptr;
  const uint8_t* blocks = nullptr;  // 36 bytes each: u32 list base, 16 u16 cell entries
  const uint8_t* lists = nullptr;

private:
  // Tests the cell's triangles against the segment; keeps the nearest below best.
  void testCell(int32_t column, int32_t row, const KtVector4& from, const KtVector4& delta, float& best,
                const KtCookedSetTriangle*& hit) const;
};

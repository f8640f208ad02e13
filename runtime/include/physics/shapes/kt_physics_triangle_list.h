// Triangle-list geometry: a small triangle soup from caller data, its long edges split,
// with a tree of bounding spheres (one triangle per node) for culling.
#pragma once

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"

class KtIAllocPool;
struct KtTriangleContact;

// Bounds of one list after subdivision, set by its fixed staging and final buffers.
inline constexpr uint32_t kTriangleListMaxVertices = 512;
inline constexpr uint32_t kTriangleListMaxTriangles = 4778;
inline constexpr uint32_t kTriangleListBlockBytes = 47104;
inline constexpr uint32_t kTriangleListStagingBytes = 65536;

struct KtTriangleListDesc {
  const KtVector4* vertices = nullptr;
  uint32_t vertexCount = 0;
  const uint32_t* indices = nullptr;  // three a triangle
  uint32_t triangleCount = 0;
  uint8_t mode = 0;
  float maxEdgeLength = 0.0f;  // longer edges are split at their middle
  KtCollisionGeometryDesc geometry;
  KtIAllocPool* allocator = nullptr;
};

// 32 bytes: children and triangle are indices (-1 none) so the node keeps its size with
// 64-bit pointers.
struct KtTriangleListNode {
  KtVector4 centre;
  float radius;
  int32_t left;
  int32_t right;
  int32_t triangle;
};
static_assert(sizeof(KtTriangleListNode) == 32);

class KtPhysicsTriangleList : public KtCollisionGeometry {
public:
  // Stores the description; build makes the storage.
  explicit KtPhysicsTriangleList(const KtTriangleListDesc& desc);
  ~KtPhysicsTriangleList() override;

  // 22 (reported) for counts, indices, vertices or an edge limit it cannot take, or when
  // subdivision would outgrow its buffers; 12 when the allocator refuses. On failure the
  // list holds nothing.
  [[nodiscard]] KtErrorCode build(const KtTriangleListDesc& desc);
  static uint32_t getSize(uint32_t alignment);

  float computeMass(float) const override { return 0.0f; }
  int32_t computeInertia(float mass, KtMatrix4& out) const override;
  float getSmallestExtent() const override { return 0.0f; }
  // Fractions of every triangle the segment origin + t direction crosses, ascending.
  int32_t clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                   int32_t maximum) const override;
  int32_t writeVertices(KtVector4* out, float scale) const override;
  int32_t getVertexArray(const KtVector4** out) const override;

  static void computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4* transform, KtCollisionBounds& out);
  static int32_t castRay(const KtCollisionGeometry* geometry, const KtVector4& from, const KtVector4& to,
                         KtVector4& outNormal, float& outFraction, float& outDepth,
                         const KtPhysicsMaterial** outMaterial);

  // The walks below append at most one record a triangle of the list while count < capacity,
  // and answer how many nodes they entered (a node whose sphere overlaps the query's).

  // One triangle (three vertices in the list's frame) against the list.
  static int32_t collideTriangle(const KtPhysicsTriangleList* list, const KtVector4* triangle,
                                 KtTriangleContact* contacts, int32_t& count, int32_t capacity);
  // The walk from node for the query sphere around triangle; touching spheres do not overlap.
  static int32_t collideTree(int32_t node, const KtPhysicsTriangleList* list, const KtVector4* triangle,
                             const KtVector4& centre, float radius, KtTriangleContact* contacts, int32_t& count,
                             int32_t capacity);
  // Every triangle of other, moved into this list's frame by relative.
  static int32_t collideList(const KtPhysicsTriangleList* list, const KtPhysicsTriangleList* other,
                             const KtMatrix4& relative, KtTriangleContact* contacts, int32_t& count,
                             int32_t capacity);
  // A sphere (centre in the list's frame): one record a triangle closer than radius, from the
  // triangle's nearest point to the sphere's deepest point, weighted by the depth.
  static int32_t collideSphere(const KtPhysicsTriangleList* list, const KtVector4& centre, float radius,
                               KtTriangleContact* contacts, int32_t& count, int32_t capacity);
  // 1 with the segment where two triangles cross each other (ends in out, weight its length);
  // 0, out untouched, for triangles apart, touching at a point, coplanar or degenerate.
  static int32_t intersectTriangles(const KtVector4* a, const KtVector4* b, KtTriangleContact& out);

  uint8_t getFlag() const { return mode; }
  // The three corners of triangle t in the list's frame.
  void corners(int32_t triangle, KtVector4* out) const;
  const KtTriangleListNode* getNodes() const { return nodes; }

  uint8_t mode;
  uint32_t* indices = nullptr;
  KtVector4* vertices = nullptr;
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  KtVector4 localMin;
  KtVector4 localMax;
  void* storage = nullptr;  // vertices, indices and nodes in one block
  KtTriangleListNode* nodes = nullptr;  // the root first
  KtIAllocPool* allocator;

private:
  int32_t buildTree(uint32_t* subset, uint32_t n, int32_t& nextNode);

  void release();
};

// Axis-aligned boxes and a static binary tree of them over boxes and triangles, built once and
// queried with a sphere or a view frustum; the streaming code asks it which bundles are near.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
struct KtFrustum;

// min then max; w is 1.0.
struct alignas(16) KtAabb {
  KtVector4 min;
  KtVector4 max;

  static KtAabb empty();
  // Grows box to hold other (x, y, z).
  static void extend(KtAabb& box, const KtAabb& other);
  // The axis-aligned box of the box's eight corners moved by the matrix.
  static void transform(KtAabb& box, const KtMatrix4& matrix);
};

struct KtBoundsItem {
  static constexpr uint32_t kTriangle = 1;
  static constexpr uint32_t kBox = 2;
  uint32_t id = 0;
  uint32_t user = 0;
  uint32_t kind = 0;
  const KtVector4* shape = nullptr;  // three vertices, or min and max corners; the caller's
};

// What a query writes: the item's two words swapped.
struct KtBoundsPair {
  uint32_t user;
  uint32_t id;
};

class KtBoundsTree {
public:
  static constexpr uint32_t kMaxDepth = 6;
  static constexpr uint32_t kMinSplitCount = 4;
  static constexpr uint32_t kLeafCount = 8;
  static constexpr float kSizeLimit = 16000.0f;

  explicit KtBoundsTree(KtIAllocPool* allocator) : m_allocator(allocator) {}
  virtual ~KtBoundsTree();
  KtBoundsTree(const KtBoundsTree&) = delete;
  KtBoundsTree& operator=(const KtBoundsTree&) = delete;

  // Builds the tree from a copy of the items, reading their shapes once (a previous tree goes);
  // 12 without memory for the root.
  [[nodiscard]] virtual KtErrorCode build(const KtVector<KtBoundsItem>& items);
  // sphere: centre in x, y, z and radius in w. The end of the pairs written (at most capacity).
  KtBoundsPair* querySphere(const KtVector4& sphere, KtBoundsPair* out, uint32_t capacity) const;
  // Box items only: triangles are never returned.
  KtBoundsPair* queryFrustum(const KtFrustum& frustum, KtBoundsPair* out, uint32_t capacity) const;
  // Leaves and greatest depth, for tests and statistics.
  uint32_t countLeaves() const;
  uint32_t depth() const;

  struct Node;

private:
  Node* buildNode(const KtBoundsItem* items, uint32_t count, uint32_t depth);
  void destroy(Node* node);

  KtIAllocPool* m_allocator;
  Node* m_root = nullptr;
};

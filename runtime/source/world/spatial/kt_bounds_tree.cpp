// The bounds tree: built top-down by splitting at the mean centre of the longest axis.
#include "world/spatial/kt_bounds_tree.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_frustum.h"

#include <algorithm>

struct alignas(16) KtBoundsTree::Node {
  explicit Node(KtIAllocPool* pool) : items(pool), bounds(pool) {}
  KtVector4 min;
  KtVector4 max;
  Node* left = nullptr;
  Node* right = nullptr;
  KtVector<KtBoundsItem> items;
  // A leaf's item boxes, read at build, as six runs of count floats (min x, y, z, max x, y, z):
  // a query tests them a batch at a time without chasing each shape.
  KtVector<float> bounds;
  const float* run(uint32_t which) const { return bounds.begin() + which * items.count(); }
};

namespace {
constexpr float kFloatMax = 3.4028235e38f;
constexpr uint32_t kBatch = 64;  // leaf items tested per pass, their answers on the stack

KtAabb itemBox(const KtBoundsItem& item) {
  KtAabb box = KtAabb::empty();
  if (item.kind == KtBoundsItem::kTriangle) {
    for (uint32_t i = 0; i < 3; ++i) KtAabb::extend(box, KtAabb{item.shape[i], item.shape[i]});
  } else if (item.kind == KtBoundsItem::kBox) {
    box.min = item.shape[0];
    box.max = item.shape[1];
  } else {
    return KtAabb{};  // an empty box at the origin
  }
  box.min.w = box.max.w = 0.0f;
  return box;
}

KtVector4 itemCentre(const KtBoundsItem& item) {
  KtVector4 c;
  if (item.kind == KtBoundsItem::kTriangle) {
    const float third = 1.0f / 3.0f;
    c.x = (item.shape[0].x + item.shape[1].x + item.shape[2].x) * third;
    c.y = (item.shape[0].y + item.shape[1].y + item.shape[2].y) * third;
    c.z = (item.shape[0].z + item.shape[1].z + item.shape[2].z) * third;
  } else if (item.kind == KtBoundsItem::kBox) {
    c.x = (item.shape[0].x + item.shape[1].x) * 0.5f;
    c.y = (item.shape[0].y + item.shape[1].y) * 0.5f;
    c.z = (item.shape[0].z + item.shape[1].z) * 0.5f;
  }
  return c;
}

float lane(const KtVector4& v, uint32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Squared distance from a point to a box: 0 inside, else to the nearer faces.
float distanceSq(const KtVector4& p, const KtVector4& min, const KtVector4& max) {
  // Per axis the gap is the larger of (lo - v), (v - hi) and 0: no branch for the compiler to keep.
  const float ex = std::max(std::max(min.x - p.x, p.x - max.x), 0.0f);
  const float ey = std::max(std::max(min.y - p.y, p.y - max.y), 0.0f);
  const float ez = std::max(std::max(min.z - p.z, p.z - max.z), 0.0f);
  return ex * ex + ey * ey + ez * ez;
}

float pointDistanceSq(const KtVector4& a, const KtVector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

struct Query {
  KtBoundsPair* out;
  KtBoundsPair* end;
  void write(const KtBoundsItem& item) {
    if (out < end) *out++ = KtBoundsPair{item.user, item.id};
  }
};

void sphereSearch(const KtBoundsTree::Node* node, const KtVector4& sphere, float r2, Query& q);
void frustumSearch(const KtBoundsTree::Node* node, const KtFrustum& frustum, uint32_t planes, Query& q);
} // namespace

KtAabb KtAabb::empty() {
  return KtAabb{{kFloatMax, kFloatMax, kFloatMax, 1.0f}, {-kFloatMax, -kFloatMax, -kFloatMax, 1.0f}};
}

void KtAabb::extend(KtAabb& box, const KtAabb& other) {
  box.min = {std::min(box.min.x, other.min.x), std::min(box.min.y, other.min.y), std::min(box.min.z, other.min.z), 1.0f};
  box.max = {std::max(box.max.x, other.max.x), std::max(box.max.y, other.max.y), std::max(box.max.z, other.max.z), 1.0f};
}

void KtAabb::transform(KtAabb& box, const KtMatrix4& m) {
  const KtAabb source = box;
  box = empty();
  for (uint32_t corner = 0; corner < 8; ++corner) {
    const float x = corner & 1 ? source.max.x : source.min.x;
    const float y = corner & 2 ? source.max.y : source.min.y;
    const float z = corner & 4 ? source.max.z : source.min.z;
    KtVector4 p;
    p.x = m.col[0].x * x + m.col[1].x * y + m.col[2].x * z + m.col[3].x;
    p.y = m.col[0].y * x + m.col[1].y * y + m.col[2].y * z + m.col[3].y;
    p.z = m.col[0].z * x + m.col[1].z * y + m.col[2].z * z + m.col[3].z;
    extend(box, KtAabb{p, p});
  }
}

KtBoundsTree::~KtBoundsTree() { destroy(m_root); }

void KtBoundsTree::destroy(Node* node) {
  if (node == nullptr) return;
  destroy(node->left);
  destroy(node->right);
  ktPoolDelete(m_allocator, node);
}

KtErrorCode KtBoundsTree::build(const KtVector<KtBoundsItem>& items) {
  destroy(m_root);
  m_root = buildNode(items.begin(), items.count(), 0);
  return m_root != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

KtBoundsTree::Node* KtBoundsTree::buildNode(const KtBoundsItem* items, uint32_t count, uint32_t depth) {
  Node* node = ktPoolNew<Node>(m_allocator, m_allocator);
  if (node == nullptr) return nullptr;
  KtAabb box = KtAabb::empty();
  for (uint32_t i = 0; i < count; ++i) KtAabb::extend(box, itemBox(items[i]));
  node->min = {box.min.x, box.min.y, box.min.z, 0.0f};
  node->max = {box.max.x, box.max.y, box.max.z, 0.0f};
  const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
  const float size = (dx + 1) * (dx + 1) + (dy + 1) * (dy + 1) + (dz + 1) * (dz + 1);
  const bool split = depth < kMaxDepth && count > kMinSplitCount && (count > kLeafCount || size > kSizeLimit);
  if (!split) {
    // A leaf whose lists cannot be had stays empty: its items are not found, nothing breaks.
    if (node->items.setCapacity(count, count) == 0 && node->bounds.setCapacity(6 * count, 6 * count) == 0) {
      for (uint32_t i = 0; i < count; ++i) (void)node->items.append(items[i]);  // reserved above
      for (uint32_t which = 0; which < 6; ++which)
        for (uint32_t i = 0; i < count; ++i) {
          const KtAabb box = itemBox(items[i]);
          (void)node->bounds.append(lane(which < 3 ? box.min : box.max, which % 3));  // reserved above
        }
    } else {
      (void)node->items.setCapacity(0, 0);  // shrinking to nothing cannot fail
    }
    return node;
  }
  const uint32_t axis = dz > std::max(dy, std::max(dx, 0.0f)) ? 2 : dy > std::max(dx, 0.0f) ? 1 : 0;
  float mean = 0.0f;
  for (uint32_t i = 0; i < count; ++i) mean += lane(itemCentre(items[i]), axis);
  mean /= static_cast<float>(count);
  KtVector<KtBoundsItem> first(m_allocator), second(m_allocator);
  if (first.setCapacity(count, count) != 0 || second.setCapacity(count, count) != 0) return node;
  for (uint32_t i = 0; i < count; ++i)
    (void)(lane(itemCentre(items[i]), axis) >= mean ? first : second).append(items[i]);  // reserved above
  node->left = buildNode(first.begin(), first.count(), depth + 1);
  node->right = buildNode(second.begin(), second.count(), depth + 1);
  return node;
}

namespace {
// Every item below a node that lies wholly inside the query passes without its own test.
void writeAll(const KtBoundsTree::Node* node, bool boxesOnly, Query& q) {
  if (node == nullptr) return;
  writeAll(node->left, boxesOnly, q);
  writeAll(node->right, boxesOnly, q);
  for (const KtBoundsItem& item : node->items)
    if (!boxesOnly || item.kind == KtBoundsItem::kBox) q.write(item);
}

// The squared distance from the point to the box's farthest corner.
float farthestSq(const KtVector4& p, const KtVector4& min, const KtVector4& max) {
  const float dx = std::max(p.x - min.x, max.x - p.x), dy = std::max(p.y - min.y, max.y - p.y),
              dz = std::max(p.z - min.z, max.z - p.z);
  return dx * dx + dy * dy + dz * dz;
}

void sphereSearch(const KtBoundsTree::Node* node, const KtVector4& sphere, float r2, Query& q) {
  if (node == nullptr || distanceSq(sphere, node->min, node->max) > r2) return;
  if (farthestSq(sphere, node->min, node->max) <= r2) {
    // Boxes and triangles inside the node are inside the sphere.
    writeAll(node, false, q);
    return;
  }
  if (node->left != nullptr || node->right != nullptr) {
    sphereSearch(node->left, sphere, r2, q);
    sphereSearch(node->right, sphere, r2, q);
    return;
  }
  const uint32_t n = node->items.count();
  const float *minX = node->run(0), *minY = node->run(1), *minZ = node->run(2);
  const float *maxX = node->run(3), *maxY = node->run(4), *maxZ = node->run(5);
  for (uint32_t start = 0; start < n; start += kBatch) {
    const uint32_t m = std::min(kBatch, n - start);
    uint8_t pass[kBatch];
    // The box test first, in a loop the compiler can widen; a triangle's box only lets its
    // vertices be tested.
    const float cx = sphere.x, cy = sphere.y, cz = sphere.z;
    for (uint32_t j = 0; j < m; ++j) {
      const uint32_t i = start + j;
      const float ex = std::max(std::max(minX[i] - cx, cx - maxX[i]), 0.0f);
      const float ey = std::max(std::max(minY[i] - cy, cy - maxY[i]), 0.0f);
      const float ez = std::max(std::max(minZ[i] - cz, cz - maxZ[i]), 0.0f);
      pass[j] = ex * ex + ey * ey + ez * ez <= r2;
    }
    for (uint32_t j = 0; j < m; ++j) {
      if (!pass[j]) continue;
      const KtBoundsItem& item = node->items[start + j];
      bool hit = item.kind == KtBoundsItem::kBox;
      if (item.kind == KtBoundsItem::kTriangle)
        for (uint32_t v = 0; v < 3 && !hit; ++v) hit = pointDistanceSq(sphere, item.shape[v]) <= r2;
      if (hit) q.write(item);
    }
  }
}

// The plane's distance to the box corner farthest along its normal (the test of
// KtFrustum::isBoxVisible, term for term) and to the nearest corner.
float farDistance(const KtVector4& n, const KtVector4& min, const KtVector4& max) {
  const float x = n.x > 0.0f ? max.x : min.x, y = n.y > 0.0f ? max.y : min.y, z = n.z > 0.0f ? max.z : min.z;
  return n.x * x + n.y * y + n.z * z + n.w;
}

float nearDistance(const KtVector4& n, const KtVector4& min, const KtVector4& max) {
  const float x = n.x > 0.0f ? min.x : max.x, y = n.y > 0.0f ? min.y : max.y, z = n.z > 0.0f ? min.z : max.z;
  return n.x * x + n.y * y + n.z * z + n.w;
}

// planes: the bits of the planes the node may still cross; a box wholly on the inner side of a
// plane leaves its bit clear for everything below it.
void frustumSearch(const KtBoundsTree::Node* node, const KtFrustum& frustum, uint32_t planes, Query& q) {
  if (node == nullptr) return;
  for (uint32_t p = 0; p < 6; ++p) {
    if ((planes & (1u << p)) == 0) continue;
    if (farDistance(frustum.planes[p], node->min, node->max) < 0.0f) return;
    if (nearDistance(frustum.planes[p], node->min, node->max) >= 0.0f) planes &= ~(1u << p);
  }
  if (planes == 0) {
    writeAll(node, true, q);  // inside every plane: so is every box below
    return;
  }
  if (node->left != nullptr || node->right != nullptr) {
    frustumSearch(node->left, frustum, planes, q);
    frustumSearch(node->right, frustum, planes, q);
    return;
  }
  const uint32_t n = node->items.count();
  for (uint32_t start = 0; start < n; start += kBatch) {
    const uint32_t m = std::min(kBatch, n - start);
    uint8_t seen[kBatch];
    for (uint32_t j = 0; j < m; ++j) seen[j] = 1;
    for (uint32_t p = 0; p < 6; ++p) {
      if ((planes & (1u << p)) == 0) continue;
      // The corner farthest along the normal, chosen once per plane: the terms of
      // KtFrustum::isBoxVisible in its order.
      const KtVector4& pl = frustum.planes[p];
      const float* xs = node->run(pl.x > 0.0f ? 3 : 0) + start;
      const float* ys = node->run(pl.y > 0.0f ? 4 : 1) + start;
      const float* zs = node->run(pl.z > 0.0f ? 5 : 2) + start;
      for (uint32_t j = 0; j < m; ++j) seen[j] &= pl.x * xs[j] + pl.y * ys[j] + pl.z * zs[j] + pl.w >= 0.0f;
    }
    for (uint32_t j = 0; j < m; ++j)
      if (seen[j] && node->items[start + j].kind == KtBoundsItem::kBox) q.write(node->items[start + j]);
  }
}

void countNodes(const KtBoundsTree::Node* node, uint32_t depth, uint32_t& leaves, uint32_t& deepest) {
  if (node == nullptr) return;
  deepest = std::max(deepest, depth);
  if (node->left == nullptr && node->right == nullptr) ++leaves;
  countNodes(node->left, depth + 1, leaves, deepest);
  countNodes(node->right, depth + 1, leaves, deepest);
}
} // namespace

KtBoundsPair* KtBoundsTree::querySphere(const KtVector4& sphere, KtBoundsPair* out, uint32_t capacity) const {
  Query q{out, out + capacity};
  sphereSearch(m_root, sphere, sphere.w * sphere.w, q);
  return q.out;
}

KtBoundsPair* KtBoundsTree::queryFrustum(const KtFrustum& frustum, KtBoundsPair* out, uint32_t capacity) const {
  Query q{out, out + capacity};
  frustumSearch(m_root, frustum, 0x3Fu, q);
  return q.out;
}

uint32_t KtBoundsTree::countLeaves() const {
  uint32_t leaves = 0, deepest = 0;
  countNodes(m_root, 0, leaves, deepest);
  return leaves;
}

uint32_t KtBoundsTree::depth() const {
  uint32_t leaves = 0, deepest = 0;
  countNodes(m_root, 0, leaves, deepest);
  return deepest;
}

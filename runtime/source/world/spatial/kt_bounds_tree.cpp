// The bounds tree: built top-down by splitting at the mean centre of the longest axis.
#include "world/spatial/kt_bounds_tree.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_frustum.h"

#include <algorithm>

struct alignas(16) KtBoundsTree::Node {
  explicit Node(KtIAllocPool* pool) : items(pool) {}
  KtVector4 min;
  KtVector4 max;
  Node* left = nullptr;
  Node* right = nullptr;
  KtVector<KtBoundsItem> items;
};

namespace {
constexpr float kFloatMax = 3.4028235e38f;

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
  float d = 0.0f;
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const float v = lane(p, axis);
    const float lo = lane(min, axis), hi = lane(max, axis);
    const float e = v < lo ? lo - v : v > hi ? v - hi : 0.0f;
    d += e * e;
  }
  return d;
}

float pointDistanceSq(const KtVector4& a, const KtVector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool visible(const KtFrustum& frustum, const KtVector4& min, const KtVector4& max) {
  KtBoundingBox box;
  box.min.x = min.x;
  box.min.y = min.y;
  box.min.z = min.z;
  box.max.x = max.x;
  box.max.y = max.y;
  box.max.z = max.z;
  return frustum.isBoxVisible(box) != 0;
}

struct Query {
  KtBoundsPair* out;
  KtBoundsPair* end;
  void write(const KtBoundsItem& item) {
    if (out < end) *out++ = KtBoundsPair{item.user, item.id};
  }
};

void sphereSearch(const KtBoundsTree::Node* node, const KtVector4& sphere, float r2, Query& q);
void frustumSearch(const KtBoundsTree::Node* node, const KtFrustum& frustum, Query& q);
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
    // A leaf whose list cannot be had stays empty: its items are not found, nothing breaks.
    if (node->items.setCapacity(count, count) == 0)
      for (uint32_t i = 0; i < count; ++i) (void)node->items.append(items[i]);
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
void sphereSearch(const KtBoundsTree::Node* node, const KtVector4& sphere, float r2, Query& q) {
  if (node == nullptr || distanceSq(sphere, node->min, node->max) > r2) return;
  if (node->left != nullptr || node->right != nullptr) {
    sphereSearch(node->left, sphere, r2, q);
    sphereSearch(node->right, sphere, r2, q);
    return;
  }
  for (const KtBoundsItem& item : node->items) {
    bool pass = false;
    if (item.kind == KtBoundsItem::kBox) {
      pass = distanceSq(sphere, item.shape[0], item.shape[1]) <= r2;
    } else if (item.kind == KtBoundsItem::kTriangle) {
      for (uint32_t v = 0; v < 3 && !pass; ++v) pass = pointDistanceSq(sphere, item.shape[v]) <= r2;
    }
    if (pass) q.write(item);
  }
}

void frustumSearch(const KtBoundsTree::Node* node, const KtFrustum& frustum, Query& q) {
  if (node == nullptr || !visible(frustum, node->min, node->max)) return;
  if (node->left != nullptr || node->right != nullptr) {
    frustumSearch(node->left, frustum, q);
    frustumSearch(node->right, frustum, q);
    return;
  }
  for (const KtBoundsItem& item : node->items)
    if (item.kind == KtBoundsItem::kBox && visible(frustum, item.shape[0], item.shape[1])) q.write(item);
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
  frustumSearch(m_root, frustum, q);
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

// Box queries in item order.
#include "world/loading/kt_aabb_tree.h"

// Answers sphere and box queries by testing every item in turn, so hits come out in item order.
// Building only stores the caller's pointer and count: the items and their boxes must outlive the
// queries. Items without a box are skipped, and a query stops once limit results are written.
KtErrorCode KtAabbTree::build(const KtAabbTreeItem* items, uint32_t count) {
  KT_FAIL_IF(items == nullptr && count != 0, KtErr::kInvalid, "box tree: no items");
  m_items = items;
  m_count = count;
  return 0;
}

uint32_t KtAabbTree::querySphere(const KtAabbSphere& sphere, uint32_t* out, uint32_t limit) const {
  uint32_t found = 0;
  for (uint32_t i = 0; i < m_count && found < limit; ++i) {
    const KtAabbBox* box = m_items[i].box;
    if (box == nullptr) continue;
    // Distance from the centre to the box, squared, against the radius squared.
    float distance = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      const float c = sphere.centre[axis];
      // Zero inside the box's extent, else the gap to the nearer side: for 2 to 5, a centre at 0
      // or 7 gives 2.
      const float d = c < box->min[axis] ? box->min[axis] - c : (c > box->max[axis] ? c - box->max[axis] : 0.0f);
      distance += d * d;
    }
    if (distance <= sphere.radius * sphere.radius) out[found++] = m_items[i].index;
  }
  return found;
}

// Boxes that merely touch count as overlapping.
uint32_t KtAabbTree::queryVolume(const KtAabbBox& volume, uint32_t* out, uint32_t limit) const {
  uint32_t found = 0;
  for (uint32_t i = 0; i < m_count && found < limit; ++i) {
    const KtAabbBox* box = m_items[i].box;
    if (box == nullptr) continue;
    bool overlaps = true;
    for (int axis = 0; axis < 3; ++axis)
      overlaps = overlaps && box->min[axis] <= volume.max[axis] && volume.min[axis] <= box->max[axis];
    if (overlaps) out[found++] = m_items[i].index;
  }
  return found;
}

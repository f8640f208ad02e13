// Queries over axis-aligned boxes: the items whose box meets a sphere or a volume. This is the
// least the streaming planner needs (a scan in item order); the world's box tree replaces it.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

// min x, y, z, 1.0, max x, y, z, 1.0.
struct alignas(16) KtAabbBox {
  float min[4];
  float max[4];
};

struct alignas(16) KtAabbTreeItem {
  uint32_t index;
  uint32_t reserved;
  uint32_t kind;  // 2: a box
  const KtAabbBox* box;
};

struct KtAabbSphere {
  float centre[3];
  float radius;
};

class KtAabbTree {
public:
  // Keeps the items (not copied): they must outlive the tree or the next build.
  [[nodiscard]] KtErrorCode build(const KtAabbTreeItem* items, uint32_t count);
  // Appends to out the indices of the items whose box the sphere touches, at most limit.
  [[nodiscard]] uint32_t querySphere(const KtAabbSphere& sphere, uint32_t* out, uint32_t limit) const;
  // The same for the boxes that overlap the volume.
  [[nodiscard]] uint32_t queryVolume(const KtAabbBox& volume, uint32_t* out, uint32_t limit) const;
  uint32_t getCount() const { return m_count; }

private:
  const KtAabbTreeItem* m_items = nullptr;
  uint32_t m_count = 0;
};

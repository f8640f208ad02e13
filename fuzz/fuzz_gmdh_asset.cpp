// Hierarchical model ("GMDH") data: an accepted asset's node children and bone parents must lie
// inside its tables and bone parents form no loop; walking them reads only the image.
#include "base/core/memory/kt_memory_system.h"
#include "world/render/kt_hierarchical_model_asset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint64_t> aligned((size + 7) / 8 + 1);  // section buffers are aligned
  if (size > 0) std::memcpy(aligned.data(), data, size);
  KtHierarchicalModelAsset asset(&KtMemorySystem::getDefault());
  if (asset.build(aligned.data(), static_cast<uint32_t>(size)) != 0) return 0;
  const uint32_t nodes = asset.getTableCount(0);
  for (uint32_t i = 0; i < nodes; ++i) {
    const KtHierarchicalModelAsset::NodeEntry& e = asset.getNode(i);
    if (e.firstChild + e.childCount > nodes) std::abort();
    (void)KtHierarchicalModelAsset::matchName(e.name);
  }
  const KtSkeletonInstance& skeleton = asset.getSkeleton();
  // A parent may come later in the table (read as it stood), but walking up always ends.
  const uint32_t bones = skeleton.getBoneCount();
  for (uint32_t b = 0; b < bones; ++b) {
    uint32_t steps = 0;
    for (int32_t at = skeleton.getParent(b); at >= 0; at = skeleton.getParent(static_cast<uint32_t>(at)))
      if (static_cast<uint32_t>(at) >= bones || ++steps > bones) std::abort();
  }
  return 0;
}

// Hierarchical model ("GMDH") data: an accepted asset's node children and bone parents must lie
// inside its tables; walking them reads only the image.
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
  for (uint32_t b = 0; b < skeleton.getBoneCount(); ++b)
    if (skeleton.getParent(b) >= static_cast<int32_t>(b)) std::abort();
  return 0;
}

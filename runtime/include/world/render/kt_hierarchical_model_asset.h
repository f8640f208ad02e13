// The hierarchical model asset ("GMDH"): the node and skeleton tables of one level of detail,
// read in place from the bundle payload after every count and offset was checked.
#pragma once

#include "base/core/kt_error.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "render/skinning/kt_skinning_palette.h"

#include <cstdint>

class KtHierarchicalModelAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kNodeEntrySize = 112;
  static constexpr uint32_t kBoneEntrySize = 168;
  // A node entry as stored.
  struct NodeEntry {
    char name[32];
    uint64_t modelGuid;
    float local[16];
    uint32_t firstChild;
    uint32_t childCount;
  };
  static_assert(sizeof(NodeEntry) == kNodeEntrySize);

  explicit KtHierarchicalModelAsset(KtIAllocPool* allocator)
      : m_allocator(allocator), m_skeleton(allocator), m_palette(allocator) {}
  ~KtHierarchicalModelAsset() override;

  // 86 for tables or child ranges outside the data, 12 when the skeleton cannot be had. A
  // skeleton with bones gets its render skeleton (while a renderer runs) with the identity
  // palette posted once.
  [[nodiscard]] KtErrorCode build(const void* data, uint32_t size);
  // Entry count of table 0 (nodes) or 1 (bones).
  uint32_t getTableCount(uint32_t table) const { return table == 0 ? m_nodeCount : (table == 1 ? m_boneCount : 0); }
  const NodeEntry& getNode(uint32_t i) const { return m_nodes[i]; }
  static uint64_t getNodeModelGuid(const NodeEntry& entry) { return entry.modelGuid; }
  const KtSkeletonInstance& getSkeleton() const { return m_skeleton; }
  const KtSkinningPalette& getPalette() const { return m_palette; }
  class KtRenderSkeleton* getRenderSkeleton() const { return m_renderSkeleton; }
  // The name used for matching: after "x<digits>_" when the name begins so, else the whole name.
  static const char* matchName(const char* name);

private:
  void postPalette();

  const NodeEntry* m_nodes = nullptr;
  uint32_t m_nodeCount = 0;
  uint32_t m_boneCount = 0;
  KtIAllocPool* m_allocator;
  KtSkeletonInstance m_skeleton;
  KtSkinningPalette m_palette;
  class KtRenderSkeleton* m_renderSkeleton = nullptr;
};

class KtHierarchicalModelAssetFactory : public KtDSTAssetFactory {
public:
  explicit KtHierarchicalModelAssetFactory(KtIAllocPool* pool) : KtDSTAssetFactory(pool, pool) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
};

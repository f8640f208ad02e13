// Counts the device memory the "vram" section queue loads against the VRAM budget table:
// textures against "Textures", vertex and index buffers against "Buffers", each in the category
// its bundle's name begins with (else the group's "Others"). Runs on the queue's thread.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "render/kt_rn_vram_budgets.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"

class KtRendererVramCounter : public KtDSTSectionObserver {
public:
  KtRendererVramCounter(KtIAllocPool* pool, KtRnVramBudgets& budgets) : m_budgets(budgets), m_items(pool) {}

  // The group an asset type counts against; null for types that take no device memory.
  static const char* groupOf(KtAssetTypeCode type);

  void onAssetCreated(const char* bundle, KtAssetTypeCode type, const KtAssetGuid& guid, uint32_t bytes) override;
  void onAssetDestroyed(KtAssetTypeCode type, const KtAssetGuid& guid) override;

  uint32_t getItemCount() const { return m_items.count(); }

private:
  struct Item {
    KtRnVramBudgets::Slot slot;
    uint32_t bytes;
  };
  KtRnVramBudgets& m_budgets;
  KtHashMap<KtAssetGuid, Item> m_items;
};

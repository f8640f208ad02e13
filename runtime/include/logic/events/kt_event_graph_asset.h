// "EVGT": an event-graph template in place in its bundle's memory, with the one live graph built
// from it when the asset is created and destroyed with it.
#pragma once

#include "events/kt_event_graph.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtEventGraphTemplateAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtIAllocPool* dataAllocator = nullptr;
  KtEventGraphTemplate graphTemplate;
  KtEventGraphManager* manager = nullptr;
  KtEventGraphInstance* instance = nullptr;
};

class KtEventGraphAssetFactory : public KtDSTAssetFactory {
public:
  KtEventGraphAssetFactory(KtIAllocPool* pool, KtEventNodeRegistry* registry, KtEventGraphManager* manager)
      : KtDSTAssetFactory(pool, pool), m_registry(registry), m_manager(manager) {}
  // The data block is the package image and the table; the info block's first word is the table's
  // offset. Null (14 then 88 reported for a graph that does not build, 88 for a bad template).
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtEventNodeRegistry* m_registry;
  KtEventGraphManager* m_manager;
};

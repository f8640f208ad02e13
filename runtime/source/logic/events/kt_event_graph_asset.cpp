/*
 * Turns loaded event graph data into a live graph and takes it down again. createAsset binds the
 * asset's template to the data buffer, using the table offset held in the first 4 bytes of the
 * info buffer, and has the manager build an instance from it. An asset is returned only when both
 * steps succeed; otherwise it is deleted and null comes back.
 */
#include "logic/events/kt_event_graph_asset.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

KT_DEFINE_TYPE(KtEventGraphTemplateAsset, "EvtGraphAsset", &KtDSTAsset::s_typeInfo);

KtDSTAsset* KtEventGraphAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info,
                                                  const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtEventGraphTemplateAsset>(getObjectAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "event graph: no room for the asset");
    return nullptr;
  }
  asset->dataAllocator = getDataAllocator();
  asset->manager = m_manager;
  uint32_t tableOffset = 0;
  KtErrorCode code = KtErr::kFailed;
  // code starts as kFailed, so missing buffers or fewer than 4 bytes of info end in the same
  // failure as a template that does not bind.
  if (data != nullptr && info != nullptr && info->data != nullptr && info->size >= 4) {
    std::memcpy(&tableOffset, info->data, 4);
    code = asset->graphTemplate.bind(static_cast<uint8_t*>(data->data), data->size, tableOffset, m_registry);
  }
  if (code != 0) {
    (void)KT_FAIL(KtErr::kFailed, "event graph: the template does not read (%d)", code);
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;
  }
  asset->instance = m_manager != nullptr ? m_manager->createInstance(&asset->graphTemplate) : nullptr;
  if (asset->instance == nullptr) {
    (void)KtError::setLast(KtErr::kMissingObject);
    (void)KT_FAIL(KtErr::kFailed, "event graph: the graph was not built");
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;
  }
  return asset;
}

void KtEventGraphAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  auto* graph = static_cast<KtEventGraphTemplateAsset*>(asset);
  if (graph == nullptr) return;
  // The instance goes first, as it was built from the template inside the asset deleted next.
  if (graph->instance != nullptr && graph->manager != nullptr) (void)graph->manager->destroyInstance(graph->instance);
  ktPoolDelete(getObjectAllocator(), graph);
}

// Action-map assets: the payload read once into the input system when the asset is made.
#include "logic/input/kt_action_map_asset.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_xml_text_reader.h"
#include "logic/input/kt_input_system.h"

KT_DEFINE_TYPE(KtActionMapAsset, "ActionMapAsset", &KtDSTAsset::s_typeInfo);

KtActionMapAsset::KtActionMapAsset(KtInputSystem* input, const KtAssetGuid& guid, KtIAllocPool* dataAllocator,
                                   const KtDSTDataBuffer& data)
    : m_input(input), m_guid(guid), m_dataAllocator(dataAllocator), m_stream(data.data, data.size) {}

KtErrorCode KtActionMapAsset::load() {
  KT_FAIL_IF(m_input == nullptr, KtErr::kMissingObject, "ACTM: no input system for the action maps");
  KtXmlTextReader reader(&m_stream, m_dataAllocator, KtActionMapAssetFactory::kReaderBufferSize);
  return m_input->loadActionMapsNotify(reader, m_mapIndex);
}

KtDSTAsset* KtActionMapAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                 const KtAssetGuid* guid, uint32_t*) {
  const KtDSTDataBuffer block = data != nullptr ? *data : KtDSTDataBuffer{};
  auto* asset = ktPoolNew<KtActionMapAsset>(getObjectAllocator(), m_input, guid != nullptr ? *guid : KtAssetGuid{},
                                            getDataAllocator(), block);
  if (asset == nullptr) {
    (void)KtError::setLast(KtErr::kNoMemory);  // recorded for the caller, who gets null
    return nullptr;
  }
  (void)asset->load();  // reported by load; a map document that fails keeps what it read
  return asset;
}

void KtActionMapAssetFactory::unplugAsset(KtDSTAsset*, const KtAssetGuid*) {}

void KtActionMapAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  // The maps stay loaded. The asset's map index is a position in the map list, not a player
  // id, so no context is cleared for it (player 0 would lose its controls).
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), static_cast<KtActionMapAsset*>(asset));
}

// "GVDB" assets: created checked, filled by a worker job, unplugged by disabling their layer.
#include "framework/gamevalues/game_value_data_asset_factory.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_database.h"

// The database is dereferenced here for its pool, so it must not be null.
GameValueDataAssetFactory::GameValueDataAssetFactory(GameValueDatabase* database, KtWorkerSet* workers)
    : KtDSTAssetFactory(database->getAllocator(), database->getAllocator()), m_database(database),
      m_workers(workers) {}

bool GameValueDataAssetFactory::wantsVerification(const KtDSTDataBuffer* info) {
  if (!info || !info->data) return true;
  // The first two words, as far as the block holds them.
  const auto* bytes = static_cast<const uint8_t*>(info->data);
  // Bytes past the eighth are ignored, and a shorter block is judged by what it has: four zero
  // bytes still ask for verification.
  for (uint32_t i = 0; i < info->size && i < 8; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

KtDSTAsset* GameValueDataAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info,
                                                   const KtAssetGuid*, uint32_t*) {
  // Missing data becomes an empty block, which the asset treats as a file without entries.
  const KtDSTDataBuffer block = data ? *data : KtDSTDataBuffer{};
  auto* asset = ktPoolNew<GameValueDataAsset>(getObjectAllocator(), block, m_database, wantsVerification(info));
  if (!asset) {
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  // Without workers, or when they refuse the job, an accepted file's entries are already in the
  // database when this returns.
  asset->submit(m_workers);
  return asset;
}

void GameValueDataAssetFactory::unplugAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  auto* data = static_cast<GameValueDataAsset*>(asset);
  // Lookups skip a disabled layer, so its values stop being found without being removed.
  if (data && data->isAccepted()) (void)m_database->disableLayer(data->getLayerTag());
}

void GameValueDataAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  // The destructor waits for a submitted job, so this call can block until the file is processed.
  ktPoolDelete(getObjectAllocator(), static_cast<GameValueDataAsset*>(asset));
}

// The factory of "GVDB" assets: game-value data files that bundles bring. Each asset is
// checked as it is created and then filled into the database by a job on the worker set.
#pragma once

#include "storage/asset/kt_dst_asset_factory.h"

class GameValueDatabase;
class KtWorkerSet;

class GameValueDataAssetFactory : public KtDSTAssetFactory {
public:
  static constexpr KtAssetTypeCode kTypeCode = ktFourCC("GVDB");

  // Objects and data from the database's pool; jobs on workers (null: run at creation).
  GameValueDataAssetFactory(GameValueDatabase* database, KtWorkerSet* workers);

  // Verification is on exactly when the info block's two words are zero (or there is none).
  // Null (12 reported) when the object cannot be had; a refused file is an empty asset.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  // Disables the layer the asset's file filled; an asset that accepted no file disables nothing.
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  // The values stay in the database.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

  // Whether an info block asks for the digest to be checked.
  static bool wantsVerification(const KtDSTDataBuffer* info);

private:
  GameValueDatabase* m_database;
  KtWorkerSet* m_workers;
};

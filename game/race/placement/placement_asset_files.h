// The placement files of a load as the package's XML assets: found by 64-bit id, held by
// reference while they are read.
#pragma once

#include "race/placement/world_object_placement_system.h"

class KtDSTAsset;
class KtDSTAssetManager;
class KtXmlAsset;

class PlacementAssetFiles final : public PlacementFileSource {
public:
  // The asset with that id or null; the asset manager's lookup in the game.
  using Finder = KtDSTAsset* (*)(void* context, uint64_t assetId);
  PlacementAssetFiles(Finder finder, void* context) : m_finder(finder), m_context(context) {}
  // Over the asset manager (null finds nothing).
  explicit PlacementAssetFiles(KtDSTAssetManager* assets);
  ~PlacementAssetFiles() override;

  KtIXmlReader* open(uint64_t assetId) override;
  void close(uint64_t assetId) override;

private:
  static KtDSTAsset* findInManager(void* manager, uint64_t assetId);
  struct Held {
    uint64_t id = 0;
    KtXmlAsset* asset = nullptr;
  };
  Finder m_finder;
  void* m_context;
  Held m_held[WorldObjectPlacementSystem::kMaxFiles];
};

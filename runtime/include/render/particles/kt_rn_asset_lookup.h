// The renderer's lookup of loaded assets by 64-bit id: particle packs (is it loaded?) and the
// texture resources that emitters draw with.
#pragma once

#include <cstdint>

class KtRnResource;
struct KtRnTextureInfo;

class KtRnAssetLookup {
public:
  // The loaded asset with that id, null when none is loaded.
  virtual KtRnResource* findAsset(uint64_t assetId) = 0;
  // The texture information of a loaded resource; null when it has none.
  virtual const KtRnTextureInfo* findTextureInfo(uint64_t assetId) = 0;

protected:
  ~KtRnAssetLookup() = default;
};

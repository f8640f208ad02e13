// The four asset types of clip animation: a packet holds one curve ("ANPA"), string data one
// text track ("ANST"), a clip asset assembles a clip ("ANCL") and a set lists clip assets ("ASET").
// Each arrives as a value package (the info block) and, for packets and string data, a key block.
#pragma once

#include "base/containers/kt_vector.h"
#include "logic/animation/kt_anim_clip.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtAnimCurve;
class KtAnimTextTrack;
class KtDSTAssetManager;

class KtAnimPacketAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtAnimCurve* curve = nullptr;
};

class KtAnimStringDataAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtAnimTextTrack* track = nullptr;
};

// Holds one reference on every packet and string-data asset it uses.
class KtAnimClipAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtAnimClipAsset(KtIAllocPool* allocator) : packets(allocator), strings(allocator) {}
  KtAnimClip clip;
  KtVector<KtDSTAsset*> packets;
  KtVector<KtDSTAsset*> strings;
};

class KtAnimSetAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtAnimSetAsset(KtIAllocPool* allocator) : clipAssets(allocator) {}
  ~KtAnimSetAsset() override;
  KtAnimClip** clips = nullptr;
  uint32_t clipCount = 0;
  KtVector<KtDSTAsset*> clipAssets;
  KtIAllocPool* allocator = nullptr;
};

namespace KtAnimAssets {
enum Kind : uint32_t { kPacket, kStringData, kClip, kSet, kKindCount };
// "ANPA", "ANST", "ANCL", "ASET" in memory order.
uint32_t typeCode(Kind kind);
// The factory of a kind; clips and sets find their parts through assets.
KtDSTAssetFactory* createFactory(Kind kind, KtIAllocPool* pool, KtDSTAssetManager* assets);
// Loads the asset as createAsset would; null with the code when refused.
KtDSTAsset* load(Kind kind, KtIAllocPool* pool, KtDSTAssetManager* assets, const KtDSTDataBuffer& package,
                 const KtDSTDataBuffer& data, KtErrorCode& code);
void destroy(KtDSTAsset* asset, KtIAllocPool* pool);
} // namespace KtAnimAssets

// Animation assets over arbitrary bytes: [u32 package size][value package][key block]. The
// asset is loaded as its factory would, evaluated (curves, clips) over a target set built from
// it, then destroyed; clips and sets find fixed packets, texts and clips published beside them.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "kt_anim_pack_builder.h"
#include "logic/animation/kt_anim_assets.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_curve.h"
#include "storage/asset/kt_dst_asset_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace KtAnimFuzz {

inline KtIAllocPool* pool() { return &KtMemorySystem::getDefault(); }

// Evaluates every curve of the clip at a few times through a target set of one row.
inline void play(const KtAnimClip& clip) {
  KtAnimTargetSet set(pool());
  KtAnimBindingSet bindings(pool());
  if (set.setRowCount(1) != 0 || set.addClip(0, clip) != 0 || bindings.build(clip, set) != 0) return;
  const uint32_t slots = set.getSlotCount(0);
  std::vector<float> values(4 * slots + 4), weights(slots + 1);
  KtAnimCurveOutput out{slots, values.data(), weights.data()};
  float min = 0, max = 0;
  clip.getTimeRange(min, max);
  const float times[] = {-1.0f, 0.0f, 0.37f, 1.0f, min, max, (min + max) / 2};
  for (float t : times) clip.evaluate(&bindings, 0, t, out);
}

// The fixed neighbours: packets 1 (linear) and 2 (Bezier), text 3, clip 4 over them.
struct Shelf {
  Shelf() : manager(pool(), 16) {
    add(KtAnimAssets::kPacket, 1, KtAnimPackBuilder::packet(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 1, 2, 3, 0}}}));
    add(KtAnimAssets::kPacket, 2, KtAnimPackBuilder::packet(3, {{"cam", 6, {0, 1}, {0, 0, 0, 1, 0.3f, 2, 2, 0.6f, 0, 0}}}));
    add(KtAnimAssets::kStringData, 3, KtAnimPackBuilder::stringData({{"e", {0.5f}, {"step"}}}));
    add(KtAnimAssets::kClip, 4, KtAnimPackImage{KtAnimPackBuilder::clip("walk", {1, 2}, {3}), {}});
  }
  ~Shelf() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtDSTAssetManager::Entry entry;
      (void)manager.removeAsset(&it->first, entry);
      KtAnimAssets::destroy(it->second, pool());
    }
  }
  void add(KtAnimAssets::Kind kind, uint64_t guid, KtAnimPackImage image) {
    images.push_back(std::move(image));
    KtAnimPackImage& i = images.back();
    KtErrorCode code = 0;
    KtDSTAsset* asset = KtAnimAssets::load(kind, pool(), &manager, {i.package.data(), uint32_t(i.package.size())},
                                           {i.data.data(), uint32_t(i.data.size())}, code);
    const KtAssetGuid id = KtAssetGuid::fromU64(guid);
    if (asset != nullptr && manager.addAsset(&id, KtAnimAssets::typeCode(kind), asset, nullptr) == 0)
      made.emplace_back(id, asset);
  }
  KtDSTAssetManager manager;
  std::vector<KtAnimPackImage> images;
  std::vector<std::pair<KtAssetGuid, KtDSTAsset*>> made;
};

inline int run(KtAnimAssets::Kind kind, const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 18)) return 0;
  uint32_t packageSize = 0;
  std::memcpy(&packageSize, data, 4);
  if (packageSize > size - 4) packageSize = static_cast<uint32_t>(size - 4);
  // the loader hands over blocks it owns and aligns: copy each into its own buffer
  std::vector<uint32_t> package((packageSize + 3) / 4 + 1), block((size - 4 - packageSize + 3) / 4 + 1);
  std::memcpy(package.data(), data + 4, packageSize);
  std::memcpy(block.data(), data + 4 + packageSize, size - 4 - packageSize);
  static Shelf* shelf = new Shelf();  // the neighbours live for the whole run
  KtErrorCode code = 0;
  KtDSTAsset* asset = KtAnimAssets::load(kind, pool(), &shelf->manager, {package.data(), packageSize},
                                         {block.data(), static_cast<uint32_t>(size - 4 - packageSize)}, code);
  if (asset == nullptr) return 0;
  if (kind == KtAnimAssets::kPacket) {
    KtAnimClip clip;
    if (clip.setCurveCount(1) == 0) {
      clip.setCurve(0, static_cast<KtAnimPacketAsset*>(asset)->curve);
      play(clip);
    }
  } else if (kind == KtAnimAssets::kStringData) {
    const KtAnimTextTrack* track = static_cast<KtAnimStringDataAsset*>(asset)->track;
    for (uint32_t c = 0; c < track->getChannelCount(); ++c)
      for (uint32_t k = 0; k < track->getChannel(c).keyCount; ++k) (void)std::strlen(track->getChannel(c).texts[k]);
  } else if (kind == KtAnimAssets::kClip) {
    play(static_cast<KtAnimClipAsset*>(asset)->clip);
  } else {
    auto* set = static_cast<KtAnimSetAsset*>(asset);
    for (uint32_t i = 0; i < set->clipCount; ++i)
      if (set->clips[i] != nullptr) play(*set->clips[i]);
  }
  KtAnimAssets::destroy(asset, pool());
  return 0;
}

} // namespace KtAnimFuzz

// Test fixture support for particle effects: a counted resource, an asset lookup over a fixed
// table, and a particle context with one loaded pack whose effects are built from order lists.
#pragma once

#include "render/kt_rn_resource.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_asset_lookup.h"
#include "render/particles/kt_rn_texture_info.h"

#include <map>
#include <memory>
#include <vector>

class KtTestResource final : public KtRnResource {
public:
  KtTestResource() : KtRnResource(nullptr) {}
  void release(KtGfx*) override {}
};

// Assets by id: resources (with texture info when given) and packs.
class KtTestAssetLookup final : public KtRnAssetLookup {
public:
  KtRnResource* findAsset(uint64_t assetId) override {
    ++lookups;
    auto found = m_assets.find(assetId);
    return found == m_assets.end() ? nullptr : found->second.resource.get();
  }
  const KtRnTextureInfo* findTextureInfo(uint64_t assetId) override {
    auto found = m_assets.find(assetId);
    return found == m_assets.end() || !found->second.hasTexture ? nullptr : &found->second.texture;
  }
  KtTestResource& add(uint64_t assetId, uint32_t frames = 0) {
    Entry& entry = m_assets[assetId];
    entry.resource = std::make_unique<KtTestResource>();
    entry.hasTexture = frames != 0;
    entry.texture = KtRnTextureInfo{};
    entry.texture.frameCount = frames;
    for (uint32_t i = 0; i < frames && i < KtRnTextureInfo::kMaxFrames; ++i)
      entry.texture.frames[i] = KtRnTextureFrame{float(i), 0.5f * float(i), 0.25f};
    return *entry.resource;
  }
  void remove(uint64_t assetId) { m_assets.erase(assetId); }
  uint32_t lookups = 0;  // findAsset calls

private:
  struct Entry {
    std::unique_ptr<KtTestResource> resource;
    bool hasTexture = false;
    KtRnTextureInfo texture{};
  };
  std::map<uint64_t, Entry> m_assets;
};

// A prototype named hash whose order list is given: 's' adds a simple, 'a' an advanced emitter.
inline std::unique_ptr<KtPfxEffectPrototype> ktMakePrototype(KtIAllocPool* pool, int32_t hash, const char* kinds) {
  auto prototype = std::make_unique<KtPfxEffectPrototype>(pool);
  prototype->setUp(hash);
  uint32_t simple = 0;
  for (const char* k = kinds; *k; ++k) simple += *k == 's';
  uint32_t advanced = 0;
  uint32_t nextSimple = 0;
  for (const char* k = kinds; *k; ++k) {
    if (*k == 's') {
      (void)prototype->simpleDescriptions().append(KtPfxSimpleEmitterDescription{});
      (void)prototype->order().append(nextSimple++);
    } else {
      (void)prototype->advancedDescriptions().append(KtPfxAdvancedEmitterDescription{});
      (void)prototype->order().append(simple + advanced++);
    }
  }
  return prototype;
}

// The order list as a vector, for comparisons.
inline std::vector<uint32_t> ktOrderOf(KtPfxEffectPrototype& prototype) {
  return std::vector<uint32_t>(prototype.order().begin(), prototype.order().end());
}

// The particle live editor's view of the plug-in's running effects: each edited effect of a
// loaded pack is mirrored as an editable prototype, and an edit is written back into the shared
// template that every running instance of the effect reads.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_asset_lookup.h"

#include <cstdint>

class KtIAllocPool;
class KtRnParticleEffectTemplate;
class KtRnParticlePlugin;
class KtRnResourceRegistry;

class KtRnParticleLiveEditSource final : public KtPfxPackEffectSource, public KtRnAssetLookup {
public:
  KtRnParticleLiveEditSource(KtRnParticlePlugin& plugin, KtRnResourceRegistry* registry, KtIAllocPool* pool);
  // Frees the mirrors and lets their templates go; the editor must have let go of them first.
  ~KtRnParticleLiveEditSource();
  KtRnParticleLiveEditSource(const KtRnParticleLiveEditSource&) = delete;
  KtRnParticleLiveEditSource& operator=(const KtRnParticleLiveEditSource&) = delete;

  // The mirror of the effect whose pack id is effectHash (the packs' djb2 name hash); built from
  // the plug-in's template on first use, which then stays while the mirror lives.
  KtPfxEffectPrototype* findPackEffect(uint64_t packId, int32_t effectHash) override;
  // A query builds neither a template nor a mirror.
  bool hasPackEffect(uint64_t packId, int32_t effectHash) override;
  // Writes the mirror's settings into its template and renews the private definitions of the
  // running instances. A mirror whose emitter counts no longer match its template (an emitter
  // created or removed) is left unwritten with a log line: a template's arrays are sized by its pack.
  void prototypeEdited(KtPfxEffectPrototype* prototype) override;

  KtRnResource* findAsset(uint64_t assetId) override;
  // Emitters draw with the pack's materials, not textures: none is found.
  const KtRnTextureInfo* findTextureInfo(uint64_t assetId) override;

  uint32_t mirrorCount() const { return m_mirrors.count(); }

private:
  struct Mirror {
    KtRnParticleEffectTemplate* effect;
    KtPfxEffectPrototype* prototype;
  };

  KtPfxEffectPrototype* mirror(KtRnParticleEffectTemplate& effect, int32_t effectHash);

  KtRnParticlePlugin& m_plugin;
  KtRnResourceRegistry* m_registry;
  KtIAllocPool* m_pool;
  KtVector<Mirror> m_mirrors;
};

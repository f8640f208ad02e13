// The particle live editor's view of the plug-in's running effects: each edited effect of a
// loaded pack is mirrored as an editable prototype, and an edit is written back into the shared
// template that every running instance of the effect reads: settings, behaviours (the value
// slots and their curves), the gradient (the colour curve), the material, and emitters created
// or removed.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_asset_lookup.h"

#include <cstdint>

class KtIAllocPool;
class KtPfxEffectInstance;
class KtRnParticleEffectInstance;
class KtRnParticleEffectTemplate;
class KtRnParticlePlugin;
class KtRnResourceRegistry;
struct KtPfxAdvancedEmitterDescription;
struct KtPfxBehaviourEntry;
struct KtPfxSimpleEmitterDescription;
struct KtRnAdvancedEmitterDef;
struct KtRnSimpleEmitterDef;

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
  // Writes the mirror into its template and renews the private definitions of the running
  // instances. When its emitters no longer match the template's (one created or removed, or a
  // behaviour past the curves the pack gave an emitter), a template of the new sizes takes the
  // old one's place and every running instance is started again on it.
  void prototypeEdited(KtPfxEffectPrototype* prototype) override;
  // The editor's preview drawn by the plug-in: an effect on a template of the preview's emitters
  // (made again when their sizes change), where the preview is and playing while it emits.
  void previewChanged(KtPfxEffectInstance* preview, bool killed) override;
  const KtRnParticleEffectInstance* previewEffect() const { return m_preview; }

  KtRnResource* findAsset(uint64_t assetId) override;
  // Emitters draw with materials, which have no frames: none is found. A resource edit that names
  // a material gives the emitter that material.
  const KtRnTextureInfo* findTextureInfo(uint64_t assetId) override;

  uint32_t mirrorCount() const { return m_mirrors.count(); }

private:
  struct Mirror {
    KtRnParticleEffectTemplate* effect;
    KtPfxEffectPrototype* prototype;
    KtPfxBehaviourEntry* entries;  // sixteen per advanced emitter of the first template
  };

  KtPfxEffectPrototype* mirror(KtRnParticleEffectTemplate& effect, int32_t effectHash);
  static void readSimple(KtPfxSimpleEmitterDescription& description, const KtRnSimpleEmitterDef& def, uint32_t k);
  static void readAdvanced(KtPfxAdvancedEmitterDescription& description, const KtRnAdvancedEmitterDef& def, uint32_t k,
                           KtPfxBehaviourEntry* entries);
  // Whether the prototype can be written into the template as it is.
  static bool fits(KtPfxEffectPrototype& prototype, KtRnParticleEffectTemplate& effect);
  void reshape(Mirror& m);
  // The template for the preview's emitters: the drawn one when it fits them, else a new one.
  KtRnParticleEffectTemplate* previewTemplate(KtPfxEffectInstance& preview);
  void dropPreview();
  static void releasePreview(void* owner, KtRnParticleEffectTemplate* effect);

  KtRnParticlePlugin& m_plugin;
  KtRnResourceRegistry* m_registry;
  KtIAllocPool* m_pool;
  KtVector<Mirror> m_mirrors;
  KtRnParticleEffectInstance* m_preview = nullptr;
};

// The particle live editor: the prototype preview (scope "prototype") and the effects of loaded
// packs (scope "global"), edited emitter by emitter and parameter by parameter.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtConfigStore;
class KtIAllocPool;
class KtPfxEffectPrototype;
class KtPfxLiveEditEffect;
class KtPfxLiveEditPreview;
class KtPfxParticleContext;
class KtRnAssetLookup;

// The effects edited in one pack.
struct KtPfxLiveEditPack {
  explicit KtPfxLiveEditPack(KtIAllocPool* pool) : effects(pool) {}
  uint64_t packId = 0;
  KtVector<KtPfxLiveEditEffect*> effects;
};

class KtPfxLiveEditor {
public:
  // Reads "Renderer.PFX.LiveEdit.maxSimpleEmitters", "maxAdvancedEmitters" (8 each) and
  // "positionX", "positionY", "positionZ" (0 each) when config is given.
  KtPfxLiveEditor(KtIAllocPool* pool, KtRnAssetLookup* lookup, KtConfigStore* config);
  // Ends and releases the pack list.
  ~KtPfxLiveEditor();
  KtPfxLiveEditor(const KtPfxLiveEditor&) = delete;
  KtPfxLiveEditor& operator=(const KtPfxLiveEditor&) = delete;

  // Activates with the particle system's context; 12 when the preview cannot be made.
  [[nodiscard]] KtErrorCode begin(KtPfxParticleContext* context);
  // Stops and destroys the preview, lets go of every pack effect and forgets the context.
  void end();

  // Prototype scope: 1 on success, 0 otherwise (always 0 while inactive).
  int play(int32_t effectHash);
  int stop();
  int kill();
  int loadPrototype(int32_t effectHash);
  int createEmitter(int32_t effectHash, int32_t index, int32_t complexity);
  int removeEmitter(int32_t effectHash, int32_t index);
  int setEmitterEnabled(int32_t effectHash, int32_t index, bool enabled);
  // Result codes (KtPfxEditResult): 2 while inactive, 3 for another effect, 4 for no emitter.
  int32_t syncEffectParameter(int32_t effectHash, int32_t parameter, int32_t type, const uint8_t* value,
                              uint32_t size);
  int32_t syncEmitterParameter(int32_t effectHash, int32_t index, int32_t parameter, int32_t type,
                               const uint8_t* value, uint32_t size);

  // Global scope, result codes: 2 while inactive, 0 doing nothing for a pack that is not
  // loaded, 3 for an effect the pack lacks, 12 when the pack cannot be recorded, 4 when the
  // emitter cannot be made or found.
  int32_t createPackEmitter(uint64_t packId, int32_t effectHash, int32_t index, int32_t complexity);
  int32_t removePackEmitter(uint64_t packId, int32_t effectHash, int32_t index);
  int32_t syncPackEffectParameter(uint64_t packId, int32_t effectHash, int32_t parameter, int32_t type,
                                  const uint8_t* value, uint32_t size);
  int32_t syncPackEmitterParameter(uint64_t packId, int32_t effectHash, int32_t index, int32_t parameter,
                                   int32_t type, const uint8_t* value, uint32_t size);
  // available: whether the loaded pack has the effect; 0 (2 while inactive).
  int32_t queryEffect(uint64_t packId, int32_t effectHash, bool& available);

  bool isActive() const { return m_active != 0; }
  KtPfxLiveEditPreview* getPreview() const { return m_preview; }
  const KtVector4& getPosition() const { return m_position; }
  uint32_t getMaxSimpleEmitters() const { return m_maxSimpleEmitters; }
  uint32_t getMaxAdvancedEmitters() const { return m_maxAdvancedEmitters; }
  uint32_t getPackCount() const { return m_packs.count(); }
  // The effect editor of (pack, effect), or null when none was made yet.
  KtPfxLiveEditEffect* findEffectEditor(uint64_t packId, int32_t effectHash) const;

private:
  // Tells the context's source what the preview is now, so the drawn preview follows; answer
  // passes through.
  int shown(int answer, bool killed = false);

  bool isPackLoaded(uint64_t packId) const;
  // The record of the pack, made when missing; null with 12 when it cannot be appended.
  KtPfxLiveEditPack* findPack(uint64_t packId, KtErrorCode& code);
  KtPfxLiveEditEffect* editEffect(uint64_t packId, int32_t effectHash, KtErrorCode& code);
  // The existing effect editor or a new one; null with its code (3 or 12).
  KtPfxLiveEditEffect* effectEditor(uint64_t packId, int32_t effectHash, KtErrorCode& code);
  // Stops, rebinds and restarts every live instance of the prototype, keeping its transform.
  void refreshInstances(KtPfxEffectPrototype* prototype);

  KtIAllocPool* m_pool;
  KtConfigStore* m_config;
  KtRnAssetLookup* m_lookup;
  KtPfxParticleContext* m_context = nullptr;
  KtPfxLiveEditPreview* m_preview = nullptr;
  KtVector<KtPfxLiveEditPack*> m_packs;
  uint32_t m_maxSimpleEmitters = 8;
  uint32_t m_maxAdvancedEmitters = 8;
  KtVector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t m_active = 0;
};

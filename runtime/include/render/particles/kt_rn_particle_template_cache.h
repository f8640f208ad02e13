// The particle plug-in's templates, one per effect of a pack, built on first use and freed with
// their last instance; a record per pack holds the templates made from it.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>

class KtIAllocPool;
class KtRnParticleEffectTemplate;
class KtRnParticleResourcePack;
class KtRnResourceRegistry;
struct KtRnParticleEffectDesc;

class KtRnParticleTemplateCache {
public:
  KtRnParticleTemplateCache(KtIAllocPool* allocator, KtRnResourceRegistry* lookup);
  // Frees what is left (templates still bound are a caller's fault and are freed too).
  ~KtRnParticleTemplateCache();
  KtRnParticleTemplateCache(const KtRnParticleTemplateCache&) = delete;
  KtRnParticleTemplateCache& operator=(const KtRnParticleTemplateCache&) = delete;

  // The template of that effect of pack id, built when missing; null (2 for no pack, 22 for no
  // such effect, 12 without memory) otherwise. name is lower-cased already.
  KtRnParticleEffectTemplate* findByName(uint64_t pack, const char* name);
  KtRnParticleEffectTemplate* findById(uint64_t pack, uint32_t effectId);
  // As findById without building and without reporting.
  KtRnParticleEffectTemplate* findExistingById(uint64_t pack, uint32_t effectId);
  bool hasEffect(uint64_t pack, uint32_t effectId);
  // A zero-filled template of other sizes that takes old's place (its key, source and looping):
  // the effect's next instances bind it. old goes when its last user lets it go; null (12) leaves
  // old in place.
  KtRnParticleEffectTemplate* reshape(KtRnParticleEffectTemplate* old, uint32_t simpleCount, uint32_t advancedCount,
                                      uint32_t curveCount);
  uint32_t packRecordCount() const;
  uint32_t templateCount() const;

  // The djb2 hash packs give effects: 5381, times 33 plus each signed char.
  static uint32_t effectId(const char* lowerCasedName);

private:
  struct PackRecord {
    explicit PackRecord(KtIAllocPool* allocator) : templates(allocator) {}
    KtRnParticleResourcePack* pack = nullptr;
    KtVector<KtRnParticleEffectTemplate*> templates;
  };

  KtRnParticleResourcePack* packOf(uint64_t id, bool report);
  KtRnParticleEffectTemplate* existing(KtRnParticleResourcePack* pack, uint32_t key);
  KtRnParticleEffectTemplate* existingFor(KtRnParticleResourcePack* pack, const KtRnParticleEffectDesc* effect);
  KtRnParticleEffectTemplate* build(KtRnParticleResourcePack* pack, const KtRnParticleEffectDesc* effect);
  static void release(void* cache, KtRnParticleEffectTemplate* effect);
  // The release of a template another one replaced: nothing holds it any more.
  static void releaseReplaced(void* cache, KtRnParticleEffectTemplate* effect);

  KtIAllocPool* m_allocator;
  KtRnResourceRegistry* m_lookup;
  KtVector<PackRecord*> m_records;  // null slots are reused
  // Effects whose build the plain log told: a boost's effect is built again at each boost, and
  // those builds are --log-frames lines.
  static constexpr uint32_t kLoggedEffectsKept = 32;
  const void* m_loggedEffects[kLoggedEffectsKept] = {};
  uint32_t m_loggedEffectCount = 0;
};

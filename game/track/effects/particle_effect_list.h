// An owner's particle effects made and destroyed one by one: render-side only, or a world
// object hung on one of the owner's attachment points. The list owns its records.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class AttachmentHelper;
class KtIAllocPool;
class KtParticleEffectComponent;
class KtRenderParticleEffect;
class KtRnCommandChannel;
class KtWorldObjectControlModule;

// The id of "vaid://vyr_package/particles/default.ppk".
extern const uint64_t DefaultParticlePack;

struct ParticleEffectDescription {
  uint64_t pack = 0;
  char effectName[32] = {};
};

class ParticleEffectRecord {
public:
  virtual ~ParticleEffectRecord() = default;
  // Destroys the world object, or stops and deletes a render-only effect; effect becomes null.
  virtual void release(KtIAllocPool* allocator, KtWorldObjectControlModule* control);

  KtWorldObjectHandle worldObject = nullptr;
  KtParticleEffectComponent* component = nullptr;
  KtRenderParticleEffect* effect = nullptr;
};

class ParticleEffectList {
public:
  static constexpr const char* kTemplate = "ParticleEffect";

  explicit ParticleEffectList(KtIAllocPool* allocator);
  // Releases the node storage only: owners destroy their records first.
  ~ParticleEffectList() = default;
  ParticleEffectList(const ParticleEffectList&) = delete;
  ParticleEffectList& operator=(const ParticleEffectList&) = delete;

  // channel: where render-only effects post (null: createEffect makes none).
  void setContext(AttachmentHelper* owner, KtWorldObjectControlModule* control, KtRnCommandChannel* channel = nullptr);
  // A render-only effect of the default pack; null without room.
  ParticleEffectRecord* createEffect(const char* name, bool start);
  static void makeDescription(const char* name, ParticleEffectDescription& out);
  // A world object hung on the owner's point of that name; null when it cannot be spawned.
  ParticleEffectRecord* spawnAttachedEffect(const char* effectName, const char* attachPointName, bool autoStart);
  // Null does nothing; a record not in the list answers 2 and is still released and deleted.
  KtErrorCode destroyEffect(ParticleEffectRecord* record);
  void destroyAll();
  uint32_t count() const { return m_records.count(); }

private:
  ParticleEffectRecord* adopt(ParticleEffectRecord* record);
  void drop(ParticleEffectRecord* record);

  KtIAllocPool* m_allocator;
  AttachmentHelper* m_owner = nullptr;
  KtWorldObjectControlModule* m_control = nullptr;
  KtRnCommandChannel* m_channel = nullptr;
  KtPooledList<ParticleEffectRecord*> m_records;
};

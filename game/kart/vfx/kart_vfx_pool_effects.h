// The controller's effects on the kart system's particle pool: one pooled handle per effect
// number hung on the kart's attachment points, the ribbons the controller spawns, and the two
// rear kick-up wheels with the kick-up definitions.
#pragma once

#include "kart/vfx/kart_vfx_effects.h"
#include "track/effects/kick_up.h"
#include "track/effects/particle_effect_list.h"
#include "track/effects/particle_effect_pool.h"

class KartRibbonRecord;
class KartVFX;
class KtIAllocPool;

class KartVFXPoolEffects : public KartVFXEffects {
public:
  // vfx spawns the ribbons and owns the attachment points; kickUp null: no kick-up.
  KartVFXPoolEffects(KtIAllocPool* allocator, ParticleEffectPool* pool, KartVFX* vfx, KickUpSubSystem* kickUp,
                     KtWorldObjectControlModule* control);
  ~KartVFXPoolEffects() override;

  void setPack(uint32_t slot, uint64_t packId) override;
  void create(uint32_t handle, const char* name, const char* attachment, uint32_t pack) override;
  bool hasPool(uint32_t handle) const override;
  void play(uint32_t handle, bool persistent) override;
  void stop(uint32_t handle) override;
  void kill(uint32_t handle) override;
  void setTransform(uint32_t handle, const KtMatrix4& transform) override;
  void setViewportMask(uint32_t handle, uint32_t mask) override;
  void setParameter(uint32_t handle, const KartVFXParticleParameter& parameter) override;
  void release(uint32_t handle) override;
  void spawnRibbon(uint32_t ribbon, const char* name, const char* attachment) override;
  void startRibbon(uint32_t ribbon) override;
  void stopRibbon(uint32_t ribbon) override;
  void destroyRibbon(uint32_t ribbon) override;
  bool kickUpReload() const override { return m_kickUp != nullptr && m_kickUp->isReloadPending(); }
  bool kickUpEnabled() const override { return m_kickUp != nullptr && !m_kickUp->isDisabled(); }
  void setWheelEffect(uint32_t wheel, uint32_t tag, bool bigRain) override;
  void updateWheel(uint32_t wheel, float speed, float skid) override;
  void destroyWheels() override;
  KtVector4 attachmentOffset(const char* name) const override;

  // The handle of an effect number; null out of range.
  ParticleEffectHandle* handle(uint32_t number) { return number < KartVFXHandle::kCount ? &m_handles[number] : nullptr; }

private:
  ParticleEffectPool* m_pool;
  KartVFX* m_vfx;
  KickUpSubSystem* m_kickUp;
  ParticleEffectList m_kickUpList;
  ParticleEffectHandle m_handles[KartVFXHandle::kCount];
  KartRibbonRecord* m_ribbons[7] = {};
  KickUpWheel m_wheels[4];
  bool m_wheelsReady = false;
};

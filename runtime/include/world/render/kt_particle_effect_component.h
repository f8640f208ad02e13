// "ParticleEffect": one particle effect of a pack on a world object; follows the object's
// transform and answers the object's "start" and "stop" events.
#pragma once

#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

class KtEventComponent;
class KtWorldObjectNode;
class KtRnCommandChannel;
class KtRenderParticleEffect;

class KtParticleEffectComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr uint8_t kAutoStart = 1;
  static constexpr uint8_t kAltTransform = 2;

  KtParticleEffectComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
      : m_allocator(allocator), m_channel(channel) {}
  ~KtParticleEffectComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 without "particlePackGuid" or "effectName", 5 for an effect name of another declared type
  // or when the render effect cannot be had.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onTransformChanged(const KtMatrix4& world) override;

  // Prepares the effect before its first start.
  void start();
  void stop();
  void kill();
  void setAltTransform(int32_t flag);
  KtRenderParticleEffect* getRenderEffect() const { return m_effect; }
  uint8_t getFlags() const { return m_flags; }

private:
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);

  KtIAllocPool* m_allocator;
  KtRnCommandChannel& m_channel;
  KtEventComponent* m_events = nullptr;
  KtRenderParticleEffect* m_effect = nullptr;
  uint8_t m_flags = kAutoStart;
};

class KtParticleEffectComponentFactory : public KtGameComponentFactory {
public:
  explicit KtParticleEffectComponentFactory(KtRnCommandChannel& channel)
      : KtGameComponentFactory(KtParticleEffectComponent::s_typeInfo), m_channel(channel) {}
  KtGameComponent* createComponent() override;

private:
  KtRnCommandChannel& m_channel;
};

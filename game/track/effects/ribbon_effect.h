// Ribbons on the update side: the render interface "RibbonEffect" that only posts commands,
// and the world-object component "RibbonComponent" that owns one and follows its object.
#pragma once

#include "base/math/kt_matrix4.h"
#include "render/kt_i_rn_interface.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

class KtRnCommandChannel;

class RibbonEffect : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t { kCreate = 0, kDestroy = 1, kTransform = 2, kStart = 3, kStop = 4 };
  static constexpr uint32_t kMaxName = 64;
  // Posts create with {u32 name length, the name and its terminator}; the name is cut to 63.
  RibbonEffect(KtRnCommandChannel& channel, const char* templateName);
  void start();
  void stop();
  void setTransform(const KtMatrix4& world);
};

class RibbonComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  RibbonComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel) : m_allocator(allocator), m_channel(channel) {}
  ~RibbonComponent() override;
  void* getInterface(const KtObjectTypeInfo* type) override;
  // Without "effectName": reported (87) through the context, no effect, and 0.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  void onTransformChanged(const KtMatrix4& world) override { setTransform(world); }

  void startRibbon();
  void stopRibbon();
  void setTransform(const KtMatrix4& world);
  RibbonEffect* getEffect() const { return m_effect; }

private:
  KtIAllocPool* m_allocator;
  KtRnCommandChannel& m_channel;
  RibbonEffect* m_effect = nullptr;
};

class RibbonComponentFactory : public KtGameComponentFactory {
public:
  explicit RibbonComponentFactory(KtRnCommandChannel& channel)
      : KtGameComponentFactory(RibbonComponent::s_typeInfo), m_channel(channel) {}
  KtGameComponent* createComponent() override;

private:
  KtRnCommandChannel& m_channel;
};

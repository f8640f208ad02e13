// The light components ("KeyDirLight", "PointLight", "SpotLight", "ProjLight"): each owns one
// render-side light and posts a fresh parameter record and its transform whenever the object
// moves or a published value changes.
#pragma once

#include "render/kt_render_light.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstddef>

class KtRnCommandChannel;


class KtLightComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  KtLightComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel, uint32_t kind)
      : m_allocator(allocator), m_channel(channel), m_kind(kind) {}
  ~KtLightComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 when a required property is missing (no render light then), 5 when the light cannot be had.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  void onTransformChanged(const KtMatrix4& world) override;
  // Posts the parameter record and the transform for the object's current world matrix.
  void update();

  KtRenderLight* getRenderLight() const { return m_light; }
  uint64_t getLightMesh() const { return m_lightMesh; }

  // Properties of every kind; each kind reads and posts its own share.
  uint32_t colour = 0;
  uint32_t ambient = 0;
  float intensity = 0.0f;
  float specularIntensity = 0.0f;
  float attenuation[3] = {};
  float coneRatio = 0.0f;
  uint8_t enableLighting = 0;
  uint8_t enableShadowing = 0;
  uint8_t enableMoving = 0;

protected:
  // Reads the kind's properties; false when a required one is missing (87 recorded).
  virtual bool readProperties(KtComponentInitContext& ctx) = 0;
  // Builds and posts the record for world.
  virtual void postParams(const KtMatrix4& world) = 0;
  virtual const char* callbackName() const = 0;
  virtual KtErrorCode publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) = 0;

  KtRenderLight* m_light = nullptr;
  uint64_t m_lightMesh = 0;

private:
  KtIAllocPool* m_allocator;
  KtRnCommandChannel& m_channel;
  uint32_t m_kind;
  KtMatrix4 m_lastWorld;
};

#define KT_LIGHT_CLASS(Class)                                                                              \
  class Class : public KtLightComponent {                                                                  \
    KT_DECLARE_TYPE()                                                                                      \
                                                                                                           \
  public:                                                                                                  \
    Class(KtIAllocPool* allocator, KtRnCommandChannel& channel);                                       \
                                                                                                           \
  protected:                                                                                               \
    bool readProperties(KtComponentInitContext& ctx) override;                                             \
    void postParams(const KtMatrix4& world) override;                                                      \
    const char* callbackName() const override;                                                             \
    KtErrorCode publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) override;   \
  }

KT_LIGHT_CLASS(KtKeyDirLightComponent);
KT_LIGHT_CLASS(KtPointLightComponent);
KT_LIGHT_CLASS(KtSpotLightComponent);
KT_LIGHT_CLASS(KtProjLightComponent);
#undef KT_LIGHT_CLASS

// One factory per light class, carrying the channel its lights post to.
template <class Light>
class KtLightComponentFactory : public KtGameComponentFactory {
public:
  explicit KtLightComponentFactory(KtRnCommandChannel& channel)
      : KtGameComponentFactory(Light::s_typeInfo), m_channel(channel) {}
  KtGameComponent* createComponent() override;

private:
  KtRnCommandChannel& m_channel;
};

extern template class KtLightComponentFactory<KtKeyDirLightComponent>;
extern template class KtLightComponentFactory<KtPointLightComponent>;
extern template class KtLightComponentFactory<KtSpotLightComponent>;
extern template class KtLightComponentFactory<KtProjLightComponent>;

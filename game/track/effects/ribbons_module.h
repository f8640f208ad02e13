// The module "RibbonsModule": owns the render-side RibbonManager over the renderer, registers
// the "RibbonComponent" factory, and steps the manager once a frame with the real time step.
#pragma once

#include "base/module/kt_module.h"

class KtApplicationModule;
class KtGameObjectBuilderModule;
class KtIAllocPool;
class KtRendererModule;
class KtGfx;
class RibbonComponentFactory;
class RibbonGfxRenderer;
class RibbonManager;
struct KtMatrix4;

class RibbonsModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  RibbonsModule() = default;
  ~RibbonsModule() override;

  // "Application" (22 without it); the renderer and the object builder when present.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // The "UPDATE" map's "RIBBONS" pool, the manager attached to the renderer, the factory.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  RibbonManager* getManager() const { return m_manager; }
  // The renderer's main passes: the ribbons with the plain ribbon material of the effect pack
  // (EffectMaterial), made on the first pass; a pack that does not load leaves them undrawn.
  void drawInPass(KtGfx* device, const KtMatrix4& viewProjection);

private:
  // The manager's lookup: a template's material by its name id, in the renderer's registry.
  static const void* findMaterial(void* user, uint64_t id);

  KtApplicationModule* m_application = nullptr;
  KtRendererModule* m_renderer = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtIAllocPool* m_heap = nullptr;
  RibbonManager* m_manager = nullptr;
  RibbonComponentFactory* m_factory = nullptr;
  RibbonGfxRenderer* m_drawer = nullptr;
  KtGfx* m_drawerDevice = nullptr;
  bool m_drawerFailed = false;
};

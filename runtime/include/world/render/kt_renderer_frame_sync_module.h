// "RenderFrameSync": ends the update side's renderer frame every step, and holds the frame's
// view-projection that the viewport manager sets.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/module/kt_module.h"

class KtRenderer;
class KtRendererModule;

class KtRendererFrameSyncModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // "RendererModule" is required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode updateStep(const KtFrameTime& time) override;

  void setRenderer(KtRenderer* renderer) { m_renderer = renderer; }
  void setViewProjection(const KtMatrix4& m) { m_viewProjection = m; }
  const KtMatrix4& getViewProjection() const { return m_viewProjection; }

private:
  KtRendererModule* m_module = nullptr;
  KtRenderer* m_renderer = nullptr;
  KtMatrix4 m_viewProjection;
};

// The renderer's shadow system: its services over the parameter scopes, its settings, the
// visible-light query its schedulers run and its part of each frame.
#include "render/kt_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_frustum.h"
#include "render/kt_render_light.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/shadows/kt_rn_shadow_system.h"

namespace {

// Shadow parameters are looked up in the renderer's shader symbols. The device side (the
// pre-filter and mask shaders, samplers and blocks) is not on this device yet: those passes
// report 88 and are left out, and depth maps are sampled through the symbols' own samplers.
class KtRendererShadowServices final : public KtRnShadowServices {
public:
  explicit KtRendererShadowServices(KtRnParameterScopeManager* scopes) : m_scopes(scopes) {}
  void* acquireShader(const char*) override { return nullptr; }
  void releaseShader(void*) override {}
  int32_t findShaderParameter(void*, const char*) override { return -1; }
  void* createObject(ObjectKind, const uint32_t*, uint32_t) override { return nullptr; }
  void destroyObject(ObjectKind, void*) override {}
  bool hasParameter(const char* name) override { return m_scopes != nullptr && m_scopes->hasShaderSymbol(name); }
  void bindSampler(const char*, void*) override {}
  void drawQuad(const QuadPass&) override {}

private:
  KtRnParameterScopeManager* m_scopes;
};

} // namespace

void KtRenderer::makeShadows() {
  m_shadowServices = ktPoolNew<KtRendererShadowServices>(m_allocator, m_scopes);
  m_shadows = m_shadowServices != nullptr ? ktPoolNew<KtRnShadowSystem>(m_allocator, m_allocator, m_shadowServices, this)
                                          : nullptr;
  if (m_shadows != nullptr) return;
  ++m_missing;
  (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for its shadow system");
}

void KtRenderer::destroyShadows() {
  ktPoolDelete(m_allocator, m_shadows);
  ktPoolDelete(m_allocator, static_cast<KtRendererShadowServices*>(m_shadowServices));
  m_shadows = nullptr;
  m_shadowServices = nullptr;
}

KtErrorCode KtRenderer::setShadowSettings(const KtShadowSettings& settings) {
  KT_FAIL_IF(m_shadows == nullptr, KtErr::kMissingObject, "renderer: no shadow system");
  KtShadowSettings biased = settings;
  biased.applyBiasDefaults();
  return m_shadows->setSettings(biased);
}

uint32_t KtRenderer::queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum& frustum,
                                        const KtMatrix4&, uint32_t, uint32_t) {
  if (m_lights == nullptr || out == nullptr) return 0;
  return m_lights->collectVisibleSpots(frustum, out, max < kMaxLights ? max : kMaxLights);
}

void KtRenderer::beginShadowFrame() {
  if (m_shadows == nullptr) return;
  KtRnFrameInfo& frame = m_shadows->frameInfo();
  const KtRnDirectionalLight sun = sceneLight();
  for (int i = 0; i < 3; ++i) frame.direction[i] = -sun.direction[i];  // towards the sun
  frame.bytes[1] = m_debugOptions.isOn("toggleShadow") ? 0 : 1;
  m_shadows->beginFrame();
}

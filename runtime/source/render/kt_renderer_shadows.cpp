// The renderer's shadow system: its device services, its settings, the visible-light query its
// schedulers run and its part of each frame.
#include "render/kt_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_frustum.h"
#include "render/kt_render_light.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/shadows/kt_rn_device_shadow_services.h"
#include "render/shadows/kt_rn_shadow_system.h"

#include <cstdio>
#include <cstring>

// Creates and destroys the renderer's shadow system, and passes it settings, the sun direction and
// two of the pipeline's scene callbacks. The renderer passes itself to that system, and
// queryVisibleLights() answers from the renderer's light table. A failed creation leaves m_shadows
// null; the other methods that use it test for that, so the renderer runs on without shadows. The
// callbacks take effect only after bindShadowCallbacks() has walked the pipeline's scenes.
void KtRenderer::makeShadows() {
  m_shadowServices = ktPoolNew<KtRnDeviceShadowServices>(m_allocator, m_registry, m_scopes, m_device);
  // Built second because it takes the services pointer; without services it is not attempted.
  m_shadows = m_shadowServices != nullptr ? ktPoolNew<KtRnShadowSystem>(m_allocator, m_allocator, m_shadowServices, this)
                                          : nullptr;
  if (m_shadows != nullptr) return;
  ++m_missing;
  (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for its shadow system");
}

// Goes in reverse order of creation, since the shadow system holds a pointer to the services.
// Clearing both pointers keeps the null tests elsewhere valid.
void KtRenderer::destroyShadows() {
  ktPoolDelete(m_allocator, m_shadows);
  ktPoolDelete(m_allocator, static_cast<KtRnDeviceShadowServices*>(m_shadowServices));
  m_shadows = nullptr;
  m_shadowServices = nullptr;
}

KtErrorCode KtRenderer::setShadowSettings(const KtShadowSettings& settings) {
  KT_FAIL_IF(m_shadows == nullptr, KtErr::kMissingObject, "renderer: no shadow system");
  // Works on a copy because the bias defaults are written into the struct and the caller's
  // settings are const.
  KtShadowSettings biased = settings;
  biased.applyBiasDefaults();
  return m_shadows->setSettings(biased);
}

void KtRenderer::applySceneSettings(const KtSceneSettings& settings) {
  // Stored before the null test, so the scene's settings are kept even when there is no shadow
  // system.
  m_sceneSettings = settings;
  if (m_shadows == nullptr) return;
  // a refused set keeps the maps the last settings made; the log says why
  if (KtErrorCode code = setShadowSettings(KtShadowSettings::fromScene(settings)))
    KtLog::outputArgs("ENGINE", "renderer: the scene's shadow settings refused (code %d)\n", code);
}

// The matrix and the two trailing numbers are ignored: visibility here depends on the frustum
// alone. The result is capped at kMaxLights even if the caller's array is larger.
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
  // Inverted: the option being on writes 0. An option that was never registered reads as off and
  // so writes 1.
  frame.bytes[1] = m_debugOptions.isOn("toggleShadow") ? 0 : 1;
  m_shadows->beginFrame();
}

// Matches callbacks by exact, case-sensitive name; scenes without a callback or with another name
// keep what they have.
void KtRenderer::bindShadowCallbacks() {
  if (m_shadows == nullptr) return;
  for (auto& pair : m_pipeline->scenes()) {
    KtRenderPipelineCallback* callback = pair.value->callback;
    if (callback == nullptr) continue;
    if (std::strcmp(callback->name.c_str(), "shadowPreFilter") == 0)
      callback->delegate = KtRenderSceneCallback::fromMember(this, &KtRenderer::runShadowPreFilter);
    else if (std::strcmp(callback->name.c_str(), "shadowMask") == 0)
      callback->delegate = KtRenderSceneCallback::fromMember(this, &KtRenderer::drawShadowMask);
  }
}

void KtRenderer::runShadowPreFilter(KtGfx*, KtRenderPipelineScene* scene) {
  if (m_shadows == nullptr || m_shadows->runPreFilters() == 0) return;
  // listed by "listrt" like any scene's bind: the last blur's set
  for (uint32_t i = 0; i < KtRnShadowSystem::kMaxMaps; ++i)
    if (const KtRnShadowMap* map = m_shadows->map(i); map != nullptr && map->preFilter != nullptr)
      m_rtDebug->onRenderTargetBind(map->sampledSet, scene->name.c_str());
}

void KtRenderer::drawShadowMask(KtGfx*, KtRenderPipelineScene* scene) {
  if (m_shadows == nullptr || !m_shadows->drawMask(scene->camera)) return;
  char name[64];
  // The set is looked up by a derived name: a maskName of "mask" gives "mask_rtSet".
  std::snprintf(name, sizeof(name), "%s%s", m_shadows->descriptors().maskName.c_str(), "_rtSet");
  m_rtDebug->onRenderTargetBind(m_pipeline->findRenderTargetSet(name), scene->name.c_str());
}

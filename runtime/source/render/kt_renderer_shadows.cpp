// The renderer's shadow system: its services over the parameter scopes, its settings, the
// visible-light query its schedulers run and its part of each frame.
#include "render/kt_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_frustum.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_light.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/shadows/kt_rn_shadow_system.h"

namespace {

// Shadow parameters are looked up in the renderer's shader symbols. The receivers' constant
// blocks and the pre-filter's quad are the device's, the blocks' entries named per slot as the
// shaders read them. The rest of the device side (the pre-filter and mask shaders, samplers,
// render states) is not on this device yet: those passes report 88 and are left out, and maps
// are sampled through the symbols' own samplers.
class KtRendererShadowServices final : public KtRnShadowServices {
public:
  KtRendererShadowServices(KtRnParameterScopeManager* scopes, KtGfx* device) : m_scopes(scopes), m_device(device) {}
  void* acquireShader(const char*) override { return nullptr; }
  void releaseShader(void*) override {}
  int32_t findShaderParameter(void*, const char*) override { return -1; }
  void* createObject(ObjectKind kind, const uint32_t* words, uint32_t count) override {
    if (m_device == nullptr || words == nullptr || count < 1) return nullptr;
    if (kind == kQuad) {
      // the pre-filter's full-screen quad: its corners as the words give them
      KtGfxVertexBufferDesc desc;
      desc.byteSize = count * 4;
      KtGfxInitialData data;
      data.data = words;
      return m_device->createVertexBuffer(&desc, &data);
    }
    if (kind != kConstantBlock) return nullptr;
    // 320 bytes: four view-projections and four points of interest; 128: dimensions and depths
    static const KtGfxConstantEntry kVertex[] = {
        {"g_shadowViewProjection0", 4}, {"g_shadowViewProjection1", 4}, {"g_shadowViewProjection2", 4},
        {"g_shadowViewProjection3", 4}, {"g_shadowPOI0", 1},            {"g_shadowPOI1", 1},
        {"g_shadowPOI2", 1},            {"g_shadowPOI3", 1}};
    static const KtGfxConstantEntry kPixel[] = {{"g_shadowMapDim0", 1}, {"g_shadowMapDim1", 1}, {"g_shadowMapDim2", 1},
                                                {"g_shadowMapDim3", 1}, {"g_shadowDepth0", 1},  {"g_shadowDepth1", 1},
                                                {"g_shadowDepth2", 1},  {"g_shadowDepth3", 1}};
    const bool vertex = words[0] == 320;
    if (!vertex && words[0] != 128) return nullptr;
    Spare& spare = m_spare[vertex ? 0 : 1];
    if (spare.count > 0) return spare.blocks[--spare.count];
    if (vertex) return static_cast<KtGfxConstantBlock*>(m_device->createVSConstantBlock(kVertex, 8));
    return static_cast<KtGfxConstantBlock*>(m_device->createPSConstantBlock(kPixel, 8));
  }
  // Programs linked against a block keep pointing at it: released blocks wait for the next
  // binding and go back to the device only with the renderer.
  void destroyObject(ObjectKind kind, void* object) override {
    if (object == nullptr || m_device == nullptr) return;
    // tear-down: a refusal leaves nothing to report to
    if (kind == kQuad) (void)m_device->destroyVertexBuffer(static_cast<KtGfxVertexBuffer*>(object));
    if (kind != kConstantBlock) return;
    auto* block = static_cast<KtGfxConstantBlock*>(object);
    Spare& spare = m_spare[isVertex(block) ? 0 : 1];
    if (spare.count < kSpare) spare.blocks[spare.count++] = block;
    else destroyBlock(block);
  }
  ~KtRendererShadowServices() override {
    for (Spare& spare : m_spare)
      while (spare.count > 0) destroyBlock(spare.blocks[--spare.count]);
  }
  bool hasParameter(const char* name) override { return m_scopes != nullptr && m_scopes->hasShaderSymbol(name); }
  void bindSampler(const char*, void*) override {}
  void drawQuad(const QuadPass&) override {}

private:
  static constexpr uint32_t kSpare = 8;
  struct Spare {
    KtGfxConstantBlock* blocks[kSpare] = {};
    uint32_t count = 0;
  };
  static bool isVertex(const KtGfxConstantBlock* block) {
    return KtObjectTypeInfo::isA(block->getType(), &KtGfxVSConstantBlock::s_typeInfo);
  }
  void destroyBlock(KtGfxConstantBlock* block) {
    // tear-down: a refusal leaves nothing to report to
    if (isVertex(block)) (void)m_device->destroyVSConstantBlock(static_cast<KtGfxVSConstantBlock*>(block));
    else (void)m_device->destroyPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(block));
  }

  KtRnParameterScopeManager* m_scopes;
  KtGfx* m_device;
  Spare m_spare[2];
};

} // namespace

void KtRenderer::makeShadows() {
  m_shadowServices = ktPoolNew<KtRendererShadowServices>(m_allocator, m_scopes, m_device);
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

void KtRenderer::applySceneSettings(const KtSceneSettings& settings) {
  m_sceneSettings = settings;
  if (m_shadows == nullptr) return;
  // a refused set keeps the maps the last settings made; the log says why
  if (KtErrorCode code = setShadowSettings(KtShadowSettings::fromScene(settings)))
    KtLog::outputArgs("ENGINE", "renderer: the scene's shadow settings refused (code %d)\n", code);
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

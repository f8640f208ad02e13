// Pre-filter intermediates and passes, and the shadow mask's set-up.
#include "render/shadows/kt_rn_shadow_pre_filter.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"
#include "render/shadows/kt_rn_shadow_ops.h"

#include <cstdio>

namespace {

// Six vertices of two floats: two triangles covering clip space.
const float kQuad[12] = {-1, 1, 1, 1, -1, -1, 1, 1, 1, -1, -1, -1};
const uint32_t kLinearSampler[8] = {1, 3, 3, 3, 0, 1, 0, 1};
const uint32_t kQuadLayout[6] = {0, 1, 0, 8, 0, 1};

uint32_t quarter(uint32_t size) { return uint32_t(float(size) * 0.25f); }

void* makeQuad(KtRnShadowServices& services) {
  uint32_t words[12];
  static_assert(sizeof(words) == sizeof(kQuad));
  __builtin_memcpy(words, kQuad, sizeof(words));
  return services.createObject(KtRnShadowServices::kQuad, words, 12);
}

} // namespace

const char* const KtRnShadowPreFilterPass::kShaderNames[kShaders] = {"preFilterLinCopy", "preFilterGaussH",
                                                                     "preFilterGaussV"};

KtErrorCode KtRnShadowPreFilterPass::create(KtRnShadowServices& services, KtRenderPipeline& pipeline,
                                            const KtShadowIntermediateTarget* first,
                                            const KtShadowIntermediateTarget* second) {
  const KtShadowIntermediateTarget* inter[2] = {first, second};
  for (uint32_t i = 0; i < 2; ++i) {
    if (inter[i] == nullptr) continue;
    char name[64];
    std::snprintf(name, sizeof(name), "%s%s", inter[i]->name.c_str(), "_preFil");
    targets[i] = pipeline.findRenderTarget(name);
    std::snprintf(name, sizeof(name), "%s%s%s", inter[i]->name.c_str(), "_preFil", "_rtSet");
    sets[i] = pipeline.findRenderTargetSet(name);
  }
  for (uint32_t s = 0; s < kShaders; ++s) {
    shaders[s] = services.acquireShader(kShaderNames[s]);
    if (shaders[s] == nullptr) {
      release(services);
      return KT_FAIL(KtErr::kFailed, "shadows: no pre-filter shader '%s'", kShaderNames[s]);
    }
    layouts[s] = services.createObject(KtRnShadowServices::kInputLayout, kQuadLayout, 6);
    bindings[s] = layouts[s] != nullptr ? services.createObject(KtRnShadowServices::kVertexBinding, kQuadLayout, 6)
                                        : nullptr;
    input[s] = services.findShaderParameter(shaders[s], "s_input");
    if (input[s] < 0) input[s] = services.findShaderParameter(shaders[s], "s_input");
    inputDim[s] = services.findShaderParameter(shaders[s], "s_inputDim");
  }
  sampler = services.createObject(KtRnShadowServices::kSampler, kLinearSampler, 8);
  for (uint32_t s = 0; s < kShaders; ++s)
    if (layouts[s] == nullptr || bindings[s] == nullptr || sampler == nullptr) {
      release(services);
      return KT_FAIL(KtErr::kFailed, "shadows: the device refused a pre-filter object");
    }
  return 0;
}

void KtRnShadowPreFilterPass::execute(KtRnShadowServices& services, const KtRenderTarget* source,
                                      KtRenderTargetSet* destination, uint32_t w, uint32_t h) const {
  const KtRenderTarget* sources[kShaders] = {source, targets[0], targets[1]};
  KtRenderTargetSet* destinations[kShaders] = {sets[0], sets[1], destination};
  for (uint32_t s = 0; s < kShaders; ++s) {
    if (sources[s] == nullptr || destinations[s] == nullptr) return;  // an intermediate the scripts left out
    const float sw = float(sources[s]->width), sh = float(sources[s]->height);
    KtRnShadowServices::QuadPass pass{destinations[s], shaders[s], bindings[s], layouts[s], sampler, input[s],
                                      inputDim[s], sources[s], w, h,
                                      {sw, sh, sw > 0.0f ? 1.0f / sw : 0.0f, sh > 0.0f ? 1.0f / sh : 0.0f}};
    services.drawQuad(pass);
  }
}

void KtRnShadowPreFilterPass::release(KtRnShadowServices& services) {
  for (uint32_t s = 0; s < kShaders; ++s) {
    if (bindings[s] != nullptr) services.destroyObject(KtRnShadowServices::kVertexBinding, bindings[s]);
    if (layouts[s] != nullptr) services.destroyObject(KtRnShadowServices::kInputLayout, layouts[s]);
    if (shaders[s] != nullptr) services.releaseShader(shaders[s]);
    bindings[s] = layouts[s] = shaders[s] = nullptr;
  }
  if (sampler != nullptr) services.destroyObject(KtRnShadowServices::kSampler, sampler);
  sampler = nullptr;
}

KtRnShadowPreFilter::~KtRnShadowPreFilter() { clear(); }

KtErrorCode KtRnShadowPreFilter::registerMap(KtShadowDescriptor& descriptor, uint32_t format, uint32_t width,
                                             uint32_t height, uint32_t mode) {
  if (mode != 1) return 0;
  descriptor.preFilterFormat = format;
  descriptor.preFilterWidth = quarter(width);
  descriptor.preFilterHeight = quarter(height);
  descriptor.preFilterMode = 1;
  descriptor.preFilterFlags = 257;
  return ensureIntermediates(2, format, descriptor.preFilterWidth, descriptor.preFilterHeight);
}

KtErrorCode KtRnShadowPreFilter::ensureIntermediates(uint32_t count, uint32_t format, uint32_t width,
                                                     uint32_t height) {
  uint32_t have = 0;
  for (uint32_t i = 0; i < m_intermediateCount; ++i) {
    const KtShadowIntermediateTarget& t = m_intermediates[i];
    if (t.format == format && t.width == width && t.height == height) ++have;
  }
  for (; have < count; ++have) {
    KT_FAIL_IF(m_intermediateCount == KtShadowDescriptorSet::kMaxIntermediates, KtErr::kNoMemory,
               "shadows: no room for another pre-filter intermediate");
    KtShadowIntermediateTarget& t = m_intermediates[m_intermediateCount++];
    t = KtShadowIntermediateTarget{};
    char name[32];
    std::snprintf(name, sizeof(name), "%s%i", "shadowInterm", int(m_intermediateCount));
    t.name = name;
    t.format = format;
    t.width = width;
    t.height = height;
  }
  return 0;
}

uint32_t KtRnShadowPreFilter::copyIntermediates(KtShadowIntermediateTarget* out, uint32_t max) const {
  const uint32_t n = m_intermediateCount < max ? m_intermediateCount : max;
  for (uint32_t i = 0; i < n; ++i) out[i] = m_intermediates[i];
  return n;
}

KtRnShadowPreFilterPass* KtRnShadowPreFilter::getPass(KtRenderPipeline& pipeline,
                                                      const KtShadowDescriptor& d) {
  if (d.preFilterMode == 0 || m_services == nullptr) return nullptr;
  for (uint32_t i = 0; i < m_passCount; ++i)
    if (m_passes[i]->matches(d.preFilterMode, d.format, d.width, d.height)) return m_passes[i];
  if (m_passCount == kMaxPasses) {
    (void)KT_FAIL(KtErr::kNoMemory, "shadows: no room for another pre-filter pass");
    return nullptr;
  }
  const KtShadowIntermediateTarget* found[2] = {};
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_intermediateCount && n < 2; ++i) {
    const KtShadowIntermediateTarget& t = m_intermediates[i];
    if (t.format == d.format && t.width == quarter(d.width) && t.height == quarter(d.height)) found[n++] = &t;
  }
  auto* pass = ktPoolNew<KtRnShadowPreFilterPass>(m_allocator, d.preFilterMode, d.format, d.width, d.height);
  if (pass == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "shadows: no memory for a pre-filter pass");
    return nullptr;
  }
  if (pass->create(*m_services, pipeline, found[0], found[1]) != 0) {
    ktPoolDelete(m_allocator, pass);
    return nullptr;
  }
  m_passes[m_passCount++] = pass;
  return pass;
}

KtErrorCode KtRnShadowPreFilter::createQuad() {
  if (m_quad != nullptr || m_services == nullptr) return 0;
  m_quad = makeQuad(*m_services);
  KT_FAIL_IF(m_quad == nullptr, KtErr::kFailed, "shadows: the device refused the pre-filter quad");
  return 0;
}

void KtRnShadowPreFilter::releasePasses() {
  for (uint32_t i = 0; i < m_passCount; ++i) {
    m_passes[i]->release(*m_services);
    ktPoolDelete(m_allocator, m_passes[i]);
    m_passes[i] = nullptr;
  }
  m_passCount = 0;
  if (m_quad != nullptr) m_services->destroyObject(KtRnShadowServices::kQuad, m_quad);
  m_quad = nullptr;
}

void KtRnShadowPreFilter::clear() {
  releasePasses();
  m_intermediateCount = 0;
}

const char* const KtRnShadowMaskPass::kCascadeNames[kHandlesPerCascade] = {
    "g_clip2Depth", "g_shadowPOI", "s_shadowCascade", "s_shadowCascade", "g_shadowMapDim",
    "g_shadowLinearizedDepthAdj"};

KtErrorCode KtRnShadowMaskPass::fail(const char* what) {
  release();
  return KT_FAIL(KtErr::kFailed, "shadows: mask pass: %s", what);
}

KtErrorCode KtRnShadowMaskPass::setup(KtRenderPipeline& pipeline, const KtShadowDescriptorSet& set) {
  release();
  if (m_services == nullptr) return KT_FAIL(KtErr::kFailed, "shadows: mask pass without services");
  KtRnShadowServices& services = *m_services;
  m_shader = services.acquireShader("shadow_mask");
  if (m_shader == nullptr) return fail("no shader 'shadow_mask'");
  static const uint32_t kMaskSampler[8] = {6, 3, 3, 3, 0, 1, 0, 1};
  m_sampler = services.createObject(KtRnShadowServices::kSampler, kMaskSampler, 8);
  if (m_sampler == nullptr) return fail("the device refused the mask sampler");
  if (services.hasParameter("s_shadowMask")) {
    services.bindSampler("s_shadowMask", m_sampler);
    if (pipeline.findRenderTarget(set.maskName.c_str()) == nullptr) return fail("no mask target");
    if (services.hasParameter("s_depthBuffer")) {
      if (services.findShaderParameter(m_shader, "s_depthBuffer") < 0) return fail("no depth-buffer sampler");
      services.bindSampler("s_depthBuffer", m_sampler);
    }
  }
  m_target = pipeline.findRenderTarget(set.maskName.c_str());
  char setName[64];
  std::snprintf(setName, sizeof(setName), "%s%s", set.maskName.c_str(), "_rtSet");
  m_set = pipeline.findRenderTargetSet(setName);
  m_reported = false;
  m_quad = makeQuad(services);
  m_layout = m_quad != nullptr ? services.createObject(KtRnShadowServices::kInputLayout, nullptr, 0) : nullptr;
  m_binding = m_layout != nullptr ? services.createObject(KtRnShadowServices::kVertexBinding, nullptr, 0) : nullptr;
  if (m_binding == nullptr) return fail("the device refused the quad");
  m_viewportDim = services.findShaderParameter(m_shader, "g_viewportDim");
  m_screenProj = services.findShaderParameter(m_shader, "g_screenProj");
  m_depthBuffer = services.findShaderParameter(m_shader, "s_depthBuffer");
  const uint32_t cascades = set.cascadeCount < kMaxCascades ? set.cascadeCount : kMaxCascades;
  m_handleCount = cascades * kHandlesPerCascade;
  for (uint32_t j = 0; j < cascades; ++j)
    for (uint32_t k = 0; k < kHandlesPerCascade; ++k) {
      char* name = m_names[j * kHandlesPerCascade + k];
      std::snprintf(name, sizeof(m_names[0]), "%s%i", kCascadeNames[k], int(j));
      m_handles[j * kHandlesPerCascade + k] = services.findShaderParameter(m_shader, name);
    }
  return 0;
}

void KtRnShadowMaskPass::release() {
  if (m_services != nullptr) {
    if (m_binding != nullptr) m_services->destroyObject(KtRnShadowServices::kVertexBinding, m_binding);
    if (m_layout != nullptr) m_services->destroyObject(KtRnShadowServices::kInputLayout, m_layout);
    if (m_quad != nullptr) m_services->destroyObject(KtRnShadowServices::kQuad, m_quad);
    if (m_sampler != nullptr) m_services->destroyObject(KtRnShadowServices::kSampler, m_sampler);
    if (m_shader != nullptr) m_services->releaseShader(m_shader);
  }
  m_binding = m_layout = m_quad = m_sampler = m_shader = nullptr;
  m_target = nullptr;
  m_set = nullptr;
  m_handleCount = 0;
}

bool KtRnShadowMaskPass::draw(const KtRnShadowConstantCollector& collector, uint32_t slots,
                              const KtRenderTarget* sceneDepth, const KtMatrix4& screenProj) {
  if (m_shader == nullptr || m_services == nullptr || m_target == nullptr || m_set == nullptr) {
    if (!m_reported) KtLog::outputArgs("RENDER", "shadows: the mask has no shader, target or set; not drawn\n");
    m_reported = true;
    return false;
  }
  using Pass = KtRnShadowServices::FullScreenPass;
  Pass pass;
  pass.destination = m_set;
  pass.shader = m_shader;
  pass.textures[pass.textureCount++] = Pass::Texture{m_depthBuffer, sceneDepth};
  const float w = float(m_target->width), h = float(m_target->height);
  const float viewport[4] = {w, h, w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f};
  pass.constants[pass.constantCount++] = Pass::Constant{m_viewportDim, true, viewport, 1};
  pass.constants[pass.constantCount++] = Pass::Constant{m_screenProj, false, &screenProj.col[0].x, 4};
  // cascades are the collector's orthographic slots, in order; spots come before them
  uint32_t cascade = 0;
  for (uint32_t slot = 0; slot < slots && slot < KtRnShadowConstantCollector::kSlots; ++slot) {
    if (collector.kinds[slot] != KtRnShadowConstantCollector::kOrtho) continue;
    if (cascade * kHandlesPerCascade >= m_handleCount) break;
    const int32_t* h6 = &m_handles[cascade * kHandlesPerCascade];
    pass.textures[pass.textureCount++] = Pass::Texture{h6[2], collector.textures[slot]};
    pass.constants[pass.constantCount++] = Pass::Constant{h6[0], false, &collector.clipToDepth[slot].col[0].x, 4};
    pass.constants[pass.constantCount++] = Pass::Constant{h6[1], false, &collector.vertex.pointOfInterest[slot].x, 1};
    pass.constants[pass.constantCount++] = Pass::Constant{h6[4], false, &collector.pixel.dimensions[slot].x, 1};
    pass.constants[pass.constantCount++] = Pass::Constant{h6[5], false, &collector.pixel.depth[slot].x, 1};
    ++cascade;
  }
  m_services->drawFullScreen(pass);
  return true;
}

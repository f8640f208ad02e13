// The companions of the shadow system that prepare full-screen work on shadow maps: the
// pre-filter (quarter-size intermediates and one blur pass per map shape) and the screen-space
// shadow mask's shader set-up.
#pragma once

#include "base/core/kt_error.h"
#include "render/shadows/kt_rn_shadow_services.h"
#include "render/shadows/kt_shadow_settings.h"

#include <cstdint>

class KtIAllocPool;
class KtRenderPipeline;
class KtRnShadowConstantCollector;
struct KtMatrix4;

// Copies a linear map into an intermediate, then blurs horizontally and vertically into the
// map's pre-filtered set.
class KtRnShadowPreFilterPass {
public:
  static constexpr uint32_t kShaders = 3;
  static const char* const kShaderNames[kShaders];

  KtRnShadowPreFilterPass(uint32_t mode, uint32_t format, uint32_t width, uint32_t height)
      : mode(mode), format(format), width(width), height(height) {}
  // Shaders, layouts, bindings and the sampler; 88 (everything made released) when one is missing.
  [[nodiscard]] KtErrorCode create(KtRnShadowServices& services, KtRenderPipeline& pipeline,
                                   const KtShadowIntermediateTarget* first, const KtShadowIntermediateTarget* second);
  // The three sub-passes: map -> intermediate 1 -> intermediate 2 -> destination.
  void execute(KtRnShadowServices& services, const KtRenderTarget* source, KtRenderTargetSet* destination,
               uint32_t width, uint32_t height) const;
  void release(KtRnShadowServices& services);
  bool matches(uint32_t m, uint32_t f, uint32_t w, uint32_t h) const {
    return mode == m && format == f && width == w && height == h;
  }

  uint32_t mode;
  uint32_t format;
  uint32_t width;
  uint32_t height;
  void* shaders[kShaders] = {};
  KtRenderTarget* targets[2] = {};
  KtRenderTargetSet* sets[2] = {};
  void* layouts[kShaders] = {};
  void* bindings[kShaders] = {};
  void* sampler = nullptr;
  int32_t input[kShaders] = {-1, -1, -1};
  int32_t inputDim[kShaders] = {-1, -1, -1};
};

class KtRnShadowPreFilter {
public:
  static constexpr uint32_t kMaxPasses = 4;
  static constexpr uint32_t kQuadStride = 8;

  KtRnShadowPreFilter(KtIAllocPool* allocator, KtRnShadowServices* services)
      : m_allocator(allocator), m_services(services) {}
  ~KtRnShadowPreFilter();
  KtRnShadowPreFilter(const KtRnShadowPreFilter&) = delete;
  KtRnShadowPreFilter& operator=(const KtRnShadowPreFilter&) = delete;

  // Mode 1 only: the descriptor's pre-filter fields (a quarter of the size, truncated) and two
  // intermediates of that shape; 12 when the intermediate list is full.
  [[nodiscard]] KtErrorCode registerMap(KtShadowDescriptor& descriptor, uint32_t format, uint32_t width,
                                        uint32_t height, uint32_t mode);
  // Appends "shadowInterm" + (size + 1) until count of that shape are listed.
  [[nodiscard]] KtErrorCode ensureIntermediates(uint32_t count, uint32_t format, uint32_t width, uint32_t height);
  // The listed records in order; the number copied.
  uint32_t copyIntermediates(KtShadowIntermediateTarget* out, uint32_t max) const;
  // The pass of the descriptor's shape, made on first request; null for mode 0 or on failure.
  KtRnShadowPreFilterPass* getPass(KtRenderPipeline& pipeline, const KtShadowDescriptor& descriptor);
  [[nodiscard]] KtErrorCode createQuad();
  // Releases the passes and the quad. The intermediates stay: they come from the settings, and
  // the next binding's passes need them.
  void releasePasses();
  // The passes and the intermediates.
  void clear();

  uint32_t passCount() const { return m_passCount; }
  uint32_t intermediateCount() const { return m_intermediateCount; }
  const KtShadowIntermediateTarget& intermediate(uint32_t i) const { return m_intermediates[i]; }
  void* quad() const { return m_quad; }

private:
  KtIAllocPool* m_allocator;
  KtRnShadowServices* m_services;
  KtRnShadowPreFilterPass* m_passes[kMaxPasses] = {};
  uint32_t m_passCount = 0;
  KtShadowIntermediateTarget m_intermediates[KtShadowDescriptorSet::kMaxIntermediates];
  uint32_t m_intermediateCount = 0;
  void* m_quad = nullptr;
};

// The screen-space mask's shader pair, sampler bindings, quad and per-cascade constant handles.
// The shadow system never draws the mask: a pipeline scene does, with what this sets up.
// The mask is white where lit, black in shadow.
class KtRnShadowMaskPass {
public:
  static constexpr uint32_t kHandlesPerCascade = 6;
  static constexpr uint32_t kMaxCascades = 4;
  static const char* const kCascadeNames[kHandlesPerCascade];

  explicit KtRnShadowMaskPass(KtRnShadowServices* services) : m_services(services) {}
  ~KtRnShadowMaskPass() { release(); }
  KtRnShadowMaskPass(const KtRnShadowMaskPass&) = delete;
  KtRnShadowMaskPass& operator=(const KtRnShadowMaskPass&) = delete;

  // 88, with everything made released, for a missing shader, mask target or depth-buffer
  // sampler, or an object the device refuses.
  [[nodiscard]] KtErrorCode setup(KtRenderPipeline& pipeline, const KtShadowDescriptorSet& set);
  void release();
  // Into the mask target's set ("shadowMask_rtSet"): each pixel of the receiving scene's depth
  // back to the world through screenProj (its inverse view-projection), then through the
  // cascades among the collector's first slots. False (logged once) when there is nothing to
  // draw into.
  bool draw(const KtRnShadowConstantCollector& collector, uint32_t slots, const KtRenderTarget* sceneDepth,
            const KtMatrix4& screenProj);

  uint32_t handleCount() const { return m_handleCount; }
  int32_t handle(uint32_t cascade, uint32_t which) const { return m_handles[cascade * kHandlesPerCascade + which]; }
  const char* handleName(uint32_t cascade, uint32_t which) const {
    return m_names[cascade * kHandlesPerCascade + which];
  }
  bool isSetUp() const { return m_shader != nullptr; }

private:
  KtErrorCode fail(const char* what);

  KtRnShadowServices* m_services;
  void* m_shader = nullptr;
  void* m_sampler = nullptr;
  void* m_quad = nullptr;
  void* m_layout = nullptr;
  void* m_binding = nullptr;
  int32_t m_viewportDim = -1;
  int32_t m_screenProj = -1;
  int32_t m_depthBuffer = -1;
  KtRenderTarget* m_target = nullptr;
  KtRenderTargetSet* m_set = nullptr;
  bool m_reported = false;
  int32_t m_handles[kMaxCascades * kHandlesPerCascade] = {};
  char m_names[kMaxCascades * kHandlesPerCascade][40] = {};
  uint32_t m_handleCount = 0;
};

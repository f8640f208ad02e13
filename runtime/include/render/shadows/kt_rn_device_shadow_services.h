// The shadow system's services on the graphics device: shader pairs by name from the resource
// registry, samplers, the full-screen quad, the receivers' constant blocks, and the quad passes
// drawn on the device.
#pragma once

#include "render/shadows/kt_rn_shadow_services.h"

#include <cstdint>

class KtGfx;
class KtGfxBlendState;
class KtGfxBoundVertexShader;
class KtGfxConstantBlock;
class KtGfxDepthStencilState;
class KtGfxRasteriserState;
class KtGfxVertexBuffer;
class KtGfxVertexLayout;
class KtRnParameterScopeManager;
class KtRnResourceRegistry;
class KtRnShaderResource;

class KtRnDeviceShadowServices final : public KtRnShadowServices {
public:
  // Any of the three may be null: then shaders, parameters or device objects are not found.
  KtRnDeviceShadowServices(KtRnResourceRegistry* registry, KtRnParameterScopeManager* scopes, KtGfx* device)
      : m_registry(registry), m_scopes(scopes), m_device(device) {}
  ~KtRnDeviceShadowServices() override;
  KtRnDeviceShadowServices(const KtRnDeviceShadowServices&) = delete;
  KtRnDeviceShadowServices& operator=(const KtRnDeviceShadowServices&) = delete;

  void* acquireShader(const char* name) override;
  void releaseShader(void* shader) override;
  // A pixel sampler's unit, else a pixel constant's register, else a vertex constant's.
  int32_t findShaderParameter(void* shader, const char* name) override;
  void* createObject(ObjectKind kind, const uint32_t* words, uint32_t count) override;
  void destroyObject(ObjectKind kind, void* object) override;
  bool hasParameter(const char* name) override;
  // Maps are sampled through the symbols' own samplers: nothing to bind.
  void bindSampler(const char*, void*) override {}
  // Into the destination's first colour target at its own size (an intermediate is a quarter
  // of the map), depth and blending off.
  void drawQuad(const QuadPass& pass) override;
  // Into the destination's first colour target at its own size, each texture on its unit (a
  // depth texture as depth), the constants into their stages.
  void drawFullScreen(const FullScreenPass& pass) override;

  uint32_t liveShaders() const;

private:
  static constexpr uint32_t kShaders = 8;
  static constexpr uint32_t kSpare = 8;
  // A shader pair bound to the quad's float2 position.
  struct Shader {
    KtRnShaderResource* resource = nullptr;
    KtGfxVertexLayout* layout = nullptr;
    KtGfxBoundVertexShader* bound = nullptr;
    uint32_t users = 0;
  };
  struct Spare {
    KtGfxConstantBlock* blocks[kSpare] = {};
    uint32_t count = 0;
  };
  void* createConstantBlock(uint32_t size);
  void destroyConstantBlock(KtGfxConstantBlock* block);
  void destroyBlock(KtGfxConstantBlock* block);
  void dropShader(Shader& shader);
  [[nodiscard]] bool makeStates();
  // The quad's shader, target and states; false (logged) when something is missing.
  [[nodiscard]] bool beginQuad(const Shader* shader, KtRenderTargetSet* destination);
  void reportOnce(const char* what);

  KtRnResourceRegistry* m_registry;
  KtRnParameterScopeManager* m_scopes;
  KtGfx* m_device;
  Shader m_shaders[kShaders];
  Spare m_spare[2];
  KtGfxVertexBuffer* m_quad = nullptr;
  KtGfxDepthStencilState* m_depth = nullptr;
  KtGfxBlendState* m_blend = nullptr;
  KtGfxRasteriserState* m_rasteriser = nullptr;
  bool m_reported = false;  // a pass that cannot be drawn is logged once
};

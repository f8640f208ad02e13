// A plain material of the sky, sun or rain: a GLSL ES shader pair from the sample data, its vertex
// layout and fixed states (drawn at or behind what is already there, never writing depth), and
// its constants found by name.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxBlendState;
class KtGfxBoundVertexShader;
class KtGfxDepthStencilState;
class KtGfxPixelShader;
class KtGfxRasteriserState;
class KtGfxVertexLayout;
class KtGfxVertexShader;
struct KtGfxVertexElement;

class EnvironmentMaterial {
public:
  struct Source {
    const char* vertex = nullptr;
    uint32_t vertexLength = 0;
    const char* pixel = nullptr;
    uint32_t pixelLength = 0;
  };

  explicit EnvironmentMaterial(KtGfx& device) : m_device(device) {}
  ~EnvironmentMaterial();
  EnvironmentMaterial(const EnvironmentMaterial&) = delete;
  EnvironmentMaterial& operator=(const EnvironmentMaterial&) = delete;

  // 14 when a shader does not build or the device refuses the layout or a state; alphaBlend
  // mixes by the pixel's alpha, else the pixel replaces what is there.
  [[nodiscard]] KtErrorCode create(const Source& source, const KtGfxVertexElement* elements, uint32_t elementCount,
                                   bool alphaBlend);
  // -1 when the stage does not have it (the shader compiler drops unused constants).
  int32_t vertexConstant(const char* name) const;
  int32_t pixelConstant(const char* name) const;
  // The shaders, layout and states for the draws that follow.
  void bind() const;

private:
  KtGfx& m_device;
  KtGfxVertexShader* m_vertex = nullptr;
  KtGfxPixelShader* m_pixel = nullptr;
  KtGfxVertexLayout* m_layout = nullptr;
  KtGfxBoundVertexShader* m_bound = nullptr;
  KtGfxBlendState* m_blend = nullptr;
  KtGfxRasteriserState* m_rasteriser = nullptr;
  KtGfxDepthStencilState* m_depth = nullptr;
};

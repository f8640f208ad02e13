// A plain material drawn straight through the device (sky, sun, rain, ribbons): a GLSL ES shader
// pair from the sample data, its vertex layout and fixed states (never writing depth), and its
// constants found by name.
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

class PlainMaterial {
public:
  struct Source {
    const char* vertex = nullptr;
    uint32_t vertexLength = 0;
    const char* pixel = nullptr;
    uint32_t pixelLength = 0;
  };

  explicit PlainMaterial(KtGfx& device) : m_device(device) {}
  ~PlainMaterial();
  PlainMaterial(const PlainMaterial&) = delete;
  PlainMaterial& operator=(const PlainMaterial&) = delete;

  // 14 when a shader does not build or the device refuses the layout or a state; alphaBlend
  // mixes by the pixel's alpha, else the pixel replaces what is there; depthTest draws only at
  // or in front of what the scene drew.
  [[nodiscard]] KtErrorCode create(const Source& source, const KtGfxVertexElement* elements, uint32_t elementCount,
                                   bool alphaBlend, bool depthTest);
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

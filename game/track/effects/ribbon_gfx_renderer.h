// Draws ribbons straight through the graphics device with the plain ribbon shader (data/shaders),
// until ribbon materials come from the renderer's material resources: one dynamic vertex buffer
// for the vertex ranges, the point ring as a uniform array, alpha blended without depth.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "track/effects/ribbon_manager.h"
#include "track/plain_material.h"

class KtGfx;
class KtGfxVertexBuffer;

class RibbonGfxRenderer : public RibbonDrawTarget {
public:
  static constexpr uint32_t kMaxPoints = 32;      // the shader's ring: two vec4 a point
  static constexpr uint32_t kMaxVertices = 4096;  // a draw's vertex range

  explicit RibbonGfxRenderer(KtGfx& device) : m_device(device), m_material(device) {}
  ~RibbonGfxRenderer() override;
  RibbonGfxRenderer(const RibbonGfxRenderer&) = delete;
  RibbonGfxRenderer& operator=(const RibbonGfxRenderer&) = delete;

  // The shader sources (GLSL ES 1.0); 14 when the device refuses a shader, buffer or state.
  [[nodiscard]] KtErrorCode initialise(const char* vertexSource, uint32_t vertexLength, const char* pixelSource,
                                       uint32_t pixelLength);
  void setViewProjection(const KtMatrix4& viewProjection) { m_viewProjection = viewProjection; }
  // A ring longer than the shader's array, or a longer vertex range, is not drawn.
  void draw(const RibbonDrawCall& call) override;
  uint32_t getDrawCount() const { return m_draws; }

private:
  KtGfx& m_device;
  PlainMaterial m_material;
  KtGfxVertexBuffer* m_buffer = nullptr;
  int32_t m_points = -1, m_uvScroll = -1, m_orientation = -1, m_viewProjectionIndex = -1;
  KtMatrix4 m_viewProjection;
  uint32_t m_draws = 0;
};

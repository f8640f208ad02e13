// Draws ribbons with the plain ribbon material of the renderer's resources: its list binds the
// program and the states (alpha blended without depth), one dynamic vertex buffer takes the
// vertex ranges, and the point ring, scroll and orientation go to the parameters the type names.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "track/effects/effect_material.h"
#include "track/effects/ribbon_manager.h"

class KtGfx;
class KtGfxVertexBuffer;
class KtRnMaterialResource;

class RibbonGfxRenderer : public RibbonDrawTarget {
public:
  static constexpr uint32_t kMaxPoints = 32;      // the shader's ring: two vec4 a point
  static constexpr uint32_t kMaxVertices = 4096;  // a draw's vertex range

  explicit RibbonGfxRenderer(KtGfx& device) : m_device(device) {}
  ~RibbonGfxRenderer() override;
  RibbonGfxRenderer(const RibbonGfxRenderer&) = delete;
  RibbonGfxRenderer& operator=(const RibbonGfxRenderer&) = delete;

  // The ribbon material (EffectMaterial::kRibbon); 14 without one or when the device refuses the buffer.
  [[nodiscard]] KtErrorCode initialise(KtRnMaterialResource* material);
  void setViewProjection(const KtMatrix4& viewProjection) { m_viewProjection = viewProjection; }
  // With the call's material when its template named one, else the one given above. A ring
  // longer than the shader's array, or a longer vertex range, is not drawn.
  void draw(const RibbonDrawCall& call) override;
  uint32_t getDrawCount() const { return m_draws; }

private:
  // Binds material and finds its parameters unless it is the one bound last.
  void select(const KtRnMaterialResource* material);

  KtGfx& m_device;
  const KtRnMaterialResource* m_default = nullptr;
  EffectMaterial m_material;
  KtGfxVertexBuffer* m_buffer = nullptr;
  int32_t m_points = -1, m_uvScroll = -1, m_orientation = -1, m_viewProjectionIndex = -1;
  KtMatrix4 m_viewProjection;
  uint32_t m_draws = 0;
};

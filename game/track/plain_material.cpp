/*
 * Builds one fixed set of pipeline objects, two shaders, a vertex layout and three states, and
 * later sets them on the device together. create must succeed before bind is of use. Whatever
 * create made before failing stays in the members, and the destructor hands it back, so a failed
 * create needs no clean-up by the caller.
 */
#include "track/plain_material.h"

#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"

// The bound shader goes first because it was made from the layout and the vertex shader.
PlainMaterial::~PlainMaterial() {
  // every destroy accepts null
  (void)m_device.destroyBoundVertexShader(m_bound);
  (void)m_device.destroyVertexLayout(m_layout);
  (void)m_device.destroyPixelShader(m_pixel);
  (void)m_device.destroyVertexShader(m_vertex);
  (void)m_device.destroyBlendState(m_blend);
  (void)m_device.destroyRasteriserState(m_rasteriser);
  (void)m_device.destroyDepthStencilState(m_depth);
}

KtErrorCode PlainMaterial::create(const Source& source, const KtGfxVertexElement* elements, uint32_t elementCount,
                                  bool alphaBlend, bool depthTest) {
  m_vertex = m_device.createVertexShader(source.vertex, source.vertexLength);
  m_pixel = m_device.createPixelShader(source.pixel, source.pixelLength);
  KT_FAIL_IF(m_vertex == nullptr || m_pixel == nullptr, KtErr::kMissingObject, "plain material: a shader did not build");
  m_layout = m_device.createVertexLayout(elements, elementCount, m_vertex);
  // Without a layout m_bound stays null, so the check at the end reports either failure.
  m_bound = m_layout != nullptr ? m_device.createBoundVertexShader(m_vertex, m_layout) : nullptr;
  KtGfxBlendDesc blend;
  // Colour and alpha use the same factors: a pixel of alpha 0.25 is weighted by 0.25 and what is
  // already drawn by 0.75.
  if (alphaBlend) {
    blend.blendEnable = 1;
    blend.source = blend.alphaSource = kGfxBlendSrcAlpha;
    blend.destination = blend.alphaDestination = kGfxBlendInvSrcAlpha;
  }
  m_blend = m_device.createBlendState(&blend);
  KtGfxRasteriserDesc rasteriser;  // both faces: grids, quads and strips are seen from either side
  m_rasteriser = m_device.createRasteriserState(&rasteriser);
  KtGfxDepthStencilDesc depth;  // written never: drawn after the scene
  depth.depthWrite = 0;
  depth.depthTest = depthTest ? 1 : 0;
  m_depth = m_device.createDepthStencilState(&depth);
  KT_FAIL_IF(!m_bound || !m_blend || !m_rasteriser || !m_depth, KtErr::kMissingObject,
             "plain material: the device refused the layout or a state");
  return 0;
}

int32_t PlainMaterial::vertexConstant(const char* name) const { return m_vertex != nullptr ? m_vertex->findConstant(name) : -1; }

int32_t PlainMaterial::pixelConstant(const char* name) const { return m_pixel != nullptr ? m_pixel->findConstant(name) : -1; }

void PlainMaterial::bind() const {
  (void)m_device.setBoundVertexShader(m_bound);
  (void)m_device.setPixelShader(m_pixel);
  (void)m_device.setBlendState(m_blend, nullptr);
  (void)m_device.setRasteriserState(m_rasteriser);
  (void)m_device.setDepthStencilState(m_depth, 0);
}

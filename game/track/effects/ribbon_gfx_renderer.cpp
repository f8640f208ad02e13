// Ribbon draws through the graphics device.
#include "track/effects/ribbon_gfx_renderer.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"

#include <cstring>

RibbonGfxRenderer::~RibbonGfxRenderer() {
  // every destroy accepts null
  (void)m_device.destroyVertexBuffer(m_buffer);
  (void)m_device.destroyBoundVertexShader(m_bound);
  (void)m_device.destroyVertexLayout(m_layout);
  (void)m_device.destroyPixelShader(m_pixel);
  (void)m_device.destroyVertexShader(m_vertex);
  (void)m_device.destroyBlendState(m_blend);
  (void)m_device.destroyRasteriserState(m_rasteriser);
  (void)m_device.destroyDepthStencilState(m_depth);
}

KtErrorCode RibbonGfxRenderer::initialise(const char* vertexSource, uint32_t vertexLength, const char* pixelSource,
                                          uint32_t pixelLength) {
  m_vertex = m_device.createVertexShader(vertexSource, vertexLength);
  m_pixel = m_device.createPixelShader(pixelSource, pixelLength);
  KT_FAIL_IF(m_vertex == nullptr || m_pixel == nullptr, KtErr::kMissingObject, "ribbons: the ribbon shader did not build");
  const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                                         {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat4, 16, 1},
                                         {0, kGfxSemanticColour, 0, kGfxVertexFloat1, 32, 1}};
  m_layout = m_device.createVertexLayout(elements, 3, m_vertex);
  m_bound = m_layout != nullptr ? m_device.createBoundVertexShader(m_vertex, m_layout) : nullptr;
  KtGfxVertexBufferDesc buffer;
  buffer.byteSize = kMaxVertices * sizeof(RibbonVertex);
  buffer.flags = 1;  // dynamic: refilled for every draw
  m_buffer = m_device.createVertexBuffer(&buffer, nullptr);
  KtGfxBlendDesc blend;
  blend.blendEnable = 1;
  blend.source = blend.alphaSource = kGfxBlendSrcAlpha;
  blend.destination = blend.alphaDestination = kGfxBlendInvSrcAlpha;
  m_blend = m_device.createBlendState(&blend);
  KtGfxRasteriserDesc rasteriser;  // both faces: a strip turns as its emitter turns
  m_rasteriser = m_device.createRasteriserState(&rasteriser);
  KtGfxDepthStencilDesc depth;
  depth.depthWrite = 0;
  depth.depthTest = 0;
  m_depth = m_device.createDepthStencilState(&depth);
  KT_FAIL_IF(!m_bound || !m_buffer || !m_blend || !m_rasteriser || !m_depth, KtErr::kMissingObject,
             "ribbons: the device refused the ribbon's layout, buffer or states");
  m_points = m_vertex->findConstant("m_ribbonPoints");
  m_uvScroll = m_vertex->findConstant("m_uvScroll");
  m_orientation = m_vertex->findConstant("m_ribbonOrientation");
  m_viewProjectionIndex = m_vertex->findConstant("g_viewProjection");
  return 0;
}

void RibbonGfxRenderer::draw(const RibbonDrawCall& call) {
  if (m_buffer == nullptr || call.vertexCount < 3 || call.vertexCount > kMaxVertices) return;
  // The ring, oldest first, as the shader's array.
  RibbonPoint ring[kMaxPoints];
  const uint32_t total = (call.points[0].bytes + call.points[1].bytes) / static_cast<uint32_t>(sizeof(RibbonPoint));
  if (total > kMaxPoints) return;  // longer than the shader's array
  uint32_t n = 0;
  for (const RibbonPointHistory::Range& range : call.points)
    for (uint32_t i = 0; i < range.bytes / sizeof(RibbonPoint); ++i) ring[n++] = range.start[i];
  KtGfxMapRequest request;
  request.buffer = m_buffer;
  KtGfxMappedVertexBuffer* mapping = m_device.mapVertexBuffer(&request);
  if (mapping == nullptr) return;
  std::memcpy(mapping->getData(), call.vertices + call.firstVertex, call.vertexCount * sizeof(RibbonVertex));
  (void)m_device.unmapVertexBuffer(mapping);
  float uvScroll[4] = {call.uvScroll[0], call.uvScroll[1], static_cast<float>(n - 1), call.uvScroll[3]};
  (void)m_device.setBoundVertexShader(m_bound);
  (void)m_device.setPixelShader(m_pixel);
  (void)m_device.setVertexBuffer(0, m_buffer, sizeof(RibbonVertex), 0);
  (void)m_device.setBlendState(m_blend, nullptr);
  (void)m_device.setRasteriserState(m_rasteriser);
  (void)m_device.setDepthStencilState(m_depth, 0);
  (void)m_device.setPrimitiveTopology(kGfxTriangleStrip);
  if (m_viewProjectionIndex >= 0) (void)m_device.setVSConstant(m_viewProjectionIndex, &m_viewProjection, 4);
  if (m_points >= 0) (void)m_device.setVSConstant(m_points, ring, n * 2);
  if (m_uvScroll >= 0) (void)m_device.setVSConstant(m_uvScroll, uvScroll, 1);
  if (m_orientation >= 0) (void)m_device.setVSConstant(m_orientation, call.orientation, 1);
  (void)m_device.draw(0, call.vertexCount - 2);
  ++m_draws;
}

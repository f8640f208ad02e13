// Ribbon draws through the graphics device.
#include "track/effects/ribbon_gfx_renderer.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"

#include <cstring>

RibbonGfxRenderer::~RibbonGfxRenderer() { (void)m_device.destroyVertexBuffer(m_buffer); }  // accepts null

KtErrorCode RibbonGfxRenderer::initialise(const char* vertexSource, uint32_t vertexLength, const char* pixelSource,
                                          uint32_t pixelLength) {
  const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                                         {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat4, 16, 1},
                                         {0, kGfxSemanticColour, 0, kGfxVertexFloat1, 32, 1}};
  // alpha blended, both faces (a strip turns as its emitter turns), without depth
  const PlainMaterial::Source source{vertexSource, vertexLength, pixelSource, pixelLength};
  if (KtErrorCode code = m_material.create(source, elements, 3, true, false))
    return KT_FAIL(code, "ribbons: the ribbon material is not made");
  KtGfxVertexBufferDesc buffer;
  buffer.byteSize = kMaxVertices * sizeof(RibbonVertex);
  buffer.flags = 1;  // dynamic: refilled for every draw
  m_buffer = m_device.createVertexBuffer(&buffer, nullptr);
  KT_FAIL_IF(m_buffer == nullptr, KtErr::kMissingObject, "ribbons: the device refused the ribbon's buffer");
  m_points = m_material.vertexConstant("m_ribbonPoints");
  m_uvScroll = m_material.vertexConstant("m_uvScroll");
  m_orientation = m_material.vertexConstant("m_ribbonOrientation");
  m_viewProjectionIndex = m_material.vertexConstant("g_viewProjection");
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
  m_material.bind();
  (void)m_device.setVertexBuffer(0, m_buffer, sizeof(RibbonVertex), 0);
  (void)m_device.setPrimitiveTopology(kGfxTriangleStrip);
  if (m_viewProjectionIndex >= 0) (void)m_device.setVSConstant(m_viewProjectionIndex, &m_viewProjection, 4);
  if (m_points >= 0) (void)m_device.setVSConstant(m_points, ring, n * 2);
  if (m_uvScroll >= 0) (void)m_device.setVSConstant(m_uvScroll, uvScroll, 1);
  if (m_orientation >= 0) (void)m_device.setVSConstant(m_orientation, call.orientation, 1);
  (void)m_device.draw(0, call.vertexCount - 2);
  ++m_draws;
}

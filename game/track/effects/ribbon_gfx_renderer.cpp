// Ribbon draws through the ribbon material.
#include "track/effects/ribbon_gfx_renderer.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"

#include <cstring>

RibbonGfxRenderer::~RibbonGfxRenderer() { (void)m_device.destroyVertexBuffer(m_buffer); }  // accepts null

KtErrorCode RibbonGfxRenderer::initialise(KtRnMaterialResource* material) {
  KT_FAIL_IF(material == nullptr, KtErr::kMissingObject, "ribbons: no ribbon material");
  // Kept for draws whose call names no material.
  m_default = material;
  select(material);
  KtGfxVertexBufferDesc buffer;
  buffer.byteSize = kMaxVertices * sizeof(RibbonVertex);
  buffer.flags = 1;  // dynamic: refilled for every draw
  // A repeated initialise changes the material but keeps the buffer.
  if (m_buffer == nullptr) m_buffer = m_device.createVertexBuffer(&buffer, nullptr);
  KT_FAIL_IF(m_buffer == nullptr, KtErr::kMissingObject, "ribbons: the device refused the ribbon's buffer");
  return 0;
}

// Parameter locations belong to one material, so they are looked up again on each change, while
// consecutive draws with the same material skip the search.
void RibbonGfxRenderer::select(const KtRnMaterialResource* material) {
  if (material == m_material.get()) return;
  m_material.use(material);
  m_points = m_material.location("m_ribbonPoints");
  m_uvScroll = m_material.location("m_uvScroll");
  m_orientation = m_material.location("m_ribbonOrientation");
  m_viewProjectionIndex = m_material.location("g_viewProjection");
}

void RibbonGfxRenderer::draw(const RibbonDrawCall& call) {
  // Fewer than three vertices make no triangle, and more than kMaxVertices would overrun the
  // buffer.
  if (m_buffer == nullptr || call.vertexCount < 3 || call.vertexCount > kMaxVertices) return;
  // The ring, oldest first, as the shader's array.
  RibbonPoint ring[kMaxPoints];
  // The history comes as two ranges because a ring may wrap. At two vec4 (32 bytes) a point,
  // ranges of 96 and 64 bytes give 3 + 2 = 5 points.
  const uint32_t total = (call.points[0].bytes + call.points[1].bytes) / static_cast<uint32_t>(sizeof(RibbonPoint));
  if (total > kMaxPoints) return;  // longer than the shader's array
  uint32_t n = 0;
  for (const RibbonPointHistory::Range& range : call.points)
    for (uint32_t i = 0; i < range.bytes / sizeof(RibbonPoint); ++i) ring[n++] = range.start[i];
  KtGfxMapRequest request;
  request.buffer = m_buffer;
  KtGfxMappedVertexBuffer* mapping = m_device.mapVertexBuffer(&request);
  if (mapping == nullptr) return;
  // The range is copied to the start of the buffer, so the draw begins at vertex 0 and not at
  // firstVertex.
  std::memcpy(mapping->getData(), call.vertices + call.firstVertex, call.vertexCount * sizeof(RibbonVertex));
  (void)m_device.unmapVertexBuffer(mapping);
  // The third component is replaced by the index of the newest point, 4 for a ring of 5.
  float uvScroll[4] = {call.uvScroll[0], call.uvScroll[1], static_cast<float>(n - 1), call.uvScroll[3]};
  select(call.material != nullptr ? static_cast<const KtRnMaterialResource*>(call.material) : m_default);
  if (m_material.bind(m_device) != 0) return;
  (void)m_device.setVertexBuffer(0, m_buffer, sizeof(RibbonVertex), 0);
  (void)m_device.setPrimitiveTopology(kGfxTriangleStrip);
  EffectMaterial::set(m_device, m_viewProjectionIndex, &m_viewProjection, 4);
  // Counted in vec4, two a point, so 5 points send 10.
  EffectMaterial::set(m_device, m_points, ring, n * 2);
  EffectMaterial::set(m_device, m_uvScroll, uvScroll, 1);
  EffectMaterial::set(m_device, m_orientation, call.orientation, 1);
  (void)m_device.draw(0, call.vertexCount - 2);
  // Calls that returned early are not counted.
  ++m_draws;
}

// Skid-mark and blob drawing through their materials.
#include "track/effects/skid_marks_drawing.h"

#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_types.h"
#include "track/effects/skid_marks_renderer.h"

namespace {
// Draws skid-mark strips and blobs from two small static vertex buffers, with the real geometry
// passed as material parameters on each draw. create has to succeed first: it binds the materials,
// fills the buffers and looks up the parameter locations that drawStrip and drawBlob then use.
// Until then, and after release, both draw calls return 0 without drawing.
constexpr uint32_t kStripVertices = 2 * SkidMarkStrip::kMaxPoints;  // 29 segments of two triangles
} // namespace

SkidMarksDrawing::~SkidMarksDrawing() { release(); }

// mapping and tintColour are looked up with an extra 1, and drawBlob passes the same 1 when it
// sets them; the two places must agree.
void SkidMarksDrawing::BlobLook::use(const KtRnMaterialResource* m) {
  material.use(m);
  center = material.location("center");
  tangent = material.location("tangent");
  binormal = material.location("binormal");
  viewProj = material.location("m_viewProj");
  mapping = material.location("mapping", 1);
  tint = material.location("tintColour", 1);
}

// Releasing first lets create be called again without leaking the earlier buffers. blobSc may be
// null, and blobs are then drawn with the plain look.
KtErrorCode SkidMarksDrawing::create(KtRnMaterialResource* strip, KtRnMaterialResource* blob, KtRnMaterialResource* blobSc) {
  release();
  KT_FAIL_IF(strip == nullptr || blob == nullptr, KtErr::kMissingObject, "SkidMarksDrawing: no skid-mark or blob material");
  m_strip.use(strip);
  m_blobs[0].use(blob);
  m_blobs[1].use(blobSc);
  // Each strip vertex carries only its index into the point pairs.
  float indices[kStripVertices];
  for (uint32_t i = 0; i < kStripVertices; ++i) indices[i] = static_cast<float>(i);
  // Four x, y corners in triangle-strip order, so two triangles cover the square from -1 to 1.
  const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
  KtGfxVertexBufferDesc desc;
  KtGfxInitialData data;
  desc.byteSize = sizeof(indices);
  data.data = indices;
  m_stripBuffer = m_device.createVertexBuffer(&desc, &data);
  desc.byteSize = sizeof(corners);
  data.data = corners;
  m_blobBuffer = m_device.createVertexBuffer(&desc, &data);
  // One buffer may exist while the other was refused; release frees whichever was made and unsets
  // the materials too.
  if (m_stripBuffer == nullptr || m_blobBuffer == nullptr) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "SkidMarksDrawing: the device refused a buffer");
  }
  m_points = m_strip.location("m_points");
  m_alphaFade = m_strip.location("m_alphaFade");
  m_stripViewProj = m_strip.location("m_viewProj");
  return 0;
}

KtErrorCode SkidMarksDrawing::drawStrip(const SkidMarkStrip& strip, const KtMatrix4& viewProjection) {
  if (m_stripBuffer == nullptr || strip.pointCount < 2) return 0;
  if (KtErrorCode code = m_strip.bind(m_device)) return code;
  // The whole point array is sent whatever the strip's length; the draw count below keeps unused
  // pairs from being drawn.
  EffectMaterial::set(m_device, m_points, strip.points, kStripVertices);
  EffectMaterial::set(m_device, m_alphaFade, &strip.alphaFade, 1);
  EffectMaterial::set(m_device, m_stripViewProj, &viewProjection, 4);
  if (KtErrorCode code = m_device.setVertexBuffer(0, m_stripBuffer, sizeof(float), 0)) return code;
  if (KtErrorCode code = m_device.setPrimitiveTopology(kGfxTriangleStrip)) return code;
  // draw counts triangles, not vertices: 2 points give 4 vertices and 2 triangles, 30 points give
  // 58.
  return m_device.draw(0, 2 * strip.pointCount - 2);
}

KtErrorCode SkidMarksDrawing::drawBlob(const AOBlobRecord& blob, const KtMatrix4& viewProjection,
                                       const KtRnMaterialResource* material) {
  if (m_blobBuffer == nullptr) return 0;
  // Look 1 is chosen just for the very material it holds; null or any other material falls back to
  // the plain look.
  const BlobLook& look = m_blobs[material != nullptr && material == m_blobs[1].material.get() ? 1 : 0];
  if (KtErrorCode code = look.material.bind(m_device)) return code;
  EffectMaterial::set(m_device, look.center, &blob.center, 1);
  EffectMaterial::set(m_device, look.tangent, &blob.tangent, 1);
  EffectMaterial::set(m_device, look.binormal, &blob.binormal, 1);
  EffectMaterial::set(m_device, look.viewProj, &viewProjection, 4);
  EffectMaterial::set(m_device, look.mapping, &blob.mapping, 1, 1);
  EffectMaterial::set(m_device, look.tint, &blob.tintColour, 1, 1);
  if (KtErrorCode code = m_device.setVertexBuffer(0, m_blobBuffer, 2 * sizeof(float), 0)) return code;
  if (KtErrorCode code = m_device.setPrimitiveTopology(kGfxTriangleStrip)) return code;
  return m_device.draw(0, 2);
}

// Buffers are nulled after being destroyed, so a repeated call, such as the destructor's, does
// nothing more to them.
void SkidMarksDrawing::release() {
  if (m_stripBuffer != nullptr) (void)m_device.destroyVertexBuffer(m_stripBuffer);
  if (m_blobBuffer != nullptr) (void)m_device.destroyVertexBuffer(m_blobBuffer);
  m_stripBuffer = m_blobBuffer = nullptr;
  m_strip.use(nullptr);
  for (BlobLook& look : m_blobs) look.use(nullptr);
}

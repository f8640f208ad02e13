// Skid-mark and blob drawing through the graphics device.
#include "track/effects/skid_marks_drawing.h"

#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_types.h"
#include "track/effects/skid_marks_renderer.h"

#include <cstring>

namespace {
constexpr uint32_t kStripVertices = 2 * SkidMarkStrip::kMaxPoints;  // 29 segments of two triangles

uint32_t lengthOf(const char* text) { return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0; }
} // namespace

SkidMarksDrawing::~SkidMarksDrawing() { release(); }

KtErrorCode SkidMarksDrawing::create(const Sources& sources) {
  release();
  const KtGfxConstantEntry stripEntries[] = {{"m_points", kStripVertices}, {"m_alphaFade", 1}, {"m_viewProj", 4}};
  const KtGfxConstantEntry blobVsEntries[] = {{"center", 1}, {"tangent", 1}, {"binormal", 1}, {"m_viewProj", 4}};
  const KtGfxConstantEntry blobPsEntries[] = {{"mapping", 1}, {"tintColour", 1}};
  m_strip.vsBlock = m_device.createVSConstantBlock(stripEntries, 3);
  m_blob.vsBlock = m_device.createVSConstantBlock(blobVsEntries, 4);
  m_blob.psBlock = m_device.createPSConstantBlock(blobPsEntries, 2);
  m_strip.vs = m_device.createVertexShader(sources.stripVertex, lengthOf(sources.stripVertex));
  m_strip.ps = m_device.createPixelShader(sources.stripPixel, lengthOf(sources.stripPixel));
  m_blob.vs = m_device.createVertexShader(sources.blobVertex, lengthOf(sources.blobVertex));
  m_blob.ps = m_device.createPixelShader(sources.blobPixel, lengthOf(sources.blobPixel));
  // Each strip vertex carries only its index into the point pairs.
  float indices[kStripVertices];
  for (uint32_t i = 0; i < kStripVertices; ++i) indices[i] = static_cast<float>(i);
  const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
  const KtGfxVertexElement stripElement[] = {{0, kGfxSemanticTexCoord, 0, kGfxVertexFloat1, 0, 1}};
  const KtGfxVertexElement blobElement[] = {{0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 0, 1}};
  if (m_strip.vs != nullptr) m_strip.layout = m_device.createVertexLayout(stripElement, 1, m_strip.vs);
  if (m_blob.vs != nullptr) m_blob.layout = m_device.createVertexLayout(blobElement, 1, m_blob.vs);
  if (m_strip.layout != nullptr) m_strip.bound = m_device.createBoundVertexShader(m_strip.vs, m_strip.layout);
  if (m_blob.layout != nullptr) m_blob.bound = m_device.createBoundVertexShader(m_blob.vs, m_blob.layout);
  KtGfxVertexBufferDesc desc;
  KtGfxInitialData data;
  desc.byteSize = sizeof(indices);
  data.data = indices;
  m_strip.buffer = m_device.createVertexBuffer(&desc, &data);
  desc.byteSize = sizeof(corners);
  data.data = corners;
  m_blob.buffer = m_device.createVertexBuffer(&desc, &data);
  KtGfxBlendDesc blend;
  blend.blendEnable = 1;
  blend.source = kGfxBlendSrcAlpha;
  blend.destination = kGfxBlendInvSrcAlpha;
  m_blend = m_device.createBlendState(&blend);
  const bool ready = m_strip.vsBlock && m_blob.vsBlock && m_blob.psBlock && m_strip.bound && m_blob.bound &&
                     m_strip.ps && m_blob.ps && m_strip.buffer && m_blob.buffer && m_blend;
  if (ready) return 0;
  release();
  return KT_FAIL(KtErr::kNoMemory, "SkidMarksDrawing: the device refused a buffer, shader or state");
}

KtErrorCode SkidMarksDrawing::drawStrip(const SkidMarkStrip& strip, const KtMatrix4& viewProjection) {
  if (m_strip.bound == nullptr || strip.pointCount < 2) return 0;
  struct {
    KtVector4 points[kStripVertices];
    KtVector4 alphaFade;
    KtMatrix4 viewProj;
  } constants;
  std::memcpy(constants.points, strip.points, sizeof(constants.points));
  constants.alphaFade = strip.alphaFade;
  constants.viewProj = viewProjection;
  if (KtErrorCode code = m_device.setVSConstantBlock(m_strip.vsBlock, &constants)) return code;
  if (KtErrorCode code = m_device.setBoundVertexShader(m_strip.bound)) return code;
  if (KtErrorCode code = m_device.setPixelShader(m_strip.ps)) return code;
  if (KtErrorCode code = m_device.setVertexBuffer(0, m_strip.buffer, sizeof(float), 0)) return code;
  if (KtErrorCode code = m_device.setBlendState(m_blend, nullptr)) return code;
  if (KtErrorCode code = m_device.setPrimitiveTopology(kGfxTriangleStrip)) return code;
  return m_device.draw(0, 2 * strip.pointCount - 2);
}

KtErrorCode SkidMarksDrawing::drawBlob(const AOBlobRecord& blob, const KtMatrix4& viewProjection) {
  if (m_blob.bound == nullptr) return 0;
  struct {
    KtVector4 center, tangent, binormal;
    KtMatrix4 viewProj;
  } vsConstants{blob.center, blob.tangent, blob.binormal, viewProjection};
  const KtVector4 psConstants[2] = {blob.mapping, blob.tintColour};
  if (KtErrorCode code = m_device.setVSConstantBlock(m_blob.vsBlock, &vsConstants)) return code;
  if (KtErrorCode code = m_device.setPSConstantBlock(m_blob.psBlock, psConstants)) return code;
  if (KtErrorCode code = m_device.setBoundVertexShader(m_blob.bound)) return code;
  if (KtErrorCode code = m_device.setPixelShader(m_blob.ps)) return code;
  if (KtErrorCode code = m_device.setVertexBuffer(0, m_blob.buffer, 2 * sizeof(float), 0)) return code;
  if (KtErrorCode code = m_device.setBlendState(m_blend, nullptr)) return code;
  if (KtErrorCode code = m_device.setPrimitiveTopology(kGfxTriangleStrip)) return code;
  return m_device.draw(0, 2);
}

void SkidMarksDrawing::releasePair(Pair& pair) {
  if (pair.buffer != nullptr) (void)m_device.destroyVertexBuffer(pair.buffer);
  if (pair.bound != nullptr) (void)m_device.destroyBoundVertexShader(pair.bound);
  if (pair.layout != nullptr) (void)m_device.destroyVertexLayout(pair.layout);
  if (pair.ps != nullptr) (void)m_device.destroyPixelShader(pair.ps);
  if (pair.vs != nullptr) (void)m_device.destroyVertexShader(pair.vs);
  if (pair.vsBlock != nullptr) (void)m_device.destroyVSConstantBlock(pair.vsBlock);
  if (pair.psBlock != nullptr) (void)m_device.destroyPSConstantBlock(pair.psBlock);
  pair = Pair();
}

void SkidMarksDrawing::release() {
  releasePair(m_strip);
  releasePair(m_blob);
  if (m_blend != nullptr) (void)m_device.destroyBlendState(m_blend);
  m_blend = nullptr;
}

// The screen-quad blitter: quads written straight into a mapped, double-buffered vertex buffer,
// runs of quads sharing a texture drawn with one indexed draw each.
#include "gfx/kt_blitter.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "gfx/kt_gfx.h"

#include <algorithm>
#include <cstring>

namespace {

// Batches coloured or textured screen quads. setTexture chooses the run that later quads join,
// addQuads converts quads into vertices in the mapped buffer, and flush unmaps it, draws the runs
// in the order they were queued and moves to the other buffer. The device objects are made once in
// the constructor; if one is missing, m_ready stays false and setTexture and addQuads refuse with
// an error. Positions run from 0 to 1 across the render target, with y pointing up.
constexpr char kPlainVertex[] =
    "#extension GL_EXT_separate_shader_objects : require\n"
    "attribute vec2 a_position;\n"
    "attribute vec4 a_colour;\n"
    "varying lowp vec4 interpCol;\n"
    "void main() {\n"
    "  interpCol = a_colour;\n"
    "  gl_Position = vec4(a_position * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

constexpr char kPlainPixel[] =
    "varying mediump vec4 interpCol;\n"
    "void main() { gl_FragColor = interpCol; }\n";

// The shader stretches 0..1 to clip space, so 0.25 becomes -0.5. The v coordinate is turned over:
// a corner with texCoord y 0 samples at v 1, the last row uploaded, so an image stored top row
// first stands upright when texCoord y grows with position y.
constexpr char kTexturedVertex[] =
    "#extension GL_EXT_separate_shader_objects : require\n"
    "attribute vec2 a_position;\n"
    "attribute vec4 a_colour;\n"
    "attribute vec2 a_texCoord0;\n"
    "varying lowp vec4 interpCol;\n"
    "varying lowp vec2 interpUV;\n"
    "void main() {\n"
    "  interpCol = a_colour;\n"
    "  interpUV = vec2(a_texCoord0.x, 1.0 - a_texCoord0.y);\n"
    "  gl_Position = vec4(a_position * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

constexpr char kTexturedPixel[] =
    "varying mediump vec4 interpCol;\n"
    "varying mediump vec2 interpUV;\n"
    "uniform sampler2D texture0;\n"
    "void main() { gl_FragColor = interpCol * texture2D(texture0, interpUV); }\n";

// Input outside 0..1 is pinned to the edge, so a quad cannot reach past the target. The fraction
// is cut off, not rounded: 0.5 gives 16383, which the normalised short format reads back as just
// under a half.
int16_t toSnorm(float value) { return static_cast<int16_t>(std::clamp(value, 0.0f, 1.0f) * 32767.0f); }

// The same clamp and cut for a colour channel: 0.5 becomes 127 and 1.0 becomes 255.
uint8_t toByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

} // namespace

KtBlitter::KtBlitter(KtIAllocPool* allocator, KtGfx* device, uint32_t maxTexBlits, uint32_t maxUntexBlits,
                     uint32_t maxTexSwaps)
    : m_allocator(allocator), m_device(device) {
  // Summed in 64 bits, as two large 32-bit counts could wrap to a small number and slip past the
  // clamp.
  const uint64_t capacity = uint64_t(maxTexBlits) + maxUntexBlits;
  if (capacity > kMaxQuads) {
    KtLog::outputArgs("GFX", "blitter capacity %llu quads clamped to %u (16-bit indices)\n",
                      static_cast<unsigned long long>(capacity), kMaxQuads);
  }
  m_capacity = static_cast<uint32_t>(std::min<uint64_t>(capacity, kMaxQuads));
  // At least one run must exist, because addQuads counts its quads into the current run even when
  // no texture was ever set.
  m_runLimit = std::max(maxTexSwaps, 1u);
  if (device == nullptr || allocator == nullptr) return;
  m_runs = static_cast<Run*>(allocator->allocateAligned(m_runLimit * sizeof(Run), alignof(Run)));
  // The first setTexture or addQuads reads run 0 before anything has written it, so it has to
  // start with no texture and no quads. Later runs are assigned whole when they are opened.
  if (m_runs != nullptr) std::memset(m_runs, 0, m_runLimit * sizeof(Run));
  // The steps stop at the first failure. What was made by then stays in the members and is given
  // back by the destructor.
  m_ready = m_runs != nullptr && createShaders() && createBuffers() && createStates();
  if (!m_ready) KtLog::outputArgs("GFX", "blitter could not make its device objects\n");
}

bool KtBlitter::createShaders() {
  m_plainVertex = m_device->createVertexShader(kPlainVertex, sizeof(kPlainVertex));
  m_plainPixel = m_device->createPixelShader(kPlainPixel, sizeof(kPlainPixel));
  m_texturedVertex = m_device->createVertexShader(kTexturedVertex, sizeof(kTexturedVertex));
  m_texturedPixel = m_device->createPixelShader(kTexturedPixel, sizeof(kTexturedPixel));
  if (!m_plainVertex || !m_plainPixel || !m_texturedVertex || !m_texturedPixel) return false;
  m_textureUnit = m_texturedPixel->findTexture("texture0");
  m_samplerUnit = m_texturedPixel->findSampler("texture0");
  // The byte offsets 0, 4 and 8 have to follow KtBlitVertex: two shorts, four colour bytes, then
  // two floats. A change to that struct or to the conversions in writeQuad needs the same change
  // here.
  const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexShort2N, 0, 1},
                                         {0, kGfxSemanticColour, 0, kGfxVertexUByte4N, 4, 1},
                                         {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 8, 1}};
  // One layout serves both vertex shaders; it is made against the textured one, which declares all
  // three attributes.
  m_layout = m_device->createVertexLayout(elements, 3, m_texturedVertex);
  if (m_layout == nullptr) return false;
  m_plainBound = m_device->createBoundVertexShader(m_plainVertex, m_layout);
  m_texturedBound = m_device->createBoundVertexShader(m_texturedVertex, m_layout);
  return m_plainBound != nullptr && m_texturedBound != nullptr;
}

bool KtBlitter::createBuffers() {
  KtGfxVertexBufferDesc vertexDesc;
  vertexDesc.byteSize = m_capacity * 4 * sizeof(KtBlitVertex);
  vertexDesc.flags = 1;  // dynamic
  // Both buffers hold a full batch, since flush alternates between them.
  for (KtGfxVertexBuffer*& buffer : m_vertexBuffers) {
    buffer = m_device->createVertexBuffer(&vertexDesc, nullptr);
    if (buffer == nullptr) return false;
  }
  const uint32_t indexCount = m_capacity * 6;
  auto* indices = static_cast<uint16_t*>(m_allocator->allocateAligned(indexCount * 2 + 2, 2));
  if (indices == nullptr) return false;
  // The indices never change, so they are built once for the full capacity. Quad 0 gets 2,1,0 and
  // 3,2,0, quad 1 gets 6,5,4 and 7,6,4. Both triangles share the diagonal from corner 0 to corner
  // 2, so callers must list the corners in order around the edge.
  for (uint32_t i = 0; i < m_capacity; ++i) {
    const uint16_t base = static_cast<uint16_t>(4 * i);
    const uint16_t quad[] = {static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), base,
                             static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2), base};
    std::memcpy(indices + 6 * i, quad, sizeof(quad));
  }
  KtGfxIndexBufferDesc indexDesc;
  indexDesc.byteSize = m_capacity * 12;
  indexDesc.indexFormat = kGfxIndex16;
  KtGfxInitialData data;
  data.data = indices;
  m_indexBuffer = m_device->createIndexBuffer(&indexDesc, &data);
  (void)m_allocator->deallocate(indices);  // scratch: a failed free leaves nothing to undo
  return m_indexBuffer != nullptr;
}

bool KtBlitter::createStates() {
  KtGfxSamplerDesc sampler;
  sampler.filter = 7;
  sampler.addressU = sampler.addressV = sampler.addressW = kGfxAddressClamp;
  m_sampler = m_device->createSamplerState(&sampler);
  KtGfxBlendDesc blend;
  blend.blendEnable = 1;
  blend.source = blend.alphaSource = kGfxBlendSrcAlpha;
  blend.destination = blend.alphaDestination = kGfxBlendInvSrcAlpha;
  m_blend = m_device->createBlendState(&blend);
  KtGfxRasteriserDesc rasteriser;
  m_rasteriser = m_device->createRasteriserState(&rasteriser);
  KtGfxDepthStencilDesc depthStencil;
  // Without depth test and write, quads cover whatever was drawn before them, and a later quad
  // covers an earlier one.
  depthStencil.depthTest = 0;
  depthStencil.depthWrite = 0;
  m_depthStencil = m_device->createDepthStencilState(&depthStencil);
  return m_sampler && m_blend && m_rasteriser && m_depthStencil;
}

KtBlitter::~KtBlitter() {
  // Tear-down: every destroy accepts null and answers 0, nothing is left to report to.
  if (m_runs != nullptr) (void)m_allocator->deallocate(m_runs);
  if (m_device == nullptr) return;
  (void)m_device->destroyDepthStencilState(m_depthStencil);
  (void)m_device->destroyRasteriserState(m_rasteriser);
  (void)m_device->destroyBlendState(m_blend);
  (void)m_device->destroySamplerState(m_sampler);
  // A batch that was never flushed still holds its mapping, which has to end before its buffer is
  // destroyed.
  if (m_mapping != nullptr) (void)m_device->unmapVertexBuffer(m_mapping);
  (void)m_device->destroyIndexBuffer(m_indexBuffer);
  (void)m_device->destroyVertexBuffer(m_vertexBuffers[0]);
  (void)m_device->destroyVertexBuffer(m_vertexBuffers[1]);
  (void)m_device->destroyBoundVertexShader(m_texturedBound);
  (void)m_device->destroyPixelShader(m_texturedPixel);
  (void)m_device->destroyVertexShader(m_texturedVertex);
  (void)m_device->destroyBoundVertexShader(m_plainBound);
  (void)m_device->destroyPixelShader(m_plainPixel);
  (void)m_device->destroyVertexShader(m_plainVertex);
  (void)m_device->destroyVertexLayout(m_layout);
}

void KtBlitter::writeQuad(const KtBlitQuad& quad, KtBlitVertex* out) {
  for (int k = 0; k < 4; ++k, ++out) {
    out->x = toSnorm(quad.position[k][0]);
    out->y = toSnorm(quad.position[k][1]);
    for (int c = 0; c < 4; ++c) out->colour[c] = toByte(quad.colour[k][c]);
    out->u = quad.texCoord[k][0];
    out->v = quad.texCoord[k][1];
  }
}

KtErrorCode KtBlitter::setTexture(KtGfxTexture2D* texture) {
  if (!m_ready) return KtError::setLast(KtErr::kMissingObject);
  Run& run = m_runs[m_currentRun];
  if (run.quads != 0) {
    if (m_currentRun + 1 == m_runLimit) {
      // Quads for another texture would be drawn with this run's: they wait for the next flush.
      m_runsExhausted = texture != run.texture;
      return KtError::setLast(KtErr::kNoMemory);
    }
    // A new run opens only when the current one has quads and the texture differs. A run still
    // empty just takes the new texture, so changing textures repeatedly without adding quads uses
    // up no runs.
    if (texture != run.texture) m_runs[++m_currentRun] = Run{texture, 0};
    return 0;
  }
  run.texture = texture;
  return 0;
}

KtErrorCode KtBlitter::addQuads(const KtBlitQuad* quads, uint32_t count) {
  if (!m_ready) return KtError::setLast(KtErr::kMissingObject);
  if (count == 0) return 0;
  if (quads == nullptr) return KtError::setLast(KtErr::kInvalid);
  if (m_runsExhausted || m_queued + count > m_capacity) return KtError::setLast(KtErr::kNoMemory);
  // The first quads of a batch map the buffer, and it stays mapped across further calls until
  // flush. The capacity test comes first, so a refused batch leaves queue and mapping as they
  // were.
  if (m_queued == 0 && m_mapping == nullptr) {
    KtGfxMapRequest request;
    request.buffer = m_vertexBuffers[m_currentBuffer];
    m_mapping = m_device->mapVertexBuffer(&request);
    if (m_mapping == nullptr) return KtError::setLast(KtErr::kMissingObject);
  }
  // With 5 quads queued, writing goes on at vertex 20.
  auto* out = static_cast<KtBlitVertex*>(m_mapping->getData()) + m_queued * 4;
  for (uint32_t q = 0; q < count; ++q, out += 4) writeQuad(quads[q], out);
  m_runs[m_currentRun].quads += count;
  m_queued += count;
  return 0;
}

KtErrorCode KtBlitter::flush(KtGfxContext* context) {
  if (m_mapping != nullptr) {
    // The mapping is the one this blitter holds: unmapping it cannot be refused.
    (void)m_device->unmapVertexBuffer(m_mapping);
    m_mapping = nullptr;
  }
  if (m_queued == 0 || context == nullptr) return 0;
  drawRuns(context);
  // Only run 0 needs clearing. Its texture becomes null, so the texture must be set again after a
  // flush that drew, or the next quads come out plain.
  m_runs[0] = Run{nullptr, 0};
  m_currentRun = 0;
  m_queued = 0;
  m_runsExhausted = false;
  // Swapped only after drawRuns, which still reads m_currentBuffer. The next batch then writes to
  // the other buffer, while the GPU may still be reading this one.
  m_currentBuffer ^= 1u;
  return 0;
}

void KtBlitter::drawRuns(KtGfxContext* context) {
  // The objects are the blitter's own and valid: none of these calls can fail.
  const uint32_t white = 0xFFFFFFFFu;
  (void)context->setIndexBuffer(m_indexBuffer);
  (void)context->setPrimitiveTopology(kGfxTriangleList);
  (void)context->setBlendState(m_blend, &white);
  (void)context->setRasteriserState(m_rasteriser);
  (void)context->setDepthStencilState(m_depthStencil, 0);
  // Both start null so that the first run drawn sets its shaders and the vertex buffer;
  // neighbouring runs of the same kind then skip those calls.
  KtGfxBoundVertexShader* lastBound = nullptr;
  KtGfxPixelShader* lastPixel = nullptr;
  uint32_t drawn = 0;
  for (uint32_t i = 0; i <= m_currentRun; ++i) {
    const Run& run = m_runs[i];
    // The last run can be empty when a texture was set and no quads followed.
    if (run.quads == 0) continue;
    KtGfxBoundVertexShader* bound = run.texture != nullptr ? m_texturedBound : m_plainBound;
    KtGfxPixelShader* pixel = run.texture != nullptr ? m_texturedPixel : m_plainPixel;
    if (bound != lastBound) {
      (void)context->setBoundVertexShader(bound);
      (void)context->setVertexBuffer(0, m_vertexBuffers[m_currentBuffer], sizeof(KtBlitVertex), 0);
      lastBound = bound;
    }
    if (pixel != lastPixel) {
      (void)context->setPixelShader(pixel);
      lastPixel = pixel;
    }
    if (run.texture != nullptr) {
      (void)context->setPSSampler(m_samplerUnit, m_sampler);  // sampling follows the texture: answers 1
      (void)context->setPSTexture2D(m_textureUnit, run.texture);
    }
    (void)context->drawIndexed(drawn * 6, run.quads * 2, 0);
    // Runs lie one after another in the buffers, so this sum gives the next run's first index.
    // Runs of 3 and 2 quads draw 6 triangles from index 0, then 4 triangles from index 18.
    drawn += run.quads;
  }
}

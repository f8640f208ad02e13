// The video surface's planes on the graphics device: frame memory per plane, handed to the device
// as the plane's texture at unlock, and the quad drawn with the video shader.
#include "world/video/kt_video_surface.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"

#include <cstring>

namespace {

// Draws one video frame from three single-channel plane textures and keeps a memory copy of each
// plane behind its texture. A caller makes a plane with createTexture, writes it between
// lockTexture and unlockTexture, and hands the three handles to drawPlanes. The handles are opaque
// outside: each is a PlaneTexture, cast back on entry. The shaders, states and quad buffer serve
// all planes and are built on the first draw, not at construction. Planes must be released before
// the device object goes, because its destructor frees only those shared resources.
constexpr char kVideoVertex[] =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord0;\n"
    "varying vec2 v_uv;\n"
    "void main() {\n"
    "  v_uv = a_texCoord0;\n"
    "  gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";

// Full-range BT.601: the planes hold Y, U and V, the chroma planes centred on one half.
constexpr char kVideoPixel[] =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D s_planeY;\n"
    "uniform sampler2D s_planeU;\n"
    "uniform sampler2D s_planeV;\n"
    "uniform vec4 g_colour;\n"
    "void main() {\n"
    "  float y = texture2D(s_planeY, v_uv).r;\n"
    "  float u = texture2D(s_planeU, v_uv).r - 0.5;\n"
    "  float v = texture2D(s_planeV, v_uv).r - 0.5;\n"
    "  gl_FragColor = g_colour * vec4(y + 1.402 * v, y - 0.344136 * u - 0.714136 * v, y + 1.772 * u, 1.0);\n"
    "}\n";

// Indexed by plane, so the order must match the handles passed to drawPlanes, and each name must
// match a sampler uniform in kVideoPixel.
constexpr const char* kPlaneNames[3] = {"s_planeY", "s_planeU", "s_planeV"};

// The quad as a strip over the whole target; the frame's first row at the top.
struct QuadVertex {
  // makeResources describes this layout by hand: position at byte 0, u and v at byte 8, with a
  // stride of 16. Changing the fields means changing the elements there.
  float x, y, u, v;
};
// Clip space points up while v runs down the frame: the bottom-left corner (-1, -1) takes v = 1,
// the last row, and (-1, 1) takes v = 0.
constexpr QuadVertex kQuad[4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};

// A plane texture: the device's texture and the frame memory written between lock and unlock.
struct PlaneTexture {
  KtGfxTexture2D* texture;
  uint32_t width, height;
  // Holds width * height bytes without row padding and stays allocated across unlocks, so a writer
  // may change part of it and keep the rest.
  uint8_t* frame;
};

KtGfxTexture2D* makeTexture(KtGfx* device, const PlaneTexture& plane) {
  KtGfxTexture2DDesc desc;
  desc.width = plane.width;
  desc.height = plane.height;
  desc.levelCount = 1;
  // One byte per texel, which is why the frame is width * height bytes and the shader reads the
  // red channel.
  desc.format = kGfxFormatL8;
  desc.filter = 7;
  desc.addressU = desc.addressV = kGfxAddressClamp;
  KtGfxInitialData data;
  data.data = plane.frame;
  return device->createTexture2D(&desc, &data);
}

} // namespace

// Everything starts null or -1, so a build that fails halfway can still be torn down member by
// member.
struct KtGfxVideoTextureDevice::Resources {
  KtGfxVertexShader* vertex = nullptr;
  KtGfxPixelShader* pixel = nullptr;
  KtGfxVertexLayout* layout = nullptr;
  KtGfxBoundVertexShader* bound = nullptr;
  KtGfxRasteriserState* rasteriser = nullptr;
  KtGfxBlendState* blend = nullptr;
  KtGfxDepthStencilState* depthStencil = nullptr;
  KtGfxSamplerState* sampler = nullptr;
  KtGfxVertexBuffer* quad = nullptr;
  int32_t units[3] = {-1, -1, -1};
  int32_t samplers[3] = {-1, -1, -1};
  int32_t colour = -1;
};

KtGfxVideoTextureDevice::~KtGfxVideoTextureDevice() {
  if (m_resources == nullptr) return;
  Resources& r = *m_resources;
  // Tear-down: every destroy accepts null and answers 0, nothing is left to report to.
  (void)m_device->destroyVertexBuffer(r.quad);
  (void)m_device->destroySamplerState(r.sampler);
  (void)m_device->destroyDepthStencilState(r.depthStencil);
  (void)m_device->destroyBlendState(r.blend);
  (void)m_device->destroyRasteriserState(r.rasteriser);
  (void)m_device->destroyBoundVertexShader(r.bound);
  (void)m_device->destroyVertexLayout(r.layout);
  (void)m_device->destroyPixelShader(r.pixel);
  (void)m_device->destroyVertexShader(r.vertex);
  ktPoolDelete(m_allocator, m_resources);
}

KtGfxTexture2D* KtGfxVideoTextureDevice::deviceTexture(const void* texture) {
  return texture != nullptr ? static_cast<const PlaneTexture*>(texture)->texture : nullptr;
}

void* KtGfxVideoTextureDevice::createTexture(uint32_t width, uint32_t height) {
  // The limit also keeps the 32-bit product below from wrapping: 16384 * 16384 is 268,435,456
  // bytes.
  if (m_device == nullptr || m_allocator == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384)
    return nullptr;
  auto* plane = ktPoolNew<PlaneTexture>(m_allocator);
  if (plane == nullptr) return nullptr;
  *plane = {nullptr, width, height, static_cast<uint8_t*>(m_allocator->allocateAligned(width * height, 16))};
  if (plane->frame != nullptr) {
    std::memset(plane->frame, 0, size_t(width) * height);
    plane->texture = makeTexture(m_device, *plane);
  }
  // Covers both failures, no frame memory and a texture the device refused; releaseTexture undoes
  // whichever half was made.
  if (plane->texture == nullptr) {
    (void)releaseTexture(plane);
    return nullptr;
  }
  return plane;
}

// Answers 0 even for a null handle; null data is what tells the caller there is nothing to write
// or unlock.
KtErrorCode KtGfxVideoTextureDevice::lockTexture(void* texture, uint8_t*& data, uint32_t& pitch) {
  auto* plane = static_cast<PlaneTexture*>(texture);
  data = plane != nullptr ? plane->frame : nullptr;
  pitch = plane != nullptr ? plane->width : 0;
  return 0;
}

// The replacement is made before the old texture is destroyed, so a refusal leaves the previous
// picture in place and drawable.
KtErrorCode KtGfxVideoTextureDevice::unlockTexture(void* texture) {
  auto* plane = static_cast<PlaneTexture*>(texture);
  if (plane == nullptr) return KtError::setLast(KtErr::kInvalid);
  // The device takes a texture's pixels only when it makes it: the frame becomes a new texture.
  KtGfxTexture2D* next = makeTexture(m_device, *plane);
  KT_FAIL_IF(next == nullptr, KtErr::kNoMemory, "video: plane frame of %ux%u not taken", plane->width, plane->height);
  (void)m_device->destroyTexture2D(plane->texture);  // a texture this object made: always 0
  plane->texture = next;
  return 0;
}

KtErrorCode KtGfxVideoTextureDevice::releaseTexture(void* texture) {
  auto* plane = static_cast<PlaneTexture*>(texture);
  if (plane == nullptr) return 0;
  // Kept rather than returned at once: the frame and the PlaneTexture are freed even when the
  // device reports an error.
  const KtErrorCode code = m_device->destroyTexture2D(plane->texture);
  ktPoolFree(m_allocator, plane->frame);
  ktPoolDelete(m_allocator, plane);
  return code;
}

bool KtGfxVideoTextureDevice::makeResources() {
  if (m_tried) return m_resources != nullptr;
  // Set before the work, so a missing device or allocator is not looked for again on later draws.
  m_tried = true;
  if (m_device == nullptr || m_allocator == nullptr) return false;
  m_resources = ktPoolNew<Resources>(m_allocator);
  if (m_resources == nullptr) return false;
  Resources& r = *m_resources;
  // The length leaves out the literal's terminating zero.
  r.vertex = m_device->createVertexShader(kVideoVertex, sizeof(kVideoVertex) - 1);
  r.pixel = m_device->createPixelShader(kVideoPixel, sizeof(kVideoPixel) - 1);
  if (r.vertex != nullptr) {
    const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1},
                                           {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 8, 1}};
    r.layout = m_device->createVertexLayout(elements, 2, r.vertex);
    r.bound = r.layout != nullptr ? m_device->createBoundVertexShader(r.vertex, r.layout) : nullptr;
  }
  KtGfxRasteriserDesc rasteriser;
  r.rasteriser = m_device->createRasteriserState(&rasteriser);
  KtGfxBlendDesc blend;
  r.blend = m_device->createBlendState(&blend);
  KtGfxDepthStencilDesc depthStencil;
  // Depth is neither tested nor written, so what was drawn before cannot hide the quad.
  depthStencil.depthTest = 0;
  depthStencil.depthWrite = 0;
  r.depthStencil = m_device->createDepthStencilState(&depthStencil);
  KtGfxSamplerDesc sampler;
  sampler.filter = 7;
  sampler.addressU = sampler.addressV = sampler.addressW = kGfxAddressClamp;
  r.sampler = m_device->createSamplerState(&sampler);
  KtGfxVertexBufferDesc quadDesc;
  quadDesc.byteSize = sizeof(kQuad);
  KtGfxInitialData quadData;
  quadData.data = kQuad;
  r.quad = m_device->createVertexBuffer(&quadDesc, &quadData);
  if (r.pixel != nullptr) {
    for (uint32_t i = 0; i < 3; ++i) {
      r.units[i] = r.pixel->findTexture(kPlaneNames[i]);
      r.samplers[i] = r.pixel->findSampler(kPlaneNames[i]);
    }
    r.colour = r.pixel->findConstant("g_colour");
  }
  // The vertex shader and layout need no check of their own: bound is made only when both exist.
  const bool ready = r.pixel && r.bound && r.rasteriser && r.blend && r.depthStencil && r.sampler && r.quad;
  if (!ready) KtLog::outputArgs("VIDEO", "video: the surface's draw resources could not be made\n");
  return ready;
}

KtErrorCode KtGfxVideoTextureDevice::drawPlanes(void* const (&planes)[3]) {
  KT_FAIL_IF(!makeResources(), KtErr::kMissingObject, "video: no draw resources for the frame");
  const Resources& r = *m_resources;
  KtErrorCode last = 0;
  // Each state call runs whatever the previous one answered; the last non-zero code is what the
  // caller gets.
  auto keep = [&last](KtErrorCode code) {
    if (code != 0) last = code;
  };
  keep(m_device->setPrimitiveTopology(kGfxTriangleStrip));
  keep(m_device->setBlendState(r.blend, nullptr));
  keep(m_device->setDepthStencilState(r.depthStencil, 0));
  keep(m_device->setRasteriserState(r.rasteriser));
  keep(m_device->setBoundVertexShader(r.bound));
  keep(m_device->setPixelShader(r.pixel));
  keep(m_device->setVertexBuffer(0, r.quad, sizeof(QuadVertex), 0));
  // Sampling follows each texture's own settings here: the sampler's "unsupported" is no failure.
  for (int32_t sampler : r.samplers)
    if (KtErrorCode code = m_device->setPSSampler(sampler, r.sampler); code != KtGfxCode::kUnsupported) keep(code);
  // White leaves the converted colour unchanged, since the shader multiplies by g_colour.
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  keep(m_device->setPSConstant(r.colour, kWhite, 1));
  for (uint32_t i = 0; i < 3; ++i) keep(m_device->setPSTexture2D(r.units[i], deviceTexture(planes[i])));
  // Four strip vertices make two triangles.
  keep(m_device->draw(0, 2));
  return last;
}

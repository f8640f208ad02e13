// The video surface's texture life and its per-frame upload rules.
#include "world/video/kt_video_surface.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"
#include "world/video/kt_video_player.h"

#include <cstring>

KtVideoSurface::~KtVideoSurface() { (void)releaseTextures(); }  // tear-down goes on whatever the device answers

KtErrorCode KtVideoSurface::createTextures() {
  KtVideoPlane planes[kPlaneCount];
  for (uint32_t i = 0; i < kPlaneCount; ++i)
    if (m_decoder->getPlane(i, planes[i]) != 0) return 0;  // no frame to size the planes by yet
  KtErrorCode first = 0;
  for (uint32_t i = 0; i < kPlaneCount; ++i) {
    m_planes[i] = m_device->createTexture(planes[i].rowBytes, planes[i].rows);
    if (m_planes[i] == nullptr && first == 0) first = KT_FAIL(KtErr::kNoMemory, "video: plane %u texture not made", i);
  }
  (void)uploadFrame();  // the first frame is a courtesy: the next update uploads again
  return first;
}

KtErrorCode KtVideoSurface::uploadFrame() {
  const uint32_t state = m_decoder->getState();
  if (state != kKtVideoDecoding && state != kKtVideoPresenting) return 0;
  for (void* texture : m_planes)
    if (texture == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtErrorCode uploadFailure = 0;
  KtErrorCode queryFailure = 0;
  for (uint32_t i = 0; i < kPlaneCount; ++i) {
    KtVideoPlane plane;
    if (KtErrorCode code = m_decoder->getPlane(i, plane)) {
      queryFailure = code;
      continue;
    }
    if (KtErrorCode code = uploadPlane(m_planes[i], &plane)) uploadFailure = code;
  }
  return uploadFailure != 0 ? uploadFailure : queryFailure;
}

KtErrorCode KtVideoSurface::uploadPlane(void* texture, const KtVideoPlane* plane) {
  if (plane == nullptr) return KtError::setLast(KtErr::kInvalid);
  uint8_t* data = nullptr;
  uint32_t pitch = 0;
  KtErrorCode copy = m_device->lockTexture(texture, data, pitch);
  if (copy == 0 && (data == nullptr || plane->pixels == nullptr)) copy = KtError::setLast(KtErr::kMissingObject);
  if (data == nullptr) return copy;
  if (copy == 0) {
    const uint8_t* from = plane->pixels;
    uint8_t* to = data;
    for (uint32_t row = 0; row < plane->rows; ++row, from += plane->stride, to += pitch)
      std::memcpy(to, from, plane->rowBytes < pitch ? plane->rowBytes : pitch);
  }
  const KtErrorCode unlock = m_device->unlockTexture(texture);
  return unlock != 0 ? unlock : copy;
}

KtErrorCode KtVideoSurface::releaseTextures() {
  KtErrorCode last = 0;
  for (void*& texture : m_planes) {
    if (texture == nullptr) continue;
    if (KtErrorCode code = m_device->releaseTexture(texture)) last = code;
    texture = nullptr;
  }
  return last;
}

KtErrorCode KtVideoSurface::draw() { return m_device->drawPlanes(m_planes); }

void* KtGfxVideoTextureDevice::createTexture(uint32_t width, uint32_t height) {
  KtGfxTexture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.levelCount = 1;
  desc.format = kGfxFormatL8;
  return m_device->createTexture2D(&desc, nullptr);
}

KtErrorCode KtGfxVideoTextureDevice::lockTexture(void* texture, uint8_t*& data, uint32_t& pitch) {
  data = nullptr;
  pitch = 0;
  KtGfxMapRequest request;
  request.buffer = static_cast<KtGfxTexture2D*>(texture);
  // A mapped texture of this device layer shows no memory to write through, so a mapping the
  // device grants is handed straight back: the surface then answers 14 for the plane.
  if (KtGfxMappedTexture2D* mapping = m_device->mapTexture2D(&request)) return m_device->unmapTexture2D(mapping);
  return 0;
}

KtErrorCode KtGfxVideoTextureDevice::unlockTexture(void*) { return 0; }

KtErrorCode KtGfxVideoTextureDevice::releaseTexture(void* texture) {
  return m_device->destroyTexture2D(static_cast<KtGfxTexture2D*>(texture));
}

KtErrorCode KtGfxVideoTextureDevice::drawPlanes(void* const (&planes)[3]) {
  KtErrorCode last = 0;
  auto keep = [&last](KtErrorCode code) {
    if (code != 0) last = code;
  };
  keep(m_device->setPrimitiveTopology(kGfxTriangleStrip));
  keep(m_device->setBlendState(nullptr, nullptr));
  keep(m_device->setDepthStencilState(nullptr, 0));
  keep(m_device->setRasteriserState(nullptr));
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  keep(m_device->setPSConstant(0, kWhite, 1));
  for (int32_t unit = 0; unit < 3; ++unit) keep(m_device->setPSTexture2D(unit, static_cast<KtGfxTexture2D*>(planes[unit])));
  keep(m_device->draw(0, 2));
  return last;
}

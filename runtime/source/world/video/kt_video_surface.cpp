// The video surface's texture life and its per-frame upload rules.
#include "world/video/kt_video_surface.h"

#include "base/core/kt_log.h"
#include "world/video/kt_video_player.h"

#include <cstring>

// Keeps one device texture per decoder plane and copies the decoder's current frame into them.
// createTextures() sizes them from the planes, uploadFrame() refills them while the decoder is
// decoding or presenting, and releaseTextures() empties the slots again. Textures already made
// must be released before createTextures() runs again, because it overwrites the slots.
KtVideoSurface::~KtVideoSurface() { (void)releaseTextures(); }  // tear-down goes on whatever the device answers

KtErrorCode KtVideoSurface::createTextures() {
  KtVideoPlane planes[kPlaneCount];
  for (uint32_t i = 0; i < kPlaneCount; ++i)
    if (m_decoder->getPlane(i, planes[i]) != 0) return 0;  // no frame to size the planes by yet
  KtErrorCode first = 0;
  for (uint32_t i = 0; i < kPlaneCount; ++i) {
    m_planeTextures[i] = m_device->createTexture(planes[i].rowBytes, planes[i].rows);
    if (m_planeTextures[i] == nullptr && first == 0) first = KT_FAIL(KtErr::kNoMemory, "video: plane %u texture not made", i);
  }
  (void)uploadFrame();  // the first frame is a courtesy: the next update uploads again
  return first;
}

KtErrorCode KtVideoSurface::uploadFrame() {
  const uint32_t state = m_decoder->getState();
  if (state != kKtVideoDecoding && state != kKtVideoPresenting) return 0;
  for (void* texture : m_planeTextures)
    if (texture == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtErrorCode uploadFailure = 0;
  KtErrorCode queryFailure = 0;
  for (uint32_t i = 0; i < kPlaneCount; ++i) {
    KtVideoPlane plane;
    if (KtErrorCode code = m_decoder->getPlane(i, plane)) {
      // One unreadable plane does not keep the others from being refreshed.
      queryFailure = code;
      continue;
    }
    if (KtErrorCode code = uploadPlane(m_planeTextures[i], &plane)) uploadFailure = code;
  }
  return uploadFailure != 0 ? uploadFailure : queryFailure;
}

KtErrorCode KtVideoSurface::uploadPlane(void* texture, const KtVideoPlane* plane) {
  if (plane == nullptr) return KtError::setLast(KtErr::kInvalid);
  uint8_t* data = nullptr;
  uint32_t pitch = 0;
  KtErrorCode copy = m_device->lockTexture(texture, data, pitch);
  if (copy == 0 && (data == nullptr || plane->pixels == nullptr)) copy = KtError::setLast(KtErr::kMissingObject);
  // No data means there is nothing to unlock; with data, unlock runs even when the source pixels
  // are missing.
  if (data == nullptr) return copy;
  if (copy == 0) {
    // Source and target advance by different steps: with rowBytes 640, stride 672 and pitch 640,
    // each row copies 640 bytes and skips 32 bytes of padding.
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
  for (void*& texture : m_planeTextures) {
    if (texture == nullptr) continue;
    if (KtErrorCode code = m_device->releaseTexture(texture)) last = code;
    // Emptied even after a failed release, so a stop followed by the destructor does not release a
    // handle twice.
    texture = nullptr;
  }
  return last;
}

KtErrorCode KtVideoSurface::draw() { return m_device->drawPlanes(m_planeTextures); }

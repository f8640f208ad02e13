// The video frame surface: one texture per decoded plane, each frame copied into them row by
// row, drawn as a quad. It reaches the graphics device through a small texture interface, so
// that a device's textures and a test's memory serve alike.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxTexture2D;
class KtIAllocPool;
class KtIVideoDecoder;
struct KtVideoPlane;

// What the surface needs of a graphics device.
class KtVideoTextureDevice {
public:
  virtual ~KtVideoTextureDevice() = default;
  // A plane texture of that size, or null.
  virtual void* createTexture(uint32_t width, uint32_t height) = 0;
  // Writable memory of the texture and its row pitch; data stays null when it gives none.
  [[nodiscard]] virtual KtErrorCode lockTexture(void* texture, uint8_t*& data, uint32_t& pitch) = 0;
  [[nodiscard]] virtual KtErrorCode unlockTexture(void* texture) = 0;
  [[nodiscard]] virtual KtErrorCode releaseTexture(void* texture) = 0;
  // Sets the quad's states and shaders, binds the three planes with the white colour constant
  // and draws; the last failure of those calls.
  [[nodiscard]] virtual KtErrorCode drawPlanes(void* const (&planes)[3]) = 0;
};

// The graphics device's textures as plane textures: single-channel 2-D textures whose frames are
// written into memory of their own and handed to the device at unlock (this device layer maps no
// texture), drawn as a full-target quad with the video shader, which turns the Y, U and V planes
// into colour. The nine draw resources are made at the first draw and released with the object.
class KtGfxVideoTextureDevice final : public KtVideoTextureDevice {
public:
  // allocator: where the planes' frame memory comes from.
  KtGfxVideoTextureDevice(KtGfx* device, KtIAllocPool* allocator) : m_device(device), m_allocator(allocator) {}
  ~KtGfxVideoTextureDevice() override;
  KtGfxVideoTextureDevice(const KtGfxVideoTextureDevice&) = delete;
  KtGfxVideoTextureDevice& operator=(const KtGfxVideoTextureDevice&) = delete;

  void* createTexture(uint32_t width, uint32_t height) override;
  KtErrorCode lockTexture(void* texture, uint8_t*& data, uint32_t& pitch) override;
  // 12 when the device refuses the frame's texture: the previous frame stays.
  KtErrorCode unlockTexture(void* texture) override;
  KtErrorCode releaseTexture(void* texture) override;
  // 14 when the draw resources cannot be made.
  KtErrorCode drawPlanes(void* const (&planes)[3]) override;

  // The device texture of a plane texture this object made.
  static KtGfxTexture2D* deviceTexture(const void* texture);

private:
  struct Resources;
  bool makeResources();

  KtGfx* m_device;
  KtIAllocPool* m_allocator;
  Resources* m_resources = nullptr;
  bool m_tried = false;
};

class KtVideoSurface {
public:
  static constexpr uint32_t kPlaneCount = 3;

  KtVideoSurface(KtVideoTextureDevice* device, KtIVideoDecoder* decoder) : m_device(device), m_decoder(decoder) {}
  // Releases the plane textures.
  ~KtVideoSurface();
  KtVideoSurface(const KtVideoSurface&) = delete;
  KtVideoSurface& operator=(const KtVideoSurface&) = delete;

  // One texture per plane at the decoder's plane size (12 for each that cannot be made), then
  // the current frame; the first failure met.
  [[nodiscard]] KtErrorCode createTextures();
  // Copies the three planes while frames are produced (else 0); 14 when a texture is missing.
  [[nodiscard]] KtErrorCode uploadFrame();
  // 22 without a description; 14 when the lock gives no memory or the plane no pixels; the
  // unlock's failure before the copy's.
  [[nodiscard]] KtErrorCode uploadPlane(void* texture, const KtVideoPlane* plane);
  [[nodiscard]] KtErrorCode releaseTextures();
  [[nodiscard]] KtErrorCode draw();

  void* getTexture(uint32_t plane) const { return m_planeTextures[plane]; }

private:
  KtVideoTextureDevice* m_device;
  KtIVideoDecoder* m_decoder;
  void* m_planeTextures[kPlaneCount] = {};
};

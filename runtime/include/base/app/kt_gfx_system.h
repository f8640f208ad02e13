// The graphics system as the application drives it: a platform device created at initialise,
// a per-frame hook and the present at the end of the render task's frame.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtIAllocPool;

struct KtGfxSettings {
  static constexpr int kLimitCount = 33;
  KtFixedString<20> backBufferFormat;
  int32_t width = 1024;
  int32_t height = 768;
  int32_t limits[kLimitCount] = {};
};

// The platform's device: what presents the frame the renderer drew.
class KtGfxDevice {
public:
  virtual ~KtGfxDevice() = default;
  [[nodiscard]] virtual KtErrorCode present() = 0;
};

class KtGfxSystem {
public:
  // Makes the platform device in the given pool; null when the platform has none.
  using DeviceFactory = KtGfxDevice* (*)(KtIAllocPool* pool);
  static constexpr const char* kLimitKeys[KtGfxSettings::kLimitCount] = {
      "Renderer.Gfx.maxTexture1D", "Renderer.Gfx.maxTexture2D", "Renderer.Gfx.maxTexture3D",
      "Renderer.Gfx.maxTextureCube", "Renderer.Gfx.maxCPUTexture2D", "Renderer.Gfx.maxRenderTarget2D",
      "Renderer.Gfx.maxRenderTarget3D", "Renderer.Gfx.maxRenderTargetDepth", "Renderer.Gfx.maxRenderTargetCube",
      "Renderer.Gfx.maxDepthStencilTarget", "Renderer.Gfx.maxMSAARenderTarget",
      "Renderer.Gfx.maxMSAADepthStencilTarget", "Renderer.Gfx.maxBackBuffer", "Renderer.Gfx.maxRenderTargetSetup",
      "Renderer.Gfx.maxVertexLayout", "Renderer.Gfx.maxVertexBuffer", "Renderer.Gfx.maxIndexBuffer",
      "Renderer.Gfx.maxVSConstantBlock", "Renderer.Gfx.maxPSConstantBlock", "Renderer.Gfx.maxVertexShader",
      "Renderer.Gfx.maxBoundVertexShader", "Renderer.Gfx.maxPixelShader", "Renderer.Gfx.maxSamplerState",
      "Renderer.Gfx.maxRasterState", "Renderer.Gfx.maxBlendState", "Renderer.Gfx.maxDepthStencilState",
      "Renderer.Gfx.maxMappedTexture1D", "Renderer.Gfx.maxMappedTexture2D", "Renderer.Gfx.maxMappedTexture3D",
      "Renderer.Gfx.maxMappedTextureCube", "Renderer.Gfx.maxMappedCPUTexture2D",
      "Renderer.Gfx.maxMappedVertexBuffer", "Renderer.Gfx.maxMappedIndexBuffer"};

  // Allocated from the pool and remembered there; null when the pool refuses.
  static KtGfxSystem* create(KtIAllocPool* pool);
  // Destroys the device and the system and gives both back to the pool.
  static void destroy(KtGfxSystem* system);
  // The platform registers its device maker before start-up (null: no device).
  static void setDeviceFactory(DeviceFactory factory);

  // Creates the device; the settings are not consulted on this platform. Always 0.
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings& settings);
  [[nodiscard]] KtErrorCode frameHook() { return 0; }
  // The device's present, 0 without a device.
  [[nodiscard]] KtErrorCode present();
  KtGfxDevice* getDevice() const { return m_device; }
  KtIAllocPool* getPool() const { return m_pool; }

  // Called when the device asks the application to exit.
  KtDelegate<void()> notificationDelegate;

private:
  explicit KtGfxSystem(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtGfxSystem();
  KtIAllocPool* m_pool;
  KtGfxDevice* m_device = nullptr;
};

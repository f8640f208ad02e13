// The graphics system as the application drives it: made by the maker the graphics area
// registers, initialised with the settings start-up reads, ticked each frame and presented at
// the end of each render frame. The core never sees the device behind it.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;

// Choices made on the command line, before start-up reads the configuration.
struct KtGfxLaunchOptions {
  const char* device = "gles";          // "gles" draws, "null" draws nothing
  const char* dumpFramesDir = nullptr;  // presented frames go there as PNG files when set
  uint32_t dumpFramesEvery = 1;         // every Nth presented frame
  bool drawDumpedOnly = false;          // rasterise only the frames dumped and the few before them
  const char* splashTexture = nullptr;  // a texture file (documents, then resources) blitted over every frame
};

struct KtGfxSettings {
  static constexpr int kLimitCount = 33;
  static constexpr const char* kLimitKeys[kLimitCount] = {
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

  KtGfxLaunchOptions launch;
  int32_t limits[kLimitCount] = {};
  int32_t width = 1024;
  int32_t height = 768;
  KtFixedString<20> backBufferFormat;
};

class KtIGfxSystem {
public:
  // Creates the device; 12 (logged) when it cannot be made.
  [[nodiscard]] virtual KtErrorCode initialise(const KtGfxSettings& settings) = 0;
  // Destroys the device; harmless without one.
  [[nodiscard]] virtual KtErrorCode shutdown() = 0;
  // Once per application frame.
  [[nodiscard]] virtual KtErrorCode update() = 0;
  // At the end of each render frame; 0 without a device.
  [[nodiscard]] virtual KtErrorCode present() = 0;
  // Shuts down and gives the system's memory back.
  virtual void destroy() = 0;
  // The back buffer's size in pixels; 45 when the system has no back buffer to read.
  [[nodiscard]] virtual KtErrorCode getBackBufferSize(int32_t& width, int32_t& height) {
    width = height = 0;
    return KtErr::kNotSupported;
  }
  // Its RGBA8 pixels, rows bottom first, into rgba (capacity bytes); 45 without a back buffer,
  // 84 when capacity is short.
  [[nodiscard]] virtual KtErrorCode readBackBuffer(uint8_t* rgba, uint32_t capacity) {
    (void)rgba;
    (void)capacity;
    return KtErr::kNotSupported;
  }

  // A display's size in pixels: 0 the device's own screen, 1 an external one. false (sizes 0)
  // when the display is absent or the system has none to read.
  virtual bool getDisplaySize(uint32_t display, int32_t& width, int32_t& height) {
    (void)display;
    width = height = 0;
    return false;
  }

  // The device the system drives (the graphics area's type), null without one.
  virtual KtGfx* getPlatformDevice() const { return nullptr; }

  // Installed by the application; the graphics system never calls it.
  KtDelegate<void()> notificationDelegate;

protected:
  ~KtIGfxSystem() = default;
};

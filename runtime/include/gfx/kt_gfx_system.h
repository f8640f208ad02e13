// The graphics system: owns the application's graphics device from initialise to shutdown and
// presents it at the end of each render frame; optionally dumps presented frames as PNG files.
#pragma once

#include "base/app/kt_engine_areas.h"
#include "base/app/kt_igfx_system.h"
#include "gfx/ios/kt_gfx_shell.h"

class KtBlitter;
class KtFrameDumper;
class KtGfxTexture2D;
class KtGfx;
class KtGfxIOS;
class KtGfxRenderTargetSetup;

class KtGfxSystem final : public KtIGfxSystem {
public:
  // Null when the allocator refuses.
  static KtGfxSystem* create(KtIAllocPool* allocator);
  // The one area object that the program's start installs; it makes systems through create.
  static KtIGfxArea& area();

  // Makes the device named by the settings ("gles" over the shell's context, "null" drawing
  // nothing) and the frame dumper they ask for. 22 for another name, 12 when the device cannot
  // be made; both logged, the system then has no device. A device already made is kept.
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings& settings) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  [[nodiscard]] KtErrorCode update() override { return 0; }
  // Blits the splash texture (when the launch options named one that loads) centred on the
  // screen, presents the frame, then starts the next one on the screen, cleared to black.
  [[nodiscard]] KtErrorCode present() override;
  void destroy() override;
  // The device view's back buffer, read through its GL host.
  [[nodiscard]] KtErrorCode getBackBufferSize(int32_t& width, int32_t& height) override;
  [[nodiscard]] KtErrorCode readBackBuffer(uint8_t* rgba, uint32_t capacity) override;
  // The shell's device view (0) and external view (1), at their back buffers' pixel sizes.
  bool getDisplaySize(uint32_t display, int32_t& width, int32_t& height) override;

  // Null outside initialise to shutdown.
  KtGfx* getDevice() const;
  KtGfx* getPlatformDevice() const override { return getDevice(); }
  KtGfxIOS* getDeviceIOS() const { return m_device; }
  // The shell the next device is made over; the application delegate's unless set.
  void setShell(KtGfxShell* shell) { m_shell = shell != nullptr ? shell : &m_delegateShell; }

private:
  explicit KtGfxSystem(KtIAllocPool* allocator) : m_allocator(allocator), m_deviceAllocator(allocator) {}
  ~KtGfxSystem();
  void beginFrame();
  void releaseScreen();
  void loadSplash(const char* path);
  void blitSplash();

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_deviceAllocator;
  KtGfxIOS* m_device = nullptr;
  KtFrameDumper* m_dumper = nullptr;
  KtGfxRenderTargetSetup* m_screen = nullptr;  // back buffer 0 as a render target
  uint32_t m_screenRenderbuffer = 0;           // the view's renderbuffer m_screen was made for
  KtBlitter* m_blitter = nullptr;              // with the splash texture only
  KtGfxTexture2D* m_splash = nullptr;
  uint32_t m_splashWidth = 0;
  uint32_t m_splashHeight = 0;
  KtGfxDelegateShell m_delegateShell;
  KtGfxShell* m_shell = &m_delegateShell;
};

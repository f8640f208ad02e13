// "CoreRenderer": owns the 2D blitter and the debug font that debug pages, the console and
// statistics draw with, and flushes them into the frame. With a graphics device the font is the
// built-in one drawn through the graphics layer's blitter, and the developer text draws with it.
#pragma once

#include "base/module/kt_module.h"

class KtApplicationModule;
class KtBasicFont;
class KtBlitter;
class KtGfx;
class KtIAllocPool;

class KtCoreRendererModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kFontCapacity = 0x3000;
  ~KtCoreRendererModule() override;
  // Keeps "Application" when it is the application module; always 0.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 88 without the application module or the pool "VYR_BLITTER" of "RENDER".
  KtErrorCode initialise() override;
  KtErrorCode shutdown() override;

  // The pool the blitter and font come from, and their limits from the configuration (null:
  // defaults); they are made once a device is attached.
  void initialiseWith(KtIAllocPool* pool, class KtConfigStore* config);
  // Makes the blitter and the built-in font on device (from the pool given to initialiseWith),
  // makes the font the developer text's target and attaches the alert box. A part that cannot
  // be made is logged and the text goes on being logged.
  void attachDevice(KtGfx* device);
  // Null until a device is attached (or when they could not be made): nothing draws then.
  KtBlitter* getBlitter() const { return m_gfxBlitter; }
  KtBasicFont* getDebugFont() const { return m_basicFont; }
  // The font's text into the blitter, then the blitter onto the attached device.
  void flush();

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtGfx* m_device = nullptr;
  KtBlitter* m_gfxBlitter = nullptr;
  KtBasicFont* m_basicFont = nullptr;
  uint32_t m_limits[3] = {4096, 512, 64};  // textured blits, plain blits, texture swaps
};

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
class KtStandInBlitter;
class KtStandInDebugFont;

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

  // Limits from the configuration (null: defaults); a failed allocation leaves that object absent.
  void initialiseWith(KtIAllocPool* pool, class KtConfigStore* config);
  KtStandInBlitter* getBlitter() const { return m_blitter; }
  KtStandInDebugFont* getDebugFont() const { return m_font; }
  // Makes the blitter and the built-in font on device (from the pool given to initialiseWith),
  // makes the font the developer text's target and attaches the alert box. A part that cannot
  // be made is logged and the text goes on being logged.
  void attachDevice(KtGfx* device);
  KtBlitter* getGfxBlitter() const { return m_gfxBlitter; }
  KtBasicFont* getBasicFont() const { return m_basicFont; }
  // The font's text into the blitter, then the blitter into the draw context (the device when
  // one is attached).
  void flush(void* drawContext);

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtStandInBlitter* m_blitter = nullptr;
  KtStandInDebugFont* m_font = nullptr;
  KtGfx* m_device = nullptr;
  KtBlitter* m_gfxBlitter = nullptr;
  KtBasicFont* m_basicFont = nullptr;
  uint32_t m_limits[3] = {4096, 512, 64};  // textured blits, plain blits, texture swaps
};

// "CoreRenderer": owns the 2D blitter and the debug font that debug pages, the console and
// statistics draw with, and flushes them into the frame.
#pragma once

#include "base/module/kt_module.h"

class KtApplicationModule;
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
  // The font's text into the blitter, then the blitter into the draw context.
  void flush(void* drawContext);

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtStandInBlitter* m_blitter = nullptr;
  KtStandInDebugFont* m_font = nullptr;
};

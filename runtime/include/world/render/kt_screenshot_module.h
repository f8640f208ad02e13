// "Screenshot": saves the back buffer as a 24-bit BMP file named by the console command
// "screenshot" (the development host's channel has no transport in this build).
#pragma once

#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"

class KtApplicationModule;
class KtIAllocPool;
class KtIGfxSystem;

class KtScreenshotModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // "Application" is required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 12 without the pool "VYR_APPLICATION", 14 without a graphics system.
  KtErrorCode initialise() override;
  // Captures when a file was asked for.
  KtErrorCode updateStep(const KtFrameTime& time) override;

  // Set-up without the application.
  void initialiseWith(KtIAllocPool* pool, KtIGfxSystem* gfx);
  // What the console command does: the name waits for the next update (at most 127 characters).
  void requestFile(const char* fileName);
  int commandScreenshot(const KtConsoleArgs& args, const char* text);
  // 0, 14 when the back buffer cannot be had, or the first failure.
  [[nodiscard]] KtErrorCode capture();

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtIGfxSystem* m_gfx = nullptr;
  char m_fileName[128] = {};
};

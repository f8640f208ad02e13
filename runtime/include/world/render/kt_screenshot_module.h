// "Screenshot": saves the back buffer as a 24-bit BMP file named by the console command
// "screenshot", or sends it to the development host when the host asks for one on the service
// "DNETSCREENSHOTS".
#pragma once

#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"
#include "devtools/kt_dnet_service.h"

class KtApplicationModule;
class KtDnetConnection;
class KtIAllocPool;
class KtIGfxSystem;

class KtScreenshotModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // "Application" is required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 12 without the pool "VYR_APPLICATION", 14 without a graphics system.
  KtErrorCode initialise() override;
  // Captures when a file or the host asked for one.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  // Closes the host service.
  KtErrorCode shutdown() override;
  ~KtScreenshotModule() override;

  // Set-up without the application. With a connection the host service opens on it under
  // "q.scr.st"; without one (or a pool for the service) only files are saved.
  void initialiseWith(KtIAllocPool* pool, KtIGfxSystem* gfx, KtDnetConnection* connection = nullptr);
  // What the console command does: the name waits for the next update (at most 127 characters).
  void requestFile(const char* fileName);
  int commandScreenshot(const KtConsoleArgs& args, const char* text);
  // 0, 14 when the back buffer cannot be had, or the first failure.
  [[nodiscard]] KtErrorCode capture();
  // The host's request: the stream the image is sent on at the next update.
  KtErrorCode onHostRequest(KtDnetStreamHandle stream);
  KtDnetService* getService() const { return m_service; }
  bool hasHostRequest() const { return m_hostRequest.isOpen() != 0; }

private:
  [[nodiscard]] KtErrorCode saveFile(const uint8_t* pixels, int32_t width, int32_t height);
  [[nodiscard]] KtErrorCode sendToHost(const uint8_t* pixels, int32_t width, int32_t height);

  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtIGfxSystem* m_gfx = nullptr;
  char m_fileName[128] = {};
  KtDnetService* m_service = nullptr;
  KtDnetStreamHandle m_hostRequest;
};

// The real GL host: Mesa's surfaceless EGL platform, a pbuffer surface and OpenGL ES.
#pragma once

#include "platform/host/kt_gl_host.h"

class KtEglGlHost : public KtGlHost {
public:
  ~KtEglGlHost() override;
  const char* name() const override { return "egl"; }
  [[nodiscard]] KtErrorCode openDisplay() override;
  void closeDisplay() override;
  KtGlHostContext createContext(int esMajor, KtGlHostContext shareWith) override;
  void destroyContext(KtGlHostContext context) override;
  [[nodiscard]] KtErrorCode makeCurrent(KtGlHostContext context) override;
  [[nodiscard]] KtErrorCode createBackBuffer(int32_t width, int32_t height, KtGlBackBuffer& out) override;
  void deleteBackBuffer(KtGlBackBuffer& buffer) override;
  void bindBackBuffer(const KtGlBackBuffer& buffer) override;
  void clear(float r, float g, float b, float a) override;
  [[nodiscard]] KtErrorCode present(const KtGlBackBuffer& buffer) override;
  [[nodiscard]] KtErrorCode readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) override;
  const char* glString(uint32_t name) override;

  // The pbuffer only anchors the contexts; rendering goes to the back buffer's framebuffer.
  static constexpr int kPbufferSize = 16;
  // Refuses ES 3 contexts, so that ES 2 paths run on a driver that offers both.
  bool refuseEs3 = false;

private:
  void* m_display = nullptr;
  void* m_config = nullptr;
  void* m_surface = nullptr;
  bool m_es3Config = false;
};

// The GL calls the shell makes of the host: display, contexts, the back buffer and readback.
// "egl" drives Mesa's surfaceless EGL; "null" only counts, and can refuse context versions.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// Opaque context handle; null means none.
using KtGlHostContext = void*;

// A framebuffer object with one colour renderbuffer: the back buffer the view renders into.
struct KtGlBackBuffer {
  uint32_t renderbuffer = 0;
  uint32_t framebuffer = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class KtGlHost {
public:
  virtual ~KtGlHost() = default;
  // "egl" or "null"; null for an unknown name (the caller owns the result).
  static KtGlHost* create(const char* name);

  virtual const char* name() const = 0;
  [[nodiscard]] virtual KtErrorCode openDisplay() = 0;
  virtual void closeDisplay() = 0;
  // An OpenGL ES context of the given major version sharing objects with shareWith; null when refused.
  virtual KtGlHostContext createContext(int esMajor, KtGlHostContext shareWith) = 0;
  virtual void destroyContext(KtGlHostContext context) = 0;
  // Makes the context current on the calling thread (null releases it).
  [[nodiscard]] virtual KtErrorCode makeCurrent(KtGlHostContext context) = 0;
  [[nodiscard]] virtual KtErrorCode createBackBuffer(int32_t width, int32_t height, KtGlBackBuffer& out) = 0;
  virtual void deleteBackBuffer(KtGlBackBuffer& buffer) = 0;
  virtual void bindBackBuffer(const KtGlBackBuffer& buffer) = 0;
  virtual void clear(float r, float g, float b, float a) = 0;
  // Presenting an off-screen back buffer is a flush.
  [[nodiscard]] virtual KtErrorCode present(const KtGlBackBuffer& buffer) = 0;
  // RGBA8 pixels of the bound back buffer, rows bottom first.
  [[nodiscard]] virtual KtErrorCode readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) = 0;
  // GL_VENDOR, GL_RENDERER, GL_VERSION... of the current context; "" when there is none.
  virtual const char* glString(uint32_t name) = 0;
};

// Counts calls and can refuse versions: the stand-in for tests.
class KtNullGlHost : public KtGlHost {
public:
  const char* name() const override { return "null"; }
  [[nodiscard]] KtErrorCode openDisplay() override;
  void closeDisplay() override {}
  KtGlHostContext createContext(int esMajor, KtGlHostContext shareWith) override;
  void destroyContext(KtGlHostContext context) override;
  [[nodiscard]] KtErrorCode makeCurrent(KtGlHostContext context) override;
  [[nodiscard]] KtErrorCode createBackBuffer(int32_t width, int32_t height, KtGlBackBuffer& out) override;
  void deleteBackBuffer(KtGlBackBuffer& buffer) override;
  void bindBackBuffer(const KtGlBackBuffer& buffer) override { boundFramebuffer = buffer.framebuffer; }
  void clear(float, float, float, float) override { ++clears; }
  [[nodiscard]] KtErrorCode present(const KtGlBackBuffer& buffer) override;
  [[nodiscard]] KtErrorCode readPixels(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return KtErr::kNotSupported; }
  const char* glString(uint32_t) override { return ""; }

  bool refuseDisplay = false;
  bool refuseEs3 = false;
  bool refuseEs2 = false;
  int contextsAlive = 0;
  int lastMajor = 0;
  KtGlHostContext current = nullptr;
  KtGlHostContext lastShare = nullptr;
  uint32_t boundFramebuffer = 0;
  uint32_t nextName = 1;
  int buffersAlive = 0;
  int clears = 0;
  int presents = 0;
};

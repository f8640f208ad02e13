// The GL view: owns the back buffer (a framebuffer object on this host) that the graphics
// device renders into and presents.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_gl_host.h"

#include <cstdint>

class VyrView {
public:
  // The frame in points; the back buffer is frame x content scale pixels.
  VyrView(KtGlHost& host, int32_t width, int32_t height);
  ~VyrView();
  VyrView(const VyrView&) = delete;
  VyrView& operator=(const VyrView&) = delete;

  // Needs a current context; fills m_backBuffer and the pixel size.
  [[nodiscard]] KtErrorCode createFramebuffer();
  void deleteFramebuffer();
  void setFramebuffer() {}
  // Binds the back buffer and presents it (a flush on this host).
  [[nodiscard]] KtErrorCode presentFramebuffer();
  // Rebuilds the back buffer for the current frame and scale.
  [[nodiscard]] KtErrorCode layoutSubviews();

  void setContentScaleFactor(float scale) { m_contentScale = scale > 0.0f ? scale : 1.0f; }
  float contentScaleFactor() const { return m_contentScale; }
  uint32_t backBuffer() const { return m_backBuffer; }
  void setBackBuffer(uint32_t name) { m_backBuffer = name; }
  int32_t framebufferWidth() const { return m_framebufferWidth; }
  void setFramebufferWidth(int32_t width) { m_framebufferWidth = width; }
  int32_t framebufferHeight() const { return m_framebufferHeight; }
  void setFramebufferHeight(int32_t height) { m_framebufferHeight = height; }
  const KtGlBackBuffer& framebuffer() const { return m_buffer; }
  KtGlHost& host() const { return m_host; }

  uint32_t m_backBuffer = 0;  // colour renderbuffer name, 0 when none
  int32_t m_framebufferWidth = 0;
  int32_t m_framebufferHeight = 0;

private:
  KtGlHost& m_host;
  KtGlBackBuffer m_buffer;
  int32_t m_width;
  int32_t m_height;
  float m_contentScale = 1.0f;
};

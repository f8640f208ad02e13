// The GL view's back buffer over the host's framebuffer objects.
#include "platform/ios/vyr_view.h"

#include "base/core/kt_log.h"

// Owns one back buffer sized to the frame times the content scale; none exists until
// layoutSubviews, which replaces any earlier one.
VyrView::VyrView(KtGlHost& host, int32_t width, int32_t height) : m_host(host), m_width(width), m_height(height) {}

VyrView::~VyrView() { deleteFramebuffer(); }

KtErrorCode VyrView::createFramebuffer() {
  // The cast drops the fraction: 375 at scale 1.25 is 468.75 and becomes 468.
  const int32_t width = static_cast<int32_t>(static_cast<float>(m_width) * m_contentScale);
  const int32_t height = static_cast<int32_t>(static_cast<float>(m_height) * m_contentScale);
  if (KtErrorCode rc = m_host.createBackBuffer(width, height, m_buffer); rc != 0) {
    KtLog::outputArgs("PLATFORM", "GL view: no %dx%d back buffer (code %d: %s)\n", width, height, rc, KtError::text(rc));
    return rc;
  }
  // Doubles as the sign that a buffer exists: 0 after a failed layout, and deleteFramebuffer then
  // does nothing.
  m_backBuffer = m_buffer.renderbuffer;
  m_framebufferWidth = m_buffer.width;
  m_framebufferHeight = m_buffer.height;
  return 0;
}

void VyrView::deleteFramebuffer() {
  if (m_backBuffer == 0) return;
  m_host.deleteBackBuffer(m_buffer);
  m_backBuffer = 0;
}

KtErrorCode VyrView::presentFramebuffer() {
  m_host.bindBackBuffer(m_buffer);
  return m_host.present(m_buffer);
}

KtErrorCode VyrView::layoutSubviews() {
  deleteFramebuffer();
  return createFramebuffer();
}

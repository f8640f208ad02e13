// The GL host by name, and the null host that only counts.
#include "platform/host/kt_gl_host.h"

#include "base/core/kt_string.h"
#include "platform/host/kt_egl_gl_host.h"

// Picks the GL host by name and gives null for an unknown one. The null host does no GL work: it
// hands out made-up handles, counts live contexts, buffers and presents, and can be told to refuse
// a display or a version, so the fall-back paths can be exercised.
KtGlHost* KtGlHost::create(const char* name) {
  if (KtString::compare(name, "egl") == 0) return new KtEglGlHost;
  if (KtString::compare(name, "null") == 0) return new KtNullGlHost;
  return nullptr;
}

KtErrorCode KtNullGlHost::openDisplay() { return refuseDisplay ? KtError::setLast(KtErr::kDeviceFailed) : 0; }

// lastMajor is noted even when the request is refused, lastShare only when it is granted. Shifting
// the counter by four spaces the handles out: name 1 becomes 16, name 2 becomes 32.
KtGlHostContext KtNullGlHost::createContext(int esMajor, KtGlHostContext shareWith) {
  lastMajor = esMajor;
  if ((esMajor >= 3 && refuseEs3) || (esMajor == 2 && refuseEs2)) return nullptr;
  lastShare = shareWith;
  ++contextsAlive;
  // Distinct non-null handles that are never dereferenced.
  return reinterpret_cast<KtGlHostContext>(static_cast<uintptr_t>(nextName++) << 4);
}

void KtNullGlHost::destroyContext(KtGlHostContext context) {
  if (!context) return;
  if (current == context) current = nullptr;
  --contextsAlive;
}

KtErrorCode KtNullGlHost::makeCurrent(KtGlHostContext context) {
  current = context;
  return 0;
}

KtErrorCode KtNullGlHost::createBackBuffer(int32_t width, int32_t height, KtGlBackBuffer& out) {
  if (width <= 0 || height <= 0) return KtError::setLast(KtErr::kInvalid);
  if (!current) return KtError::setLast(KtErr::kNotSetUp);
  out.renderbuffer = nextName++;
  out.framebuffer = nextName++;
  out.width = width;
  out.height = height;
  ++buffersAlive;
  return 0;
}

void KtNullGlHost::deleteBackBuffer(KtGlBackBuffer& buffer) {
  // Only a buffer that was really created lowers the count, so deleting it twice counts once.
  if (buffer.framebuffer) --buffersAlive;
  buffer = KtGlBackBuffer{};
}

KtErrorCode KtNullGlHost::present(const KtGlBackBuffer& buffer) {
  if (!current || !buffer.framebuffer) return KtError::setLast(KtErr::kNotSetUp);
  ++presents;
  return 0;
}

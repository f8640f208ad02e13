// Context choice: ES 3 first, ES 2 as the fall-back, a visible failure when neither is granted.
#include "platform/host/kt_gl_context.h"

#include "base/core/kt_log.h"

// Opens the host's display, obtains the best context it grants and makes that current, so a caller
// that gets 0 can issue GL calls right away. Each KtGlContext owns one host handle and gives it
// back in its destructor, so the host must outlive its contexts. On failure out stays null and the
// error is both logged and recorded.
KtErrorCode KtGlContext::create(KtGlHost& host, KtGlContext*& out) {
  out = nullptr;
  if (KtErrorCode rc = host.openDisplay(); rc != 0) {
    KtLog::outputArgs("PLATFORM", "No GL display (code %d: %s): cannot start\n", rc, KtError::text(rc));
    return KtError::setLast(rc);
  }
  KtLog::output("Querying GLES3 context\n");
  if (KtGlHostContext es3 = host.createContext(3, nullptr)) {
    KtLog::output("Created GLES3 context\n");
    out = new KtGlContext(host, es3, 3);
  } else if (KtGlHostContext es2 = host.createContext(2, nullptr)) {
    KtLog::output("Created GLES2 context\n");
    out = new KtGlContext(host, es2, 2);
  } else {
    KtLog::outputArgs("PLATFORM", "No OpenGL ES 3 or 2 context could be made (code %d: %s): cannot start\n",
                      KtErr::kDeviceFailed, KtError::text(KtErr::kDeviceFailed));
    return KtError::setLast(KtErr::kDeviceFailed);
  }
  if (KtErrorCode rc = out->makeCurrent(); rc != 0) {
    // Deleting the object also destroys the host context through the destructor.
    delete out;
    out = nullptr;
    KtLog::outputArgs("PLATFORM", "The OpenGL ES context cannot be made current (code %d: %s)\n", rc, KtError::text(rc));
    return KtError::setLast(rc);
  }
  return 0;
}

KtGlContext::~KtGlContext() { m_host.destroyContext(m_handle); }

// Asks for the same ES version as this context. The new one is not made current: the thread that
// will use it calls makeCurrent() itself.
KtErrorCode KtGlContext::createShared(KtGlContext*& out) {
  out = nullptr;
  KtGlHostContext shared = m_host.createContext(m_apiVersion, m_handle);
  if (!shared) {
    KtLog::outputArgs("PLATFORM", "No shared OpenGL ES %d context (code %d: %s)\n", m_apiVersion, KtErr::kDeviceFailed,
                      KtError::text(KtErr::kDeviceFailed));
    return KtError::setLast(KtErr::kDeviceFailed);
  }
  out = new KtGlContext(m_host, shared, m_apiVersion);
  return 0;
}

KtErrorCode KtGlContext::makeCurrent() { return m_host.makeCurrent(m_handle); }

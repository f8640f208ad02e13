// The process's OpenGL ES context (the phone's EAGL context): ES 3 when the host grants it,
// else ES 2, and further contexts in the same share group for other threads.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_gl_host.h"

class KtGlContext {
public:
  // Tries ES 3 then ES 2. Without either, logs and reports 19 and out stays null: the shell
  // must not run on without a context (it would draw nothing).
  [[nodiscard]] static KtErrorCode create(KtGlHost& host, KtGlContext*& out);
  ~KtGlContext();
  KtGlContext(const KtGlContext&) = delete;
  KtGlContext& operator=(const KtGlContext&) = delete;

  // A context of the same API version sharing this one's objects (the update thread's).
  [[nodiscard]] KtErrorCode createShared(KtGlContext*& out);
  // Makes this context current on the calling thread.
  [[nodiscard]] KtErrorCode makeCurrent();
  int apiVersion() const { return m_apiVersion; }
  KtGlHost& host() const { return m_host; }
  KtGlHostContext handle() const { return m_handle; }

private:
  KtGlContext(KtGlHost& host, KtGlHostContext handle, int apiVersion)
      : m_host(host), m_handle(handle), m_apiVersion(apiVersion) {}
  KtGlHost& m_host;
  KtGlHostContext m_handle;
  int m_apiVersion;
};

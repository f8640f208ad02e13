// Completion of bundle requests.
#include "storage/bundle/kt_async_request.h"

KtAsyncRequest::~KtAsyncRequest() {
  if (m_parent != nullptr) m_parent->release();
}

void KtAsyncRequest::setResult(KtErrorCode code, uint32_t kind) {
  m_kind.store(kind, std::memory_order_release);
  m_result.store(code, std::memory_order_release);
}

void KtAsyncRequest::signal() {
  if (m_signalled) return;
  m_signalled = true;
  (void)m_done.set();  // an inert signal was reported when it was made
}

void KtAsyncRequest::complete(KtErrorCode code, uint32_t kind) {
  if (m_signalled) return;
  setResult(code, kind);
  signal();
}

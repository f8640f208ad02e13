// The request list: one reference per request, status folded over all of them.
#include "world/loading/kt_async_request_list.h"

#include "storage/bundle/kt_async_request.h"

KtAsyncRequestList::KtAsyncRequestList(KtIAllocPool* pool) : m_requests(pool) {
  (void)m_requests.setCapacity(0, KtVector<KtAsyncRequest*>::kUnbounded);  // takes no memory
}

KtAsyncRequestList::~KtAsyncRequestList() { releaseAll(); }

void KtAsyncRequestList::releaseAll() {
  for (KtAsyncRequest* request : m_requests) request->release();
  m_requests.clear();
  (void)m_requests.setCapacity(0, KtVector<KtAsyncRequest*>::kUnbounded);  // shrinking to nothing cannot fail
}

KtErrorCode KtAsyncRequestList::getStatus() const {
  KtErrorCode failed = 0;
  for (KtAsyncRequest* request : m_requests) {
    const KtErrorCode code = request->getStatus();
    if (code == KtErr::kPending) return KtErr::kPending;
    if (code != 0) failed = code;
  }
  return failed;
}

KtErrorCode KtAsyncRequestList::adopt(KtAsyncRequest* request) {
  if (request == nullptr) return 0;
  if (KtErrorCode code = m_requests.append(request)) {
    request->release();
    return code;
  }
  return 0;
}

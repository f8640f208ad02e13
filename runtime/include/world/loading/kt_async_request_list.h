// Counted references to pending bundle requests; a caller polls getStatus once per frame
// until it stops answering 36.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

class KtAsyncRequest;
class KtIAllocPool;

class KtAsyncRequestList {
public:
  explicit KtAsyncRequestList(KtIAllocPool* pool);
  // Releases every request it holds.
  ~KtAsyncRequestList();
  KtAsyncRequestList(const KtAsyncRequestList&) = delete;
  KtAsyncRequestList& operator=(const KtAsyncRequestList&) = delete;

  // 36 while any request is pending; else the code of the last failed one; else 0 (also empty).
  [[nodiscard]] KtErrorCode getStatus() const;
  // Takes over the caller's reference (released at once when the list cannot grow: 12).
  [[nodiscard]] KtErrorCode adopt(KtAsyncRequest* request);
  void releaseAll();
  uint32_t count() const { return m_requests.count(); }
  // Loaders append here; every element holds one reference owned by the list.
  KtVector<KtAsyncRequest*>& requests() { return m_requests; }

private:
  KtVector<KtAsyncRequest*> m_requests;
};

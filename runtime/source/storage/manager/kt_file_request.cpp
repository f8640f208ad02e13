// Completion and teardown of storage requests; pool-allocated records free themselves.
#include "storage/manager/kt_file_request.h"

#include "base/core/memory/kt_ialloc_pool.h"

void KtRefCountedObject::destroy() {
  KtIAllocPool* pool = m_ownerPool;
  this->~KtRefCountedObject();
  if (pool) (void)pool->deallocate(this);
}

KtFileRequest::~KtFileRequest() {
  if (m_deviceContext) m_deviceContext->destroy();
}

void KtFileRequest::complete(KtErrorCode status, uint64_t bytes) {
  m_bytes.store(bytes, std::memory_order_release);
  m_status.store(status, std::memory_order_release);
  m_done.set();
}

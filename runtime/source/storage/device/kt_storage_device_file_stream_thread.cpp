// The storage device's thread: the pending list of running transfers, the wait on up to 63 of
// them at a time, the completion of their requests, and the device's shutdown.
#include "storage/device/kt_storage_device_file_stream.h"

#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/stream/kt_file_stream.h"

KtStorageDeviceFileStream::ListGuard::ListGuard(KtStorageDeviceFileStream& device) : m_device(device) {
  m_device.m_mutex.lock();
}

// The device thread waits without the mutex, on the pairs it saw and the wake signal: set under
// the mutex, after whatever changed, it makes the thread look at the list again.
KtStorageDeviceFileStream::ListGuard::~ListGuard() {
  (void)m_device.m_wake.set();  // an inert signal was reported when it was made
  m_device.m_mutex.unlock();
}

KtStorageDeviceFileStream::~KtStorageDeviceFileStream() {
  if (m_started) {
    (void)m_task.startedSignal().wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
    m_task.stop();
    {
      ListGuard guard(*this);
      m_stopping = true;
      (void)m_work.signal(1);  // a live semaphore takes one more count without fail
    }
    (void)m_task.finishedSignal().wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  }
  completePendingAtShutdown();
  // Requests may outlive the device: they lose their contexts here, not into a freed pool.
  {
    KtMutexLock lock(m_contextMutex);
    while (Context* context = m_liveContexts) {
      m_liveContexts = context->next;
      context->owner->setDeviceContext(nullptr);
      context->~Context();
      ktPoolFree(m_contextPool, context);
    }
  }
  if (m_contextPool) {
    void* slots = m_contextPool->getBaseAddress();
    m_contextPool->~KtMemorySlot();
    ktPoolFree(m_heap, slots);
    ktPoolFree(m_heap, m_contextPool);
  }
  if (m_heap) ktPoolFree(m_heap, m_contextIndices);
  (void)m_pending.setCapacity(0, 0);  // capacity 0 takes no memory, so it cannot fail
}

void KtStorageDeviceFileStream::completePendingAtShutdown() {
  KtMutexLock lock(m_mutex);
  // The thread has ended: nothing else completes these. Each transfer is ended first, so that no
  // buffer is written after its request reports completion.
  for (Pending& pending : m_pending) {
    (void)m_stream->cancel(pending.handle.get());  // refused only once the transfer has ended; the wait covers both
    (void)pending.handle->done.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
    pending.request->complete(KtErr::kCancelled, 0);
  }
  m_pending.clear();
}

bool KtStorageDeviceFileStream::isRunning(KtFileStreamRequest* handle) {
  return !handle->isDone() || handle->getStatus() == KtErr::kPending;
}

bool KtStorageDeviceFileStream::isPending(KtFileRequest* request) {
  for (const Pending& pending : m_pending)
    if (pending.request.get() == request) return true;
  return false;
}

KtErrorCode KtStorageDeviceFileStream::appendPending(KtFileRequest* request, KtFileStreamRequest* handle) {
  Pending pending;
  pending.request.assign(request);
  pending.handle.assign(handle);
  if (KtErrorCode code = m_pending.append(pending)) return code;
  (void)m_work.signal(1);  // one count per pending pair
  return 0;
}

KtErrorCode KtStorageDeviceFileStream::addPending(KtFileRequest* request, KtFileStreamRequest* handle) {
  ListGuard guard(*this);
  return appendPending(request, handle);
}

uint32_t KtStorageDeviceFileStream::getPendingCount() {
  ListGuard guard(*this);
  return m_pending.count();
}

void KtStorageDeviceFileStream::runThreadStep() {
  // Runs only while something is pending; the count stays until its pair leaves the list.
  (void)m_work.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  (void)m_work.signal(1);  // a live semaphore takes one more count without fail
  if (m_stopping) return;
  // The pairs are looked at under the mutex and waited on without it, so that starting a
  // transfer never waits for this thread. Only this thread removes pairs (appends go to the
  // end), so the indices seen stay valid, and each pair keeps its transfer alive. The wake
  // signal is cleared before the look: a change made after it sets it again.
  KtWaitable* objects[kWaitHandles + 1];
  uint32_t count = 0;
  {
    KtMutexLock lock(m_mutex);
    if (m_stopping) return;
    (void)m_wake.reset();  // an inert signal was reported when it was made
    count = m_pending.count() < kWaitHandles ? m_pending.count() : kWaitHandles;
    for (uint32_t i = 0; i < count; ++i) objects[i] = &m_pending[i].handle->done;
  }
  objects[count] = &m_wake;
  int fired = -1;
  const KtErrorCode code = KtWaitable::waitMultiple(objects, int(count + 1), KtWaitable::kForever, false, &fired);
  if (code != 0 || fired < 0 || uint32_t(fired) >= count) return;
  Finished done;
  {
    KtMutexLock lock(m_mutex);
    if (!takeFinished(uint32_t(fired), done)) return;
  }
  if (done.cached) writeBack(done);
  done.request->complete(done.handle->getStatus(), done.handle->transferLength);
}

bool KtStorageDeviceFileStream::takeFinished(uint32_t index, Finished& out) {
  Pending& pending = m_pending[index];
  if (isRunning(pending.handle.get())) return false;
  out.request = pending.request;
  out.handle = pending.handle;
  if (m_cacheEnabled && m_manager) {
    // Only a whole file read from its start is a faithful copy for the cache.
    KtFileStreamRequest* h = out.handle.get();
    Context* context = contextOf(out.request.get());
    uint32_t flags = 0;
    out.cached = context && h->isRead() && h->getStatus() == 0 && h->offset == 0 && h->transferLength == h->fileSize &&
                 m_stream->getAttributes(h->path.c_str(), &flags) == 0 && (flags & kCachedFlag) != 0 &&
                 out.path.assign(context->path.c_str());
  }
  const uint32_t last = m_pending.count() - 1;
  if (index != last) m_pending[index] = static_cast<Pending&&>(m_pending[last]);
  m_pending.remove(last);
  (void)m_work.wait(0);  // takes back this entry's count, which is there until now
  return true;
}

void KtStorageDeviceFileStream::writeBack(const Finished& done) {
  KtFixedString<1024> target;
  if (!joinPath(m_cacheRoot, done.path.c_str(), target)) return;
  KtFileStreamRequest* h = done.handle.get();
  KtFileRequestRef copy;
  m_manager->writeFile(copy, target.c_str(), {h->buffer, h->transferLength}, h->transferLength, 2, true);
  // The write-back never fails the read; its code only becomes this thread's last error.
  if (copy && copy->wait(KtWaitable::kForever) == 0) KtError::setLast(copy->getStatus());
}

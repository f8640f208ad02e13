// The content device and its file handles: stat and fopen below a source's root, reads on the
// I/O thread. A short read is reported as 5, as the stdio reader does.
#include "storage/content/kt_content_device.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "storage/content/kt_content_manager.h"
#include "storage/io/kt_async_io_thread.h"

#include <new>
#include <sys/stat.h>

// Opens content files below a root and reads them asynchronously, one transfer at a time per
// handle. readFile() arms the handle's completion and submits a request; onComplete() stores the
// outcome, signals the completion and drops the transfer's reference. waitFile() and waitFileAny()
// then pick up the stored status. The device also counts running work, so that it can tell how
// long it has been idle.
KtContentDeviceFile::KtContentDeviceFile(KtIAllocPool* ownerPool, KtContentDevice* device)
    : KtRefCountedObject(ownerPool), m_device(device) {}

KtContentDeviceFile::~KtContentDeviceFile() {
  // An endless wait ends only when signalled; an inert object was reported when it was made.
  (void)m_completion.wait(KtWaitable::kForever);
  if (m_file) fclose(m_file);
}

KtContentDevice& KtContentDevice::instance(KtContentManager* manager) {
  // The manager counts on the first call alone; later calls get the same device whatever they
  // pass.
  static KtContentDevice* device = new KtContentDevice(manager);
  return *device;
}

KtContentDevice::KtContentDevice(KtContentManager* manager) : m_manager(manager), m_idleSince(KtClock::ticks()) {}

void KtContentDevice::setBusy(bool up) {
  KtMutexLock lock(m_mutex);
  if (up) {
    // Overlapping work nests: after two starts, the first end leaves the count at 1 and just the
    // second restarts the idle clock.
    ++m_busy;
  } else if (m_busy > 0 && --m_busy == 0) {
    m_idleSince = KtClock::ticks();
  }
}

uint64_t KtContentDevice::getIdleTicks() {
  KtMutexLock lock(m_mutex);
  return m_busy > 0 ? 0 : KtClock::ticks() - m_idleSince;
}

KtErrorCode KtContentDevice::openFile(const char* path, const KtContentId& id, KtContentDeviceFileRef& out,
                                      uint32_t) {
  KtIAllocPool* pool = m_manager->getAllocator();
  void* block = pool ? pool->allocateAligned(sizeof(KtContentDeviceFile), alignof(KtContentDeviceFile)) : nullptr;
  if (!block) {
    out.reset();
    return KtError::setLast(KtErr::kNoMemory);
  }
  KtContentDeviceFile* file = new (block) KtContentDeviceFile(pool, this);
  // Handed out before the open is tried, so a failed open still leaves the caller a handle, with
  // m_open false.
  out.assign(file);
  // Opening counts as activity only while it runs.
  setBusy(true);
  KtErrorCode code = 0;
  const char* root = m_manager->getRootPath(id);
  KtFixedString<1024> full;
  if (!root) {
    code = KtError::setLast(KtErr::kInvalid);
  } else if (!full.assign(root) || !full.append("/") || !full.append(path) || full.replaceAll("\\", "/") != 0) {
    code = KtError::setLast(KtErr::kNameTooLong);
  } else {
    struct stat info;
    if (stat(full.c_str(), &info) != 0) {
      code = KtError::setLast(KtErr::kIoError);
    } else {
      // The size is fixed here, and readFile() uses it to work out how many bytes a read should
      // deliver.
      file->m_size = static_cast<uint64_t>(info.st_size);
      file->m_file = fopen(full.c_str(), "rb");
      file->m_open = file->m_file != nullptr;
      if (!file->m_open) code = KtError::setLast(KtErr::kInvalid);
    }
  }
  setBusy(false);
  if (code != 0) KtLog::outputArgs("storage", "content file %s not opened (%d)", path, code);
  return code;
}

void KtContentDevice::onComplete(int64_t bytes, void*, void* context) {
  auto* file = static_cast<KtContentDeviceFile*>(context);
  // Whole means every byte that the file could supply: with size 1000, a 200-byte read at 900
  // expects 100, so 100 succeeds and 60 is an I/O error.
  const bool whole = bytes >= 0 && static_cast<uint64_t>(bytes) == file->m_expected;
  if (file->m_bytesRead) *file->m_bytesRead = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
  file->m_status.store(whole ? 0 : KtErr::kIoError, std::memory_order_release);
  file->m_device->setBusy(false);
  // Signalled after the count and status are stored, so a waiter finds them ready, and before
  // release(), which may run the destructor that waits on this completion.
  file->m_completion.set();
  file->release();  // the reference taken for the transfer
}

KtErrorCode KtContentDevice::readFile(KtContentDeviceFile* handle, void* buffer, uint64_t offset, uint32_t length,
                                      uint32_t* bytesRead) {
  KtContentDeviceFileRef hold(handle);
  // An unsignalled completion means a transfer is still running, and its fields must not be
  // overwritten.
  if (handle->m_completion.wait(0) != 0) return KtError::setLast(KtErr::kBusy);
  handle->m_bytesRead = bytesRead;
  const uint64_t available = offset < handle->m_size ? handle->m_size - offset : 0;
  // At or past the end this is 0, so a read that brings nothing there counts as a success.
  handle->m_expected = static_cast<uint32_t>(length < available ? length : available);
  // Reset before submitting, because onComplete() may signal before submit() returns and that
  // signal would be lost.
  if (handle->m_completion.reset() != 0) return KtError::setLast(KtErr::kFailed);
  setBusy(true);
  KtAsyncIoRequest request;
  request.file = handle->m_file;
  request.kind = KtAsyncIoRequest::kRead;
  request.buffer = buffer;
  request.length = length;
  request.offset = offset;
  request.context = handle;
  request.callback = &KtContentDevice::onComplete;
  handle->addRef();
  const KtErrorCode code = KtAsyncIoThread::instance().submit(request);
  if (code != 0) {
    // The request was refused, so the signal, busy count and reference are undone here in place of
    // onComplete().
    handle->m_completion.set();
    setBusy(false);
    handle->release();
    return KtError::setLast(code);
  }
  return 0;
}

KtErrorCode KtContentDevice::cancelFile(KtContentDeviceFile*) { return KtError::setLast(KtErr::kNotImplemented); }

KtErrorCode KtContentDevice::waitFile(KtContentDeviceFile* handle, KtErrorCode* status, uint32_t timeoutMs) {
  // A wait that fails or times out leaves this value. The return code speaks for the wait and
  // *status for the read, so 0 can come with a failed read.
  if (status) *status = KtErr::kFailed;
  const KtErrorCode r = handle->m_completion.wait(timeoutMs);
  if (r == 0 && status) {
    *status = handle->getReadStatus();
    if (*status != 0) KtError::setLast(*status);
  }
  return r;
}

KtErrorCode KtContentDevice::waitFileAny(KtContentDeviceFile* handle, KtErrorCode* status,
                                         KtWaitable* const* waitables, int count, int* outIndex,
                                         uint32_t timeoutMs) {
  if (status) *status = KtErr::kFailed;
  KtWaitable* list[KtWaitable::kMaxWaitObjects];
  // One slot is kept for the handle's own completion, which goes last.
  if (count < 0 || count + 1 > KtWaitable::kMaxWaitObjects) return KtError::setLast(KtErr::kOutOfDomain);
  for (int i = 0; i < count; ++i) list[i] = waitables[i];
  list[count] = &handle->m_completion;
  int index = -1;
  const KtErrorCode r = KtWaitable::waitMultiple(list, count + 1, timeoutMs, false, &index);
  if (r != 0) return r;
  // The handle's own completion is reported as -1: with two waitables, 0 and 1 are the caller's
  // and 2 becomes -1. If a caller's waitable fired, *status keeps kFailed.
  if (index == count) {
    index = -1;
    if (status) {
      *status = handle->getReadStatus();
      if (*status != 0) KtError::setLast(*status);
    }
  }
  if (outIndex) *outIndex = index;
  return 0;
}

// The file stream's start operations, cancellation and lifetime; the thread's scheduling and
// transfers are in kt_file_stream_thread.cpp.
#include "storage/stream/kt_file_stream.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/device/kt_file_stream_device.h"

#include <algorithm>
#include <new>

namespace {
using KtLockedSlotPool = KtLockedPool<KtMemorySlot>;
// Rounds the request size up to a multiple of 16, for example 200 to 208, so in a block that
// starts on a 16-byte boundary each slot starts on one too.
constexpr uint32_t kRequestSlot = (sizeof(KtFileStreamRequest) + 15) & ~15u;

// Alignment 0 means the device makes no demand. A null pointer counts as aligned, which lets a
// write of length 0 pass without a buffer.
bool isAligned(const void* p, uint32_t alignment) {
  return alignment == 0 || reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
// Saturates instead of truncating: a 4 GiB buffer would otherwise become size 0 and be refused as
// empty, while here it counts as 0xFFFFFFFF bytes.
uint32_t clampSize(uint64_t size) { return size > UINT32_MAX ? UINT32_MAX : uint32_t(size); }
} // namespace

KtFileStream::KtFileStream(KtFileStreamDevice* device, KtIAllocPool* allocator, int32_t processor,
                           uint32_t blocksPerTransfer)
    : m_device(device), m_allocator(allocator),
      m_queues{KtVector<KtFileStreamRequest*>(allocator), KtVector<KtFileStreamRequest*>(allocator),
               KtVector<KtFileStreamRequest*>(allocator)},
      m_thread("KtFileStream", 32768), m_blocksPerTransfer(blocksPerTransfer == 0 ? 1 : blocksPerTransfer),
      m_handleSet(allocator) {
  (void)processor;  // no processor affinity on this platform
  m_blockSize = m_device->getBlockSize();
  // Four blocks of 0x20000 bytes give a transfer of 0x80000. The scratch size below builds on this
  // value, so the order of these lines matters.
  m_transferSize = m_blocksPerTransfer * m_blockSize;
  m_scratchSize = m_transferSize + m_device->getTransferUnit() + 512;
  m_freeIndices = static_cast<uint32_t*>(allocator->allocateAligned(kRequestCount * 4, 4));
  m_requestBlock = allocator->allocateAligned(kRequestCount * kRequestSlot, 16);
  // Raw memory for the pool object itself. The pool works on the index array and the request block
  // without taking them over, so the destructor frees those two separately.
  void* self = allocator->allocateAligned(sizeof(KtLockedSlotPool), alignof(KtLockedSlotPool));
  if (m_freeIndices && m_requestBlock && self) {
    KtSlotPoolParams params("unknown");
    params.count = kRequestCount;
    params.slotSize = kRequestSlot;
    params.indexArray = m_freeIndices;
    m_requestPool = new (self) KtLockedSlotPool(params, m_requestBlock, kRequestCount * kRequestSlot);
  } else if (self) {
    // Only the pool object's memory goes back here; the index array and request block, if they
    // were obtained, stay in their members until the destructor.
    ktPoolFree(allocator, self);
  }
  // Refused: grows on demand.
  for (auto& q : m_queues) (void)q.setCapacity(kRequestCount, KtVector<KtFileStreamRequest*>::kUnbounded);
  (void)m_handleSet.setCapacity(kRequestCount, KtVector<KtFileStreamRequest*>::kUnbounded);  // refused: grows on demand
  // The device may ask for more than 16 but never gets less: a demand of 4 gives 16, one of 4096
  // gives 4096.
  uint32_t alignment = std::max<uint32_t>(m_device->getAlignment(), 16);
  for (Scratch& s : m_scratch) s.buffer = static_cast<uint8_t*>(allocator->allocateAligned(m_scratchSize, alignment));
  // Started last, so that the thread finds the queues, the request pool and the scratch buffers
  // already in place.
  if (startOn(m_thread) != KtErr::kOk) KtLog::outputArgs("storage", "file stream thread did not start");
}

KtFileStream::~KtFileStream() {
  // An endless wait ends only when signalled; an inert object was reported when it was made.
  if (m_thread.getState() != KtThread::kIdle) (void)startedSignal().wait(KtWaitable::kForever);
  stop();
  {
    // The scope drops the lock before the wait for the thread's end; keeping it would hang the
    // tear-down if the thread needed the mutex to finish.
    KtMutexLock lock(m_queueMutex);
    // Set before the signals, so a thread woken from either semaphore finds the flag already up.
    m_shutdown = true;
    (void)m_work.signal(1);  // a live semaphore takes one more count without fail
    (void)m_resume.signal(1);  // a live semaphore takes one more count without fail
  }
  m_device->wake();
  // An endless wait ends only when signalled; an inert object was reported when it was made.
  if (m_thread.getState() != KtThread::kIdle) (void)finishedSignal().wait(KtWaitable::kForever);
  // The thread cancelled what was queued but no longer reaps: end those requests here, so that no
  // waiter is left with a done signal that never comes.
  {
    // cancelAll takes the same mutex again while it is held here, so this mutex has to be
    // recursive.
    KtMutexLock lock(m_queueMutex);
    (void)cancelAll();  // tear-down: nothing left to report to
    // Has to follow cancelAll, which can put finished requests with open handles back into the
    // last queue; reaping first would leave those behind.
    for (auto& q : m_queues) reap(q);
  }
  for (Scratch& s : m_scratch) ktPoolFree(m_allocator, s.buffer);
  // Requests live in slots of the pool, so the stages give up their references before the pool is
  // destroyed below.
  if (m_stage1.request) m_stage1.request->release();
  if (m_stage2.request) m_stage2.request->release();
  for (auto& q : m_queues) (void)q.setCapacity(0, 0);  // capacity 0 takes no memory, so it cannot fail
  (void)m_handleSet.setCapacity(0, 0);  // capacity 0 takes no memory, so it cannot fail
  if (m_requestPool) {
    // The pool was built with placement new, so its destructor is called by hand before its memory
    // is returned. The block and index array it worked on follow afterwards.
    m_requestPool->~KtMemorySlot();
    ktPoolFree(m_allocator, m_requestPool);
  }
  ktPoolFree(m_allocator, m_requestBlock);
  ktPoolFree(m_allocator, m_freeIndices);
}

// A result of 0 can mean either that no request is live or that the pool is absent or gave no
// statistics.
uint32_t KtFileStream::getLiveRequests() {
  KtPoolStatistics stats;
  if (!m_requestPool || m_requestPool->getStatistics(&stats) != KtErr::kOk) return 0;
  return stats.liveCount;
}

// Answered on the calling thread straight from the device, with no request and no queue lock. The
// other queries and notifyChange below work the same way.
KtErrorCode KtFileStream::exists(const char* path) { return m_device->exists(path); }

KtErrorCode KtFileStream::getAttributes(const char* path, uint32_t* outFlags) {
  return m_device->getAttributes(path, outFlags);
}

// The device also reports a word and a decoding flag; they are dropped here, whereas startRead
// keeps both in the request.
KtErrorCode KtFileStream::getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize) {
  uint32_t word = 0;
  bool flag = false;
  return m_device->getFileInfo(path, outSize, outStoredSize, &word, &flag);
}

KtErrorCode KtFileStream::listDirectory(const char* path, KtDirectoryListing& listing) {
  return m_device->listDirectory(path, listing);
}

void KtFileStream::notifyChange(int32_t kind, const char* path, uint32_t word) {
  (void)word;  // the device gets the cookie -1
  m_device->notifyChange(kind, path, 0xFFFFFFFFu);
}

// Without a free slot, out becomes an empty reference and the start methods simply return, so
// callers must test the reference before waiting on it.
KtFileStreamRequest* KtFileStream::newRequest(KtFileStreamRequestRef& out, int32_t kind, int32_t priority) {
  void* block = m_requestPool ? m_requestPool->allocateAligned(kRequestSlot, 16) : nullptr;
  KtFileStreamRequest* r = block ? new (block) KtFileStreamRequest(m_requestPool) : nullptr;
  // Assigned before any check can fail, so that later errors reach the caller through a request it
  // already holds.
  out.assign(r);
  if (r) {
    r->kind = kind;
    r->priority = priority;
  }
  return r;
}

// Ends a request that was not queued. The status is stored before done is set, so a woken waiter
// reads the final code and not the earlier one.
void KtFileStream::fail(KtFileStreamRequest* request, KtErrorCode code) {
  KtError::setLast(code);
  request->setStatus(code);
  request->done.set();
}

// Anything other than 0 or 1 lands in the last queue, so both -1 and 7 give queue 2.
KtVector<KtFileStreamRequest*>& KtFileStream::queueFor(int32_t priority) {
  return m_queues[priority == 0 ? 0 : priority == 1 ? 1 : 2];
}

// The set is sorted by request address, which the binary search relies on. Callers hold
// m_queueMutex.
bool KtFileStream::inHandleSet(KtFileStreamRequest* request) const {
  auto* end = m_handleSet.end();
  auto* at = std::lower_bound(m_handleSet.begin(), end, request);
  return at != end && *at == request;
}

// Inserting at the lower bound keeps the order. Each entry owns one reference: a duplicate returns
// before taking another, and a failed insert takes none.
void KtFileStream::addToHandleSet(KtFileStreamRequest* request) {
  auto* at = std::lower_bound(m_handleSet.begin(), m_handleSet.end(), request);
  if (at != m_handleSet.end() && *at == request) return;
  if (m_handleSet.insert(uint32_t(at - m_handleSet.begin()), request) == KtErr::kOk) request->addRef();
}

void KtFileStream::removeFromHandleSet(KtFileStreamRequest* request) {
  auto* at = std::lower_bound(m_handleSet.begin(), m_handleSet.end(), request);
  if (at == m_handleSet.end() || *at != request) return;
  m_handleSet.remove(uint32_t(at - m_handleSet.begin()));
  // Comes after the removal because it may drop the last reference, and the set must not keep a
  // pointer to a destroyed request.
  request->release();
}

void KtFileStream::replaceInHandleSet(KtFileStreamRequest* source, KtFileStreamRequest* request) {
  removeFromHandleSet(source);
  (void)request;  // enqueue adds the new request
}

// The lock spans the append, the extra reference and the handle set, so no other holder of the
// mutex sees a request that is queued but not yet counted.
void KtFileStream::enqueue(KtFileStreamRequest* request) {
  KtMutexLock lock(m_queueMutex);
  // A continuation takes its parent's place, so a chain of requests on one file is tracked by its
  // newest link.
  if (request->parent) replaceInHandleSet(request->parent.get(), request);
  // A queue that cannot grow would leave the request neither queued nor complete.
  if (queueFor(request->priority).append(request) != KtErr::kOk) {
    KtLog::outputArgs("storage", "file stream queue full: %s", request->path.c_str());
    fail(request, KtErr::kNoMemory);
    return;
  }
  // The queue's own reference, apart from those of the caller and the handle set; the caller may
  // drop its own while the request waits.
  request->addRef();
  // Path commands stay out of the set, so cancelAll reaches them only through their queue.
  if (request->kind != KtFileStreamRequest::kPathCommand) addToHandleSet(request);
  (void)m_work.signal(1);  // a live semaphore takes one more count without fail
}

// Needs offset, plain, buffer and bufferSize filled in beforehand. It decides how much is read,
// which blocks cover it and whether the data can bypass scratch.
void KtFileStream::planRead(KtFileStreamRequest* r, uint64_t wanted) {
  if (r->bufferSize >= wanted) {
    r->transferLength = wanted;
    r->finalResult = KtErr::kOk;
  } else {
    // A short buffer is not a failure: 100 bytes of room for 300 wanted reads 100 and ends with
    // kWouldGrow, which startReadMore accepts in a source.
    r->transferLength = r->bufferSize;
    r->finalResult = KtErr::kWouldGrow;
  }
  uint64_t lead = r->offset % m_blockSize;
  // With blocks of 0x20000, offset 0x20010 and length 0x20000, the lead is 0x10 and the sum rounds
  // up to 2 blocks, starting at block 1.
  r->blockCount = uint32_t((lead + r->transferLength + m_blockSize - 1) / m_blockSize);
  r->startBlock = uint32_t(r->offset / m_blockSize);
  // A direct read fills whole blocks, so the buffer must hold them all: a 100-byte file in a
  // 100-byte buffer covers one block of 0x20000 and is therefore not direct.
  r->direct = r->plain && isAligned(r->buffer, m_device->getAlignment()) && lead == 0 &&
              uint64_t(r->bufferSize) >= uint64_t(r->blockCount) * m_blockSize;
}

void KtFileStream::startRead(KtFileStreamRequestRef& out, const char* path, KtStorageBuffer buffer,
                             int32_t priority, uint64_t offset, uint64_t length, bool closeWhenDone) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kRead, priority);
  if (!r) return;
  if (!r->path.assign(path)) return fail(r, KtErr::kNameTooLong);
  uint64_t size = 0, stored = 0;
  bool needsDecoding = false;
  if (KtErrorCode err = m_device->getFileInfo(path, &size, &stored, &r->word, &needsDecoding)) return fail(r, err);
  r->fileSize = size;
  r->plain = !needsDecoding;
  r->offset = offset;
  r->keepOpen = !closeWhenDone;
  r->buffer = static_cast<uint8_t*>(buffer.data);
  r->bufferSize = clampSize(buffer.size);
  if (!r->buffer || r->bufferSize == 0) return fail(r, KtErr::kInvalid);
  // Content that needs decoding can start only on a block boundary; plain content may start
  // anywhere, as planRead accounts for the lead.
  if (!r->plain && offset % m_blockSize != 0) return fail(r, KtErr::kMissingObject);
  // A start past the end has nothing to read: the continuation's answer rather than a huge length.
  if (offset > size) return fail(r, KtErr::kOutOfRange);
  uint64_t remaining = size - offset;
  // Length 0 means up to the end, and a longer one is cut: size 1000, offset 400 and length 900
  // give 600.
  planRead(r, length == 0 || length > remaining ? remaining : length);
  if (r->blockCount == 0) {
    // Nothing to transfer (an empty file): the thread would never pick it.
    r->setStatus(r->finalResult);
    r->done.set();
    return;
  }
  enqueue(r);
}

void KtFileStream::startReadMore(KtFileStreamRequestRef& out, KtFileStreamRequest* source, KtStorageBuffer buffer,
                                 uint64_t offset, uint64_t length, bool closeWhenDone, bool absolute) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kRead, source ? source->priority : 0);
  if (!r) return;
  if (!source || (source->kind != KtFileStreamRequest::kRead && source->kind != KtFileStreamRequest::kOpenRead))
    return fail(r, KtErr::kInvalid);
  // A source still in progress is accepted; its outcome is judged only once it is done.
  if (source->isDone()) {
    KtErrorCode s = source->getStatus();
    if (s != KtErr::kOk && s != KtErr::kWouldGrow && s != KtErr::kOutOfRange && s != KtErr::kPending)
      return fail(r, KtErr::kInvalid);
  }
  (void)r->path.assign(source->path.c_str());
  r->fileSize = source->fileSize;
  r->word = source->word;
  r->plain = source->plain;
  // Relative offsets count from the planned end of the source, which is known before it finishes:
  // a source at 0 with 0x20000 planned and offset 0 continues at 0x20000.
  r->offset = absolute ? offset : source->offset + source->transferLength + offset;
  r->keepOpen = !closeWhenDone;
  r->buffer = static_cast<uint8_t*>(buffer.data);
  r->bufferSize = clampSize(buffer.size);
  // Reaching the exact end is already out of range here, which tells a caller reading piece by
  // piece to stop. It also keeps the subtraction below from wrapping.
  if (r->offset >= r->fileSize) return fail(r, KtErr::kOutOfRange);
  if (!r->buffer || r->bufferSize == 0) return fail(r, KtErr::kInvalid);
  if (!r->plain && r->offset % m_blockSize != 0) return fail(r, KtErr::kMissingObject);
  uint64_t remaining = r->fileSize - r->offset;
  planRead(r, length == 0 || length > remaining ? remaining : length);
  // Must be set before enqueue, which uses the parent to update the handle set.
  r->parent.assign(source);
  enqueue(r);
}

void KtFileStream::startWrite(KtFileStreamRequestRef& out, const char* path, KtStorageBuffer buffer,
                              uint64_t length, int32_t priority, bool closeWhenDone) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kWrite, priority);
  if (!r) return;
  if (!r->path.assign(path)) return fail(r, KtErr::kNameTooLong);
  // Writes do not go through planRead; they are marked direct at once, hence the alignment check
  // on the caller's buffer below.
  r->plain = r->direct = true;
  r->transferLength = length;
  r->keepOpen = !closeWhenDone;
  r->buffer = static_cast<uint8_t*>(buffer.data);
  r->bufferSize = clampSize(buffer.size);
  if (length > 0 && !r->buffer) return fail(r, KtErr::kInvalid);
  if (!isAligned(r->buffer, m_device->getAlignment())) return fail(r, KtErr::kMissingObject);
  // The buffer size was clamped to 32 bits, so a single write of 5 GiB is refused here even if its
  // buffer is that large.
  if (r->bufferSize < length) return fail(r, KtErr::kBufferTooSmall);
  enqueue(r);
}

void KtFileStream::startWriteMore(KtFileStreamRequestRef& out, KtFileStreamRequest* source, KtStorageBuffer buffer,
                                  uint64_t length, bool closeWhenDone) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kWrite, source ? source->priority : 0);
  if (!r) return;
  if (!source || source->kind != KtFileStreamRequest::kWrite) return fail(r, KtErr::kInvalid);
  if (source->isDone() && source->getStatus() != KtErr::kOk) return fail(r, KtErr::kInvalid);
  // The source must have been started with closeWhenDone false, since this write carries on with
  // the file it left open.
  if (!source->keepOpen) return fail(r, KtErr::kNotAllowed);
  r->buffer = static_cast<uint8_t*>(buffer.data);
  r->bufferSize = clampSize(buffer.size);
  uint32_t unit = m_device->getTransferUnit();
  // The append position must fall on a transfer unit: with a unit of 4096, 8192 bytes written so
  // far pass and 5000 do not. The test for 0 also avoids a division by zero.
  if ((unit != 0 && source->bytesDone % unit != 0) || !isAligned(r->buffer, m_device->getAlignment()))
    return fail(r, KtErr::kMissingObject);
  if (length > 0 && !r->buffer) return fail(r, KtErr::kInvalid);
  if (r->bufferSize < length) return fail(r, KtErr::kBufferTooSmall);
  (void)r->path.assign(source->path.c_str());
  r->offset = source->bytesDone;
  r->plain = r->direct = true;
  r->transferLength = length;
  r->keepOpen = !closeWhenDone;
  r->parent.assign(source);
  enqueue(r);
}

void KtFileStream::startPathCommand(KtFileStreamRequestRef& out, const char* path, int32_t priority) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kPathCommand, priority);
  if (!r) return;
  if (!r->path.assign(path)) return fail(r, KtErr::kNameTooLong);
  // Checked on the calling thread, so a missing path fails at once without using the queue.
  if (KtErrorCode err = m_device->exists(path)) return fail(r, err);
  enqueue(r);
}

void KtFileStream::startOpen(KtFileStreamRequestRef& out, const char* path, bool forWriting, int32_t priority) {
  int32_t kind = forWriting ? KtFileStreamRequest::kOpenWrite : KtFileStreamRequest::kOpenRead;
  KtFileStreamRequest* r = newRequest(out, kind, priority);
  if (!r) return;
  if (!r->path.assign(path)) return fail(r, KtErr::kNameTooLong);
  uint64_t stored = 0;
  bool needsDecoding = false;
  KtErrorCode err = m_device->getFileInfo(path, &r->fileSize, &stored, &r->word, &needsDecoding);
  // A file opened for writing need not exist yet.
  if (err != KtErr::kOk && !(err == KtErr::kNotFound && forWriting)) return fail(r, err);
  r->plain = !needsDecoding;
  r->direct = true;
  // An open exists to leave the file open for later requests, so there is no closeWhenDone to
  // choose.
  r->keepOpen = true;
  enqueue(r);
}

void KtFileStream::startClose(KtFileStreamRequestRef& out, KtFileStreamRequest* source) {
  KtFileStreamRequest* r = newRequest(out, KtFileStreamRequest::kClose, source ? source->priority : 0);
  if (!r) return;
  if (!source) return fail(r, KtErr::kInvalid);
  (void)r->path.assign(source->path.c_str());
  r->fileSize = source->fileSize;
  r->word = source->word;
  r->plain = source->plain;
  // Ties the close to the request whose file it ends; enqueue then takes that source out of the
  // handle set.
  r->parent.assign(source);
  enqueue(r);
}

// Turns a finished request whose file is still open back into a pending one, so that it passes
// through the queue again and ends as cancelled. Needs m_queueMutex held and the request in the
// handle set.
void KtFileStream::reopenCancelled(KtFileStreamRequest* request) {
  request->done.reset();
  request->setStatus(KtErr::kPending);
  request->cancelSignal.set();
  if (m_queues[2].append(request) != KtErr::kOk) {
    // No room to queue it: end it here, as the thread would.
    request->setStatus(KtErr::kCancelled);
    // Closed before done is set, so a waiter that wakes finds the handle already gone.
    closeHandle(request);
    request->done.set();
  } else {
    request->addRef();
    (void)m_work.signal(1);  // a live semaphore takes one more count without fail
  }
  // Last on purpose: the set's reference keeps the request alive until the queue has its own, or
  // until the failure path has finished with it.
  removeFromHandleSet(request);
}

// kPending means the cancellation is still under way and the caller should wait for done; kOk
// means there was nothing left to cancel.
KtErrorCode KtFileStream::cancel(KtFileStreamRequest* request) {
  if (!request) return KtErr::kOk;
  KtMutexLock lock(m_queueMutex);
  if (!request->isDone() || request->getStatus() == KtErr::kPending) {
    request->cancelSignal.set();
    return KtErr::kPending;
  }
  // The request itself has finished, but its file is still open and no continuation has taken it
  // over, so it goes round once more to close it.
  if ((request->isRead() || request->isWrite()) && request->keepOpen && inHandleSet(request)) {
    reopenCancelled(request);
    return KtErr::kPending;
  }
  return KtErr::kOk;
}

KtErrorCode KtFileStream::cancelAll() {
  KtMutexLock lock(m_queueMutex);
  for (auto& q : m_queues)
    for (KtFileStreamRequest* r : q) r->cancelSignal.set();
  while (!m_handleSet.isEmpty()) {
    // Both branches remove this entry, which is what ends the loop. Working from the back also
    // spares moving the remaining entries.
    KtFileStreamRequest* r = m_handleSet[m_handleSet.count() - 1];
    if (r->isDone() && (r->isRead() || r->isWrite()) && r->keepOpen) reopenCancelled(r);
    else removeFromHandleSet(r);
  }
  return KtErr::kOk;
}

KtErrorCode KtFileStream::setPriority(KtFileStreamRequest* request, int32_t priority) {
  if (!request || request->priority == priority) return KtErr::kOk;
  KtMutexLock lock(m_queueMutex);
  if (request->priority < 0 || request->priority > 2) return KtError::setLast(KtErr::kFailed);
  auto& from = m_queues[request->priority];
  for (uint32_t i = 0; i < from.count(); ++i) {
    if (from[i] != request) continue;
    // Appended before it is removed, so a queue that cannot grow leaves the request where it was.
    // The queue's single reference moves along, so the count stays unchanged.
    if (queueFor(priority).append(request) != KtErr::kOk) return KtError::setLast(KtErr::kNoMemory);
    from.remove(i);
    request->priority = priority;
    break;
  }
  // Also reached when the request is in no queue, for example once it has been picked up; its
  // priority then stays as it was.
  return KtErr::kOk;
}

KtErrorCode KtFileStream::getRequestPath(const KtFileStreamRequest* request, KtStringRef& out) {
  if (!request) return KtError::setLast(KtErr::kInvalid);
  (void)out.assign(request->path.c_str());
  return KtErr::kOk;
}

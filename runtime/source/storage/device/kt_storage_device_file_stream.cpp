// The storage device over a file stream: the "FileStream" factory, request contexts and the
// mapping of storage operations onto file-stream transfers. The device thread is in
// kt_storage_device_file_stream_thread.cpp.
#include "storage/device/kt_storage_device_file_stream.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/content/kt_file_cache.h"
#include "storage/device/kt_file_stream_device.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/stream/kt_file_stream.h"

#include <new>

namespace {

using KtLockedSlotPool = KtLockedPool<KtMemorySlot>;
using Context = KtStorageDeviceFileStreamContext;
// Rounds the context size up to a multiple of 16, so 100 bytes would take a slot of 112. Slots lie
// back to back, and this keeps them on the 16-byte alignment that newContext asks for.
constexpr uint32_t kContextSlot = (sizeof(Context) + 15) & ~15u;

class FileStreamFactory : public KtStorageDeviceFactory {
public:
  FileStreamFactory() : KtStorageDeviceFactory("FileStream", true) {}
  // The cast of desc is unchecked: the caller must pass a KtStorageDeviceFileStreamParams. Returns
  // null when there is no heap, no memory or a construction error.
  KtStorageDevice* create(const KtStorageDeviceDesc& desc) override {
    using Device = KtStorageDeviceFileStream;
    void* block = desc.heap ? desc.heap->allocateAligned(sizeof(Device), 4 > alignof(Device) ? 4 : alignof(Device))
                            : nullptr;
    if (!block) return nullptr;
    auto* device = new (block) Device(static_cast<const KtStorageDeviceFileStreamParams&>(desc));
    // A constructor cannot return a code, so it leaves one in the device. The destructor copes
    // with a device that was set up only in part.
    if (device->getConstructionError() != 0) {
      destroyDevice(device, desc.heap);
      return nullptr;
    }
    return device;
  }
};
FileStreamFactory g_fileStreamFactory;

// The mask works only for a unit that is a power of two: 5000 with unit 4096 gives 9095 & ~4095 =
// 8192. A unit of 0 leaves the value as it is.
uint64_t roundUp(uint64_t value, uint64_t unit) { return unit == 0 ? value : (value + unit - 1) & ~(unit - 1); }

} // namespace

// Every failure ends up in m_constructionError, and what was already built stays in members for
// the destructor to take down.
KtStorageDeviceFileStream::KtStorageDeviceFileStream(const KtStorageDeviceFileStreamParams& desc)
    : m_task(*this), m_stream(desc.fileStream), m_heap(desc.heap), m_manager(desc.storageManager),
      m_root(desc.rootPath), m_cacheRoot(desc.cacheRoot), m_pending(desc.heap),
      m_cacheEnabled(!desc.cacheRoot.isEmpty()) {
  if (!m_stream || !m_heap || !desc.thread) {
    m_constructionError = KtError::setLast(KtErr::kInvalid);
    return;
  }
  m_contextIndices = static_cast<uint32_t*>(m_heap->allocateAligned(kContextCount * 4, 4));
  void* slots = m_heap->allocateAligned(kContextCount * kContextSlot, 16);
  void* self = m_heap->allocateAligned(sizeof(KtLockedSlotPool), alignof(KtLockedSlotPool));
  if (m_contextIndices && slots && self) {
    KtSlotPoolParams params("unknown");
    params.count = kContextCount;
    params.slotSize = kContextSlot;
    params.indexArray = m_contextIndices;
    m_contextPool = new (self) KtLockedSlotPool(params, slots, kContextCount * kContextSlot);
  } else {
    // These two blocks are known only to locals, so they must go back here. m_contextIndices is a
    // member and is freed by the destructor.
    ktPoolFree(m_heap, slots);
    ktPoolFree(m_heap, self);
    m_constructionError = KtError::setLast(KtErr::kNoMemory);
    return;
  }
  if (KtErrorCode code = m_task.startOn(*desc.thread)) {
    m_constructionError = code;
    return;
  }
  // Set before the list is reserved: if that fails, the destructor must still stop the running
  // thread. If startOn failed, it stays false and the destructor does not wait for a thread that
  // never started.
  m_started = true;
  if (KtErrorCode code = m_pending.setCapacity(kPendingReserve, KtVector<Pending>::kUnbounded))
    m_constructionError = code;
}

// Joins the two texts as they are and adds no separator: "data/" and "a.bin" give "data/a.bin", so
// the root has to bring its own. A null path names the root itself. Use out only after true.
bool KtStorageDeviceFileStream::joinPath(const KtFixedString<1024>& root, const char* path, KtFixedString<1024>& out) {
  // A cut path would name another file: refuse it instead.
  if (!out.assign(root.c_str()) || !out.append(path ? path : "")) {
    KtError::setLast(KtErr::kNameTooLong);
    return false;
  }
  return true;
}

// Null for a null request and for one without a context, such as a request that was answered from
// the cache or by a directory listing.
KtStorageDeviceFileStream::Context* KtStorageDeviceFileStream::contextOf(KtFileRequest* request) {
  return request ? static_cast<Context*>(request->getDeviceContext()) : nullptr;
}

// The operations call this on their request first, so that a reused request does not keep the
// handle of its earlier transfer. The pointer is cleared before the context goes, so the request
// never points at a freed slot.
void KtStorageDeviceFileStream::dropContext(KtFileRequest* request) {
  Context* context = contextOf(request);
  if (!context) return;
  request->setDeviceContext(nullptr);
  context->destroy();
}

// Returns null when the pool has no slot to give, which track reports as kNoMemory. On success the
// request carries the context until dropContext or the device's destructor takes it away.
KtStorageDeviceFileStream::Context* KtStorageDeviceFileStream::newContext(KtFileRequest* request,
                                                                        KtFileStreamRequest* handle,
                                                                        const char* relativePath) {
  void* block = m_contextPool ? m_contextPool->allocateAligned(kContextSlot, 16) : nullptr;
  if (!block) return nullptr;
  auto* context = new (block) Context(m_contextPool, this, request, handle, relativePath);
  // A path that did not fit would have failed the start already.
  KtMutexLock lock(m_contextMutex);
  // New contexts go in at the head. The links both ways let releaseContext unlink without a
  // search, and the list lets the destructor find contexts whose requests outlive the device.
  context->next = m_liveContexts;
  if (m_liveContexts) m_liveContexts->prev = context;
  m_liveContexts = context;
  request->setDeviceContext(context);
  return context;
}

// A context sits in a slot of its device's pool, so the device has to unlink it and take the slot
// back. Only a context without a device goes the usual way of the base class.
void KtStorageDeviceFileStreamContext::destroy() {
  if (device) device->releaseContext(this);
  else KtRefCountedObject::destroy();
}

void KtStorageDeviceFileStream::releaseContext(Context* context) {
  {
    // The head has no prev, so for it m_liveContexts itself moves on; removing the last context
    // leaves the list null. Only the links need this mutex, and the context is destroyed after it
    // is released.
    KtMutexLock lock(m_contextMutex);
    (context->prev ? context->prev->next : m_liveContexts) = context->next;
    if (context->next) context->next->prev = context->prev;
  }
  context->~Context();
  ktPoolFree(m_contextPool, context);
}

// Common end of the operations that start a transfer. True means that the request was completed
// here, false that the device thread will complete it later, possibly before this call has
// returned. A null handle means the start failed, and noHandleCode becomes the request's status.
bool KtStorageDeviceFileStream::track(KtFileRequest* request, KtFileStreamRequestRef& handle,
                                      const char* relativePath, KtErrorCode noHandleCode, bool zeroBytesAtOnce) {
  if (!handle) {
    request->complete(KtError::setLast(noHandleCode), 0);
    return true;
  }
  // The context must be in place before the pair is pending: from then on the device thread may
  // finish the transfer, and it reads the context's path for the write-back.
  KtErrorCode code = newContext(request, handle.get(), relativePath) ? 0 : KtErr::kNoMemory;
  if (code == 0 && isRunning(handle.get())) {
    // A transfer that ends between the check and this call is not lost: the thread waits on the
    // handle's own done object, which is looked at after the pair is added.
    code = addPending(request, handle.get());
    if (code == 0) return false;
  }
  if (code != 0) {
    // Nothing would complete the request later: end the transfer before answering, so that the
    // caller's buffer is no longer written once the request is complete.
    if (isRunning(handle.get())) {
      (void)m_stream->cancel(handle.get());  // refused only once the transfer has ended; the wait covers both
      // An endless wait ends only when signalled; an inert object was reported when it was made.
      (void)handle->done.wait(KtWaitable::kForever);
    }
    request->complete(KtError::setLast(code), 0);
    return true;
  }
  // Reached when the transfer had ended by the time it was checked. It never enters the pending
  // list, so the thread does not complete it a second time.
  request->complete(handle->getStatus(), zeroBytesAtOnce ? 0 : handle->transferLength);
  return true;
}

// Only asks the stream to cancel; the request is completed by whoever finishes the transfer. A
// request without a context gives kInvalid.
KtErrorCode KtStorageDeviceFileStream::cancel(KtFileRequest* request, uint32_t) {
  // Held to the end, so that the device thread cannot take the pair out between isPending and the
  // append.
  ListGuard guard(*this);
  Context* context = contextOf(request);
  if (!context) return KtError::setLast(KtErr::kInvalid);
  const KtErrorCode code = m_stream->cancel(context->handle.get());
  if (code == KtErr::kPending && !isPending(request)) {
    // A finished transfer that kept its handle ends again with 85: its request waits for that.
    request->reopen();
    // The guard already holds the mutex, hence appendPending and not addPending, which would lock
    // it again. If the append fails nobody would complete the reopened request, so it is completed
    // here.
    if (appendPending(request, context->handle.get()) != 0) request->complete(KtErr::kNoMemory, 0);
  }
  return code;
}

// Each request's own completion carries the outcome.
void KtStorageDeviceFileStream::cancelAll() { (void)m_stream->cancelAll(); }

KtErrorCode KtStorageDeviceFileStream::setPriority(KtFileRequest* request, int32_t priority) {
  ListGuard guard(*this);
  Context* context = contextOf(request);
  if (!context) return KtError::setLast(KtErr::kInvalid);
  return m_stream->setPriority(context->handle.get(), priority);
}

// Runs entirely on the caller's thread: the request is complete on return and has no context, so a
// later cancel of it gives kInvalid.
void KtStorageDeviceFileStream::listDirectory(const char* pathOrPattern, KtDirectoryListing& listing,
                                              KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, pathOrPattern, full)) return request->complete(KtErr::kNameTooLong, 0);
  KtErrorCode code = m_stream->listDirectory(full.c_str(), listing);
  // Entries that an overlay added earlier make the directory exist.
  if (code == KtErr::kNotFound && !listing.isEmpty()) code = 0;
  request->complete(code, 0);
}

void KtStorageDeviceFileStream::exists(const char* path, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  request->complete(m_stream->exists(full.c_str()), 0);
}

// Tries the cache first and goes to the stream when that gives nothing. The buffer stays the
// caller's and must live until the request completes.
void KtStorageDeviceFileStream::readRange(const char* path, KtStorageBuffer buffer, uint64_t offset, uint64_t length,
                                          int32_t priority, bool closeWhenDone, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  if (readFromCache(path, full.c_str(), buffer, offset, length, request)) return;
  KtFileStreamRequestRef handle;
  m_stream->startRead(handle, full.c_str(), buffer, priority, offset, length, closeWhenDone);
  // The context gets the relative path, not the full one, because writeBack joins it to
  // m_cacheRoot.
  track(request, handle, path, KtErr::kNoMemory);
}

// Reads on through the handle that the earlier request keeps in its context, so that request must
// still have one. The path is passed along, so a chain of such reads still knows its file.
void KtStorageDeviceFileStream::readMore(KtFileRequest* earlier, KtStorageBuffer buffer, uint64_t offset,
                                         uint64_t length, bool closeWhenDone, bool absolute, KtFileRequest* request) {
  dropContext(request);
  // Looked up after the drop above: passing the same request as both earlier and request finds no
  // context and ends with kInvalid.
  Context* source = contextOf(earlier);
  if (!source) return request->complete(KtError::setLast(KtErr::kInvalid), 0);
  KtFileStreamRequestRef handle;
  m_stream->startReadMore(handle, source->handle.get(), buffer, offset, length, closeWhenDone, absolute);
  track(request, handle, source->path.c_str(), KtErr::kNoMemory);
}

// Sizes and allocates the buffer, then starts the read into it. On success the caller owns
// *outBuffer and frees it to heap. A read that fails later on the device thread leaves the buffer
// set, so it is still the caller's to free.
void KtStorageDeviceFileStream::readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t granule,
                                         KtStorageBuffer* outBuffer, uint64_t offset, uint64_t length,
                                         int32_t priority, uint32_t extraBytes, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  *outBuffer = KtStorageBuffer();
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  if (readFileFromCache(path, full.c_str(), heap, outBuffer, offset, length, extraBytes, request)) return;
  uint64_t size = 0, stored = 0;
  if (KtErrorCode code = m_stream->getFileInfo(full.c_str(), &size, &stored)) return request->complete(code, 0);
  KtFileStreamDevice* device = m_stream->getDevice();
  // An offset past the end gives 0 instead of wrapping round to a huge count.
  const uint64_t remaining = offset < size ? size - offset : 0;
  // A length of 0 means up to the end, and a longer one is cut to what is left. With size 10000,
  // offset 4000 and extraBytes 16, length 2000 holds 2016 bytes and length 0 holds 6016.
  const uint64_t hold = extraBytes + (length != 0 && length < remaining ? length : remaining);
  // A read that stops before the end of the file is rounded to the block size, one that reaches
  // the end to the transfer unit. With a block size of 512 the 2016 bytes above become 2048.
  // granule can only raise the unit.
  uint64_t unit = length != 0 && remaining > length ? device->getBlockSize() : device->getTransferUnit();
  if (unit < granule) unit = granule;
  const uint64_t allocation = roundUp(hold, unit);
  // Succeeds with no buffer and no transfer. Extra bytes make the allocation non-zero, so an empty
  // file then still gets a buffer and a read.
  if (remaining == 0 && offset <= size && allocation == 0) return request->complete(0, 0);  // an empty file
  const uint32_t deviceAlignment = device->getAlignment();
  // The heap takes a 32-bit size, so a larger allocation is refused rather than cut by the cast.
  // The stricter of the two alignments is used, which serves both the device and the caller.
  void* data = allocation <= UINT32_MAX && heap ? heap->allocateAligned(
                                                      uint32_t(allocation),
                                                      deviceAlignment > alignment ? deviceAlignment : alignment)
                                                : nullptr;
  if (!data) return request->complete(KtError::setLast(KtErr::kNoMemory), 0);
  *outBuffer = {data, allocation};
  KtFileStreamRequestRef handle;
  m_stream->startRead(handle, full.c_str(), *outBuffer, priority, offset, length, true);
  // A read that ended before it began leaves nothing for the caller to free.
  const bool atOnce = track(request, handle, path, KtErr::kNoMemory);
  // The status may be judged only if track completed the request; otherwise the transfer is still
  // writing into data. kWouldGrow keeps the buffer although it is not 0.
  if (atOnce && request->getStatus() != 0 && request->getStatus() != KtErr::kWouldGrow) {
    ktPoolFree(heap, data);
    *outBuffer = KtStorageBuffer();
  }
}

// The const_cast is there because KtStorageBuffer holds a plain pointer. The bytes are not copied
// here, so the caller keeps them unchanged until the request completes.
void KtStorageDeviceFileStream::writeFile(const char* path, const void* buffer, uint64_t size, int32_t priority,
                                          bool closeWhenDone, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  KtFileStreamRequestRef handle;
  m_stream->startWrite(handle, full.c_str(), {const_cast<void*>(buffer), size}, size, priority, closeWhenDone);
  track(request, handle, path, KtErr::kIoError);
}

// Takes no offset: the stream gets the earlier request's handle to go on from. As in readMore,
// earlier and request must be different requests.
void KtStorageDeviceFileStream::writeMore(KtFileRequest* earlier, const void* buffer, uint64_t size,
                                          bool closeWhenDone, KtFileRequest* request) {
  dropContext(request);
  Context* source = contextOf(earlier);
  if (!source) return request->complete(KtError::setLast(KtErr::kInvalid), 0);
  KtFileStreamRequestRef handle;
  m_stream->startWriteMore(handle, source->handle.get(), {const_cast<void*>(buffer), size}, size, closeWhenDone);
  track(request, handle, source->path.c_str(), KtErr::kIoError);
}

void KtStorageDeviceFileStream::pathCommand(const char* path, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  KtFileStreamRequestRef handle;
  m_stream->startPathCommand(handle, full.c_str(), 0);
  track(request, handle, path, KtErr::kNoMemory);
}

// Moves no data. Its use is the handle left in the request's context, which readMore, writeMore
// and close pick up when this request is passed to them as earlier.
void KtStorageDeviceFileStream::open(const char* path, bool forWriting, int32_t priority, KtFileRequest* request) {
  dropContext(request);
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return request->complete(KtErr::kNameTooLong, 0);
  KtFileStreamRequestRef handle;
  m_stream->startOpen(handle, full.c_str(), forWriting, priority);
  track(request, handle, path, KtErr::kNoMemory);
}

void KtStorageDeviceFileStream::close(KtFileRequest* earlier, KtFileRequest* request) {
  dropContext(request);
  // Closing a file that was never found repeats kNotFound instead of reporting kInvalid. isDone
  // comes first, since the status of a running request says nothing yet.
  if (earlier && earlier->isDone() && earlier->getStatus() == KtErr::kNotFound)
    return request->complete(KtErr::kNotFound, 0);
  Context* source = contextOf(earlier);
  if (!source) return request->complete(KtError::setLast(KtErr::kInvalid), 0);
  KtFileStreamRequestRef handle;
  m_stream->startClose(handle, source->handle.get());
  track(request, handle, source->path.c_str(), KtErr::kNoMemory, true);
}

// There is no request to carry a result, so a path that is too long is dropped and shows only in
// the last error.
void KtStorageDeviceFileStream::notifyChange(int32_t kind, const char* path, uint32_t word) {
  KtFixedString<1024> full;
  if (!joinPath(m_root, path, full)) return;
  m_stream->notifyChange(kind, full.c_str(), word);
  KtFileCache::instance().notify(kind, full.c_str());
}

void KtStorageDeviceFileStream::getFileSize(const char* path, uint64_t* outSize, uint64_t* outStoredSize,
                                            uint64_t* outAllocationSize, KtFileRequest* request) {
  dropContext(request);
  uint64_t size = 0, stored = 0;
  KtFixedString<1024> full;
  KtErrorCode code = joinPath(m_root, path, full) ? m_stream->getFileInfo(full.c_str(), &size, &stored)
                                                  : KtErr::kNameTooLong;
  // The stream may have filled one value before it failed; callers see zeros with any error.
  // Outputs that are null are skipped.
  if (code != 0) size = stored = 0;
  if (outSize) *outSize = size;
  if (outStoredSize) *outStoredSize = stored;
  // The size rounded up to whole transfer units: 5000 bytes with a unit of 4096 give 8192.
  if (outAllocationSize) *outAllocationSize = roundUp(size, m_stream->getDevice()->getTransferUnit());
  request->complete(code, 0);
}

void KtStorageDeviceFileStream::getAttributes(const char* path, uint32_t* outFlags, KtFileRequest* request) {
  dropContext(request);
  uint32_t flags = 0;
  KtFixedString<1024> full;
  KtErrorCode code = joinPath(m_root, path, full) ? m_stream->getAttributes(full.c_str(), &flags)
                                                  : KtErr::kNameTooLong;
  if (outFlags) *outFlags = flags;
  // Completed last, after the output is written, because whoever waits on the request may read the
  // flags as soon as it is done.
  request->complete(code, 0);
}

// Tells whether the cache may serve this file and builds its path there. The flag is read from the
// source file, and the two cheap tests come first, so a device without a cache never asks for
// attributes.
bool KtStorageDeviceFileStream::cachedPath(const char* relativePath, const char* fullPath, KtFixedString<1024>& out) {
  uint32_t flags = 0;
  return m_cacheEnabled && m_manager && m_stream->getAttributes(fullPath, &flags) == 0 && (flags & kCachedFlag) &&
         joinPath(m_cacheRoot, relativePath, out);
}

// False leaves the request untouched, so the caller can go on and read from the stream. It must
// therefore not complete the request on any failing path.
bool KtStorageDeviceFileStream::completeFromCopy(KtFileRequestRef& copy, KtFileRequest* request) {
  if (!copy || copy->wait(KtWaitable::kForever) != 0 || copy->getStatus() != 0) return false;
  request->complete(0, copy->getBytes());
  return true;
}

// Blocks the caller until the manager has finished with the cached copy. A request served here has
// no context, so it cannot be the earlier one of a readMore.
bool KtStorageDeviceFileStream::readFromCache(const char* relativePath, const char* fullPath, KtStorageBuffer buffer,
                                              uint64_t offset, uint64_t length, KtFileRequest* request) {
  KtFixedString<1024> cached;
  if (!cachedPath(relativePath, fullPath, cached)) return false;
  KtErrorScope scope;
  KtFileRequestRef copy;
  m_manager->readRange(copy, cached.c_str(), buffer, offset, length, 0, true);
  return completeFromCopy(copy, request);
}

// Like readFromCache, but the manager is given the caller's heap and outBuffer. On false, readFile
// goes on to size and allocate a buffer itself.
bool KtStorageDeviceFileStream::readFileFromCache(const char* relativePath, const char* fullPath, KtIAllocPool* heap,
                                                  KtStorageBuffer* outBuffer, uint64_t offset, uint64_t length,
                                                  uint32_t extraBytes, KtFileRequest* request) {
  KtFixedString<1024> cached;
  if (!cachedPath(relativePath, fullPath, cached)) return false;
  KtErrorScope scope;
  KtFileRequestRef copy;
  m_manager->readFile(copy, cached.c_str(), heap, outBuffer, offset, length, 0, extraBytes, 4);
  return completeFromCopy(copy, request);
}

// Mount table and request routing of the storage manager; overlays are probed before reads.
#include "storage/manager/kt_storage_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_device.h"

#include <new>

namespace {

using KtLockedSlotPool = KtLockedPool<KtMemorySlot>;

// A thread-safe slot pool whose slots and index array come from heap; null when heap refuses.
KtMemorySlot* makeSlotPool(KtIAllocPool* heap, uint32_t count, uint32_t slotSize, uint32_t*& indices) {
  indices = static_cast<uint32_t*>(heap->allocateAligned(count * 4, 4));
  void* slots = heap->allocateAligned(count * slotSize, 16);
  void* self = heap->allocateAligned(sizeof(KtLockedSlotPool), alignof(KtLockedSlotPool));
  if (!indices || !slots || !self) {
    ktPoolFree(heap, indices);
    ktPoolFree(heap, slots);
    ktPoolFree(heap, self);
    indices = nullptr;
    return nullptr;
  }
  KtSlotPoolParams params("unknown");
  params.count = count;
  params.slotSize = slotSize;
  params.indexArray = indices;
  return new (self) KtLockedSlotPool(params, slots, count * slotSize);
}

void destroySlotPool(KtIAllocPool* heap, KtMemorySlot* pool, uint32_t* indices) {
  if (pool) {
    void* slots = pool->getBaseAddress();
    pool->~KtMemorySlot();
    ktPoolFree(heap, slots);
    ktPoolFree(heap, pool);
  }
  ktPoolFree(heap, indices);
}

constexpr uint32_t kFileRequestSlot = (sizeof(KtFileRequest) + 15) & ~15u;

} // namespace

KtStorageManager::KtStorageManager(KtIAllocPool* heap, bool requireAlignedBuffers)
    : m_heap(heap), m_workingDirectory("/"), m_requireAlignedBuffers(requireAlignedBuffers) {
  m_mountPool = makeSlotPool(heap, kMaxMounts, sizeof(KtMountPoint), m_mountIndices);
  m_requestPool = makeSlotPool(heap, kMaxRequests, kFileRequestSlot, m_requestIndices);
  m_probePool = makeSlotPool(heap, kMaxRequests, kFileRequestSlot, m_probeIndices);
}

KtStorageManager::~KtStorageManager() {
  for (KtMountPoint* m = m_head; m;) {
    KtMountPoint* next = m->next;
    KtStorageDeviceFactory::destroyDevice(m->device, m->deviceHeap);
    m->~KtMountPoint();
    ktPoolFree(m_mountPool, m);
    m = next;
  }
  destroySlotPool(m_heap, m_mountPool, m_mountIndices);
  destroySlotPool(m_heap, m_requestPool, m_requestIndices);
  destroySlotPool(m_heap, m_probePool, m_probeIndices);
}

uint32_t KtStorageManager::getLiveRequests() {
  KtPoolStatistics stats;
  return m_requestPool && m_requestPool->getStatistics(&stats) == 0 ? stats.liveCount : 0;
}

KtFileRequest* KtStorageManager::takeRequest(KtMemorySlot* pool, KtStorageDevice* device) {
  void* block = pool ? pool->allocateAligned(kFileRequestSlot, 16) : nullptr;
  return block ? new (block) KtFileRequest(pool, device) : nullptr;
}

void KtStorageManager::completeNew(KtFileRequestRef& out, KtStorageDevice* device, KtErrorCode code) {
  KtError::setLast(code);
  if (KtFileRequest* request = assignRequest(out, device)) request->complete(code, 0);
}

KtFileRequest* KtStorageManager::assignRequest(KtFileRequestRef& out, KtStorageDevice* device) {
  KtFileRequest* request = takeRequest(m_requestPool, device);
  out.assign(request);
  if (!request) KtError::setLast(KtErr::kNoMemory);
  return request;
}

bool KtStorageManager::isMounted(const KtMountPoint* mount) const {
  for (const KtMountPoint* m = m_head; m; m = m->next)
    if (m == mount) return true;
  return false;
}

KtErrorCode KtStorageManager::mount(const char* mountPath, const KtStorageDeviceDesc& desc, bool writable,
                                    bool overlay, KtMountPoint** outMount) {
  if (overlay && !KtStorageDeviceFactory::allowsOverlay(desc)) return KtError::setLast(KtErr::kInvalid);
  KtMutexLock lock(m_mutex);
  if (m_mountCount >= kMaxMounts) return KtError::setLast(KtErr::kNoMemory);
  if (!mountPath || !mountPath[0] || !desc.getDeviceType()) return KtError::setLast(KtErr::kInvalid);
  if (KtString::length(mountPath) >= KtStoragePath().getCapacity()) return KtError::setLast(KtErr::kNameTooLong);
  if (overlay) {
    bool based = false;
    for (KtMountPoint* m = m_head; m && !based; m = m->next) based = KtString::startsWith(mountPath, m->mountPoint.c_str());
    if (!based) return KtError::setLast(KtErr::kInvalid);
  }
  void* block = m_mountPool ? m_mountPool->allocateAligned(sizeof(KtMountPoint), 8) : nullptr;
  if (!block) return KtError::setLast(KtErr::kFailed);
  KtMountPoint* m = new (block) KtMountPoint();
  KtErrorCode code = normalisePath(mountPath, m->mountPoint, false);
  const size_t length = m->mountPoint.length();
  if (code == 0 && (length == 0 || m->mountPoint.c_str()[length - 1] != '/') && !m->mountPoint.append("/"))
    code = KtError::setLast(KtErr::kNameTooLong);
  if (code == 0) {
    m->deviceHeap = desc.heap;
    m->writable = writable;
    m->overlay = overlay;
    m->device = KtStorageDeviceFactory::createDevice(desc);
    if (!m->device) code = KtError::setLast(KtErr::kNotAllowed);
  }
  if (code != 0) {
    m->~KtMountPoint();
    ktPoolFree(m_mountPool, m);
    return code;
  }
  // An overlay goes in front of the mount it lies over, so that resolution, which takes the
  // earliest matching mount, asks the overlay before falling back to its base.
  KtMountPoint* before = nullptr;
  for (KtMountPoint* b = m_head; overlay && b && !before; b = b->next)
    if (KtString::startsWith(m->mountPoint.c_str(), b->mountPoint.c_str())) before = b;
  m->next = before;
  m->prev = before ? before->prev : m_tail;
  (m->prev ? m->prev->next : m_head) = m;
  (before ? before->prev : m_tail) = m;
  ++m_mountCount;
  if (outMount) *outMount = m;
  return 0;
}

KtErrorCode KtStorageManager::unmount(KtMountPoint* mount) {
  KtMutexLock lock(m_mutex);
  if (!mount || !isMounted(mount)) return KtError::setLast(KtErr::kInvalid);
  // Every other overlay must keep a plain mount under it besides this one.
  for (KtMountPoint* o = m_head; o; o = o->next) {
    if (!o->overlay || o == mount) continue;
    bool based = false;
    for (KtMountPoint* b = m_head; b && !based; b = b->next)
      based = b != mount && b != o && !b->overlay && KtString::startsWith(o->mountPoint.c_str(), b->mountPoint.c_str());
    if (!based) return KtError::setLast(KtErr::kNotAllowed);
  }
  KtStorageDeviceFactory::destroyDevice(mount->device, mount->deviceHeap);
  (mount->prev ? mount->prev->next : m_head) = mount->next;
  (mount->next ? mount->next->prev : m_tail) = mount->prev;
  mount->~KtMountPoint();
  ktPoolFree(m_mountPool, mount);
  --m_mountCount;
  return 0;
}

KtMountPoint* KtStorageManager::chooseMount(KtFileRequestRef& out, const char* path, KtStoragePath& rel,
                                            bool existsOnly) {
  KtErrorCode code = 0;
  KtMountPoint* m = resolve(nullptr, path, rel, false, code);
  while (m && m->overlay) {
    KtFileRequestRef probe(takeRequest(m_probePool, nullptr));
    if (!probe) {
      completeNew(out, nullptr, KtErr::kNoMemory);
      return nullptr;
    }
    m->device->exists(rel.c_str(), probe.get());
    if (probe->wait(KtWaitable::kForever) == 0 && probe->getStatus() == 0) {
      if (existsOnly) {
        // The probe is the answer: the overlay holds the file.
        if (KtFileRequest* request = assignRequest(out, m->device)) request->complete(0, probe->getBytes());
        return nullptr;
      }
      return m;
    }
    m = resolve(m, path, rel, false, code);
  }
  if (!m) completeNew(out, nullptr, code != 0 ? code : KtErr::kNotFound);
  return m;
}

KtFileRequest* KtStorageManager::openRequest(KtFileRequestRef& out, const char* path, KtStoragePath& rel,
                                             bool existsOnly, KtStorageDevice*& device) {
  KtMountPoint* m = chooseMount(out, path, rel, existsOnly);
  if (!m) return nullptr;
  device = m->device;
  return assignRequest(out, device);
}

void KtStorageManager::readFile(KtFileRequestRef& out, const char* path, KtIAllocPool* heap,
                                KtStorageBuffer* outBuffer, uint64_t offset, uint64_t length, int32_t priority,
                                uint32_t extraBytes, uint32_t alignment) {
  KtMutexLock lock(m_mutex);
  KtStoragePath rel;
  KtStorageDevice* device = nullptr;
  if (KtFileRequest* request = openRequest(out, path, rel, false, device))
    device->readFile(rel.c_str(), heap, alignment > 4 ? alignment : 4, kReadGranule, outBuffer, offset, length,
                     priority, extraBytes, request);
}

void KtStorageManager::readRange(KtFileRequestRef& out, const char* path, KtStorageBuffer buffer, uint64_t offset,
                                 uint64_t length, int32_t priority, bool closeWhenDone) {
  KtMutexLock lock(m_mutex);
  if (m_requireAlignedBuffers && (reinterpret_cast<uintptr_t>(buffer.data) & 3) != 0) {
    completeNew(out, nullptr, KtErr::kMissingObject);
    return;
  }
  KtStoragePath rel;
  KtStorageDevice* device = nullptr;
  if (KtFileRequest* request = openRequest(out, path, rel, false, device))
    device->readRange(rel.c_str(), buffer, offset, length, priority, closeWhenDone, request);
}

void KtStorageManager::getFileSize(KtFileRequestRef& out, const char* path, uint64_t* outSize,
                                   uint64_t* outStoredSize, uint64_t* outAllocationSize) {
  KtMutexLock lock(m_mutex);
  KtStoragePath rel;
  KtStorageDevice* device = nullptr;
  if (KtFileRequest* request = openRequest(out, path, rel, false, device))
    device->getFileSize(rel.c_str(), outSize, outStoredSize, outAllocationSize, request);
}

void KtStorageManager::exists(KtFileRequestRef& out, const char* path) {
  KtMutexLock lock(m_mutex);
  KtStoragePath rel;
  KtStorageDevice* device = nullptr;
  if (KtFileRequest* request = openRequest(out, path, rel, true, device)) device->exists(rel.c_str(), request);
}

void KtStorageManager::writeFile(KtFileRequestRef& out, const char* path, KtStorageBuffer buffer, uint64_t size,
                                 int32_t priority, bool closeWhenDone) {
  KtMutexLock lock(m_mutex);
  KtFileRequest* request = assignRequest(out, nullptr);
  if (!request) return;
  if (m_requireAlignedBuffers && (reinterpret_cast<uintptr_t>(buffer.data) & 3) != 0) {
    request->complete(KtError::setLast(KtErr::kMissingObject), 0);
    return;
  }
  KtStoragePath rel;
  KtErrorCode code = 0;
  KtMountPoint* m = resolve(nullptr, path, rel, false, code);
  if (!m) {
    request->complete(code, 0);
    return;
  }
  while (m && m->overlay && !m->writable) m = resolve(m, path, rel, false, code);
  if (!m) {
    request->complete(KtError::setLast(KtErr::kReadOnly), 0);
    return;
  }
  request->setDevice(m->device);
  m->device->writeFile(rel.c_str(), buffer.data, size, priority, closeWhenDone, request);
}

void KtStorageManager::addNestedMounts(const KtMountPoint* base, KtDirectoryListing& listing) {
  const size_t baseLength = base->mountPoint.length();
  for (const KtMountPoint* m = base->next; m; m = m->next) {
    const char* point = m->mountPoint.c_str();
    if (m->mountPoint.length() <= baseLength || !KtString::startsWith(point, base->mountPoint.c_str())) continue;
    KtStoragePath name(point + baseLength);
    char* slash = KtString::findChar(name.data(), '/');
    if (slash) *slash = 0;
    if (!name.isEmpty() && listing.addDirectory(name.c_str()) != 0)
      KtLog::outputArgs("STORAGE", "listing leaves out mount %s: no room\n", name.c_str());
  }
}

void KtStorageManager::listDirectory(KtFileRequestRef& out, const char* pathOrPattern, KtDirectoryListing& listing) {
  KtMutexLock lock(m_mutex);
  listing.clear();
  KtStoragePath rel;
  KtErrorCode code = 0;
  KtMountPoint* m = resolve(nullptr, pathOrPattern, rel, true, code);
  if (!m) {
    completeNew(out, nullptr, code);
    return;
  }
  for (; m && m->overlay; m = resolve(m, pathOrPattern, rel, true, code)) {
    KtFileRequestRef probe(takeRequest(m_probePool, m->device));
    if (!probe) {
      completeNew(out, nullptr, KtErr::kNoMemory);
      return;
    }
    m->device->listDirectory(rel.c_str(), listing, probe.get());
    const KtErrorCode status = probe->isDone() ? probe->getStatus() : KtErr::kPending;
    if (status != 0 && status != KtErr::kNotFound) {
      KtFileRequest* request = takeRequest(m_requestPool, m->device);
      out.assign(request);
      if (request) request->complete(KtError::setLast(status), probe->getBytes());
      return;
    }
  }
  if (!m) {
    completeNew(out, nullptr, KtErr::kNotFound);
    return;
  }
  const size_t n = KtString::length(pathOrPattern);
  if (n > 0 && pathOrPattern[n - 1] == '/') addNestedMounts(m, listing);
  KtFileRequest* request = assignRequest(out, m->device);
  if (!request) return;
  m->device->listDirectory(rel.c_str(), listing, request);
}

KtErrorCode KtStorageManager::cancel(KtFileRequest* request, uint32_t word) {
  KtMutexLock lock(m_mutex);
  if (!request || !request->getDevice()) return KtError::setLast(KtErr::kFailed);
  return request->getDevice()->cancel(request, word);
}

// Native file block device: plain files below a root folder, read and written in whole units on
// the I/O thread through the stdio reader and writer.
#include "storage/device/kt_native_file_device.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "storage/content/kt_file_cache.h"
#include "storage/io/kt_async_file_reader.h"
#include "storage/io/kt_async_file_writer.h"
#include "storage/manager/kt_directory_listing.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

namespace {

constexpr int32_t kRetryDelayMs = 20;

template <class T>
T* makeIn(KtIAllocPool* heap, KtIFileRetryHandler* handler) {
  void* block = heap->allocateAligned(sizeof(T), alignof(T));
  return block ? new (block) T(handler, kRetryDelayMs) : nullptr;
}

template <class T>
void freeIn(KtIAllocPool* heap, T* object) {
  if (!object) return;
  object->~T();
  (void)heap->deallocate(object);
}

} // namespace

KtNativeFileDevice::KtNativeFileDevice(const char* root, uint32_t blockSize, uint32_t handleCount, KtIAllocPool* heap,
                                       KtIFileRetryHandler* retryHandler)
    : m_root(root), m_blockSize(blockSize), m_handleCount(handleCount), m_retryHandler(retryHandler), m_heap(heap) {
  m_freeHandles = static_cast<int32_t*>(heap->allocateAligned(handleCount * sizeof(int32_t), 4));
  m_entries = static_cast<Entry**>(heap->allocateAligned(handleCount * sizeof(Entry*), alignof(Entry*)));
  if (!m_freeHandles || !m_entries) {
    KtLog::outputArgs("storage", "native file device: no memory for %u handles", handleCount);
    m_handleCount = 0;
    return;
  }
  for (uint32_t i = 0; i < handleCount; ++i) {
    m_freeHandles[i] = static_cast<int32_t>(i);
    m_entries[i] = nullptr;
  }
  m_freeCount = handleCount;
}

KtNativeFileDevice::~KtNativeFileDevice() {
  for (uint32_t i = 0; m_entries && i < m_handleCount; ++i) destroyEntry(m_entries[i]);
  (void)m_heap->deallocate(m_freeHandles);
  (void)m_heap->deallocate(m_entries);
}

void KtNativeFileDevice::destroyEntry(Entry* entry) {
  if (!entry) return;
  if (m_current == entry) m_current = nullptr;
  freeIn(m_heap, entry->reader);
  freeIn(m_heap, entry->writer);
  entry->~Entry();
  (void)m_heap->deallocate(entry);
}

bool KtNativeFileDevice::fullPath(const char* path, KtFixedString<1024>& out) {
  out.assign(m_root.c_str());
  const size_t n = m_root.length();
  // The root has no trailing "/" and relative paths no leading one: join them with a separator.
  const bool join = n > 0 && m_root.c_str()[n - 1] != '/' && path && path[0] && path[0] != '/';
  if ((join && !out.append("/")) || !out.append(path ? path : "")) {
    KtError::setLast(KtErr::kNameTooLong);
    return false;
  }
  return true;
}

KtNativeFileDevice::Entry* KtNativeFileDevice::findEntry(int32_t handle) {
  if (handle < 0 || static_cast<uint32_t>(handle) >= m_handleCount) return nullptr;
  return m_entries[handle];
}

KtErrorCode KtNativeFileDevice::exists(const char* path) {
  KtMutexLock lock(m_mutex);
  KtFixedString<1024> full;
  struct stat info;
  if (!fullPath(path, full) || stat(full.c_str(), &info) != 0) return KtError::setLast(KtErr::kNotFound);
  return 0;
}

KtErrorCode KtNativeFileDevice::getAttributes(const char* path, uint32_t* outFlags) {
  KtMutexLock lock(m_mutex);
  if (outFlags) *outFlags = 0;
  KtFixedString<1024> full;
  struct stat info;
  if (!fullPath(path, full) || stat(full.c_str(), &info) != 0) return KtError::setLast(KtErr::kNotFound);
  if ((info.st_mode & 0222) == 0 && outFlags) *outFlags |= 1;
  return 0;
}

KtErrorCode KtNativeFileDevice::getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize,
                                            uint32_t* outWord, bool* outFlag) {
  KtMutexLock lock(m_mutex);
  KtFixedString<1024> full;
  struct stat info;
  const bool found = fullPath(path, full) && stat(full.c_str(), &info) == 0;
  if (outSize) *outSize = found ? static_cast<uint64_t>(info.st_size) : 0;
  if (outStoredSize) *outStoredSize = found ? static_cast<uint64_t>(info.st_size) : 0;
  if (outWord) *outWord = found ? static_cast<uint32_t>(info.st_blocks) : 0;
  if (outFlag) *outFlag = false;
  return found ? 0 : KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtNativeFileDevice::listDirectory(const char* pathOrPattern, KtDirectoryListing& listing) {
  KtMutexLock lock(m_mutex);
  KtFixedString<1024> directory;
  KtFixedString<1024> pattern;
  const char* slash = strrchr(pathOrPattern ? pathOrPattern : "", '/');
  if (slash) {
    KtFixedString<1024> part;
    part.assign(pathOrPattern);
    part.data()[slash - pathOrPattern] = 0;
    if (!fullPath(part.c_str(), directory)) return KtError::setLast(KtErr::kNotFound);
    pattern.assign(slash + 1);
  } else {
    directory.assign(m_root.c_str());
    pattern.assign(pathOrPattern ? pathOrPattern : "");
  }
  if (pattern.isEmpty()) pattern.assign("*");
  DIR* dir = opendir(directory.c_str());
  if (!dir) return KtError::setLast(KtErr::kNotFound);
  KtErrorCode code = 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (KtString::compare(name, ".") == 0 || KtString::compare(name, "..") == 0) continue;
    if (!KtString::matchWildcard(pattern.c_str(), name)) continue;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      KtFixedString<1024> entryPath(directory.c_str());
      struct stat info;
      isDirectory = entryPath.append("/") && entryPath.append(name) && stat(entryPath.c_str(), &info) == 0 &&
                    S_ISDIR(info.st_mode);
    }
    code = isDirectory ? listing.addDirectory(name) : listing.addFile(name);
    if (code != 0) break;
  }
  closedir(dir);
  if (code != 0) return code;
  return listing.isEmpty() ? KtError::setLast(KtErr::kNotFound) : 0;
}

KtErrorCode KtNativeFileDevice::estimateSeek(const char*, uint32_t, uint32_t, int32_t, int32_t* outKind,
                                             uint64_t* outDistance, bool* outForward, bool* outAligned) {
  if (outKind) *outKind = 0;
  if (outDistance) *outDistance = 0;
  if (outForward) *outForward = false;
  if (outAligned) *outAligned = true;
  return 0;
}

KtErrorCode KtNativeFileDevice::createDirectories(const char* path) {
  KtFixedString<1024> built(m_root.c_str());
  const char* p = path;
  while (const char* slash = strchr(p, '/')) {
    KtFixedString<1024> component;
    component.assign(p);
    component.data()[slash - p] = 0;
    p = slash + 1;
    if (component.isEmpty()) continue;
    if (!built.append("/") || !built.append(component.c_str())) return KtError::setLast(KtErr::kNameTooLong);
    if (mkdir(built.c_str(), 0777) != 0 && errno != EEXIST) {
      KtLog::outputArgs("storage", "cannot create folder %s", built.c_str());
      return KtError::setLast(KtErr::kIoError);
    }
  }
  return 0;
}

KtErrorCode KtNativeFileDevice::open(const char* path, int32_t mode, int32_t* outHandle) {
  KtMutexLock lock(m_mutex);
  if (outHandle) *outHandle = -1;
  const bool forWriting = mode == 1;
  KtFixedString<1024> full;
  if (!fullPath(path, full)) return KtErr::kNameTooLong;
  struct stat info;
  uint64_t size = 0;
  if (stat(full.c_str(), &info) != 0) {
    if (forWriting && errno == ENOENT) {
      const KtErrorCode code = createDirectories(path);
      if (code != 0) return code;
    }
  } else if (S_ISDIR(info.st_mode)) {
    return KtError::setLast(KtErr::kIsFolder);
  } else {
    size = static_cast<uint64_t>(info.st_size);
  }
  for (uint32_t i = 0; i < m_handleCount; ++i) {
    const Entry* e = m_entries[i];
    if (e && e->path.equals(path) && (forWriting || e->mode == 1)) return KtError::setLast(KtErr::kAccessDenied);
  }
  if (m_freeCount == 0) return KtError::setLast(KtErr::kTooManyFiles);
  void* block = m_heap->allocateAligned(sizeof(Entry), alignof(Entry));
  if (!block) return KtError::setLast(KtErr::kNoMemory);
  Entry* entry = new (block) Entry();
  entry->mode = forWriting ? 1 : 0;
  entry->path.assign(path);
  KtErrorCode code;
  if (forWriting) {
    entry->writer = makeIn<KtAsyncFileWriter>(m_heap, m_retryHandler);
    code = entry->writer ? entry->writer->open(full.c_str(), KtFileOpenMode::kDefault) : KtErr::kNoMemory;
    size = 0;  // mode 2 truncates
  } else {
    entry->reader = makeIn<KtAsyncFileReader>(m_heap, m_retryHandler);
    code = entry->reader ? entry->reader->open(full.c_str(), KtFileOpenMode::kDefault) : KtErr::kNoMemory;
  }
  if (code != 0) {
    destroyEntry(entry);
    return KtError::setLast(code);
  }
  entry->size = size;
  const int32_t handle = m_freeHandles[--m_freeCount];
  m_entries[handle] = entry;
  if (outHandle) *outHandle = handle;
  return 0;
}

KtErrorCode KtNativeFileDevice::read(int32_t handle, void* buffer, uint32_t capacity, int32_t, uint32_t firstBlock,
                                     uint32_t blockCount, int32_t* cacheKey, uint32_t* outDataOffset,
                                     uint32_t* outDataBytes, KtWaitable* waitable) {
  KtMutexLock lock(m_mutex);
  if ((reinterpret_cast<uintptr_t>(buffer) & 3) != 0) return KtError::setLast(KtErr::kInvalid);
  if (m_current) return KtError::setLast(KtErr::kBusy);
  Entry* entry = findEntry(handle);
  if (!entry) return KtError::setLast(KtErr::kInvalid);
  if (entry->mode == 1) return KtError::setLast(KtErr::kNotAllowed);
  if (cacheKey) *cacheKey = -1;
  if (outDataOffset) *outDataOffset = 0;
  const uint64_t offset = static_cast<uint64_t>(firstBlock) * m_blockSize;
  uint64_t bytes = static_cast<uint64_t>(blockCount) * m_blockSize;
  bytes = offset >= entry->size ? 0 : (bytes < entry->size - offset ? bytes : entry->size - offset);
  const uint64_t transfer = (bytes + kUnitBytes - 1) / kUnitBytes * kUnitBytes;
  // The unit-rounded transfer lands in the buffer: it must have the room.
  if (transfer > capacity || transfer > 0xFFFFFFFFull) return KtError::setLast(KtErr::kBufferTooSmall);
  if (outDataBytes) *outDataBytes = static_cast<uint32_t>(bytes);
  m_current = entry;
  m_transferStatus = KtErr::kPending;
  const KtErrorCode code = entry->reader->readAsync(buffer, offset, static_cast<uint32_t>(transfer), nullptr, waitable);
  if (code != 0) {
    m_current = nullptr;
    return code;
  }
  return KtErr::kPending;
}

KtErrorCode KtNativeFileDevice::write(int32_t handle, const void* buffer, uint32_t size) {
  KtMutexLock lock(m_mutex);
  if ((reinterpret_cast<uintptr_t>(buffer) & 3) != 0) return KtError::setLast(KtErr::kInvalid);
  if (m_current) return KtError::setLast(KtErr::kBusy);
  Entry* entry = findEntry(handle);
  if (!entry) return KtError::setLast(KtErr::kInvalid);
  if (entry->mode != 1) return KtError::setLast(KtErr::kNotAllowed);
  if (entry->size % kUnitBytes != 0) return KtError::setLast(KtErr::kNotAllowed);
  m_current = entry;
  m_transferStatus = KtErr::kPending;
  const KtErrorCode code = entry->writer->write(buffer, entry->size, size, nullptr);
  if (code != 0) {
    m_current = nullptr;
    return code;
  }
  entry->size += size;
  return KtErr::kPending;
}

KtErrorCode KtNativeFileDevice::close(int32_t handle) {
  KtMutexLock lock(m_mutex);
  if (m_current) return KtError::setLast(KtErr::kBusy);
  Entry* entry = findEntry(handle);
  if (!entry) return KtError::setLast(KtErr::kInvalid);
  // A writer's close says whether its last write landed: the caller is told, the handle goes anyway.
  const KtErrorCode code = entry->writer ? entry->writer->close() : 0;
  destroyEntry(entry);
  m_entries[handle] = nullptr;
  m_freeHandles[m_freeCount++] = handle;
  return code;
}

KtErrorCode KtNativeFileDevice::pathCommand(const char*, uint32_t) {
  KtMutexLock lock(m_mutex);
  return m_current ? KtError::setLast(KtErr::kBusy) : 0;
}

KtErrorCode KtNativeFileDevice::getBlockInfo(int32_t handle, uint32_t, uint32_t* outStoredSize,
                                             int32_t* outDecodeKind) {
  KtMutexLock lock(m_mutex);
  Entry* entry = findEntry(handle);
  if (!entry) return KtError::setLast(KtErr::kInvalid);
  if (entry->mode == 1) return KtError::setLast(KtErr::kNotAllowed);
  if (outStoredSize) *outStoredSize = m_blockSize;
  if (outDecodeKind) *outDecodeKind = 0;
  return 0;
}

KtErrorCode KtNativeFileDevice::wait(uint32_t timeoutMs) {
  KtMutexLock lock(m_mutex);
  if (!m_current) return 0;
  KtWaitable* object = m_current->reader ? static_cast<KtWaitable*>(m_current->reader) : m_current->writer;
  const KtErrorCode r = object->wait(timeoutMs);
  if (r == KtErr::kTimedOut) return KtErr::kPending;
  if (r == 0) {
    m_transferStatus = m_current->reader ? m_current->reader->getStatus() : m_current->writer->getStatus();
  } else {
    m_transferStatus = r;
  }
  m_current = nullptr;
  return m_transferStatus;
}

KtErrorCode KtNativeFileDevice::startDecode(int32_t, void*, uint32_t, const void*, uint32_t, uint32_t) {
  return KtError::setLast(KtErr::kNotImplemented);
}

KtErrorCode KtNativeFileDevice::finishDecode(int32_t, uint32_t* outBytes) {
  if (outBytes) *outBytes = 0;
  return KtErr::kNotImplemented;
}

void KtNativeFileDevice::notifyChange(int32_t kind, const char* path, uint32_t) {
  KtFixedString<1024> full;
  if (!fullPath(path, full) || full.replaceAll("/", "\\") != 0) return;
  KtFileCache::instance().notify(kind, full.c_str());
}

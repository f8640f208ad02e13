// The one door to files: mount points binding path prefixes to storage devices, path
// normalisation, and operations that each answer with a reference-counted request.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"
#include "storage/manager/kt_file_request.h"

#include <cstdint>

class KtDirectoryListing;
class KtIAllocPool;
class KtMemorySlot;
class KtStorageDevice;
class KtStorageDeviceDesc;

using KtStoragePath = KtFixedString<1024>;

struct KtMountPoint {
  KtStorageDevice* device = nullptr;
  KtStoragePath mountPoint;  // normalised, always ends with "/"
  KtIAllocPool* deviceHeap = nullptr;
  bool writable = false;
  bool overlay = false;
  KtMountPoint* next = nullptr;
  KtMountPoint* prev = nullptr;
};

class KtStorageManager {
public:
  static constexpr uint32_t kMaxMounts = 16;
  static constexpr uint32_t kMaxRequests = 512;
  static constexpr uint32_t kReadGranule = 0x10000;

  // Every block (pools, index arrays) comes from heap. No mounts yet.
  KtStorageManager(KtIAllocPool* heap, bool requireAlignedBuffers);
  ~KtStorageManager();
  KtStorageManager(const KtStorageManager&) = delete;
  KtStorageManager& operator=(const KtStorageManager&) = delete;

  // Folds "." and "..", makes the path absolute and refuses forbidden characters (22); a path
  // over 1023 characters answers 63 rather than being cut to a different name.
  [[nodiscard]] static KtErrorCode normalisePath(const char* path, KtStoragePath& out, bool allowWildcards);
  // The first mount after `after` (from the head when null) whose point prefixes the normalised
  // path; out gets the path relative to it. Null (code reported, out empty) when none serves it.
  KtMountPoint* resolvePath(KtMountPoint* after, const char* path, KtStoragePath& out, bool allowWildcards);

  [[nodiscard]] KtErrorCode mount(const char* mountPath, const KtStorageDeviceDesc& desc, bool writable, bool overlay,
                                  KtMountPoint** outMount);
  // 22 when not mounted; 1 when a later overlay would lose its base.
  [[nodiscard]] KtErrorCode unmount(KtMountPoint* mount);

  // Each stores the request (one reference for the caller) into out; null only when not even a
  // request block could be taken (12 reported). Offsets and lengths are 64-bit.
  void readFile(KtFileRequestRef& out, const char* path, KtIAllocPool* heap, KtStorageBuffer* outBuffer,
                uint64_t offset, uint64_t length, int32_t priority, uint32_t extraBytes, uint32_t alignment);
  void readRange(KtFileRequestRef& out, const char* path, KtStorageBuffer buffer, uint64_t offset, uint64_t length,
                 int32_t priority, bool closeWhenDone);
  void writeFile(KtFileRequestRef& out, const char* path, KtStorageBuffer buffer, uint64_t size, int32_t priority,
                 bool closeWhenDone);
  void exists(KtFileRequestRef& out, const char* path);
  void getFileSize(KtFileRequestRef& out, const char* path, uint64_t* outSize, uint64_t* outStoredSize,
                   uint64_t* outAllocationSize);
  // Empties the listing, then merges the overlays' and the serving mount's entries.
  void listDirectory(KtFileRequestRef& out, const char* pathOrPattern, KtDirectoryListing& listing);
  // 88 when the request has no device.
  [[nodiscard]] KtErrorCode cancel(KtFileRequest* request, uint32_t word);

  uint32_t getMountCount() const { return m_mountCount; }
  KtMountPoint* getFirstMount() const { return m_head; }
  // Requests currently taken from the request pool (for leak checks).
  uint32_t getLiveRequests();

private:
  KtMountPoint* resolve(KtMountPoint* after, const char* path, KtStoragePath& out, bool allowWildcards,
                        KtErrorCode& code);
  KtFileRequest* takeRequest(KtMemorySlot* pool, KtStorageDevice* device);
  // A request completed with code (reported); null when no block is left.
  void completeNew(KtFileRequestRef& out, KtStorageDevice* device, KtErrorCode code);
  // A fresh request from the request pool, held by out; null (reported as 12) when none is left.
  KtFileRequest* assignRequest(KtFileRequestRef& out, KtStorageDevice* device);
  // The serving mount after the overlay probes; relative path in rel. Null: out already holds the
  // completed failure.
  KtMountPoint* chooseMount(KtFileRequestRef& out, const char* path, KtStoragePath& rel, bool existsOnly);
  // The opening every path request shares: the mount chosen and a request assigned on its
  // device. Null when out already holds the answer (no mount, no request left).
  KtFileRequest* openRequest(KtFileRequestRef& out, const char* path, KtStoragePath& rel, bool existsOnly,
                             KtStorageDevice*& device);
  bool isMounted(const KtMountPoint* mount) const;
  void addNestedMounts(const KtMountPoint* base, KtDirectoryListing& listing);

  KtIAllocPool* m_heap;
  uint32_t* m_mountIndices = nullptr;
  KtMemorySlot* m_mountPool = nullptr;
  KtMountPoint* m_head = nullptr;
  KtMountPoint* m_tail = nullptr;
  uint32_t m_mountCount = 0;
  uint32_t* m_requestIndices = nullptr;
  uint32_t* m_probeIndices = nullptr;
  KtMemorySlot* m_requestPool = nullptr;
  KtMemorySlot* m_probePool = nullptr;
  KtStoragePath m_workingDirectory;
  bool m_requireAlignedBuffers;
  KtMutex m_mutex;
};

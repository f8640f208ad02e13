// The interface of a device mounted in the storage manager, the description a mount builds it
// from, and the process-wide list of device factories.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "storage/manager/kt_file_request.h"

#include <cstdint>

class KtDirectoryListing;
class KtIAllocPool;

// Every operation that takes a request completes it (KtFileRequest::complete), before it returns
// or later from the device's thread. Paths are relative to the mount point. Offsets and sizes are
// 64-bit throughout. Operations a kind does not override complete with 78.
class KtStorageDevice {
public:
  virtual ~KtStorageDevice() = default;

  // 36 when the cancellation completes later through the request.
  [[nodiscard]] virtual KtErrorCode cancel(KtFileRequest* request, uint32_t word);
  virtual void cancelAll() {}
  [[nodiscard]] virtual KtErrorCode setPriority(KtFileRequest* request, int32_t priority);
  // Adds entries; completes 0, or 2 when the device holds nothing there; before it returns.
  virtual void listDirectory(const char* pathOrPattern, KtDirectoryListing& listing, KtFileRequest* request);
  // Completes 0 when the file exists, else non-zero; before it returns.
  virtual void exists(const char* path, KtFileRequest* request);
  // length 0 reads to the end of the file.
  virtual void readRange(const char* path, KtStorageBuffer buffer, uint64_t offset, uint64_t length, int32_t priority,
                         bool closeWhenDone, KtFileRequest* request);
  virtual void readMore(KtFileRequest* earlier, KtStorageBuffer buffer, uint64_t offset, uint64_t length,
                        bool closeWhenDone, bool absolute, KtFileRequest* request);
  // Allocates the buffer from heap (alignment, rounded to granule) and stores it in outBuffer.
  virtual void readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t granule,
                        KtStorageBuffer* outBuffer, uint64_t offset, uint64_t length, int32_t priority,
                        uint32_t extraBytes, KtFileRequest* request);
  virtual void writeFile(const char* path, const void* buffer, uint64_t size, int32_t priority, bool closeWhenDone,
                         KtFileRequest* request);
  virtual void writeMore(KtFileRequest* earlier, const void* buffer, uint64_t size, bool closeWhenDone,
                         KtFileRequest* request);
  virtual void pathCommand(const char* path, KtFileRequest* request);
  virtual void open(const char* path, bool forWriting, int32_t priority, KtFileRequest* request);
  virtual void close(KtFileRequest* earlier, KtFileRequest* request);
  virtual void notifyChange(int32_t kind, const char* path, uint32_t word) {
    (void)kind, (void)path, (void)word;
  }
  // notifyChange once per element.
  virtual void notifyChanges(int32_t kind, const char* const* paths, uint32_t count, uint32_t word);
  virtual void getFileSize(const char* path, uint64_t* outSize, uint64_t* outStoredSize, uint64_t* outAllocationSize,
                           KtFileRequest* request);
  virtual void getAttributes(const char* path, uint32_t* outFlags, KtFileRequest* request);
  virtual bool isAvailable() { return true; }
  // One step of the device's own thread, where it has one.
  virtual void runThreadStep() {}
};

// Owned by the caller of KtStorageManager::mount and read during the call only.
class KtStorageDeviceDesc {
public:
  explicit KtStorageDeviceDesc(KtIAllocPool* deviceHeap) : heap(deviceHeap) {}
  virtual ~KtStorageDeviceDesc() = default;
  // The registered factory name of the kind to build.
  virtual const char* getDeviceType() const = 0;

  KtIAllocPool* heap;  // the device is allocated from it and freed to it
};

// Static records, one per device kind, linked at construction into a process-wide list.
class KtStorageDeviceFactory {
public:
  KtStorageDeviceFactory(const char* name, bool allowsOverlay);
  virtual ~KtStorageDeviceFactory();

  // Builds a device of this kind in desc.heap; null on failure.
  virtual KtStorageDevice* create(const KtStorageDeviceDesc& desc) = 0;

  // The first factory named like the description's type builds the device; null when none.
  static KtStorageDevice* createDevice(const KtStorageDeviceDesc& desc);
  // That factory's overlay flag; false when there is none.
  static bool allowsOverlay(const KtStorageDeviceDesc& desc);
  // Runs the device's destructor and frees it to heap.
  static void destroyDevice(KtStorageDevice* device, KtIAllocPool* heap);
  static KtStorageDeviceFactory* find(const char* name);

  const char* getName() const { return m_name.c_str(); }

private:
  KtFixedString<16> m_name;
  bool m_allowsOverlay;
  KtStorageDeviceFactory* m_next = nullptr;
};

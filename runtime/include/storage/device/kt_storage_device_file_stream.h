// The storage device of a mount point: joins paths to its root, hands transfers to a file stream
// and completes the storage requests, those still running from a thread of its own.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_semaphore.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_storage_device.h"
#include "storage/stream/kt_file_stream_request.h"
#include "storage/stream/kt_stream_task.h"

#include <atomic>
#include <cstdint>

class KtFileStream;
class KtMemorySlot;
class KtStorageManager;
class KtThread;

// What the "FileStream" factory builds a device from; read during the mount only.
class KtStorageDeviceFileStreamParams : public KtStorageDeviceDesc {
public:
  explicit KtStorageDeviceFileStreamParams(KtIAllocPool* deviceHeap) : KtStorageDeviceDesc(deviceHeap) {}
  const char* getDeviceType() const override { return "FileStream"; }

  KtStorageManager* storageManager = nullptr;  // for the cache root's reads and write-backs
  KtFileStream* fileStream = nullptr;          // must outlive the device
  KtFixedString<1024> rootPath;                // joined in front of every relative path
  KtThread* thread = nullptr;                  // idle; runs the device task until destruction
  KtFixedString<1024> cacheRoot;               // empty: no cache
};

class KtStorageDeviceFileStream;

// A storage request's record of its transfer: the file-stream handle and the relative path, from
// the device's context pool. The request destroys it; a device being destroyed detaches it first.
class KtStorageDeviceFileStreamContext : public KtRefCountedObject {
public:
  KtStorageDeviceFileStreamContext(KtIAllocPool* pool, KtStorageDeviceFileStream* device, KtFileRequest* owner,
                                   KtFileStreamRequest* handle, const char* relativePath)
      : KtRefCountedObject(pool), device(device), owner(owner), handle(handle), path(relativePath) {}
  // Back to the device's pool through the device, which keeps the list of live contexts.
  void destroy() override;

  KtStorageDeviceFileStream* device;
  KtFileRequest* owner;
  KtFileStreamRequestRef handle;
  KtFixedString<1024> path;
  KtStorageDeviceFileStreamContext* prev = nullptr;
  KtStorageDeviceFileStreamContext* next = nullptr;
};

class KtStorageDeviceFileStream : public KtStorageDevice {
public:
  static constexpr uint32_t kContextCount = 512;
  static constexpr uint32_t kPendingReserve = 512;
  // Pending handles waited on at once; the wake signal takes the last of the 64 wait slots.
  static constexpr uint32_t kWaitHandles = 63;
  // Attribute flag of files that are read from and written back to the cache root.
  static constexpr uint32_t kCachedFlag = 2;

  explicit KtStorageDeviceFileStream(const KtStorageDeviceFileStreamParams& desc);
  // Stops the device thread, then cancels every transfer still pending, waits for it and
  // completes its request with 85, so that no waiter is left hanging.
  ~KtStorageDeviceFileStream() override;

  // The construction error (12 when the pending list or the context pool could not be had).
  [[nodiscard]] KtErrorCode getConstructionError() const { return m_constructionError; }

  [[nodiscard]] KtErrorCode cancel(KtFileRequest* request, uint32_t word) override;
  void cancelAll() override;
  [[nodiscard]] KtErrorCode setPriority(KtFileRequest* request, int32_t priority) override;
  void listDirectory(const char* pathOrPattern, KtDirectoryListing& listing, KtFileRequest* request) override;
  void exists(const char* path, KtFileRequest* request) override;
  void readRange(const char* path, KtStorageBuffer buffer, uint64_t offset, uint64_t length, int32_t priority,
                 bool closeWhenDone, KtFileRequest* request) override;
  void readMore(KtFileRequest* earlier, KtStorageBuffer buffer, uint64_t offset, uint64_t length, bool closeWhenDone,
                bool absolute, KtFileRequest* request) override;
  void readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t granule, KtStorageBuffer* outBuffer,
                uint64_t offset, uint64_t length, int32_t priority, uint32_t extraBytes,
                KtFileRequest* request) override;
  void writeFile(const char* path, const void* buffer, uint64_t size, int32_t priority, bool closeWhenDone,
                 KtFileRequest* request) override;
  void writeMore(KtFileRequest* earlier, const void* buffer, uint64_t size, bool closeWhenDone,
                 KtFileRequest* request) override;
  void pathCommand(const char* path, KtFileRequest* request) override;
  void open(const char* path, bool forWriting, int32_t priority, KtFileRequest* request) override;
  void close(KtFileRequest* earlier, KtFileRequest* request) override;
  void notifyChange(int32_t kind, const char* path, uint32_t word) override;
  void getFileSize(const char* path, uint64_t* outSize, uint64_t* outStoredSize, uint64_t* outAllocationSize,
                   KtFileRequest* request) override;
  void getAttributes(const char* path, uint32_t* outFlags, KtFileRequest* request) override;
  bool isAvailable() override { return true; }
  // Waits for one of the first 63 pending transfers (or a change of the list) and completes the
  // request of the one that finished.
  void runThreadStep() override;

  // Transfers whose requests the device thread still has to complete.
  uint32_t getPendingCount();

private:
  friend class KtStorageDeviceFileStreamContext;
  using Context = KtStorageDeviceFileStreamContext;
  class Task : public KtStreamTask {
  public:
    explicit Task(KtStorageDeviceFileStream& owner) : m_owner(owner) {}
    void step() override { m_owner.runThreadStep(); }

  private:
    KtStorageDeviceFileStream& m_owner;
  };
  struct Pending {
    KtFileRequestRef request;
    KtFileStreamRequestRef handle;
  };
  // The mutex over the pending list; on leaving, the wake signal tells the device thread to
  // look at the list again.
  class ListGuard {
  public:
    explicit ListGuard(KtStorageDeviceFileStream& device);
    ~ListGuard();
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;

  private:
    KtStorageDeviceFileStream& m_device;
  };
  // What the thread takes from a finished pair before completing its request outside the lock.
  struct Finished {
    KtFileRequestRef request;
    KtFileStreamRequestRef handle;
    bool cached = false;
    KtFixedString<1024> path;  // relative, for the write-back
  };

  // false (63 reported) when root + path does not fit.
  bool joinPath(const KtFixedString<1024>& root, const char* path, KtFixedString<1024>& out);
  static void dropContext(KtFileRequest* request);
  static Context* contextOf(KtFileRequest* request);
  // Also stores the context in the request; null when the pool is empty.
  Context* newContext(KtFileRequest* request, KtFileStreamRequest* handle, const char* relativePath);
  void releaseContext(Context* context);
  // Stores a context for the started transfer; parks the pair (false) or completes at once (true).
  bool track(KtFileRequest* request, KtFileStreamRequestRef& handle, const char* relativePath,
             KtErrorCode noHandleCode, bool zeroBytesAtOnce = false);
  // Both need the mutex; addPending takes it (through a list guard), appendPending expects it held.
  [[nodiscard]] KtErrorCode addPending(KtFileRequest* request, KtFileStreamRequest* handle);
  [[nodiscard]] KtErrorCode appendPending(KtFileRequest* request, KtFileStreamRequest* handle);
  bool isPending(KtFileRequest* request);
  static bool isRunning(KtFileStreamRequest* handle);
  // The cache-root copy of a file the stream marks as cached; false when there is none to use.
  bool cachedPath(const char* relativePath, const char* fullPath, KtFixedString<1024>& out);
  // Completes request with the bytes of a finished copy read; false when the copy failed.
  static bool completeFromCopy(KtFileRequestRef& copy, KtFileRequest* request);
  // Cache root reads: true when the request was completed from the cache.
  bool readFromCache(const char* relativePath, const char* fullPath, KtStorageBuffer buffer, uint64_t offset,
                     uint64_t length, KtFileRequest* request);
  bool readFileFromCache(const char* relativePath, const char* fullPath, KtIAllocPool* heap,
                         KtStorageBuffer* outBuffer, uint64_t offset, uint64_t length, uint32_t extraBytes,
                         KtFileRequest* request);
  // Under the mutex: moves a finished pair out of the list (the last pair takes its place).
  bool takeFinished(uint32_t index, Finished& out);
  void writeBack(const Finished& done);
  void completePendingAtShutdown();

  Task m_task;
  const char* m_taskName = "KtStorageDeviceFileStream";
  KtFileStream* m_stream;
  KtIAllocPool* m_heap;
  KtStorageManager* m_manager;
  KtFixedString<1024> m_root;
  KtFixedString<1024> m_cacheRoot;
  KtSemaphore m_work{0};
  KtSignal m_wake{false, false};
  KtVector<Pending> m_pending;
  KtMutex m_mutex;
  uint32_t* m_contextIndices = nullptr;
  KtMemorySlot* m_contextPool = nullptr;
  KtMutex m_contextMutex;             // guards the live list only: requests die on any thread
  Context* m_liveContexts = nullptr;  // every context still held by a request
  std::atomic<bool> m_stopping{false};
  bool m_cacheEnabled;
  bool m_started = false;
  KtErrorCode m_constructionError = 0;
};

// The block-transfer engine between a storage device and a block device: prioritised request
// queues served on a thread of its own in whole-block chunks, reads scheduled by seek distance,
// two scratch buffers, and decoding of encoded data while the next chunk is read.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_semaphore.h"
#include "base/thread/kt_thread.h"
#include "storage/manager/kt_file_request.h"
#include "storage/stream/kt_file_stream_request.h"
#include "storage/stream/kt_stream_task.h"

#include <atomic>
#include <cstdint>

class KtDirectoryListing;
class KtFileStreamDevice;
class KtIAllocPool;
class KtMemorySlot;

class KtFileStream : public KtStreamTask {
public:
  static constexpr uint32_t kRequestCount = 512;
  static constexpr uint32_t kQueueCount = 3;
  // Polling budget of a transfer: its bytes at 2 bytes per nanosecond, at most 1 ms.
  static constexpr uint64_t kPollBytesPerNs = 2;
  static constexpr uint64_t kPollLimitNs = 1000000;
  static constexpr uint32_t kPollMissesKept = 3;

  // Starts the thread "KtFileStream"; processor has no effect on this platform.
  KtFileStream(KtFileStreamDevice* device, KtIAllocPool* allocator, int32_t processor, uint32_t blocksPerTransfer);
  // Stops the thread, which cancels whatever is still queued.
  ~KtFileStream() override;

  // Synchronous queries, answered by the block device on the caller's thread.
  [[nodiscard]] KtErrorCode exists(const char* path);
  [[nodiscard]] KtErrorCode getAttributes(const char* path, uint32_t* outFlags);
  [[nodiscard]] KtErrorCode getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize);
  [[nodiscard]] KtErrorCode listDirectory(const char* path, KtDirectoryListing& listing);

  // Each start gives the request through out (null when the request pool is exhausted). A request
  // that fails a check comes back complete with the error and is never queued. length 0 reads to
  // the end of the file.
  void startRead(KtFileStreamRequestRef& out, const char* path, KtStorageBuffer buffer, int32_t priority,
                 uint64_t offset, uint64_t length, bool closeWhenDone);
  // Continues source's read: offset counts from where source ended unless absolute.
  void startReadMore(KtFileStreamRequestRef& out, KtFileStreamRequest* source, KtStorageBuffer buffer,
                     uint64_t offset, uint64_t length, bool closeWhenDone, bool absolute);
  void startWrite(KtFileStreamRequestRef& out, const char* path, KtStorageBuffer buffer, uint64_t length,
                  int32_t priority, bool closeWhenDone);
  void startWriteMore(KtFileStreamRequestRef& out, KtFileStreamRequest* source, KtStorageBuffer buffer,
                      uint64_t length, bool closeWhenDone);
  void startPathCommand(KtFileStreamRequestRef& out, const char* path, int32_t priority);
  void startOpen(KtFileStreamRequestRef& out, const char* path, bool forWriting, int32_t priority);
  void startClose(KtFileStreamRequestRef& out, KtFileStreamRequest* source);

  // 36 when the request will end with 85, 0 when there was nothing to cancel.
  [[nodiscard]] KtErrorCode cancel(KtFileStreamRequest* request);
  [[nodiscard]] KtErrorCode cancelAll();
  // 88 when the request's stored priority is not 0, 1 or 2.
  [[nodiscard]] KtErrorCode setPriority(KtFileStreamRequest* request, int32_t priority);
  [[nodiscard]] KtErrorCode getRequestPath(const KtFileStreamRequest* request, KtStringRef& out);
  void notifyChange(int32_t kind, const char* path, uint32_t word);

  KtFileStreamDevice* getDevice() const { return m_device; }
  // Requests taken from the pool and not yet released (for leak checks).
  uint32_t getLiveRequests();

  void step() override;
  void cleanup() override { (void)cancelAll(); }

private:
  // One planned transfer of stage 1, or the decode of stage 2.
  struct Chunk {
    KtFileStreamRequest* request = nullptr;  // holds one reference
    uint32_t firstBlock = 0;
    uint32_t count = 0;  // blocks for reads, bytes for writes
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    uint32_t capacity = 0;
    bool last = false;
    uint32_t dataStart = 0;
    uint32_t bytes = 0;
    int32_t slot = -1;        // scratch slot used, -1 for a direct transfer
    int32_t matchedKey = -1;  // cache key of the slot the seek estimate matched
  };
  struct Scratch {
    uint8_t* buffer = nullptr;
    int32_t cacheKey = -1;
  };
  struct Candidate {
    KtFileStreamRequest* request = nullptr;
    int32_t kind = 0;
    uint64_t distance = UINT64_MAX;
    bool forward = true;
    int32_t slot = -1;
    Chunk chunk;
  };

  KtFileStreamRequest* newRequest(KtFileStreamRequestRef& out, int32_t kind, int32_t priority);
  void fail(KtFileStreamRequest* request, KtErrorCode code);
  void enqueue(KtFileStreamRequest* request);
  void planRead(KtFileStreamRequest* r, uint64_t wanted);
  void replaceInHandleSet(KtFileStreamRequest* source, KtFileStreamRequest* request);
  bool inHandleSet(KtFileStreamRequest* request) const;
  void addToHandleSet(KtFileStreamRequest* request);
  void removeFromHandleSet(KtFileStreamRequest* request);
  void reopenCancelled(KtFileStreamRequest* request);
  KtVector<KtFileStreamRequest*>& queueFor(int32_t priority);

  // Requests a step ended, whose done signals wait until the next transfer is under way.
  struct Finished {
    static constexpr uint32_t kCapacity = 16;
    KtFileStreamRequest* requests[kCapacity];
    uint32_t count = 0;
  };

  // Ends the finished requests of queue; their done signals are set at once, or left in
  // finished (each holding a reference) while it has room.
  void reap(KtVector<KtFileStreamRequest*>& queue, Finished* finished = nullptr);
  static void signalFinished(Finished& finished);
  void endRequest(KtFileStreamRequest* request);
  void closeHandle(KtFileStreamRequest* request);
  bool pick();
  void considerRead(KtFileStreamRequest* r, Candidate& best);
  void takeRead(KtFileStreamRequest* r, Candidate& best, int32_t kind, uint64_t distance, bool forward,
                bool aligned, int32_t slot, int32_t matchedKey);
  [[nodiscard]] KtErrorCode ensureHandle(KtFileStreamRequest* r);
  void issueStage1();
  void runStage2();
  void completeStage1();
  // The device's result for stage 1, polled for about a chunk's copy time before sleeping.
  KtErrorCode waitForDevice(const KtFileStreamRequest* r);
  void copyFromScratch(KtFileStreamRequest* r);
  static void setChunk(Chunk& target, const Chunk& source);

  KtFileStreamDevice* m_device;
  KtIAllocPool* m_allocator;
  uint32_t* m_freeIndices = nullptr;
  KtMemorySlot* m_requestPool = nullptr;
  void* m_requestBlock = nullptr;
  KtVector<KtFileStreamRequest*> m_queues[kQueueCount];
  KtMutex m_queueMutex;
  KtThread m_thread;
  uint32_t m_blocksPerTransfer;
  uint32_t m_blockSize;
  uint32_t m_transferSize;
  int32_t m_currentScratch = 0;
  uint32_t m_pollMisses = 0;  // transfers in a row that outlasted their polling budget
  uint32_t m_scratchSize;
  KtVector<KtFileStreamRequest*> m_handleSet;  // sorted by address
  KtSemaphore m_work{0};
  std::atomic<bool> m_shutdown{false};
  KtSemaphore m_pause{0};
  KtSemaphore m_resume{0};
  Scratch m_scratch[2];
  Chunk m_stage1;
  Chunk m_stage2;
};

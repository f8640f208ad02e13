// The content device: opens files of a content source with stat and fopen and reads them on the
// I/O thread, handing out reference-counted handles.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_ref_counted_object.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

class KtContentDevice;
class KtContentManager;
struct KtContentId;

// One opened file. A read in flight holds a reference, so the handle outlives it.
class KtContentDeviceFile : public KtRefCountedObject, public KtWaitable {
public:
  KtContentDeviceFile(KtIAllocPool* ownerPool, KtContentDevice* device);
  // Waits without limit for a read in flight, then closes the stream.
  ~KtContentDeviceFile() override;

  bool isOpen() const { return m_open; }
  uint64_t getSize() const { return m_size; }
  KtContentDevice* getDevice() const { return m_device; }
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_completion.wait(timeoutMs); }
  void getWaitHandle(KtWaitHandle& out) const override { m_completion.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_completion.isWaitHandle(other); }
  // 5 until a read has completed, then the last read's result (5 for a short read).
  [[nodiscard]] KtErrorCode getReadStatus() const { return m_status.load(std::memory_order_acquire); }

private:
  friend class KtContentDevice;

  KtContentDevice* m_device;
  bool m_open = false;
  uint64_t m_size = 0;
  FILE* m_file = nullptr;
  KtSignal m_completion{false, true};
  uint32_t* m_bytesRead = nullptr;
  uint32_t m_expected = 0;
  std::atomic<KtErrorCode> m_status{5};
};

using KtContentDeviceFileRef = KtRefPtr<KtContentDeviceFile>;

class KtContentDevice {
public:
  // The process-wide device, made on first use for the manager of that first call.
  static KtContentDevice& instance(KtContentManager* manager);

  // Up marks one more operation running; the idle clock stops while any runs.
  void setBusy(bool up);
  [[nodiscard]] KtErrorCode initialise() { return 0; }
  // 12 no memory (null handle), 22 no root or fopen failed, 5 stat failed. A failed open leaves a
  // handle that is not open in out.
  [[nodiscard]] KtErrorCode openFile(const char* path, const KtContentId& id, KtContentDeviceFileRef& out,
                                     uint32_t mode);
  // 16 with a read in flight; 12 when the I/O ring is full.
  [[nodiscard]] KtErrorCode readFile(KtContentDeviceFile* handle, void* buffer, uint64_t offset, uint32_t length,
                                     uint32_t* bytesRead);
  // 78 (reported): reads cannot be stopped.
  [[nodiscard]] KtErrorCode cancelFile(KtContentDeviceFile* handle);
  // status: 88 before the wait, then the handle's read status; returns the wait's result.
  [[nodiscard]] KtErrorCode waitFile(KtContentDeviceFile* handle, KtErrorCode* status, uint32_t timeoutMs);
  // Also ends on any of waitables; index -1 when the completion ended it.
  [[nodiscard]] KtErrorCode waitFileAny(KtContentDeviceFile* handle, KtErrorCode* status, KtWaitable* const* waitables, int count,
                          int* outIndex, uint32_t timeoutMs);
  // Monotonic ticks since the busy count last fell to 0; 0 while busy.
  uint64_t getIdleTicks();

private:
  explicit KtContentDevice(KtContentManager* manager);
  static void onComplete(int64_t bytes, void* buffer, void* context);

  KtContentManager* m_manager;
  KtMutex m_mutex;
  uint64_t m_idleSince;
  int32_t m_busy = 0;
};

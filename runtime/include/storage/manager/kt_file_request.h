// The reference-counted record every storage operation returns: wait on its done signal,
// then read its status and byte count.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_ref_counted_object.h"

#include <atomic>
#include <cstdint>

class KtStorageDevice;

// A caller's buffer: {pointer, size in bytes}.
struct KtStorageBuffer {
  void* data = nullptr;
  uint64_t size = 0;
};

class KtFileRequest : public KtRefCountedObject {
public:
  KtFileRequest(KtIAllocPool* ownerPool, KtStorageDevice* device)
      : KtRefCountedObject(ownerPool), m_device(device) {}
  // Destroys the device context with it.
  ~KtFileRequest() override;

  // Stores the result, then wakes every waiter. A device calls it once per request.
  void complete(KtErrorCode status, uint64_t bytes);
  // Back to in progress (done signal cleared), for a completion that comes again later.
  void reopen() {
    m_done.reset();
    m_status.store(KtErr::kPending, std::memory_order_release);
  }
  // -1 (kForever) waits without limit; 60 on time-out.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) { return m_done.wait(timeoutMs); }
  bool isDone() { return m_done.wait(0) == 0; }

  KtStorageDevice* getDevice() const { return m_device; }
  void setDevice(KtStorageDevice* device) { m_device = device; }
  // 36 until completion.
  [[nodiscard]] KtErrorCode getStatus() const { return m_status.load(std::memory_order_acquire); }
  uint64_t getBytes() const { return m_bytes.load(std::memory_order_acquire); }
  KtSignal& getDoneSignal() { return m_done; }

  // A device's per-request record; the request destroys it (its destroy) with itself.
  void setDeviceContext(KtRefCountedObject* context) { m_deviceContext = context; }
  KtRefCountedObject* getDeviceContext() const { return m_deviceContext; }

private:
  KtStorageDevice* m_device;
  KtSignal m_done{false, false};
  std::atomic<KtErrorCode> m_status{KtErr::kPending};
  KtRefCountedObject* m_deviceContext = nullptr;
  std::atomic<uint64_t> m_bytes{0};
};

using KtFileRequestRef = KtRefPtr<KtFileRequest>;

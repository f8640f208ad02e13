// The double-buffered queue of property writes bound to one thread: any thread pushes into the
// half being written with one atomic add; the owning thread applies the other half.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;
class KtPropertyStore;
struct KtPropertyCallback;

class KtPropertyThreadQueue {
public:
  static constexpr uint32_t kRecordHeader = 8;

  // A buffer of size bytes (16-byte aligned) split in two halves of (size / 16) * 8 bytes.
  KtPropertyThreadQueue(KtIAllocPool* allocator, uint32_t size);
  ~KtPropertyThreadQueue();
  KtPropertyThreadQueue(const KtPropertyThreadQueue&) = delete;
  KtPropertyThreadQueue& operator=(const KtPropertyThreadQueue&) = delete;

  bool isValid() const { return m_buffer != nullptr; }
  // Bytes a queued value of size bytes takes: header and value rounded to 16.
  static uint32_t recordSize(uint32_t size) { return (size + 23) / 16 * 16; }

  // Any thread, any time; 12 when the record would not end before the half's end.
  [[nodiscard]] KtErrorCode push(uint32_t slot, uint32_t size, const void* data);
  // While nobody pushes or flushes: the written half becomes the one to read.
  void swap();
  // On the queue's thread: applies the read half in order, then runs the pending callbacks.
  void flush();
  [[nodiscard]] KtErrorCode addCallback(KtPropertyCallback* record);
  [[nodiscard]] KtErrorCode removeCallback(KtPropertyCallback* record);

  void setStore(KtPropertyStore* store) { m_store = store; }
  uint32_t getHalfSize() const { return m_halfSize; }
  uint32_t getWriteOffset() const { return m_writeOffset.load(std::memory_order_acquire); }
  KtIAllocPool* getAllocator() const { return m_allocator; }

private:
  KtIAllocPool* m_allocator;
  KtVector<KtPropertyCallback*> m_callbacks;
  uint8_t* m_buffer = nullptr;
  uint32_t m_halfSize = 0;
  uint32_t m_readEnd = 0;
  std::atomic<uint32_t> m_writeHalf{0};
  std::atomic<uint32_t> m_writeOffset{0};
  KtPropertyStore* m_store = nullptr;
};

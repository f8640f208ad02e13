// The property write queue: atomic reservation into one half, in-order application of the other.
#include "world/kt_property_thread_queue.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "world/kt_property_store.h"

#include <cstring>

// Carries property writes to the thread that is to apply them, in a buffer of two halves. push
// copies records into one half, swap hands that half over, and flush applies its records in order
// through the store and then runs the callbacks marked pending. swap must come before flush, and
// each swap needs its flush before the next, or the records of that half are overwritten
// unapplied.
KtPropertyThreadQueue::KtPropertyThreadQueue(KtIAllocPool* allocator, uint32_t size)
    : m_allocator(allocator), m_callbacks(allocator) {
  // Each half is a multiple of 8: size 100 gives 48, and a size below 16 gives 0, which leaves the
  // queue without a buffer.
  m_halfSize = size / 16 * 8;
  if (m_halfSize == 0 || m_callbacks.setCapacity(4, KtVector<KtPropertyCallback*>::kUnbounded) != 0) return;
  m_buffer = static_cast<uint8_t*>(allocator->allocateAligned(m_halfSize * 2, 16));
}

KtPropertyThreadQueue::~KtPropertyThreadQueue() {
  // tear-down: the memory goes back and nothing is left to report to
  if (m_buffer != nullptr) (void)m_allocator->deallocate(m_buffer);
}

KtErrorCode KtPropertyThreadQueue::push(uint32_t slot, uint32_t size, const void* data) {
  if (m_buffer == nullptr) return KtError::setLast(KtErr::kNoMemory);
  const uint32_t bytes = recordSize(size);
  const uint32_t half = m_writeHalf.load(std::memory_order_acquire);
  const uint32_t at = m_writeOffset.fetch_add(bytes, std::memory_order_acq_rel);
  // A record that would exactly fill the half is refused too: 24 bytes at offset 24 of 48.
  if (static_cast<uint64_t>(at) + bytes >= m_halfSize) {
    m_writeOffset.fetch_sub(bytes, std::memory_order_acq_rel);
    return KtError::setLast(KtErr::kNoMemory);
  }
  uint8_t* record = m_buffer + half * m_halfSize + at;
  const uint32_t header[2] = {slot, size & 0xFFFFu};
  std::memcpy(record, header, sizeof(header));
  std::memcpy(record + kRecordHeader, data, size);
  return 0;
}

void KtPropertyThreadQueue::swap() {
  const uint32_t half = m_writeHalf.load(std::memory_order_acquire);
  // With half 1 of 48 bytes filled up to 24, the end is 72 and flush starts at 48.
  m_readEnd = half * m_halfSize + m_writeOffset.exchange(0, std::memory_order_acq_rel);
  m_writeHalf.store(half ^ 1u, std::memory_order_release);
}

void KtPropertyThreadQueue::flush() {
  if (m_buffer == nullptr) return;
  const uint32_t readHalf = m_writeHalf.load(std::memory_order_acquire) ^ 1u;
  uint32_t at = readHalf * m_halfSize;
  while (at < m_readEnd) {
    uint32_t header[2];
    std::memcpy(header, m_buffer + at, sizeof(header));
    // a write to a property since removed is dropped; the rest of the queue goes on
    if (m_store != nullptr) (void)m_store->applyWrite(header[0], m_buffer + at + kRecordHeader, header[1]);
    at += recordSize(header[1]);
  }
  m_readEnd = readHalf * m_halfSize;  // a second flush without a swap applies nothing again
  // Callbacks run after the last write, so several writes to a value cause one call.
  for (KtPropertyCallback* record : m_callbacks) {
    const uint8_t flags = record->flags.load(std::memory_order_acquire);
    if ((flags & KtPropertyCallback::kPending) == 0 || (flags & KtPropertyCallback::kRemoved) != 0) continue;
    // Cleared before the call, so a write made meanwhile is announced by the next flush.
    record->flags.fetch_and(static_cast<uint8_t>(~KtPropertyCallback::kPending), std::memory_order_acq_rel);
    record->delegate();
  }
}

KtErrorCode KtPropertyThreadQueue::addCallback(KtPropertyCallback* record) { return m_callbacks.append(record); }

KtErrorCode KtPropertyThreadQueue::removeCallback(KtPropertyCallback* record) {
  for (uint32_t i = 0; i < m_callbacks.count(); ++i) {
    if (m_callbacks[i] != record) continue;
    m_callbacks.remove(i);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// Host-link queues: records {previous, next, header, length} followed by the message bytes,
// kept in the queue's ring in arrival order.
#include "devtools/kt_dnet_queue.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

// The message bytes start right behind this struct, at record + 1, in the same ring block, so one
// allocation holds both and one free releases both. Records are linked in at the tail by push and
// taken from the head by pop.
struct KtDnetQueue::Record {
  Record* previous;
  Record* next;
  KtDnetHeader header;
  uint32_t size;
};

namespace {
constexpr uint32_t kRecordAlign = 8;
// Ring overhead of one record beyond its own bytes: the ring's block header and rounding.
constexpr uint32_t kRingOverhead = KtMemoryCyclic::kHeaderSize + kRecordAlign;
} // namespace

void* KtDnetQueue::takeBytes(KtIAllocPool* parentPool, uint32_t size) {
  return (parentPool && size) ? parentPool->allocateAligned(size, 1) : nullptr;
}

KtDnetQueue::KtDnetQueue(KtIAllocPool* parentPool, uint32_t size)
    : KtDnetQueue(parentPool, takeBytes(parentPool, size), size) {}

KtDnetQueue::KtDnetQueue(KtIAllocPool* parentPool, void* bytes, uint32_t size)
    : m_storage(bytes, bytes ? size : 0, KtPoolParams("unknown")), m_parentPool(parentPool), m_ready(false, false) {
  // the name only labels the pool in memory reports
  (void)m_storage.setName("DNET_QUEUE");
  if (bytes != nullptr) KtPoolHooks::subPoolCreated(parentPool, &m_storage);
}

KtDnetQueue::~KtDnetQueue() {
  {
    KtMutexLock hold(m_lock);
    // The records live inside the storage, so they go back to the ring before the block under it
    // is freed.
    clearLocked();
  }
  if (m_storage.getBaseAddress() && m_parentPool) ktPoolFree(m_parentPool, m_storage.getBaseAddress());
  if (m_storage.getBaseAddress()) KtPoolHooks::subPoolDestroyed(m_parentPool, &m_storage);
}

// A 0 also comes back while the queue is not storing, and the message is then discarded.
// kBufferTooSmall means the message cannot fit even an empty ring; kOverflow means there is no
// room now, so a retry can succeed once pop has freed records.
KtErrorCode KtDnetQueue::push(const KtDnetHeader& header, const KtDnetBuffer& buffer) {
  if (!m_storing) return 0;
  if (buffer.size && !buffer.data) return KtError::setLast(KtErr::kInvalid);
  // Summed in 64 bits, because a size near 4 GiB would wrap a 32-bit sum to a small number and
  // pass the capacity check. After that check the cast back to uint32_t loses nothing.
  const uint64_t needed = uint64_t(sizeof(Record)) + buffer.size;
  KtMutexLock hold(m_lock);
  if (needed + kRingOverhead > m_storage.getCapacity()) {
    KtLog::outputArgs("ENGINE", "DNET queue: a %u-byte message never fits a %u-byte queue", buffer.size,
                      m_storage.getCapacity());
    return KtError::setLast(KtErr::kBufferTooSmall);
  }
  // Asked first, so that a full ring (the ordinary case for a blocking sender) is not a
  // pool failure with its report.
  if (m_storage.getLargestFreeBlock(kRecordAlign) < needed) return KtErr::kOverflow;
  auto* record = static_cast<Record*>(m_storage.allocateAligned(static_cast<uint32_t>(needed), kRecordAlign));
  if (!record) return KtErr::kOverflow;
  record->previous = m_tail;
  record->next = nullptr;
  record->header = header;
  record->size = buffer.size;
  if (buffer.size) memcpy(record + 1, buffer.data, buffer.size);
  if (m_tail) m_tail->next = record;
  else m_head = record;
  m_tail = record;
  ++m_count;
  // Set under the lock, as pop's reset is, so the signal keeps matching whether m_head is null.
  m_ready.set();
  return 0;
}

// Without kPopDropTooLarge a message that does not fit stays queued and buffer.size reports the
// size needed. With it the record is removed and its bytes are lost, though header and size are
// still filled in and kBufferTooSmall is still returned. A 300-byte message and a 256-byte buffer
// give size 300 either way.
KtErrorCode KtDnetQueue::pop(KtDnetHeader& header, KtDnetBuffer& buffer, uint32_t flags) {
  if (!m_storing) return KtErr::kNotFound;
  KtMutexLock hold(m_lock);
  Record* record = m_head;
  if (!record) return KtErr::kNotFound;
  const bool tooLarge = record->size > buffer.size || (record->size && !buffer.data);
  if (tooLarge && !(flags & kPopDropTooLarge)) {
    buffer.size = record->size;
    return KtError::setLast(KtErr::kBufferTooSmall);
  }
  header = record->header;
  buffer.size = record->size;
  if (!tooLarge && record->size) memcpy(buffer.data, record + 1, record->size);
  m_head = record->next;
  if (m_head) m_head->previous = nullptr;
  else m_tail = nullptr;
  --m_count;
  if (!m_head) m_ready.reset();
  // Freed last, because the header, bytes and next link are read from this block.
  ktPoolFree(&m_storage, record);
  return tooLarge ? KtError::setLast(KtErr::kBufferTooSmall) : 0;
}

void KtDnetQueue::clear() {
  KtMutexLock hold(m_lock);
  clearLocked();
}

// The caller must hold m_lock.
void KtDnetQueue::clearLocked() {
  m_ready.reset();
  while (m_head) {
    Record* record = m_head;
    m_head = record->next;
    if (m_head) m_head->previous = nullptr;
    ktPoolFree(&m_storage, record);
  }
  m_tail = nullptr;
  m_count = 0;
}

int KtDnetQueue::isEmpty() { return m_head == nullptr ? 1 : 0; }

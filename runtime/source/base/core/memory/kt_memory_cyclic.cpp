// Ring allocation: a chain of block headers from the tail (oldest) to the head.
#include "base/core/memory/kt_memory_cyclic.h"

#include "kt_memory_align.h"
#include "base/core/kt_log.h"

KT_DEFINE_TYPE(KtMemoryCyclic, "CyclicPool", &KtIAllocPool::s_typeInfo);

struct KtMemoryCyclic::Header {
  uintptr_t next;  // header of the following block; 0 only in the empty marker
  uint32_t alignment;
};
static_assert(sizeof(uintptr_t) + sizeof(uint32_t) <= KtMemoryCyclic::kHeaderSize, "header fits");

namespace {
const char kCyclicFile[] = "runtime/source/base/core/memory/kt_memory_cyclic";

uintptr_t payloadAt(uintptr_t position, uint32_t alignment) {
  return KtMemoryAlign::roundUp(position + KtMemoryCyclic::kHeaderSize, alignment ? alignment : 1);
}
// a - b as a signed distance, so "no room" comes out negative
intptr_t distance(uintptr_t a, uintptr_t b) { return static_cast<intptr_t>(a) - static_cast<intptr_t>(b); }
} // namespace

KtMemoryCyclic::KtMemoryCyclic(void* buffer, uint32_t size, const KtPoolParams& params)
    : KtIAllocPool(params), m_buffer(static_cast<uint8_t*>(buffer)), m_size(size) {}

bool KtMemoryCyclic::isEmpty() const { return m_ringSize == 0 || header(m_tail)->next == 0; }

KtErrorCode KtMemoryCyclic::reset() {
  // without a binding this is 0; a bound release failure leaves pages committed, no more
  if (m_initialised && !isEmpty()) (void)releaseAddressSpace(reinterpret_cast<void*>(m_tail), getUsedSize());
  const uintptr_t begin = reinterpret_cast<uintptr_t>(m_buffer);
  const uintptr_t end = begin + m_size;
  m_ringStart = KtMemoryAlign::roundUp(begin, kHeaderAlign);
  // whole header units only, so a rounded head never passes the end
  const uintptr_t span = end > m_ringStart ? end - m_ringStart : 0;
  m_ringSize = span >= kHeaderSize ? static_cast<uint32_t>(span & ~uintptr_t(kHeaderAlign - 1)) : 0;
  m_head = m_tail = m_ringStart;
  if (m_ringSize) {
    // the pool is being set up: a commit failure shows at the first allocation
    (void)useAddressSpace(reinterpret_cast<void*>(m_ringStart), kHeaderSize);
    header(m_ringStart)->next = 0;
    header(m_ringStart)->alignment = 1;
  }
  m_statistics = KtPoolStatistics();
  m_initialised = true;
  return 0;
}

void KtMemoryCyclic::wrap() {
  uintptr_t last = m_tail;
  while (header(last)->next != m_head) last = header(last)->next;
  header(last)->next = m_ringStart;  // the unused end of the ring joins the last span
  m_head = m_ringStart;
  if (useAddressSpace(reinterpret_cast<void*>(m_tail), static_cast<uint32_t>(ringEnd() - m_tail)) != 0)
    KtLog::output("###\n### FATAL ERROR: KtMemoryCyclic::allocateAligned/useAddressSpace(m_tail=0x%08x, size=%u) "
                  "failed. Out of physical memory or Virtual memory problem ###\n###\n",
                  static_cast<unsigned>(m_tail), static_cast<unsigned>(ringEnd() - m_tail));
}

void* KtMemoryCyclic::allocateAligned(uint32_t size, uint32_t alignment) {
  // reset answers 0
  if (!m_initialised) (void)reset();
  if (alignment == 0) alignment = 1;
  const bool empty = isEmpty();
  if (!empty && m_head > m_tail && distance(payloadAt(m_head, alignment) + size, ringEnd()) > 0 &&
      m_tail != m_ringStart)
    wrap();

  const uintptr_t payload = payloadAt(m_head, alignment);
  // room ends at the tail while the live region wraps (or the ring is full), else at the ring end
  const uintptr_t limit = (!empty && m_head <= m_tail) ? m_tail : ringEnd();
  if (m_ringSize == 0 || distance(limit, payload) < static_cast<intptr_t>(size)) {
    reportError(KtErr::kNoMemory, kCyclicFile, __LINE__, "allocateAligned", "Not enough free memory to allocate %d bytes (alignment %d)",
                static_cast<int>(size), static_cast<int>(alignment));
    return nullptr;
  }
  const uintptr_t newHead = KtMemoryAlign::roundUp(payload + size, kHeaderAlign);
  // without a binding this is 0; a bound commit failure was logged by commitBound
  (void)useAddressSpace(reinterpret_cast<void*>(m_head), static_cast<uint32_t>(newHead - m_head));
  header(m_head)->next = newHead;
  header(m_head)->alignment = alignment;
  m_head = newHead;
  countAllocation();
  fillNewBlock(reinterpret_cast<void*>(payload), size);
  return reinterpret_cast<void*>(payload);
}

void* KtMemoryCyclic::allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t alignment) {
  return allocateAligned(size, alignment);
}

KtErrorCode KtMemoryCyclic::reallocDown(void*, uint32_t) { return KtError::setLast(KtErr::kNotAllowed); }

KtErrorCode KtMemoryCyclic::deallocate(void* block) {
  // reset answers 0
  if (!m_initialised) (void)reset();
  if (!block) return 0;
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  if (address < m_ringStart || address > ringEnd())
    return reportError(KtErr::kMissingObject, kCyclicFile, __LINE__, "deallocate", "Invalid address for this pool");

  uintptr_t previous = 0;
  uintptr_t found = 0;
  if (!isEmpty()) {
    for (uintptr_t at = m_tail;; at = header(at)->next) {
      if (payloadAt(at, header(at)->alignment) == address) {
        found = at;
        break;
      }
      if (header(at)->next == m_head) break;
      previous = at;
    }
  }
  if (!found) return reportError(KtErr::kInvalid, kCyclicFile, __LINE__, "deallocate", "Memory not found in pool");

  if (previous) {
    header(previous)->next = header(found)->next;
  } else if (header(found)->next == m_head) {
    const KtPoolStatistics kept = m_statistics;
    // reset answers 0
    (void)reset();
    m_statistics = kept;
  } else {
    // without a binding this is 0; a bound release failure leaves pages committed, no more
    (void)releaseAddressSpace(reinterpret_cast<void*>(m_tail), static_cast<uint32_t>(header(found)->next - m_tail));
    m_tail = header(found)->next;
  }
  countFree();
  return 0;
}

uint32_t KtMemoryCyclic::getUsedSize() {
  // reset answers 0
  if (!m_initialised) (void)reset();
  if (m_ringSize == 0) return 0;
  const uint32_t used = static_cast<uint32_t>(m_head >= m_tail ? m_head - m_tail : m_ringSize - (m_tail - m_head));
  if (used == 0 || used == m_ringSize) return isEmpty() ? 0 : m_ringSize;
  return used;
}

uint32_t KtMemoryCyclic::getLargestFreeBlock(uint32_t alignment) {
  // reset answers 0
  if (!m_initialised) (void)reset();
  if (m_ringSize == 0) return 0;
  auto room = [](intptr_t d) { return d > 0 ? static_cast<uint32_t>(d) : 0u; };
  if (!isEmpty() && m_head <= m_tail) return room(distance(m_tail, payloadAt(m_head, alignment)));
  const uint32_t atEnd = room(distance(ringEnd(), payloadAt(m_head, alignment)));
  const uint32_t atStart = isEmpty() ? 0 : room(distance(m_tail, payloadAt(m_ringStart, alignment)));
  return atEnd > atStart ? atEnd : atStart;
}

uint32_t KtMemoryCyclic::getAllocationSize(const void*) {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

KtErrorCode KtMemoryCyclic::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

bool KtMemoryCyclic::contains(const void* address) {
  auto* a = static_cast<const uint8_t*>(address);
  return a >= m_buffer && a < m_buffer + m_size;
}

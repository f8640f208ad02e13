// The command queue: a bounds test and three stores per post, a pointer walk per pop.
#include "render/kt_rn_command_queue.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <chrono>

KtRnCommandQueue::KtRnCommandQueue(KtIAllocPool* allocator, uint32_t size)
    : m_allocator(allocator), m_halfSize(size / 128u * 64u) {
  m_createdAt = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  if (m_halfSize == 0 || allocator == nullptr) {
    KtLog::outputArgs("ENGINE", "command queue of %u bytes has no room for commands\n", size);
    m_halfSize = 0;
    return;
  }
  m_base = static_cast<uint8_t*>(allocator->allocateAligned(m_halfSize * 2u, 16));
  if (m_base == nullptr) {
    KtLog::outputArgs("ENGINE", "no memory for a command queue of %u bytes\n", size);
    m_halfSize = 0;
    return;
  }
  for (uint32_t i = 0; i < 2; ++i) {
    m_cursor[i] = halfStart(i);
    m_end[i] = halfStart(i) + m_halfSize;
  }
  m_readEnd = m_readCursor = halfStart(1);
}

KtRnCommandQueue::~KtRnCommandQueue() {
  if (m_base != nullptr) ktPoolFree(m_allocator, m_base);
}

void* KtRnCommandQueue::post(uint32_t kind, KtRnProxyObject* proxy, uint32_t payloadSize) {
  // Checked before rounding so that sizes near 4 GiB cannot wrap into a small entry.
  if (m_base == nullptr || payloadSize > m_halfSize || entrySizeFor(payloadSize) >= m_halfSize) {
    KT_FAIL(KtErr::kNoRoom, "command %u of %u payload bytes exceeds the queue half of %u", kind, payloadSize,
            m_halfSize);
    return nullptr;
  }
  const uint32_t entry = entrySizeFor(payloadSize);
  if (m_cursor[m_writeIndex] + entry >= m_end[m_writeIndex]) {
    // The reader swaps while this thread waits, so the other half is empty afterwards.
    (void)m_full.set();  // only an inert signal fails, and the wait below reports that
    if (KtErrorCode code = m_released.wait(KtWaitable::kForever)) {
      KT_FAIL(code, "command queue: waiting for the reader failed");
      return nullptr;
    }
  }
  uint8_t* at = m_cursor[m_writeIndex];
  auto* header = reinterpret_cast<KtRnCommandHeader*>(at);
  header->kind = kind;
  header->entrySize = entry;
  header->proxy = proxy;
  m_cursor[m_writeIndex] = at + entry;
  return at + sizeof(KtRnCommandHeader);
}

void KtRnCommandQueue::swap() {
  if (m_base == nullptr) return;
  m_readEnd = m_cursor[m_writeIndex];
  m_readCursor = halfStart(m_writeIndex);
  m_writeIndex ^= 1u;
  m_cursor[0] = halfStart(0);
  m_cursor[1] = halfStart(1);
}

KtRnCommandHeader* KtRnCommandQueue::pop() {
  if (m_readCursor == nullptr || m_readCursor >= m_readEnd) return nullptr;
  auto* header = reinterpret_cast<KtRnCommandHeader*>(m_readCursor);
  m_readCursor += header->entrySize;
  return header;
}

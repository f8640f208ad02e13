// The handle arena's construction and tear-down.
#include "gfx/kt_handle_arena.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"

KtHandleArena::KtHandleArena(KtIAllocPool* allocator, uint32_t size) : m_allocator(allocator) {
  m_blockCount = size / 16;
  if (allocator == nullptr || m_blockCount == 0) return;
  m_start = static_cast<uint8_t*>(allocator->allocateAligned(m_blockCount * 16, 16));
  if (m_start == nullptr) {
    KtLog::outputArgs("ENGINE", "handle arena of %u bytes: no memory\n", m_blockCount * 16);
    m_blockCount = 0;
    return;
  }
  m_current = m_second = m_start;
  m_end = m_start + m_blockCount * 16;
}

KtHandleArena::~KtHandleArena() {
  for (Entry& e : m_entries) {
    if (e.ownerReference != nullptr) *e.ownerReference = 0;
  }
  // tear-down: the memory goes back and nothing is left to report to
  if (m_start != nullptr) (void)m_allocator->deallocate(m_start);
  m_start = nullptr;
}

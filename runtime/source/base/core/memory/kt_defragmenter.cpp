// The defragmenter: one move at a time, from the bottom of the movable region into the
// highest hole, copied in chunks across steps while the heap's mutex is held.
#include "base/core/memory/kt_defragmenter.h"

#include "base/core/memory/kt_relocatable_heap.h"

#include <algorithm>
#include <cstring>

KtDefragmenter::~KtDefragmenter() { cancel(); }

void KtDefragmenter::attach(KtRelocatableHeap* heap) {
  cancel();
  m_heap = heap;
  if (heap) heap->setListener(this);
}

void KtDefragmenter::clearMove() {
  m_source = nullptr;
  m_destination = nullptr;
  m_remaining = 0;
  m_offset = 0;
}

void KtDefragmenter::blockFreed(KtRelocatableBlock* block) {
  if (!m_source || block != m_source) return;
  KtRelocatableBlock* destination = m_destination;
  clearMove();
  // the region reports a refusal itself; the move is over either way
  (void)m_heap->free(destination);
}

uint32_t KtDefragmenter::copyChunk() {
  if (!m_source) return 0;
  KtRelocatableBlock* source = m_source;
  KtRelocatableBlock* destination = m_destination;
  if (!source->owner) {
    clearMove();
    // the region reports a refusal itself; the move is over either way
    (void)m_heap->free(destination);
    return 0;
  }
  uint32_t bytes = std::min(m_remaining, kChunkBytes);
  std::memcpy(destination->getAddress() + m_offset, source->getAddress() + m_offset, bytes);
  m_offset += bytes;
  m_remaining -= bytes;
  if (m_remaining) return m_remaining;
  // Cleared before freeing, so the heap's report of the freed source does not end this move.
  clearMove();
  KtRelocatableBlockOwner* owner = source->owner;
  if (owner->blockMoved(destination)) {
    destination->owner = owner;
    source->owner = nullptr;
    // the region reports a refusal itself; the move is over either way
    (void)m_heap->free(source);
  } else {
    // the region reports a refusal itself; the move is over either way
    (void)m_heap->free(destination);
  }
  return 0;
}

void KtDefragmenter::step() {
  if (!m_heap) return;
  KtMutexLock lock(m_heap->getMutex());
  if (copyChunk()) return;
  KtRelocatableRegion& region = m_heap->getMovableRegion();
  KtRelocatableBlock* lowest = region.getEdgeBlock();
  if (!lowest || lowest->isHole() || !lowest->owner) return;
  KtRelocatableBlock* hole = region.findFreeFit(lowest->size, lowest->alignment);
  if (!hole) return;
  uintptr_t at = (hole->address + hole->size - lowest->size) & ~static_cast<uintptr_t>(lowest->alignment - 1);
  KtRelocatableBlock* destination = m_heap->allocateMovable(lowest->size, lowest->alignment, at);
  if (!destination) return;
  if (lowest->owner->prepareMove() != 1) {
    // the region reports a refusal itself; the move is over either way
    (void)m_heap->free(destination);
    return;
  }
  m_source = lowest;
  m_destination = destination;
  m_remaining = lowest->size;
  m_offset = 0;
  (void)copyChunk();
}

void KtDefragmenter::cancel() {
  if (!m_heap) return;
  KtRelocatableHeap* heap = m_heap;
  KtMutexLock lock(heap->getMutex());
  if (m_destination) {
    KtRelocatableBlock* destination = m_destination;
    clearMove();
    // the region reports a refusal itself; the move is over either way
    (void)heap->free(destination);
  }
  if (heap->getListener() == this) heap->setListener(nullptr);
  m_heap = nullptr;
}

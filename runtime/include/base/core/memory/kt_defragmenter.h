// Moves the lowest movable block of a relocatable heap into the highest hole that takes it,
// a bounded number of bytes per step, so the free space gathers in one piece.
#pragma once

#include <cstdint>

class KtRelocatableBlock;
class KtRelocatableHeap;

class KtDefragmenter {
public:
  // Bytes copied per step at most, so a step never stalls a frame for long.
  static constexpr uint32_t kChunkBytes = 0x100000;

  KtDefragmenter() = default;
  // Cancels a move in progress and detaches.
  virtual ~KtDefragmenter();
  KtDefragmenter(const KtDefragmenter&) = delete;
  KtDefragmenter& operator=(const KtDefragmenter&) = delete;

  // Told by the heap before it frees a movable block: a freed source ends its move.
  virtual void blockFreed(KtRelocatableBlock* block);

  // Sets the heap and makes this the heap's listener.
  void attach(KtRelocatableHeap* heap);
  // One increment: continue the move in progress, or start the next one.
  void step();
  // Frees the destination of a move in progress and detaches.
  void cancel();

  KtRelocatableHeap* getHeap() const { return m_heap; }
  bool isMoving() const { return m_source != nullptr; }

private:
  // Copies the next chunk; answers the bytes still to copy (0 when no move is left).
  uint32_t copyChunk();
  void clearMove();

  KtRelocatableHeap* m_heap = nullptr;
  uint32_t m_remaining = 0;
  uint32_t m_offset = 0;
  KtRelocatableBlock* m_source = nullptr;
  KtRelocatableBlock* m_destination = nullptr;
};

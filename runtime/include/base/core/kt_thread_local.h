// The engine's own thread-local slots: 31 indices, taken on the main thread,
// each giving every thread one pointer-size value (zero until set).
#pragma once

#include <cstdint>

namespace KtThreadLocal {
inline constexpr int kSlotCount = 32;  // room in a block; only 31 are handed out

// New slot index, or -1 when 31 are taken (the counter is the calling thread's).
int allocSlot();
// Gives back one index; frees the calling thread's block when its counter reaches 0.
void releaseSlot();
// Value of slot index for the calling thread; null when no block can be had.
void* getSlot(int index);
// Stores value; 1 on success, 0 when the block cannot be allocated.
int setSlot(int index, void* value);
// Counter of the calling thread's block (0 when it has none); for tests and diagnostics.
int32_t slotCount();
} // namespace KtThreadLocal

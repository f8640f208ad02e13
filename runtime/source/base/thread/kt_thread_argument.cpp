// One-shot slots that carry pointers through 32-bit thread arguments.
#include "base/thread/kt_thread_argument.h"

#include "base/core/kt_error.h"

#include <atomic>

namespace {
// put parks a pointer in an empty slot and returns its index, which fits a 32-bit argument; take
// hands the pointer back and empties the slot.
std::atomic<void*> g_slots[KtThreadArgument::kSlotCount];
std::atomic<uint32_t> g_cursor{0};
} // namespace

int32_t KtThreadArgument::put(void* pointer) {
  if (pointer == nullptr) return -1;
  uint32_t first = g_cursor.fetch_add(1, std::memory_order_relaxed);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    int32_t slot = static_cast<int32_t>((first + static_cast<uint32_t>(i)) % kSlotCount);
    void* expected = nullptr;
    // Claims the slot only if it is still null, so two callers cannot get the same one.
    if (g_slots[slot].compare_exchange_strong(expected, pointer, std::memory_order_acq_rel)) return slot;
  }
  KtError::setLast(KtErr::kOsResourcesExhausted);
  return -1;
}

void* KtThreadArgument::take(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return g_slots[slot].exchange(nullptr, std::memory_order_acq_rel);
}

// Thread-local slots over one pthread key and a zero-filled block per thread.
#include "base/core/kt_thread_local.h"

#include <atomic>
#include <cstdlib>
#include <pthread.h>

namespace {

// Gives each thread an array of pointer slots, kept in one block that hangs on a pthread key
// shared by all threads. The functions reach it through currentBlock, which makes the key once
// and, where asked, the thread's block on first need. A counter in the block tracks the slots
// taken; when a release brings it to zero, the block goes away together with its values.
struct SlotBlock {
  std::atomic<int32_t> counter;
  void* slots[KtThreadLocal::kSlotCount];
};

pthread_key_t g_key;

void freeBlock(void* block) { free(block); }
std::atomic<int> g_keyState{-1};  // -1 none, 0 being made, 1 ready

bool ensureKey() {
  int state = g_keyState.load(std::memory_order_acquire);
  if (state == 1) return true;
  int expected = -1;
  // Only the thread that moves -1 to 0 creates the key; the others spin below until the state
  // leaves 0.
  if (g_keyState.compare_exchange_strong(expected, 0)) {
    // A thread's block is freed when the thread ends, so short-lived threads do not leak.
    if (pthread_key_create(&g_key, freeBlock) != 0) {
      // Back to -1, so a later call can try again.
      g_keyState.store(-1);
      return false;
    }
    g_keyState.store(1, std::memory_order_release);
    return true;
  }
  while (g_keyState.load(std::memory_order_acquire) == 0) {
  }
  return g_keyState.load(std::memory_order_acquire) == 1;
}

SlotBlock* currentBlock(bool create) {
  if (!ensureKey()) return nullptr;
  auto* block = static_cast<SlotBlock*>(pthread_getspecific(g_key));
  if (block || !create) return block;
  // Zeroed memory means counter 0 and null slots, so an unset slot reads as null.
  block = static_cast<SlotBlock*>(calloc(1, sizeof(SlotBlock)));
  if (!block) return nullptr;
  if (pthread_setspecific(g_key, block) != 0) {
    free(block);
    return nullptr;
  }
  return block;
}

} // namespace

namespace KtThreadLocal {

int allocSlot() {
  SlotBlock* block = currentBlock(true);
  if (!block) return -1;
  // The first call in a thread moves the counter from 0 to 1 and returns slot 0.
  int32_t previous = block->counter.fetch_add(1);
  if (previous + 1 < kSlotCount) return previous;
  block->counter.fetch_sub(1);
  return -1;
}

void releaseSlot() {
  SlotBlock* block = currentBlock(false);
  if (!block) return;
  if (block->counter.fetch_sub(1) - 1 <= 0) {
    // Cleared before the free, or pthread would pass the same block to freeBlock again at thread
    // end.
    pthread_setspecific(g_key, nullptr);
    free(block);
  }
}

void* getSlot(int index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  SlotBlock* block = currentBlock(true);
  return block ? block->slots[index] : nullptr;
}

int setSlot(int index, void* value) {
  if (index < 0 || index >= kSlotCount) return 0;
  SlotBlock* block = currentBlock(true);
  if (!block) return 0;
  block->slots[index] = value;
  return 1;
}

int32_t slotCount() {
  SlotBlock* block = currentBlock(false);
  return block ? block->counter.load() : 0;
}

} // namespace KtThreadLocal

// The main queue: blocks are taken out under the lock and run outside it, so a block may queue more.
#include "platform/host/kt_main_queue.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<KtMainQueue*> g_standardQueue{nullptr};
} // namespace

KtMainQueue* KtMainQueue::standard() { return g_standardQueue; }

void KtMainQueue::setStandard(KtMainQueue* queue) { g_standardQueue = queue; }

void KtMainQueue::async(Block block) {
  if (!block) return;
  KtMutexLock lock(m_lock);
  m_blocks.push_back(std::move(block));
}

size_t KtMainQueue::drain() {
  size_t run = 0;
  for (;;) {
    Block block;
    {
      KtMutexLock lock(m_lock);
      if (m_blocks.empty()) return run;
      block = std::move(m_blocks.front());
      m_blocks.pop_front();
    }
    block();
    ++run;
  }
}

size_t KtMainQueue::size() {
  KtMutexLock lock(m_lock);
  return m_blocks.size();
}

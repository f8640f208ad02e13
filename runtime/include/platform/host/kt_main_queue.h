// The main thread's queue of work: any thread queues a block, the run loop runs them one at a
// time in the order they were queued.
#pragma once

#include "base/sync/kt_mutex.h"

#include <cstddef>
#include <deque>
#include <functional>

class KtMainQueue {
public:
  using Block = std::function<void()>;

  // The process's queue (the host services' one), null when none is installed.
  static KtMainQueue* standard();
  static void setStandard(KtMainQueue* queue);

  void async(Block block);
  // Runs the blocks queued so far and those they queue; the number run.
  size_t drain();
  size_t size();

private:
  KtMutex m_lock;
  std::deque<Block> m_blocks;
};

// Lets a test go on once its threads are asleep in signal waits, without sleeping itself.
#pragma once

#include "base/sync/kt_signal.h"

#include <thread>

// Spins (with yields) until n threads are blocked in signal waits; false after about 5 s.
inline bool waitersBlocked(int n) {
  for (int i = 0; i < 5000000; ++i) {
    if (KtSignal::waitItemsInUse() >= n) return true;
    std::this_thread::yield();
  }
  return false;
}

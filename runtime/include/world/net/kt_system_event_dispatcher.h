// The process-wide dispatcher of system events: made on first use, it takes its pool and the
// storage system's value once, then its frame time each frame. This platform raises no system
// events, so it only keeps what it is given.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtSystemEventDispatcher {
public:
  static KtSystemEventDispatcher& instance();

  void setAllocator(KtIAllocPool* pool) { m_pool = pool; }
  void setStorageValue(void* value) { m_storageValue = value; }
  // Seconds since the previous frame, at least 0.0001.
  void setElapsed(double seconds) { m_elapsed = seconds < 0.0001 ? 0.0001 : seconds; }
  [[nodiscard]] KtErrorCode update(double seconds);
  [[nodiscard]] KtErrorCode shutdown();

  KtIAllocPool* getAllocator() const { return m_pool; }
  double getElapsed() const { return m_elapsed; }
  uint32_t getUpdateCount() const { return m_updates; }

private:
  KtIAllocPool* m_pool = nullptr;
  void* m_storageValue = nullptr;
  double m_elapsed = 0.0;
  uint32_t m_updates = 0;
};

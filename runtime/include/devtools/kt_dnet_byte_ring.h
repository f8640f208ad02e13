// A byte ring over memory the caller supplies: a stream service's reader takes the
// readable run at the read pointer and consumes what it used.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtDnetByteRing {
public:
  KtDnetByteRing() = default;

  // Empties the ring over [base, base + size).
  void setBuffer(void* base, uint32_t size);
  // The read pointer; length = the bytes readable without wrapping.
  uint8_t* getReadable(uint32_t& length);
  // 34 (ring unchanged) when n exceeds the bytes held.
  [[nodiscard]] KtErrorCode consume(uint32_t n);
  // Marks n more bytes as held (the writer's side); 34 when they would not fit.
  [[nodiscard]] KtErrorCode produce(uint32_t n);
  uint32_t getCount();

private:
  KtMutex m_lock;
  uint8_t* m_base = nullptr;
  uint32_t m_size = 0;
  uint32_t m_count = 0;
  uint8_t* m_readPointer = nullptr;
};

// A string whose buffer comes from a pool and grows exactly to what callers reserve.
#pragma once

#include "base/core/kt_string_ref.h"

class KtIAllocPool;

class KtDynamicString : public KtStringRef {
public:
  // Starts empty on its inline buffer: no memory taken until the first reserve.
  explicit KtDynamicString(KtIAllocPool* pool);
  ~KtDynamicString() override;

  // Grows to newCapacity bytes (text kept), shrinks in place (text cut), or with 0 gives the
  // buffer back. 12 when the pool refuses; the string is then unchanged.
  [[nodiscard]] KtErrorCode reserve(uint32_t newCapacity);
  // Reserves length + 1 first, so it cuts only when the pool refuses (false then).
  bool assign(const char* text) override;
  KtIAllocPool* getPool() const { return m_pool; }
  bool hasHeapBuffer() const { return m_data != m_inlineBuffer; }

private:
  KtIAllocPool* m_pool;
  char m_inlineBuffer[4] = {0, 0, 0, 0};  // only byte 0 is used, always 0
};

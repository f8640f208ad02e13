// The double-buffered queue between the update thread (writer) and the render thread (reader):
// one block split in two halves of 64-byte multiples, swapped once per frame or when full.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_signal.h"

#include <cstdint>

class KtIAllocPool;
struct KtRnProxyObject;

// The 16-byte header in front of every payload; entrySize covers header and padded payload.
struct KtRnCommandHeader {
  uint32_t kind;
  uint32_t entrySize;
  KtRnProxyObject* proxy;
};
static_assert(sizeof(KtRnCommandHeader) == 16, "command headers are 16 bytes");

class KtRnCommandQueue {
public:
  // Halves of (size / 128) * 64 bytes from allocator; no block (logged) when it refuses or the
  // halves would be empty, and every post then fails.
  KtRnCommandQueue(KtIAllocPool* allocator, uint32_t size);
  ~KtRnCommandQueue();
  KtRnCommandQueue(const KtRnCommandQueue&) = delete;
  KtRnCommandQueue& operator=(const KtRnCommandQueue&) = delete;

  // 16 bytes of header plus the payload rounded up to 16.
  static uint32_t entrySizeFor(uint32_t payloadSize) { return (payloadSize + 31u) & ~15u; }

  // Update thread. Writes the header and returns the payload (16-byte aligned). When the entry
  // would reach the half's end, sets "full" and blocks on "released" until the reader drained.
  // An entry larger than a half can never fit: null with 28 instead of writing past the half.
  void* post(uint32_t kind, KtRnProxyObject* proxy, uint32_t payloadSize);

  // Render thread, while the writer is stopped or blocked: the written half becomes readable.
  void swap();
  // Next command of the readable half, null at its end.
  KtRnCommandHeader* pop();

  KtSignal& fullSignal() { return m_full; }
  KtSignal& releasedSignal() { return m_released; }
  uint32_t halfSize() const { return m_halfSize; }
  bool isValid() const { return m_base != nullptr; }
  uint64_t createdAt() const { return m_createdAt; }
  // Bytes written into the current write half.
  uint32_t pendingBytes() const { return uint32_t(m_cursor[m_writeIndex] - halfStart(m_writeIndex)); }

private:
  uint8_t* halfStart(uint32_t index) const { return m_base + index * m_halfSize; }

  KtIAllocPool* m_allocator;
  uint8_t* m_base = nullptr;
  uint8_t* m_cursor[2] = {nullptr, nullptr};
  uint8_t* m_end[2] = {nullptr, nullptr};
  uint8_t* m_readEnd = nullptr;
  uint8_t* m_readCursor = nullptr;
  uint32_t m_halfSize = 0;
  uint32_t m_writeIndex = 0;
  KtSignal m_full{true, false};
  KtSignal m_released{true, false};
  uint64_t m_createdAt = 0;
};

// A stream that gathers small writes (and serves small reads) in a caller's buffer in front of
// another stream that may finish its operations in the background.
#pragma once

#include "base/io/kt_stream.h"

#include <cstdint>

// Owns neither the inner stream nor the buffer, and flushes nothing when destroyed: the owner
// flushes first. Only the asynchronous operations are offered; the blocking ones answer 45.
class KtNetBufferedStream final : public KtStream {
public:
  KtNetBufferedStream(KtStream* inner, void* buffer, uint32_t capacity)
      : m_inner(inner), m_buffer(static_cast<uint8_t*>(buffer)), m_capacity(capacity) {}

  // Finishes the pending operation: 60 (still pending) when the inner stream is not done in time.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode poll() override { return wait(0); }
  void getWaitHandle(KtWaitHandle& out) const override { out = KtWaitHandle(); }
  bool isWaitHandle(const KtWaitHandle&) const override { return false; }

  [[nodiscard]] KtErrorCode readExact(void*, uint32_t) override { return refuse(); }
  [[nodiscard]] KtErrorCode read(void*, uint32_t, uint32_t& count) override {
    count = 0;
    return refuse();
  }
  [[nodiscard]] KtErrorCode readByte(uint8_t&) override { return refuse(); }
  [[nodiscard]] KtErrorCode write(const void*, uint32_t) override { return refuse(); }
  [[nodiscard]] KtErrorCode copyFrom(KtStream&, uint32_t) override { return refuse(); }
  [[nodiscard]] KtErrorCode writeByte(uint32_t) override { return refuse(); }
  [[nodiscard]] KtErrorCode skip(int64_t) override { return refuse(); }
  [[nodiscard]] KtErrorCode copyFromAsync(KtStream&, uint32_t) override { return refuse(); }

  // While an operation is pending: cancels it and answers 36 (or the cancel's error); else drops
  // the held bytes and rewinds the inner stream.
  [[nodiscard]] KtErrorCode rewind() override;
  // 0 at once for an inner stream that is not writable; 16 while pending; else hands the held
  // bytes on (36 when that goes on in the background) and flushes the inner stream.
  [[nodiscard]] KtErrorCode flush() override;
  [[nodiscard]] KtErrorCode close() override;
  // Exactly length bytes: 84 when the inner stream ends first.
  [[nodiscard]] KtErrorCode readExactAsync(void* data, uint32_t length) override;
  // Up to length bytes; count is set to 0 and then grows by what is delivered, also later in wait.
  [[nodiscard]] KtErrorCode readAsync(void* data, uint32_t length, uint32_t& count) override;
  // Holds the bytes while they fit; 16 while an operation is pending or the inner stream is busy.
  [[nodiscard]] KtErrorCode writeAsync(const void* data, uint32_t length) override;
  [[nodiscard]] KtErrorCode cancelAsync() override;

  uint64_t getSize() override { return m_capacity; }
  uint64_t tell() override { return m_held; }
  int isOpen() override { return m_inner->isOpen(); }
  int isSeekable() override { return 0; }
  int isReadable() override { return m_inner->isReadable(); }
  int isWritable() override { return m_inner->isWritable(); }

  // A whole payload written through the stream reaches the inner one: flushes, waiting out
  // every operation still in progress.
  [[nodiscard]] KtErrorCode finish();

private:
  enum Pending : uint32_t { kNone = 0, kRead = 1, kWrite = 2 };

  static KtErrorCode refuse() { return KtError::setLast(KtErr::kNotSupported); }
  [[nodiscard]] KtErrorCode bufferedRead(uint8_t* data, uint32_t length, uint32_t* count, bool exact);
  [[nodiscard]] KtErrorCode bufferedWrite(const uint8_t* data, uint32_t length);
  [[nodiscard]] KtErrorCode checkReady();
  void endPending();

  KtStream* m_inner;
  uint8_t* m_buffer;
  uint32_t m_capacity;
  uint32_t m_held = 0;
  // The caller's operation still to finish once the inner stream is done.
  uint8_t* m_position = nullptr;
  uint32_t m_rest = 0;
  uint32_t* m_count = nullptr;
  bool m_exact = false;
  bool m_continuation = false;
  uint32_t m_direct = 0;  // bytes the inner stream read straight into the caller's memory
  uint32_t m_pending = kNone;
};

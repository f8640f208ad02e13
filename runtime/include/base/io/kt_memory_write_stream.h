// A write stream into caller memory; it can take an asynchronous copy from another stream.
#pragma once

#include "base/io/kt_memory_read_stream.h"

class KtMemoryWriteStream : public KtMemoryReadStream {
public:
  KtMemoryWriteStream() = default;
  KtMemoryWriteStream(void* buffer, uint32_t capacity);
  explicit KtMemoryWriteStream(const KtMemoryBlock& block);

  // 36 from the pending source is passed on and it stays pending; 0 clears it.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode poll() override;
  // 84 and nothing written when the bytes do not fit.
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t length) override;
  [[nodiscard]] KtErrorCode writeByte(uint32_t value) override;
  [[nodiscard]] KtErrorCode copyFrom(KtStream& source, uint32_t length) override;
  [[nodiscard]] KtErrorCode copyFromAsync(KtStream& source, uint32_t length) override;
  [[nodiscard]] KtErrorCode completeAsync() override;
  int isWritable() override;

private:
  KtStream* m_pendingSource = nullptr;
};

// The process-wide stream that does nothing: the far side of the cipher wrappers and the
// public-key transform until a caller gives them a real one.
#pragma once

#include "base/io/kt_stream.h"

class KtNullStream final : public KtStream {
public:
  // Created on first use, thread-safe; lives until process exit.
  static KtNullStream& instance();

  // Every data operation fails with 78; every query answers 0.
  KtErrorCode readExact(void* buffer, uint32_t length) override;
  KtErrorCode read(void* buffer, uint32_t length, uint32_t& count) override;
  KtErrorCode readByte(uint8_t& out) override;
  KtErrorCode write(const void* data, uint32_t length) override;
  KtErrorCode copyFrom(KtStream& source, uint32_t length) override;
  KtErrorCode writeByte(uint32_t value) override;
  KtErrorCode skip(int64_t offset) override;
  KtErrorCode rewind() override;
  // No handle of its own: only the kind takes part in the comparison.
  bool isWaitHandle(const KtWaitHandle& other) const override { return other.kind == m_handle.kind; }

private:
  KtNullStream() = default;
};

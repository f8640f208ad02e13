// The process-wide stream that does nothing: the far side of the cipher wrappers and the
// public-key transform until a caller gives them a real one.
#pragma once

#include "base/io/kt_stream.h"

class KtNullStream final : public KtStream {
public:
  // Created on first use, thread-safe; lives until process exit.
  static KtNullStream& instance();

  // Every data operation fails with 78; every query answers 0.
  [[nodiscard]] KtErrorCode readExact(void* buffer, uint32_t length) override;
  [[nodiscard]] KtErrorCode read(void* buffer, uint32_t length, uint32_t& count) override;
  [[nodiscard]] KtErrorCode readByte(uint8_t& out) override;
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t length) override;
  [[nodiscard]] KtErrorCode copyFrom(KtStream& source, uint32_t length) override;
  [[nodiscard]] KtErrorCode writeByte(uint32_t value) override;
  [[nodiscard]] KtErrorCode skip(int64_t offset) override;
  [[nodiscard]] KtErrorCode rewind() override;
  // No handle of its own: only the kind takes part in the comparison.
  bool isWaitHandle(const KtWaitHandle& other) const override { return other.kind == m_handle.kind; }

private:
  KtNullStream() = default;
};

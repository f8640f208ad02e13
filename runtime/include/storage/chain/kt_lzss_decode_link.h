// Link kind 3: resumable LZSS decoding (4096-byte window, flag bytes, 12/4-bit references).
#pragma once

#include "storage/chain/kt_stream_link.h"

class KtLzssDecodeLink final : public KtStreamLink {
public:
  static constexpr uint32_t kWindowSize = 4096;
  static constexpr uint32_t kMaxMatch = 18;
  static constexpr uint32_t kStartPosition = kWindowSize - kMaxMatch;

  KtLzssDecodeLink();

  [[nodiscard]] KtErrorCode resetState() override;
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;
  // Completes a reference that a full read cut short after the input ran out;
  // 22 when the input ended between the two bytes of a reference.
  [[nodiscard]] KtErrorCode finish(uint8_t* dst, uint32_t size, uint32_t& got) override;

private:
  uint8_t m_window[kWindowSize + kMaxMatch - 1];
  uint32_t m_writePosition = kStartPosition;
  uint32_t m_flags = 0;          // current flag byte with 0xFF00 above it; <= 255 means none left
  bool m_havePendingByte = false;
  uint8_t m_pendingByte = 0;     // first byte of a reference split across inputs
  uint32_t m_copyRemaining = 0;
  uint32_t m_copyPosition = 0;
};

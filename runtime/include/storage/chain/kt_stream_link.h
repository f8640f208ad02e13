// Base of every transform link of a stream chain: the shared pull loop and input bookkeeping.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// Link-kind bytes of a chain layout (first byte = first link).
namespace KtLinkKind {
inline constexpr uint8_t kCopy = 1;
inline constexpr uint8_t kLzssEncode = 2;
inline constexpr uint8_t kLzssDecode = 3;
inline constexpr uint8_t kAesEncrypt = 4;
inline constexpr uint8_t kAesDecrypt = 5;
inline constexpr uint8_t kLzmaEncode = 6;
inline constexpr uint8_t kLzmaDecode = 7;
inline constexpr uint8_t kDeflate = 8;
inline constexpr uint8_t kInflate = 9;
} // namespace KtLinkKind

// Codec state is made of pointers and 32-bit tables: blocks the codecs take from a pool keep
// this alignment.
inline constexpr uint32_t kKtCodecAlignment = 16;

class KtStreamLink {
public:
  KtStreamLink() = default;
  virtual ~KtStreamLink() = default;
  KtStreamLink(const KtStreamLink&) = delete;
  KtStreamLink& operator=(const KtStreamLink&) = delete;

  // Pulls up to size transformed bytes; fewer only when all input is spent or no progress is possible.
  [[nodiscard]] virtual KtErrorCode read(uint8_t* dst, uint32_t size, uint32_t& got);
  // Rewinds a first link to its range (a later link drops its pulled block), resets state, then the source.
  [[nodiscard]] virtual KtErrorCode reset();
  [[nodiscard]] virtual KtErrorCode setSource(KtStreamLink* link);
  [[nodiscard]] virtual KtErrorCode setRange(const uint8_t* data, uint32_t size);
  // Back to the start of a new stream.
  [[nodiscard]] virtual KtErrorCode resetState() = 0;
  // Transforms from the current input into dst; advances the input by what it consumed.
  [[nodiscard]] virtual KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) = 0;
  // Called with no input left: writes what the kind still holds.
  [[nodiscard]] virtual KtErrorCode finish(uint8_t* dst, uint32_t size, uint32_t& got);
  virtual void setBuffer(uint8_t* buffer, uint32_t size);
  // The next link pulls through this: reads into the whole buffer; 22 without a buffer.
  [[nodiscard]] virtual KtErrorCode fillBuffer(const uint8_t*& data, uint32_t& count);

  KtStreamLink* getSource() const { return m_source; }
  uint32_t getInputRemaining() const { return m_inputRemaining; }

protected:
  void consume(uint32_t n) {
    m_input += n;
    m_inputRemaining -= n;
  }

  KtStreamLink* m_source = nullptr;
  const uint8_t* m_input = nullptr;
  uint32_t m_inputRemaining = 0;
  const uint8_t* m_blockStart = nullptr;
  uint32_t m_blockSize = 0;
  uint8_t* m_buffer = nullptr;
  uint32_t m_bufferSize = 0;
};

// Kind 1: passes its input through unchanged.
class KtCopyLink final : public KtStreamLink {
public:
  [[nodiscard]] KtErrorCode resetState() override { return KtErr::kOk; }
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;
};

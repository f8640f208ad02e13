// Link kinds 6 and 7: raw LZMA (lc 3, lp 0, pb 2, no header) through the LZMA SDK.
#pragma once

#include "storage/chain/kt_stream_link.h"

class KtIAllocPool;
struct KtLzmaEncoderState;
struct KtLzmaDecoderState;

// Each input block becomes one complete stream with the end marker; a read must hold it whole.
class KtLzmaEncodeLink final : public KtStreamLink {
public:
  KtLzmaEncodeLink() = default;
  ~KtLzmaEncodeLink() override;

  // 22 for a dictionary size that is 0 or not a power of two, 12 without memory.
  [[nodiscard]] KtErrorCode createState(KtIAllocPool* allocator, uint32_t dictionarySize);
  bool hasState() const { return m_state != nullptr; }

  [[nodiscard]] KtErrorCode resetState() override { return KtErr::kOk; }
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;

private:
  KtLzmaEncoderState* m_state = nullptr;
};

class KtLzmaDecodeLink final : public KtStreamLink {
public:
  KtLzmaDecodeLink() = default;
  ~KtLzmaDecodeLink() override;

  // Allocates the probabilities and a dictionary of dictionarySize bytes; nothing kept on failure.
  [[nodiscard]] KtErrorCode createState(KtIAllocPool* allocator, uint32_t dictionarySize);
  bool hasState() const { return m_state != nullptr; }

  [[nodiscard]] KtErrorCode resetState() override;
  // 22 for corrupt data; stops after the end marker, leaving later input unconsumed.
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;
  // Delivers output that a full read cut short; 22 when the input ended inside a symbol.
  [[nodiscard]] KtErrorCode finish(uint8_t* dst, uint32_t size, uint32_t& got) override;

private:
  [[nodiscard]] KtErrorCode decode(uint8_t* dst, uint32_t size, uint32_t& got);

  KtLzmaDecoderState* m_state = nullptr;
};

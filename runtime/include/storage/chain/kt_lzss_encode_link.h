// Link kind 2: resumable LZSS encoding with binary-tree match search over a 4096-byte window.
#pragma once

#include "storage/chain/kt_stream_link.h"

class KtLzssEncodeLink final : public KtStreamLink {
public:
  static constexpr uint32_t kWindowSize = 4096;
  static constexpr uint32_t kMaxMatch = 18;
  static constexpr uint32_t kThreshold = 2;  // matches this short are coded as literals
  static constexpr uint16_t kNil = kWindowSize;

  KtLzssEncodeLink();

  [[nodiscard]] KtErrorCode resetState() override;
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;
  // Codes the rest of the look-ahead and writes the last group, resuming across calls.
  [[nodiscard]] KtErrorCode finish(uint8_t* dst, uint32_t size, uint32_t& got) override;

private:
  enum class Phase : uint8_t { kFill, kCode, kEmitGroup, kTakeIn, kFinalEmit, kDone };

  [[nodiscard]] KtErrorCode run(uint8_t* dst, uint32_t size, uint32_t& got, bool finishing);
  void codeItem();
  bool emitGroup(uint8_t*& dst, uint32_t& room, bool finalGroup);
  void insertNode(uint32_t r);
  void deleteNode(uint32_t p);

  uint8_t m_text[kWindowSize + kMaxMatch - 1];
  uint16_t m_left[kWindowSize + 1];
  uint16_t m_right[kWindowSize + 257];  // entries past the window are the 256 roots
  uint16_t m_parent[kWindowSize + 1];
  uint8_t m_group[17];
  uint32_t m_groupHanded = 0;
  uint32_t m_groupEnd = 1;
  uint32_t m_mask = 1;
  uint32_t m_r = kWindowSize - kMaxMatch;
  uint32_t m_s = 0;
  uint32_t m_lookAhead = 0;
  uint32_t m_matchPosition = kWindowSize;
  uint32_t m_matchLength = 0;
  uint32_t m_toTakeIn = 0;
  Phase m_phase = Phase::kFill;
  bool m_emptyStream = false;
};

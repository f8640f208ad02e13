// Writes every Nth presented frame as a PNG file ("frame_000042.png") into a folder: what
// `kova --dump-frames DIR` turns on, and what read-back tests leave behind to look at.
#pragma once

#include "base/core/kt_error.h"
#include "gfx/ios/kt_gfx_ios.h"

#include <cstdint>

class KtFrameDumper final : public KtGfxFrameSink {
public:
  static constexpr uint32_t kMaxFolder = 1024;

  // every 0 is taken as 1; the folder is made when missing.
  KtFrameDumper(const char* folder, uint32_t every);

  bool wantsFrame(uint64_t index) override { return index % m_every == 0; }
  void takeFrame(uint64_t index, const uint8_t* rgba, int32_t width, int32_t height) override;

  // RGBA rows, bottom row first, as PNG at path; 5 (logged) when the file cannot be written.
  [[nodiscard]] static KtErrorCode writePng(const char* path, const uint8_t* rgba, int32_t width, int32_t height);
  uint32_t framesWritten() const { return m_written; }
  uint32_t failures() const { return m_failures; }

private:
  char m_folder[kMaxFolder] = {};
  uint32_t m_every;
  uint32_t m_written = 0;
  uint32_t m_failures = 0;
};

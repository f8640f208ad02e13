// The credits text as the credits page scrolls it: the kept lines of "credits.txt", each with its
// height and where its text starts. The file is outside data: heights are clamped to a sane
// range and texts are cut to a slot's 255 characters, so no line can overrun a slot or stall the
// scroll.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class CreditsText {
public:
  static constexpr uint32_t kTextBytes = 256;  // a slot's text, terminator included
  // Layout units x 1000: no line is taller than two screens (720 units each).
  static constexpr float kMaxHeight = 1440.0f * 1000.0f;
  struct Line {
    uint32_t offset = 0;  // first byte of the text, after the bar
    uint32_t length = 0;  // bytes of text, at most kTextBytes - 1
    float height = 0.0f;  // layout units x 1000
  };

  explicit CreditsText(KtIAllocPool* pool) : m_lines(pool) { m_lines.removeMaximum(); }

  // Scans size bytes of text (kept by the caller while the lines are used): lines end at a line
  // feed (a carriage return before it is dropped); a line starting with "#" or without "|" is
  // skipped; the rest give "height|text", the height halved. 12 (nothing kept) when memory runs out.
  [[nodiscard]] KtErrorCode parse(const char* text, uint32_t size);
  void clear();
  uint32_t getLineCount() const { return m_lines.count(); }
  // Callers keep line below getLineCount.
  const Line& getLine(uint32_t line) const { return m_lines[line]; }
  // The line's text, terminated, into out (a text byte of 0 ends it early).
  void copyText(uint32_t line, char (&out)[kTextBytes]) const;

private:
  const char* m_text = nullptr;
  KtVector<Line> m_lines;
};

// The credits file's line scanner.
#include "frontend/credits_text.h"

#include "base/core/kt_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// The height before the bar: a float read from at most 63 characters, halved and clamped.
float creditsHeight(const char* text, uint32_t length) {
  // The bytes before the bar have no terminator of their own, so they are copied and closed with a
  // 0 before strtof, which would otherwise read on past the bar.
  char number[64];
  const uint32_t n = length < sizeof(number) - 1 ? length : static_cast<uint32_t>(sizeof(number) - 1);
  std::memcpy(number, text, n);
  number[n] = 0;
  const float value = std::strtof(number, nullptr) * 0.5f;
  // Written as a negated test because NaN fails every comparison; infinity passes it and is cut to
  // kMaxHeight below.
  if (!(value > 0.0f)) return 0.0f;  // negative, zero and NaN
  return value < CreditsText::kMaxHeight ? value : CreditsText::kMaxHeight;
}
} // namespace

// Keeps offsets into text instead of copies. For "20|Art\r\n" end is 7, stop is 6 and the bar is
// at 2, giving offset 3, length 3 and height 10. A line such as "20|" is kept with length 0, so it
// adds height without text.
KtErrorCode CreditsText::parse(const char* text, uint32_t size) {
  clear();
  m_text = text;
  uint32_t start = 0;
  while (start < size) {
    const void* feed = std::memchr(text + start, '\n', size - start);
    const uint32_t end = feed != nullptr ? static_cast<uint32_t>(static_cast<const char*>(feed) - text) : size;
    uint32_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    const void* bar = std::memchr(text + start, '|', stop - start);
    if (text[start] != '#' && bar != nullptr && start < stop) {
      const uint32_t barAt = static_cast<uint32_t>(static_cast<const char*>(bar) - text);
      Line line;
      line.offset = barAt + 1;
      line.length = stop - line.offset;
      if (line.length > kTextBytes - 1) line.length = kTextBytes - 1;
      line.height = creditsHeight(text + start, barAt - start);
      if (m_lines.append(line) != 0) {
        clear();
        return KT_FAIL(KtErr::kNoMemory, "credits: no memory for line %u", getLineCount());
      }
    }
    start = end + 1;
  }
  return 0;
}

void CreditsText::clear() {
  m_lines.clear();
  m_text = nullptr;
}

// Needs the buffer given to parse to be still alive. The length cap set there leaves room for the
// terminator even in a full slot.
void CreditsText::copyText(uint32_t line, char (&out)[kTextBytes]) const {
  const Line& entry = m_lines[line];
  uint32_t n = 0;
  for (; n < entry.length && m_text[entry.offset + n] != 0; ++n) out[n] = m_text[entry.offset + n];
  out[n] = 0;
}

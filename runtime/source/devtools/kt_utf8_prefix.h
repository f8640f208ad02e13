// Text cut for the host link, whose fields the host decodes as UTF-8.
#pragma once

#include <cstddef>

// Longest prefix of text (length bytes) no longer than limit bytes that does not end inside a
// UTF-8 sequence.
inline size_t ktUtf8Prefix(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// A character read from UTF-16 and kept in UTF-8 form.
#include "base/text/kt_utf8_char.h"

#include "base/text/kt_utf8.h"

void KtUtf8Char::setFromUtf16(const uint16_t* position) {
  if (position == nullptr) return;
  uint32_t unit = position[0];
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    uint32_t low = position[1];
    if (low < 0xDC00 || low > 0xDFFF) return;
    KtUtf8::encodeCodePoint(*this, 0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF));
    return;
  }
  // A low surrogate first is no character; encodeCodePoint refuses it.
  KtUtf8::encodeCodePoint(*this, unit);
}

int KtUtf8Char::equals(const KtUtf8Char& a, const KtUtf8Char& b) {
  if (a.valid != b.valid) return 0;
  return !a.valid || a.codePoint == b.codePoint ? 1 : 0;
}

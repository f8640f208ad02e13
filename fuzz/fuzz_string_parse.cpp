// The configuration-text parsers and the wildcard matcher over arbitrary text.
#include "base/core/kt_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[256];
  size_t n = size < sizeof(text) - 1 ? size : sizeof(text) - 1;
  memcpy(text, data, n);
  text[n] = 0;
  uint32_t value = 0;
  (void)KtString::parseSize(text, value);
  bool flag = false;
  (void)KtString::parseBool(text, flag);
  char copy[16];
  // The target holds 16 bytes and the text up to 255, so a long input makes both calls meet the
  // limit; the append starts from whatever the copy left.
  KtString::copyBounded(copy, text, sizeof(copy));
  KtString::appendBounded(copy, text, sizeof(copy));
  // The first bar parts pattern from subject: "a*|abc" tries the pattern "a*" on "abc". Without a
  // bar the matcher is skipped.
  const char* split = static_cast<const char*>(memchr(text, '|', n));
  if (split) {
    char pattern[256];
    memcpy(pattern, text, static_cast<size_t>(split - text));
    pattern[split - text] = 0;
    (void)KtString::matchWildcard(pattern, split + 1);
  }
  char sized[32];
  KtString::formatSize(sized, sizeof(sized), value);
  return 0;
}

// replaceAll over arbitrary text, patterns and capacities: never past the buffer, and a refusal
// leaves the text as it was.
#include "base/core/kt_string_ref.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: capacity byte, then text|from|to.
  if (size < 1) return 0;
  const uint32_t capacity = 1 + data[0] % 64;
  char input[256];
  const size_t n = size - 1 < sizeof(input) - 1 ? size - 1 : sizeof(input) - 1;
  memcpy(input, data + 1, n);
  input[n] = 0;
  char* from = strchr(input, '|');
  if (from == nullptr) return 0;
  *from++ = 0;
  char* to = strchr(from, '|');
  if (to == nullptr) return 0;
  *to++ = 0;
  char* buffer = static_cast<char*>(malloc(capacity));  // exact size, so an overrun is caught
  KtStringRef text(buffer, capacity);
  (void)text.assign(input);
  char before[64];
  memcpy(before, buffer, capacity);
  if (text.replaceAll(from, to) != 0 && memcmp(before, buffer, capacity) != 0) abort();
  if (strnlen(buffer, capacity) >= capacity) abort();
  free(buffer);
  return 0;
}

// The UTF-8/UTF-16 converters over arbitrary bytes: strict and lenient UTF-8 input,
// and the same bytes read as UTF-16 units.
#include "base/text/kt_utf8.h"
#include "base/text/kt_utf8_char.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  // Small capacities exercise the destination-full paths.
  const size_t capacity = size == 0 ? 0 : data[0] % 64;
  std::vector<uint16_t> units(capacity + 1);
  (void)KtUtf8::toUtf16(units.data(), capacity, text.data());
  KtUtf8::toUtf16Lenient(units.data(), capacity, text.data(), "?", true);
  KtUtf8::toUtf16Lenient(units.data(), capacity, text.data(), text.data(), false);

  std::vector<uint16_t> wide(size / 2 + 1, 0);
  if (size >= 2) memcpy(wide.data(), data, (size / 2) * 2);
  std::vector<char> bytes(capacity * 2 + 1);
  (void)KtUtf8::fromUtf16(bytes.data(), capacity * 2, wide.data());
  KtUtf8Char character(wide.data());
  (void)KtUtf8Char::equals(character, KtUtf8Char(wide.data()));
  return 0;
}

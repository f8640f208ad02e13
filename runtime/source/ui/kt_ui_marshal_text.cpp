// Format checking and markup substitution for the marshals' text.
#include "ui/kt_ui_marshal_text.h"

#include "ui/kt_shared_string.h"
#include "ui/kt_ui_marshal.h"

#include <cstring>

namespace KtUIMarshalText {
namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Widths and precisions of more digits are refused: a package's "%0842496729e" would have the C
// library pad for seconds, and nothing shows more than a line.
constexpr int kMaxFieldDigits = 3;

// Skips a width or precision; false when it has more digits than we take.
bool skipField(const char*& at) {
  int digits = 0;
  while (isDigit(*at)) ++at, ++digits;
  return digits <= kMaxFieldDigits;
}

// Skips one conversion after its "%"; the conversion character, or 0 when it is not one we take.
char readConversion(const char*& at, bool& longModifier) {
  while (*at != 0 && std::strchr("-+ #0'", *at) != nullptr) ++at;
  if (!skipField(at)) return 0;
  if (*at == '.') {
    ++at;
    if (!skipField(at)) return 0;
  }
  longModifier = *at == 'l';
  if (longModifier) ++at;
  return *at != 0 ? *at++ : 0;
}

bool fits(char conversion, bool longModifier, Argument argument) {
  switch (argument) {
  case Argument::kUnsigned:
    return !longModifier && conversion != 0 && std::strchr("uxXo", conversion) != nullptr;
  case Argument::kSigned:
    return !longModifier && (conversion == 'd' || conversion == 'i');
  case Argument::kFloating:
    return conversion != 0 && std::strchr("fFeEgGaA", conversion) != nullptr;
  }
  return false;
}
} // namespace

bool acceptsFormat(const char* format, Argument argument) {
  if (format == nullptr) return false;
  uint32_t conversions = 0;
  for (const char* at = format; *at != 0;) {
    if (*at++ != '%') continue;
    if (*at == '%') {
      ++at;
      continue;
    }
    bool longModifier = false;
    const char conversion = readConversion(at, longModifier);
    if (!fits(conversion, longModifier, argument)) return false;
    ++conversions;
  }
  return conversions == 1;
}

namespace {
// Appends up to the result's room; the result stays terminated.
struct Result {
  char text[kResultCapacity];
  uint32_t length = 0;
  void append(const char* from, uint32_t count) {
    const uint32_t room = kResultCapacity - 1 - length;
    if (count > room) count = room;
    std::memcpy(text + length, from, count);
    length += count;
    text[length] = 0;
  }
};

const KtUIMarkupItem* findItem(const KtUIMarkupSource& source, const char* key, uint32_t length) {
  for (KtUIMarkupItem* const* at = source.begin; at != nullptr && at != source.end; ++at) {
    const KtUIMarkupItem* item = *at;
    if (item == nullptr || item->name.isNull()) continue;
    if (item->name.length() == length && std::memcmp(item->name.c_str(), key, length) == 0) return item;
  }
  return nullptr;
}
} // namespace

void substituteMarkup(KtSharedString& text, const KtUIMarkupSource& source) {
  const char* at = text.c_str();
  if (std::strlen(at) > kResultCapacity) return;
  Result result;
  result.text[0] = 0;
  while (*at != 0) {
    const char* open = std::strchr(at, '[');
    if (open == nullptr) {
      result.append(at, uint32_t(std::strlen(at)));
      break;
    }
    result.append(at, uint32_t(open - at));
    const char* close = std::strchr(open + 1, ']');
    if (close == nullptr) break;  // an unclosed key ends the text
    uint32_t keyLength = uint32_t(close - open - 1);
    if (keyLength > kKeyCapacity - 1) keyLength = kKeyCapacity - 1;
    if (const KtUIMarkupItem* item = findItem(source, open + 1, keyLength)) {
      KtSharedString piece;
      item->writeText(piece);
      result.append(piece.c_str(), piece.length());
    }
    at = close + 1;
  }
  (void)text.assign(result.text);
}
} // namespace KtUIMarshalText

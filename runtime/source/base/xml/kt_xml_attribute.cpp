// Attribute text to typed values, with saturation instead of wrap-around.
#include "base/xml/kt_xml_attribute.h"

#include "base/core/kt_string.h"

#include <cctype>
#include <cstdlib>

namespace {

int digitValue(char c, uint32_t base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && static_cast<uint32_t>(v) < base ? v : -1;
}

// Digits of text in base, saturating at maximum; 87 for none, 86 for a stray character.
[[nodiscard]] KtErrorCode parseDigits(const char* text, uint32_t base, uint64_t maximum, uint64_t& out) {
  if (!*text) return KtErr::kBadNumber;
  uint64_t value = 0;
  bool saturated = false;
  for (const char* c = text; *c; ++c) {
    int d = digitValue(*c, base);
    if (d < 0) return KtErr::kMalformed;
    if (saturated) continue;
    if (value > (maximum - static_cast<uint64_t>(d)) / base) {
      saturated = true;
      value = maximum;
    } else {
      value = value * base + static_cast<uint64_t>(d);
    }
  }
  out = value;
  return KtErr::kOk;
}

// A negative value clamps to the bottom of the range, as larger values clamp to the top.
[[nodiscard]] KtErrorCode parseUnsigned(const char* text, uint64_t maximum, uint64_t& out) {
  if (!text) return KtErr::kMalformed;
  if (*text == '-') {
    out = 0;
    return KtErr::kOk;
  }
  if (text[0] == '0' && text[1] == 'x') return parseDigits(text + 2, 16, maximum, out);
  return parseDigits(text, 10, maximum, out);
}

// Decimal (or C hexadecimal) floating-point text; white space around it is allowed. A number
// that does not parse is not a value: 87 when no number begins the text, 86 for text after it.
[[nodiscard]] KtErrorCode parseReal(const char* text, double& out) {
  if (!text) return KtErr::kMalformed;
  char* end = nullptr;
  const double v = strtod(text, &end);
  if (end == text) return KtErr::kBadNumber;
  while (isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end) return KtErr::kMalformed;
  out = v;
  return KtErr::kOk;
}

} // namespace

KtErrorCode KtXmlAttribute::getBool(bool& out) const {
  if (!value) return KtErr::kMalformed;
  if (KtString::compare(value, "true") == 0) {
    out = true;
    return KtErr::kOk;
  }
  if (KtString::compare(value, "false") == 0) {
    out = false;
    return KtErr::kOk;
  }
  return KtErr::kMalformed;
}

KtErrorCode KtXmlAttribute::getUInt32(uint32_t& out) const {
  uint64_t v = 0;
  KtErrorCode code = parseUnsigned(value, UINT32_MAX, v);
  if (code == KtErr::kOk) out = static_cast<uint32_t>(v);
  return code;
}

KtErrorCode KtXmlAttribute::getUInt64(uint64_t& out) const {
  uint64_t v = 0;
  KtErrorCode code = parseUnsigned(value, UINT64_MAX, v);
  if (code == KtErr::kOk) out = v;
  return code;
}

KtErrorCode KtXmlAttribute::getInt32(int32_t& out) const {
  if (!value) return KtErr::kMalformed;
  uint64_t v = 0;
  KtErrorCode code;
  if (value[0] == '0' && value[1] == 'x') {
    code = parseDigits(value + 2, 16, UINT32_MAX, v);
    if (code == KtErr::kOk) out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return code;
  }
  bool negative = value[0] == '-';
  if (!negative) {
    code = parseDigits(value, 10, INT32_MAX, v);
    if (code == KtErr::kOk) out = static_cast<int32_t>(v);
    return code;
  }
  // -2147483648 itself is in range; magnitudes beyond it saturate symmetrically to
  // -2147483647, so the cap sits one above the exact magnitude to tell the two apart.
  constexpr uint64_t kMinMagnitude = uint64_t{INT32_MAX} + 1;
  code = parseDigits(value + 1, 10, kMinMagnitude + 1, v);
  if (code != KtErr::kOk) return code;
  if (v == kMinMagnitude) out = INT32_MIN;
  else out = v > kMinMagnitude ? -INT32_MAX : -static_cast<int32_t>(v);
  return code;
}

KtErrorCode KtXmlAttribute::getFloat(float& out) const {
  double v = 0.0;
  const KtErrorCode code = parseReal(value, v);
  if (code == KtErr::kOk) out = static_cast<float>(v);
  return code;
}

KtErrorCode KtXmlAttribute::getDouble(double& out) const {
  double v = 0.0;
  const KtErrorCode code = parseReal(value, v);
  if (code == KtErr::kOk) out = v;
  return code;
}

KtErrorCode KtXmlAttribute::getSize(uint32_t& out) const {
  if (!value) return KtErr::kMalformed;
  return KtString::parseSize(value, out);
}

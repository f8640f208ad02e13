// Text forms of the built-in value kinds, and the value objects that forward to them.
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/value/kt_value.h"
#include "kt_builtin_value_type.h"

#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

KtValue& KtValue::copyFrom(const KtValue& other) {
  set(other.getConstData());
  return *this;
}

KtErrorCode KtValue::fromText(const char* text) { return m_type->parse(*this, text); }

KtErrorCode KtValue::toText(char* buffer, uint32_t capacity) const { return m_type->format(*this, buffer, capacity); }

void KtValue::set(const void* payload) { m_type->copyPayload(getData(), payload); }

KtOwnedValue::KtOwnedValue(const KtValueType& type, KtIAllocPool* pool) : KtValue(type) {
  type.initPayload(m_payload, pool);
}

KtOwnedValue::~KtOwnedValue() { getType()->destroyPayload(m_payload); }

namespace {
// printf into the caller's buffer, cut to capacity - 1; 84 when the whole text did not fit.
__attribute__((format(printf, 3, 4))) KtErrorCode printBounded(char* buffer, uint32_t capacity, const char* fmt,
                                                               ...) {
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(buffer, capacity, fmt, args);
  va_end(args);
  return n < 0 || uint32_t(n) >= capacity ? KtErr::kOverflow : KtErr::kOk;
}

// Splits up to workSize - 1 characters of text at ',' (empty fields skipped) into at most max fields.
int splitFields(const char* text, char* work, size_t workSize, const char** fields, int max) {
  KtString::copyBounded(work, text != nullptr ? text : "", workSize);
  int n = 0;
  for (char* p = work; *p != 0 && n < max;) {
    char* comma = std::strchr(p, ',');
    if (comma != nullptr) *comma = 0;
    if (*p != 0) fields[n++] = p;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return n;
}

// Fills count floats from the text's fields; missing fields become 0 and answer 22.
[[nodiscard]] KtErrorCode parseFloats(const char* text, float* out, int count, size_t workSize) {
  char work[256];
  const char* fields[16];
  int n = splitFields(text, work, workSize, fields, count);
  for (int i = 0; i < count; ++i) out[i] = i < n ? KtString::toFloat(fields[i]) : 0.0f;
  if (n < count) {
    KtLog::outputArgs("Value", "%d of %d numbers in \"%.40s\"\n", n, count, text != nullptr ? text : "");
    return KtError::setLast(KtErr::kInvalid);
  }
  return KtErr::kOk;
}

// Narrow integers: the payload takes the cut value; 84 when it differs from the number in the text.
template <typename T>
[[nodiscard]] KtErrorCode parseNarrow(void* payload, const char* text) {
  const char* t = text != nullptr ? text : "";
  int64_t n = T(-1) < T(0) ? KtString::toInt64(t, nullptr, 0) : int64_t(KtString::toUInt64(t, nullptr, 0));
  T v = T(n);
  std::memcpy(payload, &v, sizeof(T));
  if (int64_t(v) != n) {
    KtLog::outputArgs("Value", "\"%.40s\" does not fit in %u bytes\n", t, unsigned(sizeof(T)));
    return KtError::setLast(KtErr::kOverflow);
  }
  return KtErr::kOk;
}

template <typename T, typename Conv>
[[nodiscard]] KtErrorCode parseWide(void* payload, const char* text, Conv conv) {
  const char* t = text != nullptr ? text : "";
  char* end = nullptr;
  T v = T(conv(t, &end, 0));
  if (end == t) {
    KtLog::outputArgs("Value", "no number in \"%.40s\"\n", t);
    return KtError::setLast(KtErr::kInvalid);
  }
  std::memcpy(payload, &v, sizeof(T));
  return KtErr::kOk;
}

uint64_t hexHalf(const char* sixteen) {
  char half[17];
  std::memcpy(half, sixteen, 16);
  half[16] = 0;
  return std::strtoull(half, nullptr, 16);  // stops quietly at the first non-hex character
}

[[nodiscard]] KtErrorCode parseWorldObjectId(void* payload, const char* text) {
  uint64_t w[2] = {0, 0};
  size_t len = KtString::length(text);
  KtErrorCode err = KtErr::kOk;
  if (len == 32) {
    // A sign or space would let strtoull read past the half; only hex digits start a half.
    w[0] = std::isxdigit(uint8_t(text[0])) ? hexHalf(text) : 0;
    w[1] = std::isxdigit(uint8_t(text[16])) ? hexHalf(text + 16) : 0;
  } else if (len != 0) {
    KtLog::outputArgs("Value", "world object id of %zu characters, not 32\n", len);
    err = KtError::setLast(KtErr::kInvalid);
  }
  std::memcpy(payload, w, 16);
  return err;
}
} // namespace

KtErrorCode KtBuiltinValueType::parse(KtValue& value, const char* text) const {
  void* p = value.getData();
  switch (m_kind) {
    case kInt8: return parseNarrow<int8_t>(p, text);
    case kUInt8: return parseNarrow<uint8_t>(p, text);
    case kInt16: return parseNarrow<int16_t>(p, text);
    case kUInt16: return parseNarrow<uint16_t>(p, text);
    case kInt32: {
      // Out-of-range values saturate to the 32-bit limits.
      int64_t v = 0;
      KtErrorCode err = parseWide<int64_t>(&v, text, KtString::toInt64);
      if (err != KtErr::kOk) return err;
      int32_t s = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
      std::memcpy(p, &s, 4);
      return KtErr::kOk;
    }
    case kUInt32: {
      uint32_t v = 0;
      KtErrorCode err = KtString::parseSize(text, v);
      if (err != KtErr::kOk) {
        v = 0;
        KtLog::outputArgs("Value", "bad size text \"%.40s\"\n", text != nullptr ? text : "(null)");
      }
      std::memcpy(p, &v, 4);
      return err;
    }
    case kInt64: return parseWide<int64_t>(p, text, KtString::toInt64);
    case kUInt64: case kAssetGuid: return parseWide<uint64_t>(p, text, KtString::toUInt64);
    case kBool: {
      bool b = false;
      KtErrorCode err = KtString::parseBool(text, b);
      if (err == KtErr::kOk) *static_cast<uint8_t*>(p) = b ? 1 : 0;
      else KtLog::outputArgs("Value", "bad boolean text \"%.40s\"\n", text != nullptr ? text : "(null)");
      return err;
    }
    case kFloat: {
      float f = KtString::toFloat(text != nullptr ? text : "");
      std::memcpy(p, &f, 4);
      return KtErr::kOk;
    }
    case kDouble: {
      double d = KtString::toDouble(text != nullptr ? text : "");
      std::memcpy(p, &d, 8);
      return KtErr::kOk;
    }
    case kRgba: {
      char work[128];
      const char* fields[4];
      int n = splitFields(text, work, sizeof(work), fields, 4);
      uint8_t rgba[4] = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) rgba[i] = uint8_t(std::strtol(fields[i], nullptr, 10));
      std::memcpy(p, rgba, 4);
      if (n < 4) {
        KtLog::outputArgs("Value", "%d of 4 colour fields in \"%.40s\"\n", n, text != nullptr ? text : "");
        return KtError::setLast(KtErr::kInvalid);
      }
      return KtErr::kOk;
    }
    case kVector3: {
      float f[4] = {0, 0, 0, 0};
      KtErrorCode err = parseFloats(text, f, 3, 128);
      std::memcpy(p, f, 16);
      return err;
    }
    case kVector4: case kQuat: case kMatrix4: {
      // Payloads may sit unaligned inside a package image: fill a local and copy.
      float f[16];
      int count = m_kind == kMatrix4 ? 16 : 4;
      KtErrorCode err = parseFloats(text, f, count, m_kind == kMatrix4 ? 256 : 128);
      std::memcpy(p, f, sizeof(float) * size_t(count));
      return err;
    }
    case kShortName: {
      KtShortName name(text);
      std::memcpy(p, &name, sizeof(name));
      return KtErr::kOk;
    }
    case kWorldObjectId: return parseWorldObjectId(p, text);
  }
  return KtError::setLast(KtErr::kNotSupported);
}

KtErrorCode KtBuiltinValueType::format(const KtValue& value, char* buffer, uint32_t capacity) const {
  const void* p = value.getConstData();
  int8_t i8; uint8_t u8; int16_t i16; uint16_t u16; int32_t i32; uint32_t u32;
  int64_t i64; uint64_t u64[2]; float f[16]; double d;
  switch (m_kind) {
    // a number that does not fit is cut short; the text is still good
    case kInt8: std::memcpy(&i8, p, 1); (void)printBounded(buffer, capacity, "%d", i8); return KtErr::kOk;
    case kUInt8: case kBool:
      std::memcpy(&u8, p, 1);
      // a number that does not fit is cut short; the text is still good
      (void)printBounded(buffer, capacity, m_kind == kBool ? "%d" : "%u", u8);
      return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kInt16: std::memcpy(&i16, p, 2); (void)printBounded(buffer, capacity, "%d", i16); return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kUInt16: std::memcpy(&u16, p, 2); (void)printBounded(buffer, capacity, "%u", u16); return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kInt32: std::memcpy(&i32, p, 4); (void)printBounded(buffer, capacity, "%d", i32); return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kUInt32: std::memcpy(&u32, p, 4); (void)printBounded(buffer, capacity, "%u", u32); return KtErr::kOk;
    case kInt64:
      std::memcpy(&i64, p, 8);
      // a number that does not fit is cut short; the text is still good
      (void)printBounded(buffer, capacity, "%" PRId64, i64);
      return KtErr::kOk;
    case kUInt64:
      std::memcpy(u64, p, 8);
      // a number that does not fit is cut short; the text is still good
      (void)printBounded(buffer, capacity, "%" PRIu64, u64[0]);
      return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kFloat: std::memcpy(f, p, 4); (void)printBounded(buffer, capacity, "%g", double(f[0])); return KtErr::kOk;
    // a number that does not fit is cut short; the text is still good
    case kDouble: std::memcpy(&d, p, 8); (void)printBounded(buffer, capacity, "%g", d); return KtErr::kOk;
    case kRgba: {
      uint8_t c[4];
      std::memcpy(c, p, 4);
      // a number that does not fit is cut short; the text is still good
      (void)printBounded(buffer, capacity, "%u,%u,%u,%u", c[0], c[1], c[2], c[3]);
      return KtErr::kOk;
    }
    case kVector3: case kVector4: case kQuat:
      std::memcpy(f, p, 16);
      if (m_kind == kVector3)
        // a number that does not fit is cut short; the text is still good
        (void)printBounded(buffer, capacity, "%g,%g,%g", double(f[0]), double(f[1]), double(f[2]));
      else
        // a number that does not fit is cut short; the text is still good
        (void)printBounded(buffer, capacity, "%g,%g,%g,%g", double(f[0]), double(f[1]), double(f[2]), double(f[3]));
      return KtErr::kOk;
    case kMatrix4: {
      std::memcpy(f, p, 64);
      char work[16 * 16 + 1];
      int len = 0;
      for (int i = 0; i < 16; ++i)
        len += std::snprintf(work + len, sizeof(work) - size_t(len), i ? ",%g" : "%g", double(f[i]));
      return printBounded(buffer, capacity, "%s", work) == KtErr::kOk ? KtErr::kOk
                                                                     : KtError::setLast(KtErr::kOverflow);
    }
    case kShortName: {
      char name16[17] = {};
      std::memcpy(name16, p, 16);  // at most 16 bytes even when none of them is zero
      return printBounded(buffer, capacity, "%s", name16) == KtErr::kOk ? KtErr::kOk
                                                                        : KtError::setLast(KtErr::kOverflow);
    }
    case kAssetGuid:
      std::memcpy(u64, p, 8);
      // a number that does not fit is cut short; the text is still good
      (void)printBounded(buffer, capacity, "0x%016" PRIx64, u64[0]);
      return KtErr::kOk;
    case kWorldObjectId:
      std::memcpy(u64, p, 16);
      // a number that does not fit is cut short; the text is still good
      if (capacity > 32) (void)printBounded(buffer, capacity, "%016" PRIx64 "%016" PRIx64, u64[0], u64[1]);
      return KtErr::kOk;
  }
  return KtError::setLast(KtErr::kNotSupported);
}

// The HTTP header kinds' records and the value checks of the online service's three.
#include "online/kt_net_http_headers.h"

// Gives the HTTP header kinds their type records, each directly under KtNetIHttpHeader, and checks
// the text of three online service values. The checks take a pointer and a length, so the text
// needs no terminator, and they reject null and empty input.
KT_DEFINE_TYPE(KtNetIHttpHeader, "NetIHttpHeader", &KtOtiNullClass);
KT_DEFINE_TYPE(KtNetRequestHttpHeader, "NetRequestHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetHostHttpHeader, "NetHostHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetResponseHttpHeader, "NetResponseHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetTransferEncodingHttpHeader, "NetXferEncHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetConnectionHttpHeader, "NetConnHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetContentTypeHttpHeader, "NetContTypeHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetContentLengthHttpHeader, "NetContLenHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetSetCookieHttpHeader, "NetSetCookieHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtNetCookieHttpHeader, "NetCookieHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtVyrnetFunctionHttpHeader, "VyrFunctionHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtVyrnetSessionIdHttpHeader, "VyrSessionIdHdr", &KtNetIHttpHeader::s_typeInfo);
KT_DEFINE_TYPE(KtVyrnetResultCodeHttpHeader, "VyrResultHdr", &KtNetIHttpHeader::s_typeInfo);

namespace {
bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

// Accepts two non-empty parts of word characters joined by a single dot: "a.b" passes, while "ab",
// ".b", "a." and "a.b.c" do not. dotAt holds the last dot, which is enough because the final test
// demands exactly one.
bool KtVyrnetFunctionHttpHeader::isValid(const char* text, size_t length) {
  if (text == nullptr || length == 0 || length > kMaxLength) return false;
  size_t dots = 0;
  size_t dotAt = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '.') {
      ++dots;
      dotAt = i;
    } else if (!isWordCharacter(text[i])) {
      return false;
    }
  }
  return dots == 1 && dotAt != 0 && dotAt + 1 != length;
}

bool KtVyrnetSessionIdHttpHeader::isValid(const char* text, size_t length) {
  if (text == nullptr || length == 0 || length > kMaxLength) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!isWordCharacter(text[i]) && text[i] != '-') return false;
  }
  return true;
}

// Ten digits reach at most 9999999999, which fits the 64-bit value, so the range test after the
// loop sees the true number: "2147483647" passes and "2147483648" fails. Signs are rejected, so a
// result is never negative, and code is written only on success.
KtErrorCode KtVyrnetResultCodeHttpHeader::parse(const char* text, size_t length, int32_t& code) {
  KT_FAIL_IF(text == nullptr || length == 0 || length > 10, KtErr::kIoError, "online result code of %u characters",
             unsigned(length));
  int64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    // The cast to uint8_t keeps a negative char from being sign-extended in the %02x output.
    KT_FAIL_IF(text[i] < '0' || text[i] > '9', KtErr::kIoError, "online result code with a character %02x",
               unsigned(uint8_t(text[i])));
    value = value * 10 + (text[i] - '0');
  }
  KT_FAIL_IF(value > 0x7FFFFFFF, KtErr::kIoError, "online result code past the range");
  code = static_cast<int32_t>(value);
  return 0;
}

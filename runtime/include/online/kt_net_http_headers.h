// The kinds of HTTP header the network layer names by class, and the online service's three
// header kinds with the field names and value forms its calls use on the wire.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstddef>
#include <cstdint>

// Type records only: code tests an object's kind with KtObjectTypeInfo::isA.
class KtNetIHttpHeader {
  KT_DECLARE_ROOT_TYPE()

public:
  virtual ~KtNetIHttpHeader() = default;
};

#define KT_NET_HTTP_HEADER_KIND(Name)                                                                        \
  class Name : public KtNetIHttpHeader {                                                                     \
    KT_DECLARE_TYPE()                                                                                        \
  };
KT_NET_HTTP_HEADER_KIND(KtNetRequestHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetHostHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetResponseHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetTransferEncodingHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetConnectionHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetContentTypeHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetContentLengthHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetSetCookieHttpHeader)
KT_NET_HTTP_HEADER_KIND(KtNetCookieHttpHeader)
#undef KT_NET_HTTP_HEADER_KIND

// The function being called: "Service.Function", letters, digits and '_' on both sides of one dot.
class KtVyrnetFunctionHttpHeader : public KtNetIHttpHeader {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kField = "X-Vyrnet-Function";
  static constexpr uint32_t kMaxLength = 63;
  static bool isValid(const char* text, size_t length);
};

// The signed-in session's id: 1 to 64 letters, digits, '-' or '_'.
class KtVyrnetSessionIdHttpHeader : public KtNetIHttpHeader {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kField = "X-Vyrnet-Session-Id";
  static constexpr uint32_t kMaxLength = 64;
  static bool isValid(const char* text, size_t length);
};

// The call's result code: decimal digits, 0 to 2147483647, nothing else.
class KtVyrnetResultCodeHttpHeader : public KtNetIHttpHeader {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kField = "X-Vyrnet-Result-Code";
  // 5 (code untouched) for an empty value, a sign, a non-digit or one past the range.
  [[nodiscard]] static KtErrorCode parse(const char* text, size_t length, int32_t& code);
};

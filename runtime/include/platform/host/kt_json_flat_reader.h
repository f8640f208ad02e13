// A bounded reader of JSON text that hands every string, number and boolean of nested objects
// to a sink under its dotted path ("data.url"); arrays and nulls are skipped.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

class KtJsonFlatSink {
public:
  virtual ~KtJsonFlatSink() = default;
  // path is cut to 63 characters, value to 1,023 bytes.
  virtual void onString(const char* path, const char* value) = 0;
  // Booleans arrive as 1 and 0.
  virtual void onNumber(const char* path, double value) = 0;
};

class KtJsonFlatReader {
public:
  static constexpr uint32_t kMaxDepth = 32;
  static constexpr uint32_t kPathCapacity = 64;
  static constexpr uint32_t kStringCapacity = 1024;

  // 0 when the whole text is one JSON value; 86 malformed, 34 nested deeper than kMaxDepth
  // (logged). What reached the sink before a failure stays there: callers read into scratch.
  [[nodiscard]] static KtErrorCode read(const char* text, size_t length, KtJsonFlatSink& sink);
};

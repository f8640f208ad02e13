// The online service's UTC time stamp: seconds since 1970-01-01 00:00 UTC, and its kind.
#pragma once

#include "online/kt_vyrnet_value.h"

#include <cstdint>

struct KtVyrnetUtcTimestamp {
  uint32_t seconds = 0;

  void clear() { seconds = 0; }
  // Stores the calendar time and returns it.
  uint32_t setNow();
};

namespace KtVyrnetKind {
struct Timestamp {
  using Payload = KtVyrnetUtcTimestamp;
  static constexpr uint32_t kId = ktVyrnetTypeId("tutc");
  static const KtVyrnetValueType& type();
  [[nodiscard]] static KtErrorCode write(const Payload& payload, KtStream& stream, uint32_t byteOrder);
  [[nodiscard]] static KtErrorCode read(Payload& payload, KtStream& stream, uint32_t byteOrder);
};
} // namespace KtVyrnetKind

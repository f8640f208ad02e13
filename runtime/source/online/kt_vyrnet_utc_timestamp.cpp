// The UTC time stamp and its kind ("UTC Timestamp"): u32 seconds in the byte order.
#include "online/kt_vyrnet_utc_timestamp.h"

#include "kt_vyrnet_wire.h"

#include "base/time/kt_time.h"

namespace {
KtVyrnetKindType<KtVyrnetKind::Timestamp> s_timestamp("UTC Timestamp");
} // namespace

uint32_t KtVyrnetUtcTimestamp::setNow() {
  seconds = static_cast<uint32_t>(KtTime::getSeconds());
  return seconds;
}

const KtVyrnetValueType& KtVyrnetKind::Timestamp::type() { return s_timestamp; }

KtErrorCode KtVyrnetKind::Timestamp::write(const Payload& payload, KtStream& stream, uint32_t byteOrder) {
  return KtVyrnetWire::writeNumber(byteOrder, stream, payload.seconds);
}

KtErrorCode KtVyrnetKind::Timestamp::read(Payload& payload, KtStream& stream, uint32_t byteOrder) {
  return KtVyrnetWire::readNumber(byteOrder, stream, payload.seconds);
}

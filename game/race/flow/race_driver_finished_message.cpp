// Message 86's schemas and its checked decoding.
#include "race/flow/race_driver_finished_message.h"

#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"

#include <cmath>
#include <cstddef>

namespace {
using Message = RaceDriverFinishedMessage;
// Describes the result record nested in message 86. Each entry ties a field's offset to the way it
// is encoded, and netFieldEnd closes the list. Both ends must use the same entries in the same
// order, so a change here changes the message for sender and receiver alike.
const NetField g_resultSchema[] = {netFieldRaw32(offsetof(RaceResultRecord, position)),
                                   netFieldRaw32(offsetof(RaceResultRecord, points)),
                                   netFieldFloat(offsetof(RaceResultRecord, bestLap)),
                                   netFieldFloat(offsetof(RaceResultRecord, finishTime)),
                                   netFieldFloat(offsetof(RaceResultRecord, distance)),
                                   netFieldBool(offsetof(RaceResultRecord, flagA)),
                                   netFieldBool(offsetof(RaceResultRecord, estimated)),
                                   netFieldRaw32(offsetof(RaceResultRecord, resultWord)),
                                   netFieldEnd()};
// Of the header only the id is listed. The bound of entrantIndex is kNoKart itself, so 12 is a
// legal value here and means that no kart is named.
const NetField g_schema[] = {netFieldUInt(offsetof(Message, header.id), 255),
                             netFieldUInt(offsetof(Message, entrantIndex), Message::kNoKart),
                             netFieldNested(offsetof(Message, result), g_resultSchema), netFieldEnd()};
} // namespace

const NetField* RaceDriverFinishedMessage::schema() { return g_schema; }

// The payload is unpacked straight into out before the id, sender and number checks run, so out
// may already be overwritten when an error comes back: use it only after a return of 0.
KtErrorCode RaceDriverFinishedMessage::decode(const NetworkMessage& message, const NetworkMessaging& network,
                                              RaceDriverFinishedMessage& out) {
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, schema(), "driver finished 86")) return code;
  if (out.header.id != kId) return KT_FAIL(KtErr::kMalformed, "RaceManagerSystem: message 86 carries id %u", out.header.id);
  const NetworkSessionView session = network.session();
  const uint32_t authority = session.active ? session.hostPeer : session.localPeer;
  // only the authority decides results: another peer's would rewrite the table
  if (message.sender != authority)
    return KT_FAIL(KtErr::kInvalid, "RaceManagerSystem: message 86 from peer %u, not the host %u, dropped", message.sender,
                   authority);
  // The best lap is tested more loosely than the other two: an infinite one passes and only NaN is
  // refused, while finish time and distance must be finite.
  const RaceResultRecord& r = out.result;
  if (!std::isfinite(r.finishTime) || !std::isfinite(r.distance) || std::isnan(r.bestLap))
    return KT_FAIL(KtErr::kInvalid, "RaceManagerSystem: message 86 carries a time that is not a number, dropped");
  return 0;
}

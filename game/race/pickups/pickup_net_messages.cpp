// The pick-ups' messages: schemas and checked decoding.
#include "race/pickups/pickup_net_messages.h"

#include "framework/network/network_messaging.h"

#include <cstddef>

namespace {
using M = PickupNetMessage;
const NetField kKartSchema[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12), netFieldEnd()};
// The placement id travels as raw 32 bits because it is signed and may be -1.
const NetField kPickupSchema[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12),
                                  netFieldRaw32(offsetof(M, placementId)), netFieldEnd()};
} // namespace

const NetField* PickupNetMessage::schema(uint32_t id) {
  if (id == kCollect || id == kRelease) return kPickupSchema;
  return id == kPitRepair ? kKartSchema : nullptr;
}

// Returns at the first failed check, by which time out may be partly filled, so callers must use
// it only after a 0.
KtErrorCode PickupNetMessages::decode(const NetworkMessage& message, PickupNetMessage& out) {
  out = PickupNetMessage(message.id);
  const NetField* fields = PickupNetMessage::schema(message.id);
  KT_FAIL_IF(fields == nullptr, KtErr::kIoError, "Pickups: message %u is not a pick-up message", message.id);
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, fields, "pick-up message")) return code;
  // The id stands both in the envelope and in the payload. They must agree, or a handler could act
  // on a message meant for another.
  KT_FAIL_IF(out.header.id != message.id, KtErr::kIoError, "Pickups: message %u carries id %u", message.id, out.header.id);
  KT_FAIL_IF(out.kartIndex >= PickupNetMessage::kNoKart, KtErr::kInvalid, "Pickups: message %u names kart %u, dropped",
             message.id, out.kartIndex);
  return 0;
}

// Only for ids 65 to 67; another id has no schema to write by.
std::vector<uint8_t> PickupNetMessages::encode(const PickupNetMessage& message) {
  return NetFieldSchema::toBytes(&message, PickupNetMessage::schema(message.header.id));
}

// The race modes' messages: schemas and checked decoding.
#include "race/modes/race_mode_messages.h"

#include "framework/network/network_messaging.h"

#include <cstddef>
#include <cstring>

namespace {
using M = RaceModeMessage;
// An entry is a bare uint32_t, hence offset 0 here and a stride of sizeof(uint32_t) in message 52.
const NetField kTimeEntry[] = {netFieldUInt(0, 65536), netFieldEnd()};
// Encode and decode read the same table, so a change to one alters the message for both ends.
// Steps of 0.001 up to 16560 make 16,560,000 values, which fit in 24 bits.
const NetField k50[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldQuantised(offsetof(M, raceTime), 0.0f, 16560.0f, 0.001f),
                        netFieldEnd()};
const NetField k51[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12),
                        netFieldUInt(offsetof(M, otherKartIndex), 12), netFieldEnd()};
const NetField k52[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldQuantised(offsetof(M, raceTime), 0.0f, 16560.0f, 0.001f),
                        netFieldBool(offsetof(M, flag)), netFieldList(offsetof(M, times), kTimeEntry, sizeof(uint32_t)), netFieldEnd()};
const NetField k53[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, ownerId), 65536),
                        netFieldUInt(offsetof(M, sequence), 65535), netFieldEnd()};
const NetField k54[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, ownerId), 65536),
                        netFieldUInt(offsetof(M, sequence), 65535), netFieldUInt(offsetof(M, kartIndex), 12), netFieldEnd()};
const NetField k55[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12),
                        netFieldUInt(offsetof(M, ownerId), 65536), netFieldUInt(offsetof(M, sequence), 65535), netFieldEnd()};
const NetField k56[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 13),
                        netFieldUInt(offsetof(M, otherKartIndex), 13), netFieldUInt(offsetof(M, points), 65536),
                        netFieldUInt(offsetof(M, count), 128), netFieldEnd()};
// The gate id goes as all 32 bits because it is signed and has no upper bound here.
const NetField k72[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12),
                        netFieldRaw32(offsetof(M, gateId)), netFieldEnd()};
// The multiplier field ends at 10, so the cap used in PointsGate::score must not exceed that.
const NetField k73[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12),
                        netFieldRaw32(offsetof(M, gateId)),        netFieldUInt(offsetof(M, multiplier), 10),
                        netFieldRaw32(offsetof(M, basePoints)),    netFieldRaw32(offsetof(M, totalPoints)),
                        netFieldBool(offsetof(M, star)),           netFieldBool(offsetof(M, multiplierReset)),
                        netFieldQuantised(offsetof(M, timeLeft), 0.0f, 16560.0f, 0.01f), netFieldEnd()};
const NetField k74[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldUInt(offsetof(M, kartIndex), 12), netFieldEnd()};
const NetField k75[] = {netFieldUInt(offsetof(M, header.id), 255), netFieldRaw32(offsetof(M, gateId)), netFieldEnd()};

// Ids outside the three groups also get a category here, 11 for 60 for example; decode builds its
// message first and refuses such an id afterwards.
uint32_t categoryOf(uint32_t id) { return id <= 51 ? 1 : id <= 56 ? 8 : 11; }
} // namespace

RaceModeMessage::RaceModeMessage(uint32_t id) : header{categoryOf(id), id, 0, 0} {
  times.capacity = kMaxTimes;
  times.entries = timeValues;
}

// The list keeps pointing into its own message.
RaceModeMessage::RaceModeMessage(const RaceModeMessage& other) { *this = other; }

// The byte copy also brings over the other message's list pointer, which must be set back to this
// message's own array. Decode assigns from a temporary, so without that the list would point into
// a destroyed object. This works only while every member is plain data.
RaceModeMessage& RaceModeMessage::operator=(const RaceModeMessage& other) {
  if (this == &other) return *this;
  void* const own = timeValues;
  std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
  times.entries = own;
  return *this;
}

const NetField* RaceModeMessage::schema(uint32_t id) {
  switch (id) {
  case 50: return k50;
  case 51: return k51;
  case 52: return k52;
  case 53: return k53;
  case 54: return k54;
  case 55: return k55;
  case 56: return k56;
  case 72: return k72;
  case 73: return k73;
  case 74: return k74;
  case 75: return k75;
  default: return nullptr;
  }
}

KtErrorCode RaceModeMessages::decode(const NetworkMessage& message, RaceModeMessage& out) {
  // Starting from a fresh message clears what out held before, even when decoding then fails.
  // Fields the schema does not name keep their defaults: 75 carries no kart, so kartIndex stays 12
  // and passes the range check below.
  out = RaceModeMessage(message.id);
  const NetField* fields = RaceModeMessage::schema(message.id);
  KT_FAIL_IF(fields == nullptr, KtErr::kIoError, "RaceModes: message %u is not a race-mode message", message.id);
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, fields, "race-mode message")) return code;
  // The schema was chosen by the outer id, so a payload naming another id would have been read
  // with the wrong table.
  KT_FAIL_IF(out.header.id != message.id, KtErr::kIoError, "RaceModes: message %u carries id %u", message.id, out.header.id);
  // 56 names its karts up to 13; the others' kart fields stop at 12, which names no kart.
  const uint32_t limit = message.id == RaceModeMessage::kTrophiesDropped ? 14u : 13u;
  // Index 12 passes for every message and means no kart, so handlers must expect it. A 13 passes
  // only in 56, the one message whose second index is checked as well.
  KT_FAIL_IF(out.kartIndex >= limit || (message.id == RaceModeMessage::kTrophiesDropped && out.otherKartIndex >= limit),
             KtErr::kInvalid, "RaceModes: message %u names kart %u, dropped", message.id, out.kartIndex);
  return 0;
}

// The id must be one that schema knows, since its result is passed on without a null check.
std::vector<uint8_t> RaceModeMessages::encode(const RaceModeMessage& message) {
  return NetFieldSchema::toBytes(&message, RaceModeMessage::schema(message.header.id));
}

// The movers' network messages (category 17): the host starts, stops and pauses host-controlled
// movers on every peer (ids 98 to 102), and kart contacts travel to the host and back (103).
#pragma once

#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

namespace MoverMessageIds {
inline constexpr uint32_t kCategory = 17;
inline constexpr uint32_t kStart = 98, kDisable = 99, kStop = 100, kPause = 101, kContinue = 102, kCollision = 103;
} // namespace MoverMessageIds

// One record for the six ids: which fields travel is the id's schema.
struct MoverNetMessage {
  static constexpr uint32_t kNoKart = 12;

  explicit MoverNetMessage(uint32_t id = MoverMessageIds::kStart)
      : header{MoverMessageIds::kCategory, id, id != MoverMessageIds::kCollision ? uint8_t(1) : uint8_t(0), 0} {}

  NetMessageHeader header;
  uint32_t moverHash = 0;  // djb2 of the mover's instance name
  float startTime = 0.0f;  // race seconds (98 and 102)
  uint32_t kartIndex = kNoKart;  // entrant slot (103)

  // The id's schema; null for an id outside 98 to 103.
  static const NetField* schemaOf(uint32_t id);
  static const NetField kTimedSchema[];  // 98, 102
  static const NetField kPlainSchema[];  // 99, 100, 101
  static const NetField kContactSchema[];  // 103
};

// The record of each id, by its name.
template <uint32_t Id>
struct MoverNetMessageOf : MoverNetMessage {
  MoverNetMessageOf() : MoverNetMessage(Id) {}
};
using MoverStartMessage = MoverNetMessageOf<MoverMessageIds::kStart>;
using MoverDisableMessage = MoverNetMessageOf<MoverMessageIds::kDisable>;
using MoverStopMessage = MoverNetMessageOf<MoverMessageIds::kStop>;
using MoverPauseMessage = MoverNetMessageOf<MoverMessageIds::kPause>;
using MoverContinueMessage = MoverNetMessageOf<MoverMessageIds::kContinue>;
using MoverCollisionMessage = MoverNetMessageOf<MoverMessageIds::kCollision>;

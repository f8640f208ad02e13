// The pick-ups' network messages (category 11): 65 a collection (a client's request to the host,
// the host's decision to every peer), 66 a fuel pick-up's release, 67 a pit repair; their field
// schemas and checked decoding.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>
#include <vector>

struct NetworkMessage;

struct PickupNetMessage {
  static constexpr uint32_t kCategory = 11;
  static constexpr uint32_t kCollect = 65;
  static constexpr uint32_t kRelease = 66;
  static constexpr uint32_t kPitRepair = 67;
  static constexpr uint32_t kNoKart = 12;
  static constexpr uint32_t kChannel = 5;

  explicit PickupNetMessage(uint32_t id = kCollect) : header{kCategory, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t kartIndex = kNoKart;
  int32_t placementId = -1;  // the pick-up's "WOPSUniqueId" (65, 66)

  // The schema of an id of the category, null for another.
  static const NetField* schema(uint32_t id);
};

namespace PickupNetMessages {
// 5 for a payload that does not hold the message or carries another id; 22 for a kart index that
// names no kart slot (12 and up). Logged.
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, PickupNetMessage& out);
// The payload of a message.
std::vector<uint8_t> encode(const PickupNetMessage& message);
} // namespace PickupNetMessages

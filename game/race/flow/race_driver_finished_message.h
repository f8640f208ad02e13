// The driver-finished message (86): the authority tells every peer one driver's result, the
// kart's network entrant index and a nested result record with a schema of its own.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"
#include "race/flow/race_results_table.h"

#include <cstdint>

class NetworkMessaging;
struct NetworkMessage;

struct RaceDriverFinishedMessage {
  static constexpr uint32_t kId = 86;
  static constexpr uint32_t kCategory = 14;
  static constexpr uint32_t kChannel = 5;
  static constexpr uint32_t kNoKart = 12;
  NetMessageHeader header{kCategory, kId, 0, 0};
  uint32_t entrantIndex = kNoKart;
  RaceResultRecord result;
  static const NetField* schema();
  // 5 for a payload that does not hold the message or carries another id; 22 for a message
  // from a peer that is not the authority (in a session the host, offline this device) or
  // whose times and distance are not numbers. Logged.
  [[nodiscard]] static KtErrorCode decode(const NetworkMessage& message, const NetworkMessaging& network,
                                          RaceDriverFinishedMessage& out);
};

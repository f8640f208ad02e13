// The race flow's two network messages: a peer's request to change state (104, to the host) and
// the host's order to enter one (105, to all), their field schemas and their checked decoding.
#pragma once

#include "base/core/kt_error.h"
#include "framework/race_flow_state.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>
#include <vector>

class NetworkMessaging;
struct NetworkMessage;

struct RaceFlowRequestMessage {
  static constexpr uint32_t kId = 104;
  NetMessageHeader header{1, kId, 0, 0};
  uint32_t fromState = kRaceFlowNoState;
  uint32_t requestedState = kRaceFlowNoState;
  uint32_t peerId = 0;
  static const NetField* schema();
};

struct RaceFlowStateMessage {
  static constexpr uint32_t kId = 105;
  NetMessageHeader header{1, kId, 0, 0};
  uint32_t newState = kRaceFlowNoState;
  float enterTime = 0.0f;
  static const NetField* schema();
};

namespace RaceFlowMessages {
constexpr uint32_t kChannel = 5;
// 5 for a payload that does not hold the message or carries another id, logged.
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, RaceFlowRequestMessage& out);
// The same, and 22 for an order the flow must not apply: a state of 8 or more (it would index
// past the enter times), a time that is not finite, or, in a session, a sender that is not the
// host (offline: any sender but this device). Logged.
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, const NetworkMessaging& network, RaceFlowStateMessage& out);
} // namespace RaceFlowMessages

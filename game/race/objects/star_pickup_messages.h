// The gameplay objects' messages (category 5): a star touched (35, to the host), a star live
// again (36) or collected (37), both from the host to all; 38 to 41 are the race currencies'.
// Each is read through its field schema; one that does not read, or names a missing star or
// kart, is dropped.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class NetworkMessageRouter;
struct NetworkMessage;

struct StarPickupNetMessage {
  explicit StarPickupNetMessage(uint32_t id) : header{5, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t star = 0;
  uint32_t kart = 12;  // 36: 12 for none
  // The schema of 35 to 37, null for any other id.
  static const NetField* schema(uint32_t id);
};

namespace StarPickupMessages {
enum Id : uint32_t { kTouch = 35, kAvailable = 36, kCollected = 37 };
constexpr uint32_t kIds[] = {35, 36, 37, 38, 39, 40, 41};
// Every id of the category on the router; a taken id's code (the ids before it unregistered again).
[[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
void unregisterHandlers(NetworkMessageRouter& router);
void onMessage(const NetworkMessage& message);
// Senders, through the process's messaging.
void sendTouch(uint32_t kart, uint32_t star);
void sendAvailable(uint32_t star, uint32_t kart);
void sendCollected(uint32_t star, uint32_t kart);
} // namespace StarPickupMessages

// The gates' messages. Category 6, purchase gates: a kart entered (42, to the host), a gate
// opened (43), sold (44) or refused (45), and a new tally lap (46), from the host to all.
// Category 7, shortcut gates: sold (47) and refused (48) from the buyer's peer, and a new tally
// lap (49) from the host. Each is read through its field schema; one that does not read, or
// names a missing gate or kart, is dropped.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class NetworkMessageRouter;
struct NetworkMessage;

struct GateNetMessage {
  explicit GateNetMessage(uint32_t id) : header{id <= 46 ? 6u : 7u, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t gate = 0;
  uint32_t kart = 12;
  uint32_t lap = 0;
  uint32_t kind = 0;
  // The schema of 42 to 49, null for any other id.
  static const NetField* schema(uint32_t id);
};

namespace GateMessages {
enum Id : uint32_t {
  kPurchaseEnter = 42,
  kPurchaseOpen = 43,
  kPurchaseSold = 44,
  kPurchaseRefused = 45,
  kPurchaseLap = 46,
  kShortcutSold = 47,
  kShortcutRefused = 48,
  kShortcutLap = 49
};
constexpr uint32_t kFirst = 42, kLast = 49;
// An entry report older than this is of no use to the host: it is not resent past it.
constexpr uint32_t kEnterDeadlineMs = 2000;
// Every id of the two categories on the router; a taken id's code (those before it unregistered).
[[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
void unregisterHandlers(NetworkMessageRouter& router);
void onMessage(const NetworkMessage& message);
// Senders, through the process's messaging.
void sendPurchaseEnter(uint32_t kart, uint32_t lap, uint32_t gate);
void sendPurchaseOpen(uint32_t gate, uint32_t kind, uint32_t kart);
void sendPurchaseSold(uint32_t gate, uint32_t kart, uint32_t lap);
void sendPurchaseRefused(uint32_t gate, uint32_t kart);
void sendPurchaseLap(uint32_t lap);
void sendShortcutSold(uint32_t gate, uint32_t kart, uint32_t lap);
void sendShortcutRefused(uint32_t gate, uint32_t kart);
void sendShortcutLap(uint32_t lap);
} // namespace GateMessages

// The send stand-in and its log.
#include "framework/network/net_message_send_policy.h"

#include "framework/network/network_messaging.h"

// Logs race messages, passes those with a payload to the game's messaging, and answers which role
// this device has. The payload send goes through the plain one first, so both leave a record in
// the one shared log. The role comes from an installed callback, or from the messaging when the
// callback is absent or answers a negative value.
const NetMessageSendPolicy NetMessageSendPolicy::kReliableAll{0, kAllPeers};
const NetMessageSendPolicy NetMessageSendPolicy::kUnreliableAll{1, kAllPeers};
const NetMessageSendPolicy NetMessageSendPolicy::kUnreliableHost{1, kHost};

NetSendLog& NetSendLog::get() {
  static NetSendLog log;
  return log;
}

int32_t NetMessageSendPolicy::send(const NetMessageHeader& message, const NetMessageSendPolicy& policy) {
  NetSendLog& log = NetSendLog::get();
  // The count keeps growing and its remainder picks the slot: the ninth send, at count 8,
  // overwrites slot 0.
  log.sent[log.count++ % NetSendLog::kKept] = {message, policy};
  return 0;
}

int32_t NetMessageSendPolicy::send(const NetMessageHeader& message, const NetMessageSendPolicy& policy,
                                   const std::vector<uint8_t>& payload) {
  (void)send(message, policy);
  NetworkMessaging& messaging = NetworkMessaging::get();
  // Relayed events go reliably in send order; states unreliably.
  const uint32_t channel = policy.unreliable != 0 ? 0u : 5u;
  if (policy.target == kHost) messaging.sendToHost(message.id, payload, channel, message.deliverLocally != 0);
  else if (policy.target == kAllPeers) messaging.sendToAll(message.id, payload, channel, message.deliverLocally != 0);
  // The result is 0 whatever became of the payload.
  return 0;
}

namespace {
NetSessionRoleFn g_sessionRole = nullptr;
} // namespace

void setNetSessionRole(NetSessionRoleFn role) { g_sessionRole = role; }

int32_t netGameRole() {
  // The network system's session decides while it runs; devices of a loopback hub ask their
  // messaging.
  if (g_sessionRole != nullptr)
    if (const int32_t role = g_sessionRole(); role >= 0) return role;
  const NetworkMessaging& messaging = NetworkMessaging::get();
  // Asked before the host question, so a device without a session answers 2, not 1.
  if (!messaging.isSessionActive()) return 2;
  return messaging.isGameHost() ? 0 : 1;
}

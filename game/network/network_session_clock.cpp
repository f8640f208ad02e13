// Clock requests and replies over the message wire, on the unreliable channel: a lost one only
// costs a sample.
#include "network/network_session_clock.h"

#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "network/network_message_wire.h"

#include <cstddef>

namespace {
using T = NetworkSessionClock::TimeMessage;
// The field order here is the wire order. Both times go as raw 32 bits, so a time of any size
// survives the trip. A request carries no host time, only the reply does.
const NetField g_request[] = {netFieldUInt(offsetof(T, id), 255), netFieldRaw32(offsetof(T, sendTime)), netFieldEnd()};
const NetField g_reply[] = {netFieldUInt(offsetof(T, id), 255), netFieldRaw32(offsetof(T, sendTime)),
                            netFieldRaw32(offsetof(T, hostTime)), netFieldEnd()};

// Doubles as the filter for foreign ids: toBytes and receive both treat null as "not a clock
// message".
const NetField* clockSchema(uint32_t id) {
  if (id == NetworkSessionClock::kTimeRequest) return g_request;
  return id == NetworkSessionClock::kTimeReply ? g_reply : nullptr;
}
} // namespace

NetworkSessionClock::NetworkSessionClock(NetworkMessageWire* wire, NetworkMessageRouter* router)
    : m_wire(wire), m_router(router) {
  using Handler = NetworkMessageRouter::Handler;
  // The handlers are bound to this object. An id the router refuses is only logged and
  // construction goes on, so that message then never arrives through onRouted.
  for (uint32_t id : {kTimeRequest, kTimeReply})
    if (m_router->registerHandler(id, Handler::fromMember(this, &NetworkSessionClock::onRouted)) != 0)
      KtLog::warning("Network", "clock message %u not registered", id);
}

NetworkSessionClock::~NetworkSessionClock() {
  // The router must outlive this clock, and no handler may stay bound to a destroyed object.
  m_router->unregisterHandler(kTimeRequest);
  m_router->unregisterHandler(kTimeReply);
}

void NetworkSessionClock::followHost(const NetworkPeerAddress& address, bool keepTime) {
  // Repeating the call for the same host must not restart the synchronisation. While independent,
  // m_host can still hold an earlier address, so a match counts only when following.
  if (!isIndependent() && NetworkPeerAddress::equals(address, m_host)) return;
  // Set before beginFollowing, which with keepTime asks at once: sendRequest reads m_host for the
  // destination.
  m_host = address;
  beginFollowing(keepTime);
}

std::vector<uint8_t> NetworkSessionClock::toBytes(const TimeMessage& message) {
  const NetField* schema = clockSchema(message.id);
  return schema != nullptr ? NetFieldSchema::toBytes(&message, schema) : std::vector<uint8_t>{};
}

void NetworkSessionClock::send(const TimeMessage& message, const NetworkPeerAddress& to) {
  const std::vector<uint8_t> bytes = toBytes(message);
  m_wire->send(message.id, bytes.data(), static_cast<uint32_t>(bytes.size()), to, 0, 0);
}

void NetworkSessionClock::sendRequest(uint32_t sendTime) {
  TimeMessage request;
  request.sendTime = sendTime;
  send(request, m_host);
}

void NetworkSessionClock::onRouted(const NetworkMessage& message) {
  receive(message.id, message.payload, m_wire->currentSender());
}

void NetworkSessionClock::receive(uint32_t id, const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  const NetField* schema = clockSchema(id);
  TimeMessage message;
  if (schema == nullptr || NetFieldSchema::fromBytes(payload, &message, schema, "clock message") != 0) return;
  // Asked at 5000 while its own running time is 9000, this device replies with 5000 and 9000. The
  // echo spares the asker from remembering its open requests.
  if (id == kTimeRequest) {
    // Answered whatever this clock follows: the host's own running time, without its correction.
    TimeMessage reply{kTimeReply, message.sendTime, getRunningTime()};
    send(reply, sender);
    return;
  }
  // After a change of host, late replies from the previous one end here, so they cannot mix into
  // the new host's samples.
  if (isIndependent() || NetworkPeerAddress::compare(sender, m_host) != 0) return;
  (void)addReply(message.sendTime, message.hostTime);
}

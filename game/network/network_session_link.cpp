// The session as the game's messaging link.
#include "network/network_session_link.h"

#include "network/network_message_wire.h"
#include "network/network_session.h"

// Translates between the session's peer list and the peer ids that game messaging uses. Outgoing
// messages have their target id looked up in the session and go to that entry's address; incoming
// ones take the reverse path, through the callback registered here. Nothing is cached, so each
// call sees the session's current list.
NetworkSessionMessagingLink::NetworkSessionMessagingLink(NetworkSession* session, NetworkMessageWire* wire)
    : m_session(session), m_wire(wire) {
  m_wire->setSenderIds(&NetworkSessionMessagingLink::senderId, this);
}

NetworkSessionView NetworkSessionMessagingLink::sessionOf(uint32_t) const {
  NetworkSessionView view;
  view.active = !m_session->isClosed();
  for (uint32_t i = 0; i < m_session->getPeerCount(); ++i) {
    const NetworkSessionPeer& peer = m_session->getPeer(i);
    // Network id 0 becomes peer 1, which keeps 0 free as "none".
    const uint32_t id = peer.networkId + 1;
    view.peers.push_back(id);
    view.devices.push_back(NetworkPeerAddress::key(peer.address));
    // The test for 0 lets the first matching entry win.
    if (peer.isLocal && view.localPeer == 0) view.localPeer = id;
    if (peer.gameHost && view.hostPeer == 0) view.hostPeer = id;
  }
  return view;
}

void NetworkSessionMessagingLink::sendOn(uint32_t, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload,
                                         uint32_t channel, uint32_t deadlineMs) {
  // Undoes the + 1; testing for 0 first avoids a wrap to 0xffffffff.
  const NetworkSessionPeer* peer = to != 0 ? m_session->findPeerById(to - 1) : nullptr;
  // Unknown targets and this device itself are dropped silently.
  if (peer == nullptr || peer->isLocal) return;
  m_wire->send(id, payload.data(), static_cast<uint32_t>(payload.size()), peer->address, channel, deadlineMs);
}

void NetworkSessionMessagingLink::setRaceRunning(bool running) { m_session->setRaceRunning(running); }

uint32_t NetworkSessionMessagingLink::peerOf(const NetworkPeerAddress& address) const {
  for (uint32_t i = 0; i < m_session->getPeerCount(); ++i)
    if (NetworkPeerAddress::equals(m_session->getPeer(i).address, address)) return m_session->getPeer(i).networkId + 1;
  return 0;
}

// A static function because the wire calls it through a plain pointer; self is the link passed to
// setSenderIds.
uint32_t NetworkSessionMessagingLink::senderId(void* self, const NetworkPeerAddress& sender) {
  return static_cast<NetworkSessionMessagingLink*>(self)->peerOf(sender);
}

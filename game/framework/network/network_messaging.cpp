// The loopback session, the message router and sending to the host or to all.
#include "framework/network/network_messaging.h"

#include "base/core/kt_log.h"

#include <algorithm>

namespace {
// Carries game messages between peers and runs the handler registered for each message id. A send
// goes to the link for other peers, while a message for this device reaches the router before the
// call returns. On the loopback hub a send only queues a copy with the receiver; its handler runs
// once pump or deliverQueued drains that queue. The hub and the installed messaging are held as
// plain pointers, so the devices behind them must outlive their use.
NetworkMessaging g_nullMessaging;
NetworkMessaging* g_messaging = &g_nullMessaging;
const NetworkSessionView kNoSession;
} // namespace

bool NetworkSessionView::hasPeer(uint32_t peer) const {
  return peer != 0 && std::find(peers.begin(), peers.end(), peer) != peers.end();
}

uint64_t NetworkSessionView::deviceOf(uint32_t peer) const {
  // Without a device list of matching length the peer id doubles as the key: peers {3, 5} with no
  // devices give 5 for peer 5, with devices {1, 2} they give 2.
  if (devices.size() != peers.size()) return hasPeer(peer) ? peer : 0;
  for (size_t i = 0; peer != 0 && i < peers.size(); ++i)
    if (peers[i] == peer) return devices[i];
  return 0;
}

bool NetworkSessionView::hasDevice(uint64_t device) const {
  // The range check must precede the cast: key 0x100000005 would be cut to 5 and match peer 5.
  if (devices.size() != peers.size()) return device <= UINT32_MAX && hasPeer(static_cast<uint32_t>(device));
  return device != 0 && std::find(devices.begin(), devices.end(), device) != devices.end();
}

KtErrorCode NetworkMessageRouter::registerHandler(uint32_t id, const Handler& handler) {
  KT_FAIL_IF(id > kMaxMessageId || handler.isEmpty(), KtErr::kInvalid, "Network: bad handler for message %u", id);
  // A handler is not replaced in place; unregister the id first.
  KT_FAIL_IF(!m_handlers[id].isEmpty(), KtErr::kAlreadyExists, "Network: message %u has a handler", id);
  m_handlers[id] = handler;
  return 0;
}

void NetworkMessageRouter::unregisterHandler(uint32_t id) {
  if (id <= kMaxMessageId) m_handlers[id] = Handler();
}

bool NetworkMessageRouter::dispatch(const NetworkMessage& message) const {
  // hasHandler also bounds the id, so a message with id 256 or more is dropped before it can index
  // the table.
  if (!hasHandler(message.id)) return false;
  m_handlers[message.id](message);
  return true;
}

NetworkMessaging::NetworkMessaging(LoopbackNetworkHub* hub, uint32_t peer) : m_link(hub), m_peer(peer) {
  if (hub != nullptr) hub->attach(this, peer);
}

NetworkMessaging& NetworkMessaging::get() { return *g_messaging; }

// The pointer is not owned: whoever installs a messaging installs null before destroying it, which
// brings back the null variant.
void NetworkMessaging::install(NetworkMessaging* messaging) { g_messaging = messaging != nullptr ? messaging : &g_nullMessaging; }

NetworkSessionView NetworkMessaging::session() const { return m_link == nullptr ? kNoSession : m_link->sessionOf(m_peer); }

bool NetworkMessaging::isGameHost() const {
  if (m_link == nullptr) return true;
  const NetworkSessionView view = session();
  const uint32_t own = ownPeer(view);
  // While no host is elected hostPeer is 0, and the test of own keeps a device without a peer id
  // from matching it.
  return own != 0 && own == view.hostPeer;
}

void NetworkMessaging::deliverLocal(uint32_t id, const std::vector<uint8_t>& payload) {
  NetworkMessage message;
  message.id = id;
  // This device as the session lists it: game code checks that the host's orders come from the
  // host, its own included (0 offline or before the device is listed).
  message.sender = m_link != nullptr ? ownPeer(session()) : m_peer;
  message.payload = payload;
  (void)m_router.dispatch(message);
}

void NetworkMessaging::sendToHost(uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel,
                                  bool deliverLocally, uint32_t deadlineMs) {
  // Offline every message is this device's own: single-player races rely on it.
  if (m_link == nullptr) return deliverLocal(id, payload);
  const NetworkSessionView view = session();
  // With the session inactive nothing is sent, and the local copy still depends on deliverLocally.
  if (!view.active || isGameHost()) {
    if (deliverLocally) deliverLocal(id, payload);
    return;
  }
  // No game host yet: nobody to send to.
  if (view.hostPeer != 0) m_link->sendOn(ownPeer(view), view.hostPeer, id, payload, channel, deadlineMs);
}

void NetworkMessaging::sendToAll(uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel,
                                 bool deliverLocally) {
  if (m_link == nullptr) return deliverLocal(id, payload);
  const NetworkSessionView view = session();
  const uint32_t own = ownPeer(view);
  if (view.active) {
    for (uint32_t peer : view.peers)
      if (peer != own) m_link->sendOn(own, peer, id, payload, channel, 0);
  }
  if (deliverLocally) deliverLocal(id, payload);
}

void NetworkMessaging::sendToPeer(uint32_t peer, uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel,
                                  bool deliverLocally) {
  if (m_link == nullptr) return deliverLocal(id, payload);
  const NetworkSessionView view = session();
  const uint32_t own = ownPeer(view);
  if (peer == 0 || peer == own) {
    if (deliverLocally) deliverLocal(id, payload);
    return;
  }
  if (view.active) m_link->sendOn(own, peer, id, payload, channel, 0);
}

void NetworkMessaging::deliverQueued() {
  while (!m_queue.empty()) {
    const NetworkMessage message = m_queue.front();
    // Popped before its handler runs, so a handler that calls deliverQueued itself moves on to the
    // next message instead of repeating this one.
    m_queue.pop_front();
    (void)m_router.dispatch(message);
  }
}

void LoopbackNetworkHub::attach(NetworkMessaging* device, uint32_t peer) {
  m_devices.emplace_back(peer, device);
  // A device attached with id 0 gets a place in the hub but none among the peers, and an id
  // already listed is not added twice.
  if (peer != 0 && !m_session.hasPeer(peer)) addPeer(peer);
}

NetworkSessionView LoopbackNetworkHub::sessionOf(uint32_t device) const {
  NetworkSessionView view = m_session;
  view.localPeer = 0;
  // Looked up by device key, which renumber leaves alone: a device attached as 2 and renumbered to
  // 7 still matches key 2 and sees localPeer 7.
  for (size_t i = 0; device != 0 && i < view.devices.size(); ++i)
    if (view.devices[i] == device) view.localPeer = view.peers[i];
  return view;
}

void LoopbackNetworkHub::renumber(uint32_t peer, uint32_t newPeer) {
  for (uint32_t& listed : m_session.peers)
    if (listed == peer) listed = newPeer;
}

void LoopbackNetworkHub::send(uint32_t from, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload) {
  for (auto& device : m_devices) {
    if (device.first != to) continue;
    NetworkMessage message;
    message.id = id;
    message.sender = from;
    message.payload = payload;
    device.second->enqueue(message);
  }
}

void LoopbackNetworkHub::pump() {
  // Handlers may send more: go on until every queue is empty.
  for (bool queued = true; queued;) {
    queued = false;
    for (auto& device : m_devices) device.second->deliverQueued();
    // Checked in a second pass, since a later device's handler may have queued a message for one
    // already drained. The loop ends only when handlers stop sending.
    for (auto& device : m_devices) queued = queued || device.second->hasQueued();
  }
}

void LoopbackNetworkHub::dropPeer(uint32_t peer) {
  // Runs backwards so that an erase does not shift entries still to be visited.
  for (size_t i = m_session.peers.size(); i-- > 0;)
    if (m_session.peers[i] == peer) {
      m_session.peers.erase(m_session.peers.begin() + static_cast<std::ptrdiff_t>(i));
      // Erased at the same index as the peer, because the two lists are paired by position.
      m_session.devices.erase(m_session.devices.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

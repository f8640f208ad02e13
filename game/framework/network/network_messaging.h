// The game's view of a network session: a session with peer ids, a router of handlers by message
// id, and sending to the host, to all or to one peer. A link carries the messages: the session
// over the transport, or the loopback hub on which devices of one process meet. The null variant
// has no link, so everything sent to oneself is delivered locally at once.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>
#include <deque>
#include <vector>

class LoopbackNetworkHub;

// The session's peers as game code sees them: every peer has a u32 id (0: none); one is the host.
struct NetworkSessionView {
  bool active = false;
  uint32_t localPeer = 0;  // 0: no local peer
  uint32_t hostPeer = 0;
  std::vector<uint32_t> peers;  // every peer, the local one included
  // Each peer's device, beside its id: a session that re-forms numbers its peers anew, but a
  // device keeps its key (never 0). A link that names no devices leaves it empty: the ids serve.
  std::vector<uint64_t> devices;

  bool hasPeer(uint32_t peer) const;
  // The peer's device key, 0 when the peer is not listed.
  uint64_t deviceOf(uint32_t peer) const;
  bool hasDevice(uint64_t device) const;
};

// A received message: its id, the sender and the payload bytes.
struct NetworkMessage {
  uint32_t id = 0;
  uint32_t sender = 0;
  std::vector<uint8_t> payload;
};

class NetworkMessageRouter {
public:
  static constexpr uint32_t kMaxMessageId = 255;
  using Handler = KtDelegate<void(const NetworkMessage&)>;

  // 22 for an id above kMaxMessageId or an empty handler; 17 when the id has one already.
  [[nodiscard]] KtErrorCode registerHandler(uint32_t id, const Handler& handler);
  void unregisterHandler(uint32_t id);
  bool hasHandler(uint32_t id) const { return id <= kMaxMessageId && !m_handlers[id].isEmpty(); }
  // Runs the id's handler; a message without one is dropped (false).
  bool dispatch(const NetworkMessage& message) const;

private:
  Handler m_handlers[kMaxMessageId + 1];
};

// Where a device's messages go.
class NetworkMessagingLink {
public:
  virtual ~NetworkMessagingLink() = default;
  // The session as the device of peer sees it (a link of one device ignores peer).
  virtual NetworkSessionView sessionOf(uint32_t peer) const = 0;
  // deadlineMs: 0 for none; a reliable message is not resent once past it.
  virtual void sendOn(uint32_t from, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel,
                      uint32_t deadlineMs) = 0;
  // A race runs over the session from now on, or no longer: a host that leaves mid-race is
  // succeeded at once rather than elected again.
  virtual void setRaceRunning(bool running) { (void)running; }
};

class NetworkMessaging {
public:
  // The null variant: no session.
  NetworkMessaging() = default;
  // A device of the hub under peer id (0: a device without a local peer).
  NetworkMessaging(LoopbackNetworkHub* hub, uint32_t peer);
  // Messages go over the link from now on (null: none). With the link's session closed, only
  // what is asked to be delivered locally runs here.
  void setLink(NetworkMessagingLink* link) { m_link = link; }

  // The process's messaging (the null variant unless installed otherwise).
  static NetworkMessaging& get();
  static void install(NetworkMessaging* messaging);

  NetworkMessageRouter& router() { return m_router; }
  // The session as this device sees it (a copy: the hub's peers may change).
  NetworkSessionView session() const;
  bool isSessionActive() const { return session().active; }
  bool isGameHost() const;
  // Tells the link a race runs over its session, or no longer (nothing without a link).
  void setRaceRunning(bool running) {
    if (m_link != nullptr) m_link->setRaceRunning(running);
  }
  // The local session peer's id, 0 without one (and offline).
  uint32_t localPeerId() const { return session().localPeer; }
  // The session's peers, the local one included; 0 offline.
  uint32_t peerCount() const { return static_cast<uint32_t>(session().peers.size()); }

  // To the host; on the host delivered locally when asked (offline always). deadlineMs as the
  // link's.
  void sendToHost(uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel, bool deliverLocally,
                  uint32_t deadlineMs = 0);
  // To every peer; the local copy only when asked (always when there is no session).
  void sendToAll(uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel, bool deliverLocally);
  // To one peer (0: this device); delivered here when that peer is this device and it is asked
  // for (offline always).
  void sendToPeer(uint32_t peer, uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel, bool deliverLocally);
  // Delivers the messages queued for this device, in arrival order.
  void deliverQueued();
  void enqueue(const NetworkMessage& message) { m_queue.push_back(message); }
  bool hasQueued() const { return !m_queue.empty(); }

private:
  void deliverLocal(uint32_t id, const std::vector<uint8_t>& payload);
  // This device's peer id in the session.
  uint32_t ownPeer(const NetworkSessionView& view) const { return m_peer != 0 ? m_peer : view.localPeer; }

  NetworkMessagingLink* m_link = nullptr;
  uint32_t m_peer = 0;
  NetworkMessageRouter m_router;
  std::deque<NetworkMessage> m_queue;
};

// In-process devices that form one session: messages are queued for their receivers and
// delivered when the hub (or the device) is pumped.
class LoopbackNetworkHub : public NetworkMessagingLink {
public:
  explicit LoopbackNetworkHub(uint32_t hostPeer) { m_session.active = true, m_session.hostPeer = hostPeer; }
  // Joins a device: its peer id joins the session's peers. A device is named by the id it
  // attached with, which is also its device key; renumber gives it another id in the session.
  void attach(NetworkMessaging* device, uint32_t peer);
  const NetworkSessionView& session() const { return m_session; }
  // The session as one device sees it: the shared peers with its own local peer.
  NetworkSessionView sessionOf(uint32_t peer) const override;
  void send(uint32_t from, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload);
  // Every channel is reliable and in order here.
  void sendOn(uint32_t from, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload, uint32_t, uint32_t) override {
    send(from, to, id, payload);
  }
  // Delivers until every queue is empty.
  void pump();
  // Removes a peer from the session as a lost device would be (its device stays attached).
  void dropPeer(uint32_t peer);
  void addPeer(uint32_t peer) { m_session.peers.push_back(peer), m_session.devices.push_back(peer); }
  // The session re-formed: the device listed as peer is listed as newPeer from here on.
  void renumber(uint32_t peer, uint32_t newPeer);
  // Another peer hosts (0: none, as while a session elects a new host).
  void setHost(uint32_t peer) { m_session.hostPeer = peer; }

private:
  NetworkSessionView m_session;
  std::vector<std::pair<uint32_t, NetworkMessaging*>> m_devices;
};

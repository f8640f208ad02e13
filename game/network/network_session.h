// The session: up to four devices that agree on one host. A device alone elects itself host after
// 8 s, two hosts that meet leave the lower address host, clients join and copy the host's peer
// list, and the list freezes while a race runs (locked). Messages 113-120 go over the message
// wire; the lost peers come from the transport.
#pragma once

#include "framework/message_system.h"
#include "network/network_peer_address.h"
#include "network/network_session_peers.h"

#include <cstdint>
#include <vector>

class NetworkTransport;
class NetworkMessageWire;
class NetworkMessageRouter;
struct NetworkMessage;

enum NetworkSessionRole : uint8_t {
  kNetworkSessionDisconnected = 0,  // searching for a host
  kNetworkSessionClient = 1,
  kNetworkSessionHost = 2,
};

class NetworkSession {
public:
  static constexpr uint32_t kMaxPeers = NetworkSessionPeerTable::kMaxPeers;
  static constexpr uint32_t kMaxNeighbours = 4;
  static constexpr uint32_t kUnset = 0xffffffffu;
  static constexpr uint32_t kAnnounceMs = 2000;
  static constexpr uint32_t kJoinRequestMs = 2000;
  static constexpr uint32_t kHostQueryMs = 1000;
  static constexpr uint32_t kHostSilenceMs = 10000;
  static constexpr uint32_t kElectionMs = 8000;
  static constexpr const char* kHostChangedEvent = "NetworkHostChanged";
  static constexpr const char* kSessionChangedEvent = "NetworkSessionChanged";
  using ClockFn = uint32_t (*)(void* context);
  using DebugLineFn = void (*)(void* context, const char* line);

  // Registers 113-120 with the router and, when a bus exists, listens for the transport's lost
  // peers. All three stay the caller's. The first session made is the one get answers.
  NetworkSession(NetworkTransport* transport, NetworkMessageWire* wire, NetworkMessageRouter* router);
  ~NetworkSession();
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;

  static NetworkSession* get();

  // The monotonic clock in milliseconds unless replaced (tests).
  void setClock(ClockFn clock, void* context) { m_clock = clock, m_clockContext = context; }
  void setDebugPrinter(DebugLineFn printer, void* context) { m_printer = printer, m_printerContext = context; }

  void setLocalInfo(const NetworkSessionPeerInfo& info);
  void open(const NetworkPeerAddress* addresses, uint32_t count);
  // notify: a client tells its host it leaves, a host tells its neighbours the session ends.
  void close(bool notify);
  bool isClosed() const { return !m_open; }
  void lock();
  void unlock();
  bool isLocked() const { return m_locked; }
  // A race runs over the session (the game says so, locked or not): a host that leaves is
  // succeeded at once by the racers left, and a quiet one is not timed out (its transport tells
  // when it is gone). Cleared on close.
  void setRaceRunning(bool running) { m_raceRunning = running; }
  bool isRaceRunning() const { return m_raceRunning; }
  void update();
  // The locked list while locked, else the live table.
  uint32_t getPeerCount() const;
  const NetworkSessionPeer& getPeer(uint32_t i) const;
  void setDebugPageVisible(bool visible) { m_debugPage = visible; }

  const NetworkSessionPeer* findLocalPeer() const;
  const NetworkSessionPeer* findPeerById(uint32_t networkId) const;
  const NetworkSessionPeer* findSessionHostPeer() const;
  const NetworkSessionPeer* findGameHostPeer() const;
  bool isLocalPeerSessionHost() const;
  bool isLocalPeerGameHost() const;

  NetworkSessionRole role() const { return m_role; }
  // The followed host, or this device's address while host.
  NetworkPeerAddress hostAddress() const;
  uint32_t neighbourCount() const { return m_neighbourCount; }
  const NetworkPeerAddress& neighbour(uint32_t i) const { return m_neighbours[i]; }
  const NetworkSessionPeerTable& peerTable() const { return m_table; }
  const NetworkSessionLockedList& lockedList() const { return m_lockedList; }
  // Events posted (also without a bus), for tests and debug pages.
  uint32_t hostChanges() const { return m_hostChanges; }
  uint32_t sessionChanges() const { return m_sessionChanges; }

  // One received session message from sender, as the router hands it over (tests, fuzzing).
  void receive(uint32_t id, const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  // The transport lost the peer.
  void onTransportPeerDisconnect(const NetworkPeerAddress& address);

private:
  uint32_t now() const;
  NetworkPeerAddress localAddress() const;
  bool isLocalAddress(const NetworkPeerAddress& address) const;
  void addNeighbour(const NetworkPeerAddress& address);
  void removeNeighbour(const NetworkPeerAddress& address);
  void setRole(NetworkSessionRole role, const NetworkPeerAddress& host);
  // Disconnected with both lists empty, unlocked, asking at the next update.
  void dropToDisconnected();
  // The followed host is gone: while a race runs, the racers left agree on a successor at once,
  // else the session searches and elects as after any loss.
  void loseHost(const NetworkPeerAddress& host, const char* why);
  // False when the race's list (the frozen one while locked) does not name both the host and this device.
  bool succeedHost(const NetworkPeerAddress& host);
  void postChanges();
  void post(const char* event);
  void sendBare(uint32_t id, const NetworkPeerAddress& to, uint32_t channel);
  void sendBytes(uint32_t id, const std::vector<uint8_t>& bytes, const NetworkPeerAddress& to, uint32_t channel);
  void sendNeighbourList(const NetworkPeerAddress& to);
  void sendChannelOpens(const NetworkPeerAddress& to);
  void broadcastDescription();
  void electSelf();

  void onRouted(const NetworkMessage& message);
  void onBusDisconnect(MessageRecord* record);
  void onHostQuery(const NetworkPeerAddress& sender);
  void onHostAnnounce(const NetworkPeerAddress& sender);
  void onNeighbourList(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  void onJoinRequest(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  void onPeerInfoUpdate(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  void onLeave(const NetworkPeerAddress& sender);
  void onDescription(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  void printDebugPage();

  NetworkTransport* m_transport;
  NetworkMessageWire* m_wire;
  NetworkMessageRouter* m_router;
  ClockFn m_clock = nullptr;
  void* m_clockContext = nullptr;
  DebugLineFn m_printer = nullptr;
  void* m_printerContext = nullptr;

  bool m_open = false;
  bool m_locked = false;
  bool m_raceRunning = false;
  // Following a successor this device chose itself: it asks to join until that host describes
  // the session or announces itself; a successor that does not host says so, or stays silent for 10 s.
  bool m_successorUnconfirmed = false;
  uint32_t m_successorSince = 0;
  bool m_debugPage = false;
  NetworkSessionPeerInfo m_localInfo;
  uint32_t m_now = 0;
  NetworkSessionRole m_role = kNetworkSessionDisconnected;
  NetworkPeerAddress m_host;
  uint32_t m_disconnectedSince = 0;
  NetworkPeerAddress m_neighbours[kMaxNeighbours];
  uint32_t m_neighbourCount = 0;
  NetworkSessionPeerTable m_table;
  NetworkSessionLockedList m_lockedList;
  uint32_t m_lastHostQuery = kUnset;
  uint32_t m_lastJoinRequest = kUnset;
  uint32_t m_lastHostAnnounce = kUnset;
  uint32_t m_lastHostHeard = kUnset;
  uint32_t m_hostChanges = 0, m_sessionChanges = 0;
  MessageDelegate m_disconnect;
};

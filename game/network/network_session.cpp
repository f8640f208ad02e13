// The session's host election, joining, the shared peer list, locking and time-outs.
#include "network/network_session.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "network/network_message_wire.h"
#include "network/network_session_messages.h"
#include "network/network_transport.h"

#include <cstdio>
#include <cstring>

namespace M = NetworkSessionMessages;

namespace {
// Points to the first session constructed; a later one does not replace it, and the destructor
// clears it only for that same session.
NetworkSession* g_session = nullptr;


// The transport's disconnect event as it posts it.
struct SessionDisconnectEvent {
  // The header stands first so that onBusDisconnect() can cast the record's pointer to this type
  // once it has checked the size.
  MessageRecord header;
  NetworkPeerAddress address;
};

// Host flags and the local flag are left out: the hosts travel as two indices beside the list, and
// the receiver works out for itself which entry is local.
void sessionToWire(const NetworkSessionPeer& peer, M::WirePeer& out) {
  out.address = peer.address;
  out.networkId = peer.networkId;
  out.index = peer.index;
  out.info = peer.info;
}

// One list of a description back into entries; returns the count kept.
// The wire's peer arrays hold every peer the table can: the clamp below keeps reads inside them.
static_assert(NetworkSession::kMaxPeers <= M::kMaxAddresses);

uint32_t sessionFromWire(const M::WirePeer* wire, uint32_t count, uint32_t sessionHost, uint32_t gameHost,
                         const NetworkPeerAddress& local, NetworkSessionPeer* out) {
  if (count > NetworkSession::kMaxPeers) count = NetworkSession::kMaxPeers;
  for (uint32_t i = 0; i < count; ++i) {
    NetworkSessionPeer& peer = out[i];
    // Resets the entry first, so nothing stays behind from the peer that an earlier description
    // put in this place.
    peer = NetworkSessionPeer{};
    peer.address = wire[i].address;
    peer.networkId = wire[i].networkId;
    peer.index = wire[i].index;
    peer.info = wire[i].info;
    peer.sessionHost = i == sessionHost;
    peer.gameHost = i == gameHost;
    // Each device has to decide this against its own address; the sender's view of it would be
    // wrong here.
    peer.isLocal = NetworkPeerAddress::equals(peer.address, local);
  }
  return count;
}

// Gives the position of the first entry with the asked flag, or kNoIndex when there is none, as
// for an empty locked list.
uint32_t sessionFlagIndex(const NetworkSessionPeer* peers, uint32_t count, bool gameHost) {
  for (uint32_t i = 0; i < count; ++i)
    if (gameHost ? peers[i].gameHost : peers[i].sessionHost) return i;
  return M::kNoIndex;
}

const char* sessionTag(const NetworkSessionPeer& peer) {
  if (peer.sessionHost && peer.gameHost) return "Host";
  if (peer.sessionHost) return "SHost";
  return peer.gameHost ? "GHost" : "Peer";
}
} // namespace

// Routes every session message id to onRouted() and subscribes to the transport's lost peers. A
// failed registration is only logged, and the session goes on without that message.
NetworkSession::NetworkSession(NetworkTransport* transport, NetworkMessageWire* wire, NetworkMessageRouter* router)
    : m_transport(transport), m_wire(wire), m_router(router) {
  if (g_session == nullptr) g_session = this;
  using Handler = NetworkMessageRouter::Handler;
  for (uint32_t id = M::kFirst; id <= M::kLast; ++id) {
    if (m_router->registerHandler(id, Handler::fromMember(this, &NetworkSession::onRouted)) != 0)
      KtLog::warning("Network", "session message %u not registered", id);
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    m_disconnect.callback = MessageDelegate::Callback::fromMember(this, &NetworkSession::onBusDisconnect);
    if (bus->subscribe(NetworkTransport::kPeerDisconnectEvent, &m_disconnect) != 0)
      KtLog::warning("Network", "session does not hear of lost peers");
  }
}

// The handlers hold a pointer to this object, so they are taken off the router before it goes
// away.
NetworkSession::~NetworkSession() {
  for (uint32_t id = M::kFirst; id <= M::kLast; ++id) m_router->unregisterHandler(id);
  if (g_session == this) g_session = nullptr;
}

NetworkSession* NetworkSession::get() { return g_session; }

// A clock set from outside takes precedence over the system's milliseconds, so that all the
// time-outs can follow it.
uint32_t NetworkSession::now() const { return m_clock != nullptr ? m_clock(m_clockContext) : KtClock::milliseconds(); }

// Asked of the transport on each call and not kept, so a changed local address is noticed at the
// next use.
NetworkPeerAddress NetworkSession::localAddress() const {
  NetworkPeerAddress local;
  m_transport->getLocalAddress(local);
  return local;
}

bool NetworkSession::isLocalAddress(const NetworkPeerAddress& address) const {
  return NetworkPeerAddress::equals(address, localAddress());
}

// A host has no entry in m_host, since setRole() clears it, so its own address has to be given
// instead. While disconnected the result is the cleared address.
NetworkPeerAddress NetworkSession::hostAddress() const { return m_role == kNetworkSessionHost ? localAddress() : m_host; }

// Turns down unset addresses, the device's own, repeats and anything beyond the table's size
// without a word, so callers can pass on whatever a message contained.
void NetworkSession::addNeighbour(const NetworkPeerAddress& address) {
  if (!NetworkPeerAddress::isSet(address) || isLocalAddress(address) || m_neighbourCount == kMaxNeighbours) return;
  for (uint32_t i = 0; i < m_neighbourCount; ++i)
    if (NetworkPeerAddress::equals(m_neighbours[i], address)) return;
  m_neighbours[m_neighbourCount++] = address;
}

// Closes the gaps in place and keeps the order; the write position never overtakes the read
// position.
void NetworkSession::removeNeighbour(const NetworkPeerAddress& address) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m_neighbourCount; ++i)
    if (!NetworkPeerAddress::equals(m_neighbours[i], address)) m_neighbours[kept++] = m_neighbours[i];
  m_neighbourCount = kept;
}

// Any event other than the host change counts as a session change. The counters go up even when
// there is no message bus to post to.
void NetworkSession::post(const char* event) {
  if (std::strcmp(event, kHostChangedEvent) == 0) ++m_hostChanges;
  else ++m_sessionChanges;
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record;
    bus->post(&record, event, sizeof(record));
  }
}

// Turns the two lists' change flags into events, so several changes to one list within a call give
// one event. A flag is cleared before its event goes out, so a change made by a listener raises it
// again and is not lost.
void NetworkSession::postChanges() {
  if (m_table.changed) m_table.changed = false, post(kSessionChangedEvent);
  if (m_lockedList.changed) m_lockedList.changed = false, post(kSessionChangedEvent);
}

// The one place that changes the role. It posts the host change itself, while changes to the lists
// wait for postChanges(). A client that moves from one host to another counts as changed although
// its role is the same.
void NetworkSession::setRole(NetworkSessionRole role, const NetworkPeerAddress& host) {
  const bool changed = role != m_role || (role == kNetworkSessionClient && !NetworkPeerAddress::equals(host, m_host));
  // Stamped only on the way out of another role, so dropping again while already disconnected does
  // not put off the election.
  if (role == kNetworkSessionDisconnected && m_role != kNetworkSessionDisconnected) m_disconnectedSince = m_now;
  m_role = role;
  m_host = host;
  // Only a client has a host address; in the other roles m_host is kept cleared.
  if (role != kNetworkSessionClient) NetworkPeerAddress::clear(m_host);
  if (changed) post(kHostChangedEvent);
}

// Goes back to searching with both lists empty and unlocked. The neighbours are kept, since they
// are the ones to ask for a new host, and the unset query time makes the next update() ask them at
// once.
void NetworkSession::dropToDisconnected() {
  setRole(kNetworkSessionDisconnected, NetworkPeerAddress{});
  m_table.clear();
  m_lockedList.clear();
  m_table.changed = m_lockedList.changed = true;
  m_locked = false;
  m_successorUnconfirmed = false;
  m_lastHostQuery = kUnset;
}

// While locked or racing, the remaining peers try to carry on under a successor. In any other
// case, or if that fails, the session is dropped and the search starts again.
void NetworkSession::loseHost(const NetworkPeerAddress& host, const char* why) {
  KtLog::outputArgs("NETWORK", "Session: the host is gone (%s)\n", why);
  if ((m_locked || m_raceRunning) && succeedHost(host)) return;
  dropToDisconnected();
}

// Picks the new host without exchanging messages and rebuilds the table around it. It returns
// false, with nothing changed, when the lost host or this device is not in the list; the caller
// then drops the session.
bool NetworkSession::succeedHost(const NetworkPeerAddress& host) {
  const NetworkPeerAddress local = localAddress();
  NetworkSessionPeer left[kMaxPeers];
  uint32_t count = 0;
  bool hostListed = false, localListed = false;
  // The locked list names the racers if there is one; a race without a lock uses the open table.
  const NetworkSessionPeer* racers = m_locked ? m_lockedList.peers : m_table.peers;
  const uint32_t racerCount = m_locked ? m_lockedList.count : m_table.count;
  for (uint32_t i = 0; i < racerCount; ++i) {
    const NetworkSessionPeer& peer = racers[i];
    if (NetworkPeerAddress::equals(peer.address, host)) {
      hostListed = true;
      continue;
    }
    localListed = localListed || NetworkPeerAddress::equals(peer.address, local);
    // Copied out because both lists are cleared below, before the new table is built from these
    // entries.
    left[count++] = peer;
  }
  if (!hostListed || !localListed) return false;
  // The lowest address hosts: the one that would stay host were two to meet, so every racer
  // names the same successor without a word, and a racer that names another still ends there.
  uint32_t successor = 0;
  for (uint32_t i = 1; i < count; ++i)
    if (NetworkPeerAddress::isLess(left[i].address, left[successor].address)) successor = i;
  // Every racer builds the same table from the same list, ids kept, so the race's view
  // stays whole while the new host's description is on its way. Unlocked: the new host takes
  // joins again, and a racer that missed the departure finds it through the usual search.
  m_locked = false;
  m_lockedList.clear();
  m_table.clear();
  for (uint32_t i = 0; i < count; ++i) {
    NetworkSessionPeer& peer = m_table.peers[i];
    peer = left[i];
    peer.index = i;
    peer.sessionHost = peer.gameHost = i == successor;
    peer.isLocal = NetworkPeerAddress::equals(peer.address, local);
    std::memcpy(m_table.sentNames[i], peer.info.name, NetworkSessionPeerInfo::kNameBytes);
  }
  m_table.count = count;
  // Keeps the ids handed out from now on clear of those the racers brought along.
  m_table.skipListedIds();
  m_table.changed = m_lockedList.changed = true;
  char address[64];
  NetworkPeerAddress::toText(left[successor].address, address, sizeof(address));
  KtLog::outputArgs("NETWORK", "Session: the host left during the race; %s hosts now%s\n", address,
                    m_table.peers[successor].isLocal ? " (this device)" : "");
  // The table is complete at this point, which broadcastDescription() relies on: it sends whatever
  // m_table holds.
  if (m_table.peers[successor].isLocal) {
    setRole(kNetworkSessionHost, NetworkPeerAddress{});
    m_lastHostAnnounce = kUnset;
    broadcastDescription();
  } else {
    setRole(kNetworkSessionClient, left[successor].address);
    // The successor has not been heard yet; counting from now gives it the full silence time
    // before it is given up.
    m_lastHostHeard = m_now;
    // Makes a join request go out at the next update(). The successor's answer is a description,
    // which confirms it.
    m_lastJoinRequest = kUnset;
    m_successorUnconfirmed = true;
    m_successorSince = m_now;
  }
  return true;
}

// All session messages leave through here. An empty buffer is taken for a message that could not
// be encoded: it is logged and nothing is sent.
void NetworkSession::sendBytes(uint32_t id, const std::vector<uint8_t>& bytes, const NetworkPeerAddress& to,
                               uint32_t channel) {
  // The wire frames the id itself; the payload is the message's own bytes, id first.
  if (bytes.empty()) {
    KtLog::warning("Network", "session message %u does not fit", id);
    return;
  }
  m_wire->send(id, bytes.data(), static_cast<uint32_t>(bytes.size()), to, channel, 0);
}

void NetworkSession::sendBare(uint32_t id, const NetworkPeerAddress& to, uint32_t channel) {
  M::Bare message{id};
  sendBytes(id, M::toBytes(&message, M::schemaOf(id)), to, channel);
}

// An empty list has a meaning of its own to the receiver: when it comes from the current host,
// onNeighbourList() takes it as the end of the session.
void NetworkSession::sendNeighbourList(const NetworkPeerAddress& to) {
  M::NeighbourList message;
  for (uint32_t i = 0; i < m_neighbourCount; ++i) message.storage[i] = m_neighbours[i];
  message.addresses.count = static_cast<uint16_t>(m_neighbourCount);
  sendBytes(M::kNeighbourList, M::toBytes(&message, M::schemaOf(M::kNeighbourList)), to, 0);
}

// Sends eight bare messages, one on each of the channels 2 to 9. The receiver does nothing with
// their content.
void NetworkSession::sendChannelOpens(const NetworkPeerAddress& to) {
  for (uint32_t channel = 2; channel <= 9; ++channel) sendBare(M::kChannelOpen, to, channel);
}

// Sends the complete state each time, both lists with their host indices and the lock, so a
// receiver needs no earlier description to make sense of it. The message is encoded once and goes
// to the peers in the open table; one that was just removed does not get it.
void NetworkSession::broadcastDescription() {
  M::Description message;
  message.peerCount = m_table.count;
  for (uint32_t i = 0; i < m_table.count; ++i) sessionToWire(m_table.peers[i], message.peers[i]);
  message.sessionHostIndex = sessionFlagIndex(m_table.peers, m_table.count, false);
  message.gameHostIndex = sessionFlagIndex(m_table.peers, m_table.count, true);
  message.lockedCount = m_lockedList.count;
  for (uint32_t i = 0; i < m_lockedList.count; ++i) sessionToWire(m_lockedList.peers[i], message.lockedPeers[i]);
  message.lockedSessionHostIndex = sessionFlagIndex(m_lockedList.peers, m_lockedList.count, false);
  message.lockedGameHostIndex = sessionFlagIndex(m_lockedList.peers, m_lockedList.count, true);
  message.locked = m_locked ? 1 : 0;
  const std::vector<uint8_t> bytes = M::toBytes(&message, M::schemaOf(M::kDescription));
  for (uint32_t i = 0; i < m_table.count; ++i)
    if (!isLocalAddress(m_table.peers[i].address)) sendBytes(M::kDescription, bytes, m_table.peers[i].address, 5);
}

// Starts a session with this device as its only peer, holding both host flags. The unset announce
// time lets the next update() tell the neighbours without delay.
void NetworkSession::electSelf() {
  setRole(kNetworkSessionHost, NetworkPeerAddress{});
  m_table.clear();
  const NetworkPeerAddress local = localAddress();
  (void)m_table.addPeer(local, true, true, m_localInfo, local);
  m_table.changed = true;
  m_lastHostAnnounce = kUnset;
}

// Unchanged info sends nothing. New info is stored even while the session is closed or this device
// is not yet listed, because the next join request or election takes it from m_localInfo.
void NetworkSession::setLocalInfo(const NetworkSessionPeerInfo& info) {
  if (NetworkSessionPeerInfo::equals(info, m_localInfo)) return;
  m_localInfo = info;
  const NetworkPeerAddress local = localAddress();
  if (!m_open || m_table.find(local) < 0) return;
  M::Info message{M::kPeerInfoUpdate, info};
  const std::vector<uint8_t> bytes = M::toBytes(&message, M::schemaOf(M::kPeerInfoUpdate));
  // The host runs its own change through the handler for other peers' updates, with the same
  // bytes, so the name rule and the broadcast apply to it too. It calls the handler directly
  // because receive() turns away the device's own address, and so it must post the changes itself.
  if (m_role == kNetworkSessionHost) onPeerInfoUpdate(bytes, local), postChanges();
  else if (m_role == kNetworkSessionClient) sendBytes(M::kPeerInfoUpdate, bytes, m_host, 5);
}

// On an open session this only adds the addresses as neighbours; the running session is left
// alone.
void NetworkSession::open(const NetworkPeerAddress* addresses, uint32_t count) {
  for (uint32_t i = 0; addresses != nullptr && i < count; ++i) addNeighbour(addresses[i]);
  if (m_open) return;
  m_open = true;
  m_locked = false;
  m_now = now();
  setRole(kNetworkSessionDisconnected, NetworkPeerAddress{});
  // Set here as well because setRole() stamps it only when leaving another role. A session
  // reopened after close() is already disconnected and would otherwise count its election time
  // from long ago.
  m_disconnectedSince = m_now;
  m_table.clear();
  m_lockedList.clear();
  m_table.changed = m_lockedList.changed = true;
  m_lastHostQuery = m_lastJoinRequest = m_lastHostAnnounce = m_lastHostHeard = kUnset;
  postChanges();
}

// The farewells go out first, while the host address and the neighbours are still known. A client
// tells its host that it leaves; a host sends each neighbour an empty list, which its clients read
// as the end of the session.
void NetworkSession::close(bool notify) {
  if (!m_open) return;
  if (notify && m_role == kNetworkSessionClient) sendBare(M::kLeave, m_host, 0);
  if (notify && m_role == kNetworkSessionHost) {
    M::NeighbourList empty;
    const std::vector<uint8_t> bytes = M::toBytes(&empty, M::schemaOf(M::kNeighbourList));
    for (uint32_t i = 0; i < m_neighbourCount; ++i) sendBytes(M::kNeighbourList, bytes, m_neighbours[i], 0);
  }
  m_open = false;
  m_raceRunning = false;
  // Unlike a mere loss of the host, closing forgets the neighbours, so the next open() starts from
  // the addresses it is given.
  m_neighbourCount = 0;
  dropToDisconnected();
  postChanges();
}

// Freezes the present table as the list of racers, after which getPeer() and the searches read
// that copy. While locked, the session ignores host queries, announcements and join requests. The
// copy is made before the broadcast, which sends it along.
void NetworkSession::lock() {
  if (m_role != kNetworkSessionHost || m_locked) return;
  m_locked = true;
  m_lockedList.count = m_table.count;
  for (uint32_t i = 0; i < m_table.count; ++i) m_lockedList.peers[i] = m_table.peers[i];
  broadcastDescription();
  m_table.changed = m_lockedList.changed = true;
  postChanges();
}

// The readers switch back to the open table. The locked list keeps its entries; with the lock off,
// getPeer() no longer looks at them.
void NetworkSession::unlock() {
  if (m_role != kNetworkSessionHost || !m_locked) return;
  m_locked = false;
  broadcastDescription();
  m_table.changed = true;
  postChanges();
}

uint32_t NetworkSession::getPeerCount() const { return m_locked ? m_lockedList.count : m_table.count; }

// The index must be below getPeerCount() and is not checked. Both choose their list by the lock,
// so an index taken before a lock or unlock may mean another peer afterwards. The reference points
// into the list itself and its content changes with the next description.
const NetworkSessionPeer& NetworkSession::getPeer(uint32_t i) const {
  return m_locked ? m_lockedList.peers[i] : m_table.peers[i];
}

// Null until this device is listed, for instance while it searches for a host or waits for its
// join to be answered.
const NetworkSessionPeer* NetworkSession::findLocalPeer() const {
  for (uint32_t i = 0; i < getPeerCount(); ++i)
    if (getPeer(i).isLocal) return &getPeer(i);
  return nullptr;
}

const NetworkSessionPeer* NetworkSession::findPeerById(uint32_t networkId) const {
  for (uint32_t i = 0; i < getPeerCount(); ++i)
    if (getPeer(i).networkId == networkId) return &getPeer(i);
  return nullptr;
}

const NetworkSessionPeer* NetworkSession::findSessionHostPeer() const {
  for (uint32_t i = 0; i < getPeerCount(); ++i)
    if (getPeer(i).sessionHost) return &getPeer(i);
  return nullptr;
}

const NetworkSessionPeer* NetworkSession::findGameHostPeer() const {
  for (uint32_t i = 0; i < getPeerCount(); ++i)
    if (getPeer(i).gameHost) return &getPeer(i);
  return nullptr;
}

bool NetworkSession::isLocalPeerSessionHost() const {
  const NetworkSessionPeer* local = findLocalPeer();
  return local != nullptr && local->sessionHost;
}

// False as well when this device is not in the list, so a device that is still joining does not
// act as host.
bool NetworkSession::isLocalPeerGameHost() const {
  const NetworkSessionPeer* local = findLocalPeer();
  return local != nullptr && local->gameHost;
}

// Runs the timers of the current role: a host announces itself, a client watches its host and asks
// to join, and a disconnected device searches and at last elects itself. An unset time means that
// the action is due at once.
void NetworkSession::update() {
  // Read once so that every timer in this call measures against the same moment; the handlers
  // between updates use this value too.
  m_now = now();
  if (m_debugPage) printDebugPage();
  if (!m_open) return;
  if (m_role == kNetworkSessionHost) {
    if (!m_locked && (m_lastHostAnnounce == kUnset || m_now - m_lastHostAnnounce > kAnnounceMs)) {
      for (uint32_t i = 0; i < m_neighbourCount; ++i) sendBare(M::kHostAnnounce, m_neighbours[i], 0);
      m_lastHostAnnounce = m_now;
    }
  } else if (m_role == kNetworkSessionClient) {
    // While a race runs the host's announcements may all be lost among its many packets (at 40%
    // loss five in a row now and then): its transport's silence and closed socket tell instead.
    // A host whose announcements are lost while its other packets still arrive is there.
    if (!m_locked && !m_raceRunning && m_now - m_lastHostHeard > kHostSilenceMs &&
        m_transport->silenceOf(m_host) > kHostSilenceMs)
      dropToDisconnected();
    // A successor is timed separately because the check above is skipped during a race. Without
    // this, racers could wait on a device that never took over.
    if (m_successorUnconfirmed && m_now - m_successorSince > kHostSilenceMs) dropToDisconnected();
    // The role is tested again since either check above may just have dropped the session.
    // Requests repeat until a description lists this device. With an unconfirmed successor they go
    // out although the device is already listed, to draw a description from it.
    if (m_role == kNetworkSessionClient && (m_table.find(localAddress()) < 0 || m_successorUnconfirmed) &&
        (m_lastJoinRequest == kUnset || m_now - m_lastJoinRequest > kJoinRequestMs)) {
      M::Info message{M::kJoinRequest, m_localInfo};
      sendBytes(M::kJoinRequest, M::toBytes(&message, M::schemaOf(M::kJoinRequest)), m_host, 0);
      m_lastJoinRequest = m_now;
    }
  } else {
    // No host was found within the election time, so this device becomes one. If others did the
    // same, onHostAnnounce() settles which of them stays host.
    if (m_now - m_disconnectedSince > kElectionMs) electSelf();
    // electSelf() may have changed the role a line earlier, and a host has no need to ask for one.
    if (m_role == kNetworkSessionDisconnected && (m_lastHostQuery == kUnset || m_now - m_lastHostQuery > kHostQueryMs)) {
      for (uint32_t i = 0; i < m_neighbourCount; ++i) sendBare(M::kHostQuery, m_neighbours[i], 0);
      m_lastHostQuery = m_now;
    }
  }
  postChanges();
}

// The sender's address comes from the wire and not from the payload, so a message cannot name
// another sender in its own bytes.
void NetworkSession::onRouted(const NetworkMessage& message) { receive(message.id, message.payload, m_wire->currentSender()); }

void NetworkSession::onBusDisconnect(MessageRecord* record) {
  // The size is checked before the cast, so the address is read only from a record large enough to
  // hold it.
  if (record == nullptr || record->size < sizeof(SessionDisconnectEvent)) return;
  onTransportPeerDisconnect(reinterpret_cast<const SessionDisconnectEvent*>(record)->address);
}

// Every routed message passes this gate. The changes are posted after the handler has finished, so
// listeners find the lists complete.
void NetworkSession::receive(uint32_t id, const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  // A device never sends itself session messages: one claiming to, could make a host drop itself.
  if (!m_open || isLocalAddress(sender)) return;
  switch (id) {
  case M::kHostQuery: onHostQuery(sender); break;
  case M::kHostAnnounce: onHostAnnounce(sender); break;
  case M::kNeighbourList: onNeighbourList(payload, sender); break;
  case M::kJoinRequest: onJoinRequest(payload, sender); break;
  case M::kPeerInfoUpdate: onPeerInfoUpdate(payload, sender); break;
  case M::kLeave: onLeave(sender); break;
  case M::kDescription: onDescription(payload, sender); break;
  default: break;  // 120 only opens the channels
  }
  postChanges();
}

// Someone is looking for a host. A host answers with its announcement; any other device passes on
// its neighbours, through which the asker may reach one.
void NetworkSession::onHostQuery(const NetworkPeerAddress& sender) {
  if (m_locked) return;
  addNeighbour(sender);
  if (m_role == kNetworkSessionHost) sendBare(M::kHostAnnounce, sender, 0);
  else sendNeighbourList(sender);
}

void NetworkSession::onHostAnnounce(const NetworkPeerAddress& sender) {
  if (m_locked) return;
  addNeighbour(sender);
  m_lastHostHeard = m_now;
  if (m_role == kNetworkSessionClient && NetworkPeerAddress::equals(sender, m_host)) {
    m_successorUnconfirmed = false;  // only a host announces itself
    return;
  }
  // Settles a meeting of two hosts. If A has the lower address and hears B, it stays host and
  // answers with its own announcement; B then hears A, fails this test and goes on to become A's
  // client.
  if (m_role == kNetworkSessionHost && NetworkPeerAddress::isLess(localAddress(), sender)) {
    sendBare(M::kHostAnnounce, sender, 0);
    return;
  }
  // The lower address stays host; a client follows the host it heard last.
  m_table.clear();
  m_table.changed = true;
  setRole(kNetworkSessionClient, sender);
  // The join request is due at the next update() instead of after the waiting time left from an
  // earlier host.
  m_lastJoinRequest = kUnset;
}

// Addresses are welcome from any sender and widen the search. Only a list from the current host
// says something about the session, which is why the role and sender are tested after the
// addresses are taken.
void NetworkSession::onNeighbourList(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  M::NeighbourList message;
  if (!M::fromBytes(payload, &message, M::schemaOf(M::kNeighbourList), M::kNeighbourList)) return;
  addNeighbour(sender);
  // The count comes from the message, so it is also held to the size of the storage.
  for (uint32_t i = 0; i < message.addresses.count && i < M::kMaxAddresses; ++i) addNeighbour(message.storage[i]);
  if (m_role != kNetworkSessionClient || !NetworkPeerAddress::equals(sender, m_host)) return;
  // An empty list is the host ending the session; a list is the answer of a peer that does not
  // host (a successor that never took over): search as after any loss.
  if (message.addresses.count == 0) loseHost(sender, "it ended the session");
  else dropToDisconnected();
}

// A device that is not host answers with its neighbours. To a client that took it for its host,
// that list is the sign to search again.
void NetworkSession::onJoinRequest(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  if (m_locked) return;
  if (m_role != kNetworkSessionHost) {
    sendNeighbourList(sender);
    return;
  }
  M::Info message;
  if (!M::fromBytes(payload, &message, M::schemaOf(M::kJoinRequest), M::kJoinRequest)) return;
  (void)m_table.addPeer(sender, false, false, message.info, localAddress());
  // The description shows the newcomer that it is listed, which stops its join requests, and it
  // brings the other peers up to date with the same message.
  broadcastDescription();
  sendChannelOpens(sender);
  m_table.changed = m_lockedList.changed = true;
}

void NetworkSession::onPeerInfoUpdate(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  if (m_role != kNetworkSessionHost) return;
  M::Info message;
  if (!M::fromBytes(payload, &message, M::schemaOf(M::kPeerInfoUpdate), M::kPeerInfoUpdate)) return;
  // The display name stays: it was told apart from the others when the peer joined.
  const auto replace = [&](NetworkSessionPeer& peer) {
    // The name is saved around the assignment because replacing the info as a whole would
    // overwrite it too.
    char name[NetworkSessionPeerInfo::kNameBytes];
    std::memcpy(name, peer.info.name, sizeof(name));
    peer.info = message.info;
    std::memcpy(peer.info.name, name, sizeof(name));
  };
  const int32_t at = m_table.find(sender);
  if (at >= 0) replace(m_table.peers[at]), m_table.changed = true;
  // The locked list is a copy made by lock(), so it needs the same change, or the racers would go
  // on showing the old info.
  for (uint32_t i = 0; i < m_lockedList.count; ++i)
    if (NetworkPeerAddress::equals(m_lockedList.peers[i].address, sender)) replace(m_lockedList.peers[i]), m_lockedList.changed = true;
  broadcastDescription();
}

// The peer is taken off both lists, so it is gone from a locked race too. It stays a neighbour, as
// it may still be reachable.
void NetworkSession::onLeave(const NetworkPeerAddress& sender) {
  if (m_role != kNetworkSessionHost) return;
  (void)m_table.removePeer(sender);
  (void)m_lockedList.remove(sender);
  broadcastDescription();
}

// Takes over the host's state as a whole. Descriptions from anyone but the current host are
// ignored, so a former host's late message cannot bring back its lists.
void NetworkSession::onDescription(const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender) {
  if (m_role != kNetworkSessionClient || !NetworkPeerAddress::equals(sender, m_host)) return;
  M::Description message;
  // Decoded into a local message first: one that cannot be read leaves the present lists as they
  // are.
  if (!M::fromBytes(payload, &message, M::schemaOf(M::kDescription), M::kDescription)) return;
  const NetworkPeerAddress local = localAddress();
  m_table.count = sessionFromWire(message.peers, message.peerCount, message.sessionHostIndex, message.gameHostIndex,
                                  local, m_table.peers);
  // The names as sent are kept beside the entries, as succeedHost() also does, so both ways of
  // filling the table leave it in the same state.
  for (uint32_t i = 0; i < m_table.count; ++i) std::memcpy(m_table.sentNames[i], m_table.peers[i].info.name, NetworkSessionPeerInfo::kNameBytes);
  m_lockedList.count = sessionFromWire(message.lockedPeers, message.lockedCount, message.lockedSessionHostIndex,
                                       message.lockedGameHostIndex, local, m_lockedList.peers);
  m_locked = message.locked != 0;
  m_successorUnconfirmed = false;
  m_table.changed = m_lockedList.changed = true;
  // Fresh ids, should this device become host.
  m_table.skipListedIds();
  // Both lists are gone through so that this device knows and contacts every peer directly and not
  // just the host. Those contacts are what it falls back on when the host is lost.
  for (uint32_t list = 0; list < 2; ++list) {
    const NetworkSessionPeer* peers = list == 0 ? m_table.peers : m_lockedList.peers;
    const uint32_t count = list == 0 ? m_table.count : m_lockedList.count;
    for (uint32_t i = 0; i < count; ++i) {
      addNeighbour(peers[i].address);
      if (!NetworkPeerAddress::equals(peers[i].address, local)) sendChannelOpens(peers[i].address);
    }
  }
}

// The wire forgets the sender even when the session is closed. A lost peer that is neither this
// client's host nor handled as host here leaves only the neighbour list; the client waits for the
// host's description to drop it from the table.
void NetworkSession::onTransportPeerDisconnect(const NetworkPeerAddress& address) {
  m_wire->dropSender(address);
  if (!m_open || isLocalAddress(address)) return;
  // Removed before the role is looked at, so a search that starts below does not ask the lost
  // device.
  removeNeighbour(address);
  if (m_role == kNetworkSessionHost) {
    (void)m_table.removePeer(address);
    (void)m_lockedList.remove(address);
    broadcastDescription();
  } else if (m_role == kNetworkSessionClient && NetworkPeerAddress::equals(address, m_host)) {
    loseHost(address, "its transport lost it");
  }
  postChanges();
}

void NetworkSession::printDebugPage() {
  if (m_printer == nullptr) return;
  // Indexed by the role's value, so the texts must stay in the order of the role's enumerators.
  static const char* const kRoles[] = {"Disconnected", "Client", "Host"};
  char line[256], address[64];
  m_printer(m_printerContext, "Network Session");
  std::snprintf(line, sizeof(line), "Role: %s", kRoles[m_role]);
  m_printer(m_printerContext, line);
  std::snprintf(line, sizeof(line), "Locked: %s", m_locked ? "Yes" : "No");
  m_printer(m_printerContext, line);
  m_printer(m_printerContext, "Session:");
  for (uint32_t i = 0; i < m_table.count; ++i) {
    const NetworkSessionPeer& peer = m_table.peers[i];
    NetworkPeerAddress::toText(peer.address, address, sizeof(address));
    std::snprintf(line, sizeof(line), "%32s: %4u %2u %32s %s %s", address, peer.networkId, peer.index, peer.info.name,
                  sessionTag(peer), peer.isLocal ? "Local" : "");
    m_printer(m_printerContext, line);
  }
  m_printer(m_printerContext, "Locked Session:");
  // Printed even when unlocked: after unlock() the old racers still show here until the list is
  // cleared or replaced.
  for (uint32_t i = 0; i < m_lockedList.count; ++i) {
    const NetworkSessionPeer& peer = m_lockedList.peers[i];
    NetworkPeerAddress::toText(peer.address, address, sizeof(address));
    std::snprintf(line, sizeof(line), "%32s:    %4u %2u %s %s", address, peer.networkId, peer.index, sessionTag(peer),
                  peer.isLocal ? "Local" : "");
    m_printer(m_printerContext, line);
  }
  m_printer(m_printerContext, "Neighbours:");
  for (uint32_t i = 0; i < m_neighbourCount; ++i) {
    NetworkPeerAddress::toText(m_neighbours[i], address, sizeof(address));
    std::snprintf(line, sizeof(line), "%32s", address);
    m_printer(m_printerContext, line);
  }
}

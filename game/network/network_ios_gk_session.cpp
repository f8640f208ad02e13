// The peer-session device over the host's peer sessions.
#include "network/network_ios_gk_session.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_string.h"
#include "framework/message_system.h"
#include "platform/host/kt_peer_session.h"

#include <atomic>
#include <cstring>

namespace {
// Keeps a table of peers, each with its own receive queue, over one host session. Starting only
// notes that a picker is wanted; the network thread's pump then opens the session and marks the
// slots from the connected list, and the game thread's update removes lost slots and posts the
// events. Arriving data waits in its sender's queue until receive takes it out. The methods share
// one mutex and call each other while holding it, so it has to allow repeated locking by the same
// thread.
constexpr uint32_t kHashSeed = 5381;
constexpr uint32_t kHashMultiplier = 33;
} // namespace

uint32_t network::getDeveloperIdHash(KtConfigStore* config) {
  uint32_t id = 0;
  if (config != nullptr) (void)config->getUnsigned("Network.DeveloperID", id, 0);
  uint32_t hash = kHashSeed;
  // Shifting takes the lowest byte first whatever the machine's byte order, and the product wraps
  // at 32 bits. An id of 0 still runs four rounds, 5381 * 33 = 177573 after the first, and ends at
  // 0x7c5d0f85.
  for (uint32_t i = 0; i < 4; ++i) hash = hash * kHashMultiplier + ((id >> (8 * i)) & 0xFF);
  return hash;
}

namespace {
// Atomic because get reads it without the mutex.
std::atomic<NetworkIOSGKSessionImplementation*> g_device{nullptr};
} // namespace

NetworkIOSGKSessionImplementation* NetworkIOSGKSessionImplementation::get() { return g_device.load(); }

NetworkIOSGKSessionImplementation::NetworkIOSGKSessionImplementation(KtPeerSession* session, const char* bundleId,
                                                                     KtConfigStore* config)
    : m_session(session), m_config(config), m_peers(new PeerData[kMaxPeers]) {
  // The exchange succeeds only while no device is registered, so a second instance leaves the
  // first in place. The destructor uses the same test to clear only its own registration.
  NetworkIOSGKSessionImplementation* none = nullptr;
  (void)g_device.compare_exchange_strong(none, this);
  (void)KtString::copyBounded(m_bundleId, bundleId != nullptr ? bundleId : "", sizeof(m_bundleId));
  if (m_session != nullptr) {
    // The handler captures this, so the session must not deliver after the device is gone; the
    // destructor deletes the session for that reason too.
    m_session->setDataHandler(
        [this](const uint8_t* data, uint32_t length, const char* peerId) { onDataReceived(data, length, peerId); });
  }
}

NetworkIOSGKSessionImplementation::~NetworkIOSGKSessionImplementation() {
  NetworkIOSGKSessionImplementation* self = this;
  (void)g_device.compare_exchange_strong(self, nullptr);
  // Closes an open session before it is deleted. Called from a destructor, this runs this class's
  // stop even if a subclass overrides it.
  stop();
  delete m_session;
  delete[] m_peers;
}

void NetworkIOSGKSessionImplementation::start() {
  KtMutexLock lock(m_mutex);
  if (m_started) return;
  // Read at start, not at construction: a changed developer id takes effect after a stop and a new
  // start, and before the first start the session id ends in 00000000.
  m_developerIdHash = network::getDeveloperIdHash(m_config);
  m_pickerWanted = true;
  m_started = true;
}

void NetworkIOSGKSessionImplementation::stop() {
  KtMutexLock lock(m_mutex);
  if (!m_started) return;
  if (m_session != nullptr && m_sessionOpen) m_session->close();
  m_sessionOpen = false;
  m_pickerWanted = false;
  // With the table emptied here, update finds no lost slots, so a deliberate stop posts no event
  // for them.
  m_peerCount = 0;
  m_started = false;
}

bool NetworkIOSGKSessionImplementation::isStarted() {
  KtMutexLock lock(m_mutex);
  return m_started;
}

void NetworkIOSGKSessionImplementation::refuseConnections() {
  KtMutexLock lock(m_mutex);
  m_connectionsRefused = true;
}

void NetworkIOSGKSessionImplementation::acceptConnections() {
  KtMutexLock lock(m_mutex);
  m_connectionsRefused = false;
}

bool NetworkIOSGKSessionImplementation::isRefusingConnections() {
  KtMutexLock lock(m_mutex);
  return m_connectionsRefused;
}

void NetworkIOSGKSessionImplementation::getSessionId(char* out, size_t size) {
  KtMutexLock lock(m_mutex);
  (void)KtString::format(out, size, "%s.%08x", m_bundleId, m_developerIdHash);
}

void NetworkIOSGKSessionImplementation::showPeerPicker() {
  KtMutexLock lock(m_mutex);
  if (!m_pickerWanted) return;
  // Cleared before the attempt, so a failed open is not repeated at every pump. Another try needs
  // stop and then start, since start does nothing while started.
  m_pickerWanted = false;
  // Room for the 63 characters m_bundleId can hold, a dot, eight hex digits and the terminator: 73
  // bytes.
  char sessionId[96];
  getSessionId(sessionId, sizeof(sessionId));
  m_sessionOpen = m_session != nullptr && m_session->open(sessionId);
  if (!m_sessionOpen) m_pickerCancelled = true;  // the user backed out of the picker
}

void NetworkIOSGKSessionImplementation::pumpPeers() {
  KtMutexLock lock(m_mutex);
  // The host has no picker view to wait on: the pick happens at the network thread's pump.
  if (m_pickerWanted) showPeerPicker();
  if (m_session == nullptr || !m_sessionOpen) return;
  m_session->pump(static_cast<uint32_t>(KtClock::ticks() / 1000000ull));
  char ids[KtPeerSession::kMaxPeers][KtPeerSession::kIdBytes];
  const uint32_t connected = m_session->connectedPeers(ids, KtPeerSession::kMaxPeers);
  // Every slot is first marked lost, then those still in the connected list are marked connected
  // again. The lock is held throughout, so update never sees the state in between. What stays lost
  // is left for update to remove.
  for (uint32_t i = 0; i < m_peerCount; ++i) m_peers[i].state = kDisconnected;
  for (uint32_t c = 0; c < connected; ++c) {
    PeerData* slot = nullptr;
    for (uint32_t i = 0; i < m_peerCount && slot == nullptr; ++i) {
      if (std::strncmp(m_peers[i].peerId, ids[c], kIdBytes) == 0) slot = &m_peers[i];
    }
    if (slot == nullptr) {
      if (m_peerCount == kMaxPeers) continue;  // a seventeenth peer is ignored
      slot = &m_peers[m_peerCount++];
      (void)KtString::copyBounded(slot->peerId, ids[c], kIdBytes);
      // update removes slots by shifting and lowering the count, so a reused slot can still hold
      // another peer's queue and counters.
      slot->available = false;
      slot->receiveFill = 0;
      slot->datagramsReceived = 0;
    }
    slot->state = kConnected;
  }
}

void NetworkIOSGKSessionImplementation::update() {
  bool cancelled = false, removed = false;
  {
    KtMutexLock lock(m_mutex);
    if (m_debugVisible && m_debugPrinter != nullptr) printDebugPage();
    cancelled = m_pickerCancelled;
    m_pickerCancelled = false;
    for (uint32_t i = 0; i < m_peerCount; ++i) {
      // With A, B and C in the table and A and B lost, removing A moves B to slot 0 while the loop
      // goes on to slot 1. B is then removed by the next update, which posts its own event; lost
      // slots that are not neighbours share one.
      if (m_peers[i].state != kDisconnected) continue;
      // the slot moved into this place is looked at on the next update
      for (uint32_t k = i; k + 1 < m_peerCount; ++k) {
        PeerData& to = m_peers[k];
        const PeerData& from = m_peers[k + 1];
        std::memcpy(to.peerId, from.peerId, kIdBytes);
        to.available = from.available, to.state = from.state;
        to.receiveFill = from.receiveFill, to.datagramsReceived = from.datagramsReceived;
        // Only the filled part of the queue is moved; bytes beyond receiveFill are never read.
        std::memcpy(to.receiveBuffer, from.receiveBuffer, from.receiveFill);
      }
      --m_peerCount;
      removed = true;
    }
  }
  // The block above has released the mutex, so this method does not hold it while posting. The
  // cancelled flag is already cleared, so without a bus it is not reported later.
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  // The payload follows the header directly, and the posted size covers both.
  struct {
    MessageRecord header;
    uint8_t payload[4];
  } event;
  if (cancelled) {
    std::memset(event.payload, 0, sizeof(event.payload));
    event.payload[0] = 1;
    bus->post(&event.header, kPeerDisconnectEvent, sizeof(event));
  }
  if (removed) {
    std::memset(event.payload, 0, sizeof(event.payload));
    bus->post(&event.header, kPeerDisconnectEvent, sizeof(event));
  }
}

void NetworkIOSGKSessionImplementation::send(const char* peerId, const void* data, uint32_t length) {
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < m_peerCount; ++i) {
    if (std::strncmp(m_peers[i].peerId, peerId, kIdBytes) != 0) continue;
    // A datagram for a lost or unknown peer is dropped, and the caller is not told.
    if (m_peers[i].state == kConnected && m_session != nullptr) m_session->sendUnreliable(m_peers[i].peerId, data, length);
    return;
  }
}

bool NetworkIOSGKSessionImplementation::receive(char* peerId, void* buffer, uint32_t& size) {
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < m_peerCount; ++i) {
    PeerData& peer = m_peers[i];
    // Datagrams are queued whole with their length, so fewer than 4 bytes means an empty queue. An
    // empty datagram takes exactly 4 and is returned with size 0.
    if (peer.receiveFill < 4) continue;
    uint32_t length = 0;
    std::memcpy(&length, peer.receiveBuffer, 4);
    if (length > size) continue;  // stays at the head; other peers still deliver
    std::memcpy(buffer, peer.receiveBuffer + 4, length);
    size = length;
    std::memcpy(peerId, peer.peerId, kIdBytes);
    const uint32_t taken = 4 + length;
    // Moves the rest to the front. With datagrams of 10 and 20 bytes queued the fill is 38; taking
    // the first removes 14 and moves 24.
    std::memmove(peer.receiveBuffer, peer.receiveBuffer + taken, peer.receiveFill - taken);
    peer.receiveFill -= taken;
    return true;
  }
  return false;
}

void NetworkIOSGKSessionImplementation::onDataReceived(const uint8_t* data, uint32_t length, const char* peerId) {
  KtMutexLock lock(m_mutex);
  // Data from a sender that pumpPeers has not yet given a slot matches nothing and is dropped.
  for (uint32_t i = 0; i < m_peerCount; ++i) {
    PeerData& peer = m_peers[i];
    if (std::strncmp(peer.peerId, peerId, kIdBytes) != 0) continue;
    ++peer.datagramsReceived;
    // The first test keeps the sum in the second from wrapping for a huge length. An empty queue
    // takes at most 8188 bytes, and dropped datagrams are counted above as well.
    if (length > kQueueBytes - 4 || peer.receiveFill + 4 + length > kQueueBytes) return;  // no room: dropped
    std::memcpy(peer.receiveBuffer + peer.receiveFill, &length, 4);
    std::memcpy(peer.receiveBuffer + peer.receiveFill + 4, data, length);
    peer.receiveFill += 4 + length;
    return;
  }
}

uint32_t NetworkIOSGKSessionImplementation::getConnectedPeerCount() {
  KtMutexLock lock(m_mutex);
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_peerCount; ++i) n += m_peers[i].state == kConnected;
  return n;
}

uint32_t NetworkIOSGKSessionImplementation::getPeerCount() {
  KtMutexLock lock(m_mutex);
  return m_peerCount;
}

void NetworkIOSGKSessionImplementation::getLocalPeerId(char* out) {
  KtMutexLock lock(m_mutex);
  const char* id = m_session != nullptr && m_sessionOpen ? m_session->localPeerId() : "";
  (void)KtString::copyBounded(out, id, kIdBytes);
}

void NetworkIOSGKSessionImplementation::getDisplayName(const char* peerId, char* out, size_t size) {
  KtMutexLock lock(m_mutex);
  // With no room at all, even the terminator below would be written out of bounds.
  if (size == 0) return;
  out[0] = 0;
  if (m_session != nullptr && m_sessionOpen) m_session->displayName(peerId, out, size);
}

void NetworkIOSGKSessionImplementation::setDebugPageVisible(bool visible) {
  KtMutexLock lock(m_mutex);
  m_debugVisible = visible;
}

void NetworkIOSGKSessionImplementation::getConnectedPeerId(uint32_t n, char* out) {
  KtMutexLock lock(m_mutex);
  out[0] = 0;
  for (uint32_t i = 0; i < m_peerCount; ++i) {
    if (m_peers[i].state != kConnected) continue;
    // n counts connected slots only: with slots connected, lost, connected, n = 1 gives slot 2.
    // Past the last one, out stays empty.
    if (n-- == 0) {
      std::memcpy(out, m_peers[i].peerId, kIdBytes);
      return;
    }
  }
}

void NetworkIOSGKSessionImplementation::setDebugPrinter(DebugLineFn printer, void* context) {
  KtMutexLock lock(m_mutex);
  m_debugPrinter = printer;
  m_debugContext = context;
}

// update calls this with the mutex held and only when a printer is set, so the printer must not
// wait for another thread that needs this device.
void NetworkIOSGKSessionImplementation::printDebugPage() {
  static const char* const kStates[] = {"Disconnected", "Connecting  ", "Connected   "};
  m_debugPrinter(m_debugContext, "Network iOS GKSession");
  char line[256], name[64];
  for (uint32_t i = 0; i < m_peerCount; ++i) {
    const PeerData& peer = m_peers[i];
    getDisplayName(peer.peerId, name, sizeof(name));
    // A state outside the enum would index past kStates, so it is shown as disconnected.
    const int32_t state = peer.state >= kDisconnected && peer.state <= kConnected ? peer.state : kDisconnected;
    (void)KtString::format(line, sizeof(line), "Peer %16s (%16s):     %6d %s     %s", peer.peerId, name,
                           static_cast<int>(peer.datagramsReceived), kStates[state],
                           peer.available ? "Advertising" : "Not advertising");
    m_debugPrinter(m_debugContext, line);
  }
  char local[kIdBytes];
  getLocalPeerId(local);
  getDisplayName(local, name, sizeof(name));
  (void)KtString::format(line, sizeof(line), "Local Peer: %s (%s)", local[0] != 0 ? local : "None", name);
  m_debugPrinter(m_debugContext, line);
  (void)KtString::format(line, sizeof(line), "Advertising: %s", m_connectionsRefused ? "Disabled" : "Advertising");
  m_debugPrinter(m_debugContext, line);
  char session[96] = {};
  if (m_sessionOpen) getSessionId(session, sizeof(session));
  (void)KtString::format(line, sizeof(line), "Session: %s", session);
  m_debugPrinter(m_debugContext, line);
}

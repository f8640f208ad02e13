// The lobby's ready rule on the session host, the rows every peer shows, and the reset after the
// all-ready message.
#include "network/network_lobby.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "network/network_session.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {
// Decides on the session host when all players are ready and keeps every peer's rows in step.
// Peers send their own readiness to the host, which turns a value held high for long enough into a
// ready flag and broadcasts the whole table after each change; the others rebuild their rows from
// it. Once at least two rows exist and all are ready, the host sends the all-ready message, whose
// handler clears the readiness and ends the round until start is called again. A session change
// makes the host rebuild its rows.
NetworkLobby* g_lobby = nullptr;

// A move of one tenth counts as one though the floats' difference lands a hair below it.
constexpr float kStepRounding = 1e-5f;

using R = NetworkLobby::ReadinessMessage;
using S = NetworkLobby::StateMessage;
using W = NetworkLobby::WireRow;
// Readiness travels in tenths between 0 and 1, so other peers see a coarser value than the host
// holds for itself.
const NetField g_readiness[] = {netFieldUInt(offsetof(R, id), 255), netFieldUInt(offsetof(R, networkId), 65535),
                                netFieldQuantised(offsetof(R, readiness), 0.0f, 1.0f, 0.1f), netFieldEnd()};
const NetField g_row[] = {netFieldUInt(offsetof(W, networkId), 65535), netFieldBool(offsetof(W, ready)),
                          netFieldQuantised(offsetof(W, readiness), 0.0f, 1.0f, 0.1f), netFieldEnd()};
const NetField g_state[] = {netFieldUInt(offsetof(S, id), 255), netFieldList(offsetof(S, rows), g_row, sizeof(W)),
                            netFieldEnd()};
const NetField g_allReady[] = {netFieldUInt(offsetof(NetworkLobby::AllReadyMessage, id), 255), netFieldEnd()};
} // namespace

const NetField* NetworkLobby::schemaOf(uint32_t id) {
  switch (id) {
  case kReadiness: return g_readiness;
  case kState: return g_state;
  case kAllReady: return g_allReady;
  default: return nullptr;
  }
}

NetworkLobby::NetworkLobby(NetworkSession* session, NetworkMessaging* messaging)
    : m_session(session), m_messaging(messaging) {
  if (g_lobby == nullptr) g_lobby = this;
  using Handler = NetworkMessageRouter::Handler;
  // Runs over consecutive ids, so the lobby's message ids must stay adjacent, with kReadiness
  // first and kAllReady last; the destructor relies on the same order.
  for (uint32_t id = kReadiness; id <= kAllReady; ++id)
    if (m_messaging->router().registerHandler(id, Handler::fromMember(this, &NetworkLobby::onRouted)) != 0)
      KtLog::warning("Network", "lobby message %u not registered", id);
  if (MessageSystem* bus = MessageSystem::get()) {
    m_sessionChanged.callback = MessageDelegate::Callback::fromMember(this, &NetworkLobby::onBusSessionChanged);
    if (bus->subscribe(NetworkSession::kSessionChangedEvent, &m_sessionChanged) != 0)
      KtLog::warning("Network", "lobby does not hear of session changes");
  }
}

NetworkLobby::~NetworkLobby() {
  for (uint32_t id = kReadiness; id <= kAllReady; ++id) m_messaging->router().unregisterHandler(id);
  if (g_lobby == this) g_lobby = nullptr;
}

NetworkLobby* NetworkLobby::get() { return g_lobby; }

uint32_t NetworkLobby::now() const { return m_clock != nullptr ? m_clock(m_clockContext) : KtClock::milliseconds(); }

bool NetworkLobby::isSessionHost() const { return m_session->isLocalPeerSessionHost(); }

bool NetworkLobby::isFromSessionHost(uint32_t sender) const {
  const NetworkSessionPeer* host = m_session->findSessionHostPeer();
  // Sender numbers are one above network ids: the host with network id 0 sends as 1. Without a
  // known host, no sender matches.
  return host != nullptr && sender == host->networkId + 1;
}

void NetworkLobby::post(const char* event) {
  // Compares pointers, not text, so callers must pass the class's own constant; a different
  // pointer counts as a progression.
  if (event == kChangedEvent) ++m_changes;
  else ++m_progressions;
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record;
    bus->post(&record, event, sizeof(record));
  }
}

void NetworkLobby::start() {
  // Only the host clears its rows; the other peers receive the cleared values through the
  // broadcast at the end.
  if (isSessionHost()) {
    for (uint32_t i = 0; i < m_count; ++i) {
      m_entries[i].readiness = 0.0f;
      m_entries[i].ready = false;
      m_readySince[i] = kUnset;
    }
  }
  m_lastReadinessSent = kUnset;
  m_pending = false;
  m_active = true;
  if (isSessionHost()) broadcastState();
}

void NetworkLobby::stop() {
  m_active = false;
  // An empty table also stops the host's ready check in update.
  m_count = 0;
  m_lastReadinessSent = kUnset;
  m_pending = false;
}

void NetworkLobby::setLocalReadiness(float value) {
  const NetworkLobbyEntry* local = nullptr;
  for (uint32_t i = 0; i < m_count && local == nullptr; ++i)
    if (m_entries[i].peer.isLocal) local = &m_entries[i];
  // The comparison is with the row, which on other peers changes only when the host's state
  // arrives. A value that got lost on the way therefore still differs and is sent again by a later
  // call with it.
  if (local == nullptr || std::fabs(value - local->readiness) < kSendStep - kStepRounding) return;
  const uint32_t t = now();
  // The unsigned difference stays right when the clock wraps: 5 - 0xFFFFFFFB is 10 ms. Within the
  // pause only the newest value is kept, each call replacing the one before.
  if (m_lastReadinessSent != kUnset && t - m_lastReadinessSent < kSendPauseMs) {
    m_pendingReadiness = value;
    m_pending = true;
    return;
  }
  ReadinessMessage message;
  message.networkId = local->peer.networkId;
  message.readiness = value;
  m_lastReadinessSent = t;
  m_pending = false;
  // The host's own value reaches its handler unquantised.
  if (isSessionHost()) applyReadiness(message.networkId, value);
  else if (const NetworkSessionPeer* host = m_session->findSessionHostPeer())
    m_messaging->sendToPeer(host->networkId + 1, kReadiness, NetFieldSchema::toBytes(&message, g_readiness), kChannel, false);
}

void NetworkLobby::update() {
  if (m_pending) {
    // Cleared first, because setLocalReadiness sets it again when the pause is not over yet.
    m_pending = false;
    setLocalReadiness(m_pendingReadiness);
  }
  if (isSessionHost() && m_count > 0) {
    const uint32_t t = now();
    bool changed = false;
    for (uint32_t i = 0; i < m_count; ++i) {
      NetworkLobbyEntry& entry = m_entries[i];
      if (entry.readiness >= kReadyLevel) {
        // The hold time starts at the first update that sees the level reached, so the difference
        // is 0 there and the flag can come at a later update at the earliest. Any update that
        // finds the value below the level resets the time and takes the flag away at once.
        if (m_readySince[i] == kUnset) m_readySince[i] = t;
        if (t - m_readySince[i] > kReadyHoldMs && !entry.ready) entry.ready = true, changed = true;
      } else {
        m_readySince[i] = kUnset;
        if (entry.ready) entry.ready = false, changed = true;
      }
    }
    if (changed) broadcastState(), post(kChangedEvent);
    // A host alone in the lobby never counts as all ready.
    bool allReady = m_count > 1;
    for (uint32_t i = 0; i < m_count; ++i) allReady = allReady && m_entries[i].ready;
    // Delivered here at once, the reset makes it go out once.
    if (allReady) {
      AllReadyMessage message;
      m_messaging->sendToAll(kAllReady, NetFieldSchema::toBytes(&message, g_allReady), kChannel, true);
    }
  }
  if (m_debugPage) printDebugPage();
}

void NetworkLobby::broadcastState() {
  StateMessage message;
  // The whole table goes out each time, so a peer that missed one broadcast is put right by the
  // next.
  message.rows.count = static_cast<uint16_t>(m_count);
  for (uint32_t i = 0; i < m_count; ++i) {
    message.storage[i].networkId = m_entries[i].peer.networkId;
    message.storage[i].ready = m_entries[i].ready ? 1 : 0;
    message.storage[i].readiness = m_entries[i].readiness;
  }
  m_messaging->sendToAll(kState, NetFieldSchema::toBytes(&message, g_state), kChannel, false);
}

void NetworkLobby::onRouted(const NetworkMessage& message) { receive(message.id, message.payload, message.sender); }

void NetworkLobby::receive(uint32_t id, const std::vector<uint8_t>& payload, uint32_t sender) {
  switch (id) {
  case kReadiness: {
    ReadinessMessage message;
    if (NetFieldSchema::fromBytes(payload, &message, g_readiness, "lobby readiness") == 0)
      applyReadiness(message.networkId, message.readiness);
    break;
  }
  case kState: onState(payload, sender); break;
  case kAllReady: onAllReady(sender); break;
  default: break;
  }
}

void NetworkLobby::applyReadiness(uint32_t networkId, float value) {
  // Values that arrive after the all-ready reset or before start are ignored, so they cannot
  // refill the cleared rows.
  if (!isSessionHost() || !m_active) return;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_entries[i].peer.networkId != networkId) continue;
    // An unchanged value causes neither a broadcast nor an event.
    if (m_entries[i].readiness == value) return;
    m_entries[i].readiness = value;
    broadcastState();
    post(kChangedEvent);
    return;
  }
}

void NetworkLobby::onState(const std::vector<uint8_t>& payload, uint32_t sender) {
  // The host's own table is the source, so only the other peers take rows from a message, and only
  // from the host.
  if (m_session->findSessionHostPeer() == nullptr || isSessionHost() || !isFromSessionHost(sender)) return;
  StateMessage message;
  if (NetFieldSchema::fromBytes(payload, &message, g_state, "lobby state") != 0) return;
  // Emptied only after the message decoded, so a malformed one leaves the old rows standing.
  m_count = 0;
  for (uint32_t i = 0; i < message.rows.count && i < kMaxEntries; ++i) {
    const NetworkSessionPeer* peer = m_session->findPeerById(message.storage[i].networkId);
    // A peer this session does not know yet is skipped and the rest close up: three rows with the
    // middle one unknown give two entries.
    if (peer == nullptr) continue;
    NetworkLobbyEntry& entry = m_entries[m_count++];
    entry.peer = *peer;
    entry.readiness = message.storage[i].readiness;
    entry.ready = message.storage[i].ready != 0;
  }
  post(kChangedEvent);
}

void NetworkLobby::onAllReady(uint32_t sender) {
  if (m_session->findSessionHostPeer() == nullptr || (!isSessionHost() && !isFromSessionHost(sender))) return;
  // The rows and m_count stay, so the players remain listed. With the ready flags down, the host's
  // next update does not find everyone ready again.
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    m_entries[i].readiness = 0.0f;
    m_entries[i].ready = false;
    m_readySince[i] = kUnset;
  }
  m_lastReadinessSent = kUnset;
  m_pending = false;
  m_active = false;
  post(kProgressedEvent);
}

void NetworkLobby::onBusSessionChanged(MessageRecord*) { onSessionChanged(); }

void NetworkLobby::onSessionChanged() {
  if (m_session->findSessionHostPeer() == nullptr) {
    m_count = 0;
    post(kChangedEvent);
    return;
  }
  // The other peers keep their rows until the host's broadcast replaces them.
  if (!isSessionHost()) return;
  // Built apart from m_entries, because the old rows are still searched while the new ones are
  // filled.
  NetworkLobbyEntry rows[kMaxEntries];
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_session->getPeerCount() && count < kMaxEntries; ++i) {
    NetworkLobbyEntry& row = rows[count++];
    row.peer = m_session->getPeer(i);
    for (uint32_t k = 0; k < m_count; ++k) {
      // Matched by address, so a peer keeps its readiness even if its network id or its place in
      // the list changed.
      if (!NetworkPeerAddress::equals(m_entries[k].peer.address, row.peer.address)) continue;
      row.readiness = m_entries[k].readiness;
      row.ready = m_entries[k].ready;
    }
  }
  // Hold times belong to a row index, and a peer may have moved to another row; kept, they would
  // count for the wrong player. Peers already ready keep their flag, the others start their hold
  // again.
  for (uint32_t i = 0; i < kMaxEntries; ++i) m_entries[i] = rows[i], m_readySince[i] = kUnset;
  m_count = count;
  broadcastState();
  post(kChangedEvent);
}

void NetworkLobby::printDebugPage() const {
  if (m_printer == nullptr) return;
  char line[192], address[64];
  m_printer(m_printerContext, "Network Lobby");
  for (uint32_t i = 0; i < m_count; ++i) {
    const NetworkLobbyEntry& entry = m_entries[i];
    NetworkPeerAddress::toText(entry.peer.address, address, sizeof(address));
    std::snprintf(line, sizeof(line), "Player %2d (%32s) %f %s     %s %s", static_cast<int>(entry.peer.networkId), address,
                  static_cast<double>(entry.readiness), entry.ready ? "Ready    " : "Not ready",
                  entry.peer.sessionHost ? "Host" : "    ", entry.peer.isLocal ? "Local" : "     ");
    m_printer(m_printerContext, line);
  }
}

// The race-start barrier's rounds, its two messages and the time-out.
#include "framework/network/race_start_barrier.h"

#include "base/core/kt_log.h"
#include "framework/network/net_field_schema.h"

#include <chrono>
#include <cstddef>

namespace {
// Both messages travel as the wire carries every message, the stream their schema writes with the
// id first: the wire sends nothing else to a peer.
struct ArrivedMessage {
  uint32_t id = RaceStartBarrier::kArrivedMessage;
  uint32_t peer = 0;
};
struct ReleaseMessage {
  uint32_t id = RaceStartBarrier::kReleaseMessage;
};
// The second argument bounds each value: the ids 139 and 140 fit within 255, while a peer id may
// use all 32 bits.
const NetField kArrivedSchema[] = {netFieldUInt(offsetof(ArrivedMessage, id), 255),
                                   netFieldUInt(offsetof(ArrivedMessage, peer), 0xffffffffu), netFieldEnd()};
const NetField kReleaseSchema[] = {netFieldUInt(offsetof(ReleaseMessage, id), 255), netFieldEnd()};
} // namespace

std::vector<uint8_t> RaceStartBarrier::encodeArrived(uint32_t peer) {
  ArrivedMessage message;
  message.peer = peer;
  return NetFieldSchema::toBytes(&message, kArrivedSchema);
}

std::vector<uint8_t> RaceStartBarrier::encodeRelease() {
  const ReleaseMessage message;
  return NetFieldSchema::toBytes(&message, kReleaseSchema);
}

namespace {
// One message of the barrier's from its bytes: the size its schema writes, then its own id.
template <typename Message>
KtErrorCode decodeMessage(const uint8_t* bytes, size_t size, size_t expected, const NetField* schema, const char* what,
                          uint32_t id, Message& message) {
  // The length is settled before a byte is read, so a short, long or null payload never reaches
  // the schema reader.
  KT_FAIL_IF(bytes == nullptr || size != expected, KtErr::kMalformed, "RaceStartBarrier: %s of %zu bytes", what, size);
  // The message's initialiser already holds the expected id; zeroing it makes the check below
  // depend on what the bytes delivered.
  message.id = 0;
  const KtErrorCode code = NetFieldSchema::fromBytes(std::vector<uint8_t>(bytes, bytes + size), &message, schema, what);
  if (code != 0) return KtError::setLast(KtErr::kMalformed);
  KT_FAIL_IF(message.id != id, KtErr::kMalformed, "RaceStartBarrier: %s carries id %u", what, message.id);
  return 0;
}
} // namespace

KtErrorCode RaceStartBarrier::decodeArrived(const uint8_t* bytes, size_t size, uint32_t& peer) {
  // The expected size is measured once, by encoding peer 0, so it follows the schema when that
  // changes. It serves for other peers only while the schema writes the same length whatever the
  // value.
  static const size_t kSize = encodeArrived(0).size();
  ArrivedMessage message;
  const KtErrorCode code = decodeMessage(bytes, size, kSize, kArrivedSchema, "arrival", kArrivedMessage, message);
  // The caller's peer is written on success only; after a failure it keeps its old value.
  if (code == 0) peer = message.peer;
  return code;
}

KtErrorCode RaceStartBarrier::decodeRelease(const uint8_t* bytes, size_t size) {
  static const size_t kSize = encodeRelease().size();
  ReleaseMessage message;
  return decodeMessage(bytes, size, kSize, kReleaseSchema, "release", kReleaseMessage, message);
}

// Registration is all or nothing: if one handler is refused, the other is withdrawn, so
// m_registered speaks for both and the destructor can unregister both. The messaging object is
// held by reference and used again in the destructor, so it must outlive the barrier.
RaceStartBarrier::RaceStartBarrier(NetworkMessaging& messaging, Clock clock) : m_messaging(messaging), m_clock(clock) {
  NetworkMessageRouter& router = messaging.router();
  const KtErrorCode arrived = router.registerHandler(
      kArrivedMessage, NetworkMessageRouter::Handler::fromMember(this, &RaceStartBarrier::onArrived));
  const KtErrorCode release = router.registerHandler(
      kReleaseMessage, NetworkMessageRouter::Handler::fromMember(this, &RaceStartBarrier::onRelease));
  m_registered = arrived == 0 && release == 0;
  if (!m_registered) {
    if (arrived == 0) router.unregisterHandler(kArrivedMessage);
    if (release == 0) router.unregisterHandler(kReleaseMessage);
    KtLog::outputArgs("GAME", "RaceStartBarrier: message handlers refused, the barrier hears nobody\n");
  }
}

RaceStartBarrier::~RaceStartBarrier() {
  if (!m_registered) return;
  m_messaging.router().unregisterHandler(kArrivedMessage);
  m_messaging.router().unregisterHandler(kReleaseMessage);
}

int64_t RaceStartBarrier::now() const {
  if (m_clock != nullptr) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RaceStartBarrier::arrive() {
  m_startTimeMs = now();
  m_released = 0;
  // onArrived and onRelease drop messages while m_failed is set, so a new round has to clear it
  // before it reports.
  m_failed = 0;
  // Arrivals recorded since the last release belong to this round: a host that arrives after
  // its peers keeps them (a release, a failure and reset clear them).
  if (!m_messaging.isSessionActive()) {
    m_released = 1;
    KtLog::outputArgs("GAME", "RaceStartBarrier: no session, released\n");
    return;
  }
  const uint32_t local = m_messaging.session().localPeer;
  // Peer id 0 stands for no local peer. The round ends here as failed and not waiting, so
  // checkTimeout leaves it alone.
  if (local == 0) {
    m_failed = 1;
    m_startTimeMs = kNotWaiting;
    KtLog::outputArgs("GAME", "RaceStartBarrier: no local peer in the session, failed\n");
    return;
  }
  // The host makes the same call as every other device. Nothing is recorded here, so its own
  // arrival counts only when onArrived handles it.
  m_messaging.sendToHost(kArrivedMessage, encodeArrived(local), kChannel, true);
}

void RaceStartBarrier::reset() {
  m_startTimeMs = kNotWaiting;
  m_released = 0;
  m_failed = 0;
  // Resetting the count is enough: entries of m_arrivedPeers at or beyond it are never read.
  m_arrivedCount = 0;
}

void RaceStartBarrier::checkTimeout() {
  if (!m_messaging.isSessionActive() || m_startTimeMs == kNotWaiting || m_released) return;
  // The limit itself still waits: a round begun at 5000 goes on at 95000, a difference of 90000,
  // and fails at 95001.
  if (now() - m_startTimeMs <= kTimeoutMs) return;
  // The failure stays until the next arrive or reset; a release that comes later is ignored by
  // onRelease.
  m_failed = 1;
  m_released = 0;
  m_startTimeMs = kNotWaiting;
  m_arrivedCount = 0;
  KtLog::outputArgs("GAME", "RaceStartBarrier: nobody released us within %lld ms, failed\n",
                    static_cast<long long>(kTimeoutMs));
}

void RaceStartBarrier::onArrived(const NetworkMessage& message) {
  uint32_t peer = 0;
  if (decodeArrived(message.payload.data(), message.payload.size(), peer) != 0) return;
  if (m_failed || !m_messaging.isGameHost()) return;
  const NetworkSessionView& session = m_messaging.session();
  if (!session.hasPeer(peer)) {
    KtLog::outputArgs("GAME", "RaceStartBarrier: arrival of peer %u outside the session ignored\n", peer);
    return;
  }
  for (uint32_t i = 0; i < m_arrivedCount; ++i)
    if (m_arrivedPeers[i] == peer) return;  // a repeat counts once
  // Guards the write below, since the array holds kMaxPeers entries.
  if (m_arrivedCount == kMaxPeers) return;
  m_arrivedPeers[m_arrivedCount++] = peer;
  // Compares against the session's current peers rather than counting. With peers 1, 2 and 3 in
  // the session and 2 and 1 recorded, peer 3 is missing and the host goes on waiting; the arrival
  // of 3 completes the set.
  for (uint32_t sessionPeer : session.peers) {
    bool arrived = false;
    for (uint32_t i = 0; i < m_arrivedCount; ++i) arrived = arrived || m_arrivedPeers[i] == sessionPeer;
    if (!arrived) return;
  }
  KtLog::outputArgs("GAME", "RaceStartBarrier: all %u peers arrived, releasing\n", m_arrivedCount);
  // The host does not mark itself released here; m_released is set and the arrivals are cleared
  // only in onRelease.
  m_messaging.sendToAll(kReleaseMessage, encodeRelease(), kChannel, true);
}

void RaceStartBarrier::onRelease(const NetworkMessage& message) {
  if (decodeRelease(message.payload.data(), message.payload.size()) != 0) return;
  if (m_failed) return;
  m_released = 1;
  m_startTimeMs = kNotWaiting;
  // Empties the list for the next round, so arrivals recorded from now on count towards that one.
  m_arrivedCount = 0;
}

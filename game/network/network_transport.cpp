// The transport's passes: reading packets, resending after the round-trip time-out, writing paced
// packets, and the game thread's peer checks.
#include "network/network_transport.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "framework/message_system.h"
#include "network/network_device.h"
#include "network/network_sequence.h"
#include "network/network_transport_packet.h"
#include "network/network_transport_peer.h"

#include <algorithm>
#include <cstring>

using namespace NetworkTransportLimits;

namespace {
constexpr uint32_t kPaceMs = 33;
constexpr uint32_t kKeepAliveMs = 500;
constexpr uint32_t kAckRequestMs = 395;
constexpr uint32_t kUrgentBytes = 512;
constexpr uint32_t kUrgentWaitMs = 330;
constexpr uint32_t kUrgentAckNumbers = 16;
constexpr uint32_t kMaxBytesInFlight = 65536;
constexpr uint32_t kBackoffMs = 15;
constexpr uint32_t kFailedSendAgeMs = 2000;
constexpr uint32_t kOrderReserve = 16;  // records per size class kept for in-order messages
// The bits of a message entry around its payload: more bit, channel, sequence, length.
constexpr uint32_t kMessageEntryBits = 1 + 4 + 12 + 10;

uint32_t transportMonotonicMs(void*) { return static_cast<uint32_t>(KtClock::ticks() / 1000000ull); }

// Adds the time spent in a send or receive to the queue-time statistic.
struct KtTransportQueueTimer {
  explicit KtTransportQueueTimer(uint64_t& total) : total(total), started(KtClock::ticks()) {}
  ~KtTransportQueueTimer() { total += KtClock::ticks() - started; }
  uint64_t& total;
  uint64_t started;
};

uint32_t transportEntryBits(const NetworkTransportMessage& m) {
  return kMessageEntryBits - (m.channel == 0 ? 12 : 0) + 8 * m.length;
}
} // namespace

NetworkTransport::NetworkTransport(NetworkDevice* udpDevice, NetworkDevice* sessionDevice)
    : m_devices{udpDevice, sessionDevice}, m_clock(transportMonotonicMs) {
  m_peerRecords = new NetworkTransportPeer[kMaxPeers];
  m_active.reserve(kMaxPeers);
  m_free.reserve(kMaxPeers);
  for (uint32_t i = kMaxPeers; i-- > 0;) m_free.push_back(&m_peerRecords[i]);
  NetworkTransportSendRate::setFixed(1.0f);
}

NetworkTransport::~NetworkTransport() {
  {
    KtMutexLock lock(m_mutex);
    dropAllPeers();
    if ((m_open || m_closing) && device() != nullptr) device()->close();
  }
  delete[] m_peerRecords;
}

void NetworkTransport::setClock(ClockFn clock, void* context) {
  KtMutexLock lock(m_mutex);
  m_clock = clock != nullptr ? clock : transportMonotonicMs;
  m_clockContext = context;
}

uint32_t NetworkTransport::readClock() const { return m_clock(m_clockContext); }

bool NetworkTransport::open(uint8_t mode) {
  KtMutexLock lock(m_mutex);
  if (m_closing) {
    dropAllPeers();
    if (device() != nullptr) device()->close();
    m_open = m_closing = false;
  }
  if (m_open || mode > kModeSession) return false;  // no switch of mode under live peers
  m_mode = mode;
  if (device() == nullptr || !device()->open()) {
    KtLog::outputArgs("NETWORK", "Transport: the device of mode %u did not open\n", mode);
    return false;
  }
  m_open = true;
  m_flush = false;
  return true;
}

void NetworkTransport::close(bool graceful) {
  KtMutexLock lock(m_mutex);
  if (!m_open) return;
  if (graceful) {
    m_open = false;
    m_closing = true;
    return;
  }
  dropAllPeers();
  if (device() != nullptr) device()->close();
  m_open = m_closing = false;
}

bool NetworkTransport::isOpen() {
  KtMutexLock lock(m_mutex);
  return m_open;
}

bool NetworkTransport::isClosing() {
  KtMutexLock lock(m_mutex);
  return m_closing;
}

NetworkTransportPeer* NetworkTransport::lookupPeer(const NetworkPeerAddress& address) {
  for (auto* peer : m_active) {
    if (NetworkPeerAddress::equals(peer->address, address)) return peer;
  }
  return nullptr;
}

NetworkTransportPeer* NetworkTransport::findOrCreatePeer(const NetworkPeerAddress& address) {
  if (NetworkTransportPeer* peer = lookupPeer(address)) return peer;
  if (m_free.empty()) return nullptr;  // a thirteenth address is ignored
  NetworkTransportPeer* peer = m_free.back();
  m_free.pop_back();
  peer->provideRecords();
  peer->reset(m_messages, true);
  peer->address = address;
  peer->tickStatistics(m_now);
  m_active.push_back(peer);
  return peer;
}

void NetworkTransport::removePeer(NetworkTransportPeer* peer) {
  peer->reset(m_messages, true);
  m_active.erase(std::find(m_active.begin(), m_active.end(), peer));
  m_free.push_back(peer);
}

void NetworkTransport::dropAllPeers() {
  while (!m_active.empty()) removePeer(m_active.back());
}

void NetworkTransport::send(const void* data, uint32_t length, const NetworkPeerAddress& address, uint32_t channel,
                            uint32_t deadlineMs) {
  KtMutexLock lock(m_mutex);
  const KtTransportQueueTimer timer(m_queueNs);
  if (!m_open || m_closing || channel >= kChannels || (data == nullptr && length != 0)) return;
  NetworkTransportPeer* peer = findOrCreatePeer(address);
  if (peer == nullptr) return;
  NetworkTransportMessage* message = length <= kMaxMessageBytes ? m_messages.acquire(length) : nullptr;
  if (message == nullptr) {
    if (channel != 0) peer->dropped = true;  // a reliable message is lost: the peer goes
    return;
  }
  if (channel == 0) {
    message->sequence = NetworkTransportMessage::kUnsequenced;
  } else {
    message->sequence = peer->nextMessageSequence[channel];
    peer->nextMessageSequence[channel] = (message->sequence + 1) % NetworkTransportPacket::kSequenceCount;
  }
  if (length != 0) std::memcpy(message->data, data, length);
  message->length = length;
  message->channel = channel;
  message->time = m_now;
  message->deadline = deadlineMs != 0 ? std::max(1u, m_now + deadlineMs) : 0;
  peer->enqueue(message);
  peer->stats.dataBytesQueued += length;
}

bool NetworkTransport::receive(void* buffer, uint32_t& length, uint32_t bufferSize, NetworkPeerAddress& sender,
                               uint32_t& channel) {
  KtMutexLock lock(m_mutex);
  const KtTransportQueueTimer timer(m_queueNs);
  length = 0;
  NetworkPeerAddress::clear(sender);
  if (buffer == nullptr || bufferSize < kMaxMessageBytes || !m_open || m_closing) return false;
  for (auto* peer : m_active) {
    for (uint32_t c = 0; c < kChannels; ++c) {
      auto& queue = peer->receiveQueues[c];
      if (queue.empty()) continue;
      NetworkTransportMessage* message = queue.front();
      if (c >= 2) {
        if (message->sequence != peer->expected[c]) continue;
        peer->expected[c] = (peer->expected[c] + 1) % NetworkTransportPacket::kSequenceCount;
      }
      queue.pop_front();
      std::memcpy(buffer, message->data, message->length);
      length = message->length;
      sender = peer->address;
      channel = c;
      m_messages.release(message);
      return true;
    }
  }
  return false;
}

void NetworkTransport::requestFlush() {
  KtMutexLock lock(m_mutex);
  m_flush = true;
}

void NetworkTransport::update() {
  KtMutexLock lock(m_mutex);
  const uint64_t started = KtClock::ticks();
  m_now = readClock();
  const bool flush = m_flush;
  m_flush = false;
  if (!m_open && !m_closing) return;
  for (auto* peer : m_active) peer->tickStatistics(m_now);
  while (readPackets()) {}
  dropUnreachablePeers();
  retransmit();
  writePackets(flush);
  if (device() != nullptr) device()->update(m_now);
  for (auto* peer : m_active) {
    peer->flowControl.step(m_now, peer->queuedBytes + peer->bytesInFlight,
                           NetworkTransportSendRate::inEffect(peer->flowControl));
  }
  if (m_closing && drained()) {
    dropAllPeers();
    if (device() != nullptr) device()->close();
    m_open = m_closing = false;
  }
  m_updateNs += KtClock::ticks() - started;
  ++m_updateCount;
}

bool NetworkTransport::drained() const {
  for (const auto* peer : m_active) {
    if (!peer->sendQueue.empty()) return false;
    for (const auto* packet : peer->inFlight) {
      for (uint32_t i = 0; i < packet->messageCount; ++i) {
        if (packet->messages[i]->channel != 0) return false;
      }
    }
  }
  return true;
}

bool NetworkTransport::readPackets() {
  if ((!m_open && !m_closing) || device() == nullptr) return false;
  uint8_t datagram[kDatagramBytes];
  uint32_t size = sizeof(datagram);
  NetworkPeerAddress from;
  if (!device()->receive(from, datagram, size)) return false;
  readDatagram(from, datagram, std::min<uint32_t>(size, sizeof(datagram)));
  return true;
}

void NetworkTransport::readDatagram(const NetworkPeerAddress& from, const void* data, uint32_t bytes) {
  KtMutexLock lock(m_mutex);
  NetworkTransportPeer* peer = findOrCreatePeer(from);
  if (peer == nullptr) return;
  ++peer->stats.packetsReceived;
  NetworkPacketReader reader;
  if (!reader.begin(data, bytes)) return;
  const bool wasConnected = peer->connected;
  // A peer's packets count up from where they were; a run that starts again is a new start of
  // the peer (or of its record of us).
  const uint32_t sequence = reader.sequence();
  const bool continues = !peer->heardSequence || NetworkSequence::isBefore(peer->lastSequence, sequence);
  peer->heardSequence = true;
  peer->lastSequence = sequence;
  if (!wasConnected) {
    // The accept that connects us rides with the first messages of the connection; they are
    // read before the flags, so take the accept first or they would be dropped, yet acknowledged.
    NetworkPacketReader probe;
    NetworkPacketFlags early;
    if (probe.begin(data, bytes) && probe.readFlags(early) && early.accept) peer->connected = true;
  }
  applyAcks(*peer, reader);
  NetworkPacketFlags flags;
  // The rest of a packet that could not be taken whole is ignored, flags too: it is not
  // acknowledged, so its reliable messages come again.
  bool acknowledge = true;
  if (!readMessages(*peer, reader, acknowledge) || !reader.readFlags(flags)) return;
  if (flags.notConnected) {
    // A peer that never said it counts us as connected has not seen our accept and has taken
    // none of our messages (nor have we sent any before our own connection): the queue, what is
    // in flight and their numbering stand, or those messages would be lost without a word. But
    // once we were connected, a notConnected whose packet numbers start over comes from a peer
    // that restarted: what was meant for its old run goes, as after any confirmed connection.
    const bool restarted = wasConnected && !continues;
    if (restarted && !peer->confirmed)
      KtLog::outputArgs("Network", "Transport: a peer restarted before it confirmed us; its old messages are dropped\n");
    peer->reset(m_messages, false, !restarted && (!wasConnected || !peer->confirmed));
    peer->acceptPending = true;
  }
  if (flags.accept) peer->connected = true;
  if (!flags.notConnected && peer->connected) peer->confirmed = true;
  if (flags.ackRequested && !m_closing && acknowledge) peer->addPendingAck(reader.sequence(), m_now);
  peer->stats.lastReceive = m_now;
}

void NetworkTransport::applyAcks(NetworkTransportPeer& peer, NetworkPacketReader& reader) {
  uint32_t first = 0, count = 0;
  while (reader.nextAck(first, count)) {
    if (!peer.connected) continue;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t s = (first + k) % NetworkTransportPacket::kSequenceCount;
      // every acknowledgement of a packet still in the history is a sample, a repeated one too:
      // it stands for a later answer, so the time-out follows acknowledgements that come late
      if (peer.isHeld(s)) peer.sampleRtt(static_cast<double>(m_now - peer.history->time[s]), m_now);
      for (auto it = peer.inFlight.begin(); it != peer.inFlight.end(); ++it) {
        if ((*it)->sequence != s) continue;
        peer.bytesInFlight -= (*it)->size + kDatagramHeaderBytes;
        peer.freePacket(*it, m_messages);
        peer.inFlight.erase(it);
        break;
      }
    }
  }
}

bool NetworkTransport::readMessages(NetworkTransportPeer& peer, NetworkPacketReader& reader, bool& acknowledge) {
  NetworkPacketMessage entry;
  acknowledge = true;
  while (reader.nextMessage(entry)) {
    // Messages that arrive ahead of the one a channel waits for may not take the last records:
    // held until the gap fills, they could leave no record for the message that fills it, and
    // the channel would never move again.
    const bool ahead = entry.channel >= 2 && entry.sequence != peer.expected[entry.channel];
    NetworkTransportMessage* message = m_messages.acquire(entry.length, ahead ? kOrderReserve : 0);
    if (message == nullptr && ahead) {
      acknowledge = false;  // read on for the message the channel waits for; all come again
      continue;
    }
    if (message == nullptr) return false;
    if (entry.length != 0) std::memcpy(message->data, entry.payload, entry.length);
    message->length = entry.length;
    message->time = m_now;
    message->channel = entry.channel;
    message->sequence = entry.channel == 0 ? NetworkTransportMessage::kUnsequenced : entry.sequence;
    if (!peer.connected || m_closing) {
      // An acknowledgement would tell the sender a reliable message arrived that was dropped.
      if (entry.channel != 0) acknowledge = false;
      m_messages.release(message);
      continue;
    }
    if (peer.receiveQueues[entry.channel].size() >= kReceiveQueueLimit) {
      m_messages.release(message);
      return false;
    }
    if (!peer.fileReceived(message)) m_messages.release(message);  // a duplicate
  }
  return !reader.failed();
}

void NetworkTransport::retransmit() {
  for (auto* peer : m_active) {
    const uint32_t rto = networkTransportRto(peer->stats.srtt, peer->stats.rttvar);
    auto kept = peer->inFlight.begin();
    for (auto it = peer->inFlight.begin(); it != peer->inFlight.end(); ++it) {
      NetworkTransportSentPacket* packet = *it;
      if (networkTimeDiff(m_now, packet->sendTime) < static_cast<int32_t>(rto)) {
        *kept++ = packet;
        continue;
      }
      for (uint32_t i = 0; i < packet->messageCount; ++i) {
        NetworkTransportMessage* message = packet->messages[i];
        if (message->deadline == 0 || networkTimeDiff(message->deadline, m_now) > 0) {
          peer->enqueue(message);  // the packet's reference moves to the queue
        } else {
          m_messages.release(message);
        }
      }
      packet->messageCount = 0;
      peer->stats.loss = 0.9 * peer->stats.loss + 0.1;
      peer->bytesInFlight -= packet->size + kDatagramHeaderBytes;
      peer->freePackets.push_back(packet);
    }
    peer->inFlight.erase(kept, peer->inFlight.end());
  }
}

void NetworkTransport::writePackets(bool flush) {
  for (auto* peer : m_active) {
    bool ackRequestDue = false;
    while (packetDue(*peer, flush, ackRequestDue) && writePacket(*peer, ackRequestDue)) {}
  }
}

bool NetworkTransport::packetDue(NetworkTransportPeer& peer, bool flush, bool& ackRequestDue) {
  const bool acksDue = !peer.pendingAcks.empty() && peer.connected;
  const uint32_t sinceLast = m_now - peer.stats.lastSend;
  const bool keepAlive = sinceLast >= kKeepAliveMs;
  ackRequestDue = networkTimeDiff(m_now, peer.lastAckRequest) > static_cast<int32_t>(kAckRequestMs);
  if (!acksDue && !keepAlive) {
    if (sinceLast < kPaceMs) return false;
    if (peer.bytesInFlight >= kMaxBytesInFlight) return ++peer.stats.congestionSkips, false;
    if (peer.backoffUntil != 0 && networkTimeDiff(m_now, peer.backoffUntil) < 0) {
      return ++peer.stats.sendFailureSkips, false;
    }
  }
  bool urgent = false;
  if (!peer.sendQueue.empty()) {
    urgent = flush;
    uint32_t total = 0;
    for (auto it = peer.sendQueue.begin(); !urgent && it != peer.sendQueue.end(); ++it) {
      total += (*it)->length;
      urgent = total >= kUrgentBytes || m_now - (*it)->time >= kUrgentWaitMs;
    }
  } else {
    uint32_t numbers = 0;
    for (auto it = peer.pendingAcks.begin(); !urgent && it != peer.pendingAcks.end(); ++it) {
      numbers += it->end - it->first;
      urgent = numbers >= kUrgentAckNumbers || m_now - it->time >= kPaceMs;
    }
  }
  return (urgent && peer.connected) || keepAlive || ackRequestDue || (!peer.connected && sinceLast > kKeepAliveMs) ||
         peer.acceptPending;
}

void NetworkTransport::fillMessages(NetworkTransportPeer& peer, NetworkTransportSentPacket& record,
                                    NetworkPacketWriter& writer, uint32_t& written) {
  size_t at = 0;
  // Messages that did not fit stay skipped: the room only shrinks, so a restart from the head
  // would pass over them again.
  while (at < peer.sendQueue.size() && record.messageCount < kMaxPacketMessages) {
    const uint32_t room = writer.bits().getRemainingBytes();
    // fewer than room + 1 whole bytes remain: a cheap test before the writer's exact one
    if ((room + 1) * 8 <= kMessageEntryBits - 12 + 8) break;
    NetworkTransportMessage* message = peer.sendQueue[at];
    if (transportEntryBits(*message) + 8 >= (room + 1) * 8 ||
        !writer.writeMessage(message->channel, message->sequence % NetworkTransportPacket::kSequenceCount,
                             message->data, message->length)) {
      ++at;
      continue;
    }
    peer.sendQueue.erase(peer.sendQueue.begin() + static_cast<long>(at));
    peer.queuedBytes -= message->length;
    ++written;
    if (message->channel != 0) {
      record.messages[record.messageCount++] = message;
    } else {
      m_messages.release(message);
    }
  }
}

bool NetworkTransport::writePacket(NetworkTransportPeer& peer, bool ackRequestDue) {
  if (peer.freePackets.empty() || device() == nullptr) return false;
  NetworkTransportSentPacket* record = peer.freePackets.back();
  peer.freePackets.pop_back();
  record->messageCount = 0;
  const uint32_t sequence = peer.nextPacketSequence;
  peer.nextPacketSequence = (sequence + 1) % NetworkTransportPacket::kSequenceCount;
  uint8_t datagram[kDatagramBytes];
  NetworkPacketWriter writer;
  (void)writer.begin(datagram, sizeof(datagram), sequence);
  // Acknowledgements only to a peer that counts as connected, the range waiting longest first:
  // when not every range fits, the oldest go now.
  while (peer.connected && !peer.pendingAcks.empty()) {
    auto oldest = peer.pendingAcks.begin();
    for (auto it = oldest + 1; it != peer.pendingAcks.end(); ++it)
      if (networkTimeDiff(it->time, oldest->time) < 0) oldest = it;
    if (!writer.writeAck(oldest->first % NetworkTransportPacket::kSequenceCount, oldest->end - oldest->first)) break;
    peer.pendingAcks.erase(oldest);
  }
  writer.endAcks();
  uint32_t written = 0;
  if (peer.connected) fillMessages(peer, *record, writer, written);
  NetworkPacketFlags flags;
  flags.notConnected = !peer.connected;
  flags.accept = peer.acceptPending;
  flags.ackRequested = ackRequestDue || written != 0;
  peer.acceptPending = false;
  const uint32_t size = writer.finish(flags);
  const bool sent = device()->send(peer.address, datagram, size);
  record->sequence = sequence;
  record->size = size;
  // a failed send counts as long gone, so its reliable messages go again on the next pass
  record->sendTime = sent ? m_now : m_now - kFailedSendAgeMs;
  peer.recordSent(sequence, record->sendTime);
  if (!flags.ackRequested) {
    peer.freePacket(record, m_messages);
  } else if (peer.inFlight.size() >= kMaxInFlight) {
    if (record->messageCount != 0) peer.dropped = true;
    peer.freePacket(record, m_messages);
  } else {
    peer.inFlight.push_back(record);
    peer.bytesInFlight += size + kDatagramHeaderBytes;
  }
  if (flags.ackRequested) peer.lastAckRequest = m_now;
  peer.stats.payloadBytesSent += size;
  peer.stats.bytesSent += size + kDatagramHeaderBytes;
  peer.stats.lastSend = m_now;
  if (sent) {
    ++peer.stats.packetsSent;
    peer.backoffUntil = 0;
    return true;
  }
  ++peer.stats.sendFailureSkips;
  peer.backoffUntil = std::max(1u, m_now + kBackoffMs);
  return false;
}

void NetworkTransport::dropUnreachablePeers() {
  NetworkPeerAddress address;
  while (device() != nullptr && device()->takeUnreachable(address)) {
    // Only a peer we have heard from: one not started yet is not gone, and its answer will come.
    NetworkTransportPeer* peer = nullptr;
    for (auto* p : m_active)
      if (NetworkPeerAddress::equals(p->address, address)) peer = p;
    if (peer == nullptr || !peer->connected || peer->dropped) continue;
    peer->dropped = true;
    char text[64];
    NetworkPeerAddress::toText(address, text, sizeof(text));
    KtLog::outputArgs("Network", "Transport: nothing listens at %s any more; the peer is dropped\n", text);
  }
}

void NetworkTransport::checkPeers() {
  NetworkPeerAddress removed[kMaxPeers];
  uint32_t count = 0;
  {
    KtMutexLock lock(m_mutex);
    const uint32_t now = readClock();
    for (size_t i = m_active.size(); i-- > 0;) {
      NetworkTransportPeer* peer = m_active[i];
      if (!peer->dropped && networkTimeDiff(now, peer->stats.lastReceive) <= static_cast<int32_t>(kSilenceMs)) continue;
      removed[count++] = peer->address;
      removePeer(peer);
    }
  }
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < count && bus != nullptr; ++i) {
    struct {
      MessageRecord header;
      NetworkPeerAddress address;
    } event;
    event.address = removed[i];
    bus->post(&event.header, kPeerDisconnectEvent, sizeof(event));
  }
}

void NetworkTransport::updateStatistics() {
  KtMutexLock lock(m_mutex);
  const uint64_t now = KtClock::ticks();
  if (m_statisticsStart == 0) m_statisticsStart = now;
  const uint64_t elapsed = now - m_statisticsStart;
  if (elapsed >= 5 * KtClock::kTicksPerSecond) {
    m_averageUpdateMicros = m_updateCount != 0 ? static_cast<float>(m_updateNs / 1000.0 / m_updateCount) : 0.0f;
    const double frames = static_cast<double>(elapsed) / 33333333.0;
    m_averageQueueMicros = static_cast<float>(static_cast<double>(m_queueNs) / 1000.0 / frames);
    m_updateNs = m_queueNs = 0;
    m_updateCount = 0;
    m_statisticsStart = now;
  }
  if (m_debugPrinter == nullptr) return;
  if (m_debugMain) printMainPage();
  if (m_debugFlowControl) printFlowControlPage();
}

void NetworkTransport::setDebugPrinter(DebugLineFn printer, void* context) {
  KtMutexLock lock(m_mutex);
  m_debugPrinter = printer;
  m_debugContext = context;
}

void NetworkTransport::getLocalAddress(NetworkPeerAddress& out) {
  KtMutexLock lock(m_mutex);
  NetworkPeerAddress::clear(out);
  if (device() != nullptr) device()->getLocalAddress(out);
}

void NetworkTransport::armFlowControl() {
  KtMutexLock lock(m_mutex);
  for (auto* peer : m_active) peer->flowControl.arm();
}

void NetworkTransport::disarmFlowControl() {
  KtMutexLock lock(m_mutex);
  for (auto* peer : m_active) peer->flowControl.armed = false;
}

void NetworkTransport::setFixedSendRate(float rate) {
  KtMutexLock lock(m_mutex);
  NetworkTransportSendRate::setFixed(rate);
}

float NetworkTransport::getSendRate() {
  KtMutexLock lock(m_mutex);
  float lowest = 2.0f;
  for (auto* peer : m_active) lowest = std::min(lowest, NetworkTransportSendRate::inEffect(peer->flowControl));
  return lowest >= 0.01f && lowest <= 1.0f ? lowest : 0.01f;
}

void NetworkTransport::setDebugMainPage(bool on) {
  KtMutexLock lock(m_mutex);
  m_debugMain = on;
}

void NetworkTransport::setDebugFlowControlPage(bool on) {
  KtMutexLock lock(m_mutex);
  m_debugFlowControl = on;
}

uint32_t NetworkTransport::peerCount() {
  KtMutexLock lock(m_mutex);
  return static_cast<uint32_t>(m_active.size());
}

const NetworkTransportPeer* NetworkTransport::findPeer(const NetworkPeerAddress& address) {
  KtMutexLock lock(m_mutex);
  return lookupPeer(address);
}

uint32_t NetworkTransport::silenceOf(const NetworkPeerAddress& address) {
  KtMutexLock lock(m_mutex);
  const NetworkTransportPeer* peer = lookupPeer(address);
  if (peer == nullptr || peer->stats.packetsReceived == 0) return 0xffffffffu;
  const int32_t quiet = networkTimeDiff(readClock(), peer->stats.lastReceive);
  return quiet > 0 ? static_cast<uint32_t>(quiet) : 0;
}

uint32_t NetworkTransport::messagesInUse() {
  KtMutexLock lock(m_mutex);
  return m_messages.inUse();
}

// The transport's per-peer bookkeeping: acknowledgement ranges, queues, round trips, flow control.
#include "network/network_transport_peer.h"

#include "network/network_sequence.h"

#include <algorithm>
#include <cstdlib>

using namespace NetworkTransportLimits;

namespace {
// Keeps one peer's sending and receiving state: messages wait in the send queue, sit in packet
// records while in flight, and return to the pool or the queue when a record is freed or the peer
// is reset. Received packet numbers gather in pendingAcks, received messages in a queue per
// channel. Round-trip samples feed the retransmit time-out, and backlog samples feed the flow
// control that picks a send rate. Times wrap, so their order is read through networkTimeDiff.
float g_fixedSendRate = 1.0f;

// Reached, or never set (kTimeNone): a check that is due.
bool transportPeerDue(uint32_t now, uint32_t at) { return at == kTimeNone || networkTimeDiff(now, at) >= 0; }
} // namespace

float NetworkTransportSendRate::fixed() { return g_fixedSendRate; }
// A value outside [0, 1], such as -1, hands the choice back to each peer's own flow control; the
// starting value 1.0 overrides it.
void NetworkTransportSendRate::setFixed(float rate) { g_fixedSendRate = rate; }

uint32_t networkTransportRto(double srtt, double rttvar) {
  // Both doubles are truncated before the sum: 500 and 100 give 500 + 400 + 30 = 930 ms, while 20
  // and 5 give 70, which the clamp raises to 100.
  const int64_t rto = static_cast<int64_t>(srtt) + 4 * static_cast<int64_t>(rttvar) + 30;
  return static_cast<uint32_t>(std::clamp<int64_t>(rto, 100, 2000));
}

void NetworkTransportFlowControl::arm() {
  if (!armed) {
    for (uint32_t i = 0; i < kLevels; ++i) congestion[i] = lastCongestion[i] = 0;
    nextRateChange = 0;
    lastSample = nextReference = nextDecay = kTimeNone;
  }
  armed = true;
}

void NetworkTransportFlowControl::step(uint32_t now, uint32_t backlog, float rateInEffect) {
  if (!armed) return;
  if (lastSample == kTimeNone || networkTimeDiff(now, lastSample) >= 30) {
    smoothedBacklog = static_cast<uint32_t>(0.01 * backlog + 0.99 * smoothedBacklog);
    lastSample = now;
  }
  uint32_t level = 0;
  while (level + 1 < kLevels && threshold(level) < rateInEffect) ++level;
  if (transportPeerDue(now, nextReference)) {
    if (smoothedBacklog > reference + 256) {
      // A backlog that grows at this rate is held against each higher level too, so the search for
      // the highest clear level stops below this one.
      for (uint32_t l = level; l < kLevels; ++l) ++congestion[l], lastCongestion[l] = now;
    }
    // Drift within 256 leaves the reference alone, so slow growth adds up: from 1000, a smoothed
    // 1200 changes nothing, while 1300 counts as congestion and becomes the new reference.
    if (smoothedBacklog > reference + 256 || smoothedBacklog + 256 < reference) reference = smoothedBacklog;
    nextReference = now + 200;
  }
  // The highest level without congestion below it. Held at level 0: below it the rate would go
  // negative, and the lowering it would repeat every 200 ms would push the clearing of level 0's
  // congestion forever ahead.
  int32_t highest = static_cast<int32_t>(kLevels) - 1;
  for (uint32_t l = 0; l < kLevels; ++l) {
    if (congestion[l] != 0) {
      highest = std::max(0, static_cast<int32_t>(l) - 1);
      break;
    }
  }
  const int32_t l = static_cast<int32_t>(level);
  if (networkTimeDiff(now, nextRateChange) >= 0 && l != highest) {
    if (l < highest) {
      // The middle of the next level: level 2 gives 0.35, between the thresholds 0.3 and 0.4 of
      // level 3.
      rate = (static_cast<float>(l) + 1.5f) / 10.0f;
      nextRateChange = now + 1000;
    } else {
      // Halves the level, or goes lower if congestion demands it: level 6 with highest 5 gives
      // min(3, 5) = 3, a rate of 0.35.
      rate = (static_cast<float>(std::min(l / 2, highest)) + 0.5f) / 10.0f;
      nextRateChange = now + 200;
    }
    nextReference = now + 200;
    nextDecay = now + 10000;
  }
  if (transportPeerDue(now, nextDecay)) {
    for (uint32_t i = 0; i < kLevels; ++i) {
      // One level is cleared per pass, the lowest first, after more than 60 s without congestion.
      // When none qualifies, nextDecay stays due and the next step searches again.
      if (congestion[i] == 0 || networkTimeDiff(now, lastCongestion[i]) <= 60000) continue;
      congestion[i] = lastCongestion[i] = 0;
      nextDecay = now + 10000;
      break;
    }
  }
}

NetworkTransportPeer::NetworkTransportPeer() {
  sendQueue.resize(0);
  pendingAcks.reserve(kMaxAckRanges);
}

void NetworkTransportPeer::provideRecords() {
  if (!history) history = std::make_unique<SendHistory>();
  if (!packetRecords.empty()) return;
  // freePackets and inFlight hold pointers into this vector, so it must not be resized once
  // filled.
  packetRecords.resize(kMaxInFlight);
  freePackets.reserve(kMaxInFlight);
  for (auto& record : packetRecords) freePackets.push_back(&record);
}

// Leaves inFlight and bytesInFlight to the caller, as reset does by clearing both after its loop.
void NetworkTransportPeer::freePacket(NetworkTransportSentPacket* packet, NetworkTransportMessagePool& pool) {
  for (uint32_t i = 0; i < packet->messageCount; ++i) pool.release(packet->messages[i]);
  packet->messageCount = 0;
  freePackets.push_back(packet);
}

void NetworkTransportPeer::reset(NetworkTransportMessagePool& pool, bool full, bool keepUnsent) {
  if (!keepUnsent) {
    for (auto* message : sendQueue) pool.release(message);
    sendQueue.clear();
    queuedBytes = 0;
    std::fill(std::begin(nextMessageSequence), std::end(nextMessageSequence), 0u);
  }
  pendingAcks.clear();
  for (auto* packet : inFlight) {
    if (keepUnsent) {
      for (uint32_t i = 0; i < packet->messageCount; ++i) enqueue(packet->messages[i]);  // the reference moves
      // With the count at zero, freePacket does not release messages that the send queue now
      // holds.
      packet->messageCount = 0;
    }
    freePacket(packet, pool);
  }
  inFlight.clear();
  bytesInFlight = 0;
  historyCount = historyHead = 0;
  if (history) std::fill(std::begin(history->held), std::end(history->held), false);
  for (auto& queue : receiveQueues) {
    for (auto* message : queue) pool.release(message);
    queue.clear();
  }
  std::fill(std::begin(expected), std::end(expected), 0u);
  nextPacketSequence = 0;
  if (!full) return;
  stats = NetworkTransportPeerStats();
  flowControl = NetworkTransportFlowControl();
  connected = acceptPending = confirmed = dropped = heardSequence = false;
  lastSequence = 0;
  backoffUntil = 0;
  lastAckRequest = 0;
}

void NetworkTransportPeer::enqueue(NetworkTransportMessage* message) {
  auto at = sendQueue.end();
  // Nearly always the tail: walk back only past later keys.
  while (at != sendQueue.begin()) {
    const NetworkTransportMessage* before = *(at - 1);
    const int32_t d = networkTimeDiff(before->time, message->time);
    if (d < 0 || (d == 0 && before->channel <= message->channel)) break;
    --at;
  }
  sendQueue.insert(at, message);
  queuedBytes += message->length;
}

// Ranges are compared as plain numbers and hold at most 31, the largest count an ack entry can
// carry. Each keeps the earliest time of its members. With 1024 ranges, a number that would need a
// new one is dropped.
void NetworkTransportPeer::addPendingAck(uint32_t s, uint32_t t) {
  auto& ranges = pendingAcks;
  for (size_t i = 0; i < ranges.size(); ++i) {
    NetworkTransportAckRange& r = ranges[i];
    if (s + 1 < r.first) {
      if (ranges.size() < kMaxAckRanges) ranges.insert(ranges.begin() + static_cast<long>(i), {s, s + 1, t});
      return;
    }
    if (s + 1 == r.first) {
      if (r.end - r.first <= kMaxAckRangeLength - 1) {
        r.first = s, r.time = std::min(r.time, t);
      } else if (ranges.size() < kMaxAckRanges) {
        ranges.insert(ranges.begin() + static_cast<long>(i), {s, s + 1, t});
      }
      return;
    }
    if (s >= r.first && s < r.end) {
      r.time = std::min(r.time, t);
      return;
    }
    if (s == r.end) {
      // The number fills the gap between two ranges: 5-7 and 9-10 joined by 8 become 5-10, if the
      // result stays within 31.
      if (i + 1 < ranges.size() && ranges[i + 1].first == s + 1 && ranges[i + 1].end - r.first <= kMaxAckRangeLength) {
        r.end = ranges[i + 1].end;
        r.time = std::min({r.time, ranges[i + 1].time, t});
        ranges.erase(ranges.begin() + static_cast<long>(i) + 1);
        return;
      }
      // A range already 31 long is left as it is, and the loop goes on so that the number can join
      // or precede the next range.
      if (r.end - r.first <= kMaxAckRangeLength - 1) {
        r.end = s + 1, r.time = std::min(r.time, t);
        return;
      }
    }
  }
  if (ranges.size() < kMaxAckRanges) ranges.push_back({s, s + 1, t});
}

void NetworkTransportPeer::recordSent(uint32_t sequence, uint32_t time) {
  if (!history) history = std::make_unique<SendHistory>();
  uint32_t* const historyRing = history->ring;
  uint32_t* const historyTime = history->time;
  bool* const historyHeld = history->held;
  // When full, the oldest sequence loses its held mark before its slot is reused, so isHeld stops
  // reporting it.
  if (historyCount == kHistory) {
    historyHeld[historyRing[historyHead]] = false;
    historyHead = (historyHead + 1) % kHistory;
    --historyCount;
  }
  const uint32_t slot = (historyHead + historyCount) % kHistory;
  historyRing[slot] = sequence;
  ++historyCount;
  historyTime[sequence] = time;
  historyHeld[sequence] = true;
}

// Channels 0 and 1 queue in arrival order without a duplicate check. The others stay sorted by
// sequence: 7 arriving after 5 and 8 goes between them. On false the message is in no queue and
// remains the caller's.
bool NetworkTransportPeer::fileReceived(NetworkTransportMessage* message) {
  auto& queue = receiveQueues[message->channel];
  if (message->channel <= 1) {
    queue.push_back(message);
    return true;
  }
  const uint32_t seq = message->sequence;
  if (NetworkSequence::isBefore(seq, expected[message->channel])) return false;
  auto at = queue.end();
  while (at != queue.begin()) {
    const uint32_t prev = (*(at - 1))->sequence;
    if (prev == seq) return false;
    if (!NetworkSequence::isBefore(seq, prev)) break;
    --at;
  }
  queue.insert(at, message);
  return true;
}

void NetworkTransportPeer::sampleRtt(double r, uint32_t now) {
  // Must precede the srtt update, as it measures against the old mean: 500 and 100 with a sample
  // of 300 give rttvar 110, then srtt 480.
  stats.rttvar = 0.1 * std::abs(r - stats.srtt) + 0.9 * stats.rttvar;
  stats.srtt = 0.1 * r + 0.9 * stats.srtt;
  stats.lastRttSample = now;
  stats.loss = 0.9 * stats.loss;
}

void NetworkTransportPeer::tickStatistics(uint32_t now) {
  if (!stats.ticked) {
    stats.ticked = true;
    stats.windowStart = stats.lastSend = stats.lastRttSample = stats.lastReceive = now;
    lastAckRequest = now;
  }
  const uint32_t window = now - stats.windowStart;
  if (window > 4999) {
    // Widened to 64 bits because the product passes 32 bits from about 4.3 MB; 10000 bytes over
    // 5000 ms give 2000 per second.
    stats.dataRate = static_cast<uint32_t>(uint64_t{stats.dataBytesQueued} * 1000 / window);
    stats.payloadRate = static_cast<uint32_t>(uint64_t{stats.payloadBytesSent} * 1000 / window);
    stats.bytesRate = static_cast<uint32_t>(uint64_t{stats.bytesSent} * 1000 / window);
    stats.dataBytesQueued = stats.payloadBytesSent = stats.bytesSent = 0;
    stats.windowStart = now;
  }
  if (networkTimeDiff(now, stats.lastRttSample) > 2000) {
    // These values put the time-out at its 2000 ms ceiling until new samples pull them down.
    stats.srtt = stats.rttvar = 2000.0;
    stats.loss = 1.0;
  }
}

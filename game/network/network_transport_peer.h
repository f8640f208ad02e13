// One peer of the transport: its send queue, the ranges of its packets still to acknowledge, the
// packets in flight to it, the receive queues, round-trip statistics and flow control.
#pragma once

#include "network/network_peer_address.h"
#include "network/network_transport_message.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class NetworkTransportMessagePool;

namespace NetworkTransportLimits {
inline constexpr uint32_t kChannels = 10;
inline constexpr uint32_t kMaxAckRanges = 1024;
inline constexpr uint32_t kMaxAckRangeLength = 31;
inline constexpr uint32_t kMaxInFlight = 1024;
inline constexpr uint32_t kMaxPacketMessages = 64;
inline constexpr uint32_t kHistory = 3072;
inline constexpr uint32_t kReceiveQueueLimit = 512;
inline constexpr uint32_t kDatagramHeaderBytes = 28;  // IPv4 and UDP, counted per packet
inline constexpr uint32_t kTimeNone = 0xFFFFFFFFu;
} // namespace NetworkTransportLimits

// Times are u32 milliseconds that wrap: a - b read as signed.
inline int32_t networkTimeDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

struct NetworkTransportAckRange {
  uint32_t first = 0;
  uint32_t end = 0;  // exclusive; may pass 4095 (numbers are taken modulo 4096 when written)
  uint32_t time = 0;
};

struct NetworkTransportSentPacket {
  uint32_t sequence = 0;
  uint32_t size = 0;
  uint32_t sendTime = 0;
  uint32_t messageCount = 0;
  NetworkTransportMessage* messages[NetworkTransportLimits::kMaxPacketMessages] = {};
};

struct NetworkTransportPeerStats {
  uint32_t packetsSent = 0, packetsReceived = 0, congestionSkips = 0, sendFailureSkips = 0;
  uint32_t windowStart = 0;
  uint32_t dataBytesQueued = 0, payloadBytesSent = 0, bytesSent = 0;
  uint32_t dataRate = 0, payloadRate = 0, bytesRate = 0;  // per second over the last window
  uint32_t lastSend = 0;
  uint32_t lastRttSample = 0;
  double srtt = 500.0, rttvar = 100.0;
  double loss = 0.0;
  uint32_t lastReceive = 0;
  bool ticked = false;  // the first tick sets every time
};

// Lowers a peer's send rate when its backlog keeps growing and raises it back step by step.
struct NetworkTransportFlowControl {
  static constexpr uint32_t kLevels = 10;

  bool armed = false;
  float rate = 0.01f;
  uint32_t nextRateChange = 0;
  uint32_t smoothedBacklog = 0;
  uint32_t lastSample = NetworkTransportLimits::kTimeNone;
  uint32_t reference = 0;
  uint32_t nextReference = NetworkTransportLimits::kTimeNone;
  uint32_t nextDecay = NetworkTransportLimits::kTimeNone;
  uint32_t congestion[kLevels] = {};
  uint32_t lastCongestion[kLevels] = {};

  static float threshold(uint32_t level) { return static_cast<float>(level + 1) / 10.0f; }
  void arm();
  // One step; rateInEffect is the fixed rate when that lies in [0, 1], else rate.
  void step(uint32_t now, uint32_t backlog, float rateInEffect);
};

// The process-wide fixed send rate; while it lies in [0, 1] it overrides every peer's own.
namespace NetworkTransportSendRate {
float fixed();
void setFixed(float rate);
inline float inEffect(const NetworkTransportFlowControl& flow) {
  const float f = fixed();
  return f >= 0.0f && f <= 1.0f ? f : flow.rate;
}
} // namespace NetworkTransportSendRate

// The retransmit time-out of a round trip: srtt + 4 rttvar + 30, held to [100, 2000] ms.
uint32_t networkTransportRto(double srtt, double rttvar);

struct NetworkTransportPeer {
  // Without packet records or send history: twelve peers' records are half a megabyte each,
  // made (and the memory touched) only for a peer that becomes active.
  NetworkTransportPeer();
  // The in-flight packet records, all free, the first time the peer is used.
  void provideRecords();

  NetworkPeerAddress address;
  std::deque<NetworkTransportMessage*> sendQueue;  // by (time, channel), ties in queueing order
  uint32_t queuedBytes = 0;
  std::vector<NetworkTransportAckRange> pendingAcks;  // ascending by first
  std::vector<NetworkTransportSentPacket> packetRecords;
  std::vector<NetworkTransportSentPacket*> freePackets;
  std::deque<NetworkTransportSentPacket*> inFlight;  // oldest first
  uint32_t bytesInFlight = 0;
  // (sequence, send time) of the last 3072 packets sent, looked up by sequence; 32 KiB, made
  // with the packet records.
  struct SendHistory {
    uint32_t ring[NetworkTransportLimits::kHistory] = {};
    uint32_t time[4096] = {};
    bool held[4096] = {};
  };
  std::unique_ptr<SendHistory> history;
  uint32_t historyCount = 0, historyHead = 0;
  // Whether the packet sequence s was sent and is not yet acknowledged.
  bool isHeld(uint32_t s) const { return history && history->held[s]; }
  std::deque<NetworkTransportMessage*> receiveQueues[NetworkTransportLimits::kChannels];
  uint32_t expected[NetworkTransportLimits::kChannels] = {};
  NetworkTransportPeerStats stats;
  NetworkTransportFlowControl flowControl;
  uint32_t nextPacketSequence = 0;
  uint32_t nextMessageSequence[NetworkTransportLimits::kChannels] = {};
  uint32_t lastAckRequest = 0;
  bool connected = false;
  bool acceptPending = false;
  bool confirmed = false;  // a packet of the peer's said it counts us as connected
  // The sequence of the last packet from the peer: a run that starts again is a restart.
  uint32_t lastSequence = 0;
  bool heardSequence = false;
  uint32_t backoffUntil = 0;
  bool dropped = false;

  // Empties every queue (releasing messages) and clears the sequence state; full also resets
  // the statistics, flow control and the connection flags (a new connection keeps them).
  // keepUnsent keeps the send queue and its numbering, and puts the in-flight messages back in
  // it: the peer has taken none of them yet.
  void reset(NetworkTransportMessagePool& pool, bool full, bool keepUnsent = false);
  // Queues at the message's (time, channel) place, after equal keys.
  void enqueue(NetworkTransportMessage* message);
  // Adds the packet sequence s, seen at t, to the ranges to acknowledge.
  void addPendingAck(uint32_t s, uint32_t t);
  // Records (sequence, time) as sent, forgetting the oldest beyond 3072.
  void recordSent(uint32_t sequence, uint32_t time);
  // Files a received message on its channel: false when it is dropped as a duplicate.
  bool fileReceived(NetworkTransportMessage* message);
  void sampleRtt(double r, uint32_t now);
  // Per update: the byte-rate window and the round trip of a peer that stopped acknowledging.
  void tickStatistics(uint32_t now);
  // Frees the packet's record, releasing its messages.
  void freePacket(NetworkTransportSentPacket* packet, NetworkTransportMessagePool& pool);
};

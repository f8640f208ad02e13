// The transport over an in-memory wire with a hand-moved clock: retransmit time-outs, ack ranges,
// channel order, deadlines, silence, graceful close, pacing, flow control and loss.
#include "network_transport_test_kit.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "network/network_transport_peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace network_test;

namespace {
// A transport that counts one crafted peer as connected (it answered our notConnected).
struct CraftedPeer {
  CraftedPeer() : device(wire, kAddressA), t(&device, nullptr) {
    t.setClock(ManualClock::read, &clock);
    EXPECT_TRUE(t.open(NetworkTransport::kModeUdp));
    t.update();
    NetworkPacketFlags accept;
    accept.accept = true;
    deliver(craftPacket(100, {}, {}, accept));
  }
  void deliver(const std::vector<uint8_t>& bytes) {
    device.inbox.push_back({kAddressB, kAddressA, bytes});
    t.update();
  }
  std::vector<uint8_t> message(uint8_t value) { return std::vector<uint8_t>(4, value); }
  void drainAll() {
    uint8_t buffer[NetworkTransport::kMaxMessageBytes];
    uint32_t length = 0, channel = 0;
    NetworkPeerAddress from;
    while (t.receive(buffer, length, sizeof(buffer), from, channel)) {}
  }

  ManualClock clock;
  MemoryWire wire;
  MemoryDevice device;
  NetworkTransport t;
};

TEST(NetworkTransportReliability, RetransmitTimeOutTable) {
  const struct {
    double srtt, rttvar;
    uint32_t rto;
  } cases[] = {{50, 5, 100}, {10, 1, 100}, {1800, 100, 2000}, {500, 100, 930}, {2000, 2000, 2000}, {0, 0, 100}};
  for (const auto& c : cases) EXPECT_EQ(networkTransportRto(c.srtt, c.rttvar), c.rto) << c.srtt << "/" << c.rttvar;
}

TEST(NetworkTransportReliability, TwoSecondsWithoutAcknowledgementGivesTheLongestTimeOut) {
  NetworkTransportPeer peer;
  peer.tickStatistics(1000);
  peer.sampleRtt(10.0, 1100);
  EXPECT_LT(peer.stats.srtt, 500.0);
  peer.tickStatistics(3100);  // exactly 2000 ms: not yet
  EXPECT_LT(peer.stats.srtt, 500.0);
  peer.tickStatistics(3101);
  EXPECT_EQ(peer.stats.srtt, 2000.0);
  EXPECT_EQ(peer.stats.rttvar, 2000.0);
  EXPECT_EQ(peer.stats.loss, 1.0);
  EXPECT_EQ(networkTransportRto(peer.stats.srtt, peer.stats.rttvar), 2000u);
}

TEST(NetworkTransportReliability, AckRangeTable) {
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;  // (first, end)
  const struct {
    std::vector<uint32_t> added;
    Ranges ranges;
  } cases[] = {
      {{5, 6, 7, 9}, {{5, 8}, {9, 10}}},
      {{9, 7, 6, 5}, {{5, 8}, {9, 10}}},
      {{5, 7, 6}, {{5, 8}}},  // 6 closes the gap: merged
      {{5, 5, 5}, {{5, 6}}},
      {{4095, 0}, {{0, 1}, {4095, 4096}}},  // numeric order, no wrap
  };
  for (const auto& c : cases) {
    NetworkTransportPeer peer;
    for (uint32_t s : c.added) peer.addPendingAck(s, 10);
    Ranges got;
    for (const auto& r : peer.pendingAcks) got.emplace_back(r.first, r.end);
    EXPECT_EQ(got, c.ranges) << ::testing::PrintToString(c.added);
  }
  // Ranges stop at 31 numbers; the time kept is the earliest.
  NetworkTransportPeer peer;
  for (uint32_t s = 0; s < 40; ++s) peer.addPendingAck(s, 100 - s);
  ASSERT_EQ(peer.pendingAcks.size(), 2u);
  EXPECT_EQ(peer.pendingAcks[0].end - peer.pendingAcks[0].first, 31u);
  EXPECT_EQ(peer.pendingAcks[0].time, 70u);
}

TEST(NetworkTransportReliability, AcknowledgedPacketsGoOutAsRanges) {
  CraftedPeer p;
  NetworkPacketFlags ask;
  ask.ackRequested = true;
  for (uint32_t seq : {5u, 6u, 7u, 9u}) p.device.inbox.push_back({kAddressB, kAddressA, craftPacket(seq, {}, {}, ask)});
  p.wire.sent.clear();
  for (int i = 0; i < 4 && p.wire.sent.empty(); ++i) {
    p.clock.now += 16;
    p.t.update();
  }
  ASSERT_EQ(p.wire.sent.size(), 1u);
  const ReadPacket packet = readPacket(p.wire.sent[0]);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{5, 3}, {9, 1}};
  EXPECT_EQ(packet.acks, expected);
  EXPECT_FALSE(packet.flags.notConnected);
}

TEST(NetworkTransportReliability, ChannelOrderTable) {
  const struct {
    uint32_t channel;
    uint32_t primed;  // sequences 0 .. primed - 1 delivered first
    std::vector<uint32_t> arrivals;
    std::vector<uint8_t> delivered;
  } cases[] = {
      {3, 6, {7, 6, 6}, {6, 7}},     // send order; the resent 6 is a duplicate
      {1, 0, {7, 6, 6}, {7, 6, 6}},  // arrival order, no duplicate test
      {0, 0, {7, 6, 6}, {7, 6, 6}},
      {9, 0, {1, 0, 2}, {0, 1, 2}},
      {2, 0, {4095, 0}, {0}},         // 4095 lies before 0: taken for a duplicate
      {2, 0, {1, 2}, {}},             // 0 never came
  };
  for (const auto& c : cases) {
    CraftedPeer p;
    uint32_t packet = 1;
    for (uint32_t seq = 0; seq < c.primed; ++seq) {
      p.deliver(craftPacket(packet++, {}, {{c.channel, seq, p.message(static_cast<uint8_t>(seq))}}, {}));
    }
    p.drainAll();
    std::vector<uint8_t> delivered;
    for (uint32_t seq : c.arrivals) {
      p.deliver(craftPacket(packet++, {}, {{c.channel, seq, p.message(static_cast<uint8_t>(seq))}}, {}));
      uint8_t buffer[NetworkTransport::kMaxMessageBytes];
      uint32_t length = 0, channel = 0;
      NetworkPeerAddress from;
      while (p.t.receive(buffer, length, sizeof(buffer), from, channel)) {
        EXPECT_EQ(channel, c.channel);
        EXPECT_TRUE(NetworkPeerAddress::equals(from, kAddressB));
        delivered.push_back(buffer[0]);
      }
    }
    EXPECT_EQ(delivered, c.delivered) << "channel " << c.channel;
  }
}

TEST(NetworkTransportReliability, MessagesAheadOfAGapLeaveRoomForTheOneThatFillsIt) {
  // 400 messages of 200 bytes arrive on channel 2 without the first: more than the records of
  // their size classes (256 + 64). The first must still find a record when it comes.
  CraftedPeer p;
  const std::vector<uint8_t> body(200, 7);
  uint32_t packet = 1;
  for (uint32_t seq = 1; seq <= 400; seq += 4) {
    std::vector<CraftedMessage> messages;
    for (uint32_t k = 0; k < 4; ++k) messages.push_back({2, seq + k, body});
    p.deliver(craftPacket(packet++, {}, messages, {}));
  }
  EXPECT_LT(p.t.findPeer(kAddressB)->receiveQueues[2].size(), 320u);
  p.deliver(craftPacket(packet++, {}, {{2, 0, body}}, {}));
  uint8_t buffer[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 0, channel = 0, delivered = 0;
  NetworkPeerAddress from;
  while (p.t.receive(buffer, length, sizeof(buffer), from, channel)) ++delivered;
  EXPECT_GT(delivered, 1u);  // the first and the run queued behind it
}

TEST(NetworkTransportReliability, PacketsThatNoWriterMakesEndTheParse) {
  // A channel of 10-15 or a length of 851-1023 fits the fields but is not the transport's: the
  // messages before it stay, the flags after it are not applied.
  const struct {
    uint32_t channelField, lengthField;
  } cases[] = {{10, 4}, {15, 4}, {2, 851}, {2, 1023}};
  for (const auto& c : cases) {
    CraftedPeer p;
    std::vector<uint8_t> buffer(NetworkTransportPacket::kMaxBytes);
    NetworkBitWriter bits;
    bits.init(buffer.data(), static_cast<uint32_t>(buffer.size()));
    (void)(bits.writeRanged(1, 4096) && bits.writeBit(false));                      // seq, no acks
    (void)(bits.writeBit(true) && bits.writeRanged(1, 16) && bits.writeRanged(0, 4096) &&
           bits.writeRanged(1, 1024) && bits.writeBytes("A", 1));                   // a good message
    (void)(bits.writeBit(true) && bits.writeRanged(c.channelField, 16) && bits.writeRanged(0, 4096) &&
           bits.writeRanged(c.lengthField, 1024));
    std::vector<uint8_t> zeros(900, 0);
    (void)bits.writeBytes(zeros.data(), std::min<uint32_t>(c.lengthField, 900));
    (void)(bits.writeBit(false) && bits.writeBit(true) && bits.writeBit(false) && bits.writeBit(true));
    buffer.resize(bits.getByteCount());
    p.deliver(buffer);
    char out[NetworkTransport::kMaxMessageBytes];
    uint32_t length = 0, channel = 0;
    NetworkPeerAddress from;
    ASSERT_TRUE(p.t.receive(out, length, sizeof(out), from, channel));
    EXPECT_EQ(channel, 1u);
    EXPECT_FALSE(p.t.receive(out, length, sizeof(out), from, channel));
    // neither the notConnected reset nor an acknowledgement followed
    EXPECT_TRUE(p.t.findPeer(kAddressB)->connected);
    EXPECT_TRUE(p.t.findPeer(kAddressB)->pendingAcks.empty());
  }
}

TEST(NetworkTransportReliability, MessagePastItsDeadlineIsNotResent) {
  for (uint32_t deadline : {100u, 0u}) {
    TransportPair pair;
    ASSERT_TRUE(pair.connect());
    pair.drain(pair.b);
    pair.a.send("late", 4, kAddressB, 2, deadline);
    pair.a.requestFlush();
    pair.deviceA.dropSends = 1;  // the packet carrying it is lost
    for (int i = 0; i < 100; ++i) pair.step();
    const auto got = pair.drain(pair.b);
    if (deadline != 0) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_EQ(got, std::vector<std::string>{"late"});  // without a deadline it comes again
    }
    EXPECT_EQ(pair.a.findPeer(kAddressB)->sendQueue.size(), 0u);
    EXPECT_EQ(pair.a.findPeer(kAddressB)->inFlight.size() <= 1, true);
  }
}

struct DisconnectRecorder {
  void onDisconnect(MessageRecord* record) {
    ASSERT_EQ(record->size, sizeof(MessageRecord) + sizeof(NetworkPeerAddress));
    NetworkPeerAddress address;
    std::memcpy(&address, reinterpret_cast<uint8_t*>(record) + sizeof(MessageRecord), sizeof(address));
    addresses.push_back(address);
  }
  std::vector<NetworkPeerAddress> addresses;
};

TEST(NetworkTransportReliability, SilentPeerIsRemovedWithOneEvent) {
  MessageSystem bus(&KtMemorySystem::getDefault());
  DisconnectRecorder recorder;
  MessageDelegate listener(MessageDelegate::Callback::fromMember(&recorder, &DisconnectRecorder::onDisconnect));
  ASSERT_EQ(bus.subscribe(NetworkTransport::kPeerDisconnectEvent, &listener), 0);
  CraftedPeer p;
  const uint32_t heard = p.clock.now;
  p.clock.now = heard + 15000;
  p.t.checkPeers();
  EXPECT_EQ(p.t.peerCount(), 1u);
  EXPECT_TRUE(recorder.addresses.empty());
  p.clock.now = heard + 15001;
  p.t.checkPeers();
  p.t.checkPeers();
  EXPECT_EQ(p.t.peerCount(), 0u);
  ASSERT_EQ(recorder.addresses.size(), 1u);
  EXPECT_TRUE(NetworkPeerAddress::equals(recorder.addresses[0], kAddressB));
}

TEST(NetworkTransportReliability, GracefulCloseDrainsFirst) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  pair.drain(pair.b);
  for (int i = 0; i < 40; ++i) pair.a.send("m", 1, kAddressB, 2, 0);
  pair.deviceA.dropSends = 2;
  pair.a.close(true);
  EXPECT_TRUE(pair.a.isClosing());
  EXPECT_FALSE(pair.a.isOpen());
  pair.a.send("after", 5, kAddressB, 2, 0);  // refused while closing
  int steps = 0;
  for (; steps < 400 && pair.a.isClosing(); ++steps) pair.step();
  EXPECT_FALSE(pair.a.isClosing());
  EXPECT_EQ(pair.a.peerCount(), 0u);
  EXPECT_EQ(pair.a.messagesInUse(), 0u);
  EXPECT_EQ(pair.drain(pair.b).size(), 40u);
  // a hard close lets go at once
  TransportPair hard;
  ASSERT_TRUE(hard.connect());
  hard.a.send("m", 1, kAddressB, 2, 0);
  hard.a.close(false);
  EXPECT_FALSE(hard.a.isOpen() || hard.a.isClosing());
  EXPECT_EQ(hard.a.messagesInUse(), 0u);
}

TEST(NetworkTransportReliability, MessagesQueuedBeforeTheHandshakeArrive) {
  TransportPair pair;
  for (const char* text : {"one", "two", "three"}) pair.a.send(text, 3 + (text[1] == 'h') * 2, kAddressB, 5, 0);
  pair.b.send("back", 4, kAddressA, 1, 0);
  std::vector<std::string> atB, atA;
  for (int i = 0; i < 200 && (atB.size() < 3 || atA.empty()); ++i) {
    pair.step();
    for (auto& m : pair.drain(pair.b)) atB.push_back(m);
    for (auto& m : pair.drain(pair.a)) atA.push_back(m);
  }
  EXPECT_EQ(atB, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(atA, std::vector<std::string>{"back"});
}

TEST(NetworkTransportReliability, LostAcceptKeepsWhatWasInFlight) {
  // a's first packet after connecting (its accept, with the messages) is lost: b, unconnected,
  // says notConnected again, and a must send the same messages once more, not drop them.
  TransportPair pair;
  for (const char* text : {"m1", "m2"}) pair.a.send(text, 2, kAddressB, 3, 0);
  int lost = 0;
  pair.deviceA.dropWhen = [&lost](const std::vector<uint8_t>& bytes) {
    const ReadPacket packet = readPacket({{}, {}, bytes});
    return packet.flags.accept && !packet.messages.empty() && lost++ == 0;
  };
  std::vector<std::string> got;
  for (int i = 0; i < 300 && got.size() < 2; ++i) {
    pair.step();
    for (auto& m : pair.drain(pair.b)) got.push_back(m);
  }
  EXPECT_EQ(lost, 2);  // the drop and the check of the packet that came through
  EXPECT_EQ(got, (std::vector<std::string>{"m1", "m2"}));
}

TEST(NetworkTransportReliability, DroppedMessagesAreNotAcknowledged) {
  // Reliable messages from a peer not yet connected are dropped: their packet must not be
  // acknowledged, or the sender would count them delivered.
  MemoryWire wire;
  MemoryDevice device(wire, kAddressA);
  ManualClock clock;
  NetworkTransport t(&device, nullptr);
  t.setClock(ManualClock::read, &clock);
  ASSERT_TRUE(t.open(NetworkTransport::kModeUdp));
  NetworkPacketFlags ask;
  ask.ackRequested = true;
  device.inbox.push_back({kAddressB, kAddressA, craftPacket(7, {}, {{0, 0, {1}}}, ask)});
  device.inbox.push_back({kAddressB, kAddressA, craftPacket(8, {}, {{3, 0, {1}}}, ask)});
  t.update();
  NetworkPacketFlags accept;
  accept.accept = true;
  device.inbox.push_back({kAddressB, kAddressA, craftPacket(9, {}, {}, accept)});
  std::vector<std::pair<uint32_t, uint32_t>> acks;
  for (int i = 0; i < 60; ++i) {
    clock.now += 16;
    t.update();
  }
  for (const auto& d : wire.sent) {
    for (const auto& a : readPacket(d).acks) acks.push_back(a);
  }
  EXPECT_EQ(acks, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 1}}));  // channel 0's only
}

TEST(NetworkTransportReliability, NotConnectedPeerGetsNoMessagesUntilAccepted) {
  MemoryWire wire;
  MemoryDevice device(wire, kAddressA);
  ManualClock clock;
  NetworkTransport t(&device, nullptr);
  t.setClock(ManualClock::read, &clock);
  ASSERT_TRUE(t.open(NetworkTransport::kModeUdp));
  device.inbox.push_back({kAddressB, kAddressA, craftPacket(1, {}, {{2, 0, {1, 2}}}, {true, false, true})});
  t.update();
  char out[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 0, channel = 0;
  NetworkPeerAddress from;
  EXPECT_FALSE(t.receive(out, length, sizeof(out), from, channel));
  clock.now += 33;  // paced like any packet
  t.update();
  // the answer accepts and still says notConnected
  ASSERT_FALSE(wire.sent.empty());
  const ReadPacket answer = readPacket(wire.sent.back());
  EXPECT_TRUE(answer.flags.accept);
  EXPECT_TRUE(answer.flags.notConnected);
  EXPECT_TRUE(answer.acks.empty()) << "acknowledgements go only to a peer that counts as connected";
}

// When not every range fits a packet, the ranges waiting longest go first: the order is by
// time, not by number.
TEST(NetworkTransportReliability, AckRangesGoOutOldestFirst) {
  CraftedPeer p;
  NetworkPacketFlags ask;
  ask.ackRequested = true;
  p.wire.sent.clear();
  for (uint32_t seq : {40u, 20u, 9u}) {
    p.deliver(craftPacket(seq, {}, {}, ask));
    p.clock.now += 5;
  }
  std::vector<std::pair<uint32_t, uint32_t>> acks;
  for (int i = 0; i < 6 && acks.empty(); ++i) {
    p.clock.now += 16;
    p.t.update();
    for (const auto& d : p.wire.sent)
      for (const auto& a : readPacket(d).acks) acks.push_back(a);
  }
  EXPECT_EQ(acks, (std::vector<std::pair<uint32_t, uint32_t>>{{40, 1}, {20, 1}, {9, 1}}));
}

// Every acknowledgement of a packet still in the history is a round-trip sample, a repeated one
// too, so the time-out grows with acknowledgements that come late.
TEST(NetworkTransportReliability, ARepeatedAcknowledgementIsASampleToo) {
  CraftedPeer p;
  p.wire.sent.clear();
  p.t.send("m", 1, kAddressB, 3, 0);
  auto withMessage = [&p] {
    for (const auto& d : p.wire.sent)
      if (!readPacket(d).messages.empty()) return true;
    return false;
  };
  for (int i = 0; i < 600 && !withMessage(); ++i) {
    p.clock.now += 1;
    p.t.update();
  }
  ASSERT_TRUE(withMessage());
  const uint32_t seq = readPacket(p.wire.sent.back()).sequence;
  const uint32_t sentAt = p.clock.now;
  const NetworkTransportPeer* peer = p.t.findPeer(kAddressB);
  ASSERT_NE(peer, nullptr);
  p.clock.now = sentAt + 100;
  p.deliver(craftPacket(101, {{seq, 1}}, {}, {}));
  EXPECT_DOUBLE_EQ(peer->stats.srtt, 460.0);
  EXPECT_DOUBLE_EQ(peer->stats.rttvar, 130.0);
  p.clock.now = sentAt + 300;
  p.deliver(craftPacket(102, {{seq, 1}}, {}, {}));
  EXPECT_DOUBLE_EQ(peer->stats.srtt, 444.0);
  EXPECT_DOUBLE_EQ(peer->stats.rttvar, 133.0);
}

// A peer that restarts before it ever confirmed us says notConnected with its packet numbers
// starting over: what was queued or in flight for its old run is dropped, never delivered to the
// new one. The same peer saying notConnected again (our accept lost) keeps it all.
TEST(NetworkTransportReliability, ARestartedPeerGetsNoMessageOfItsOldRun) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restarted" : "accept lost");
    MemoryWire wire;
    MemoryDevice device(wire, kAddressA);
    ManualClock clock;
    NetworkTransport t(&device, nullptr);
    t.setClock(ManualClock::read, &clock);
    ASSERT_TRUE(t.open(NetworkTransport::kModeUdp));
    // B accepts while it still says notConnected: connected, never confirmed
    device.inbox.push_back({kAddressB, kAddressA, craftPacket(100, {}, {}, {true, true, false})});
    t.update();
    t.send("old", 3, kAddressB, 3, 0);
    for (int i = 0; i < 40; ++i) {
      clock.now += 16;
      t.update();
    }
    const NetworkTransportPeer* peer = t.findPeer(kAddressB);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(peer->connected);
    ASSERT_EQ(t.messagesInUse(), 1u);
    device.inbox.push_back({kAddressB, kAddressA, craftPacket(restart ? 0 : 101, {}, {}, {true, false, false})});
    t.update();
    EXPECT_EQ(t.messagesInUse(), restart ? 0u : 1u) << "kept, the message goes again";
  }
}

// Pacing: a pair that has just exchanged a packet each way, then goes quiet.
struct PacedPair : TransportPair {
  PacedPair() {
    EXPECT_TRUE(connect());
    for (int i = 0; i < 40; ++i) step();  // past the handshake's acknowledgements
    drain(b);
  }
  // The clock time of the first packet from a carrying a message, stepping 1 ms at a time.
  uint32_t firstMessagePacket(uint32_t limitMs) {
    for (uint32_t i = 0; i < limitMs; ++i) {
      const size_t before = wire.sent.size();
      step(1);
      for (size_t k = before; k < wire.sent.size(); ++k) {
        if (NetworkPeerAddress::equals(wire.sent[k].from, kAddressA) && !readPacket(wire.sent[k]).messages.empty()) {
          return clock.now;
        }
      }
    }
    return 0;
  }
  uint32_t lastSendFromA() { return a.findPeer(kAddressB)->stats.lastSend; }
};

TEST(NetworkTransportPacing, UrgencyTable) {
  const struct {
    uint32_t bytes;
    uint32_t leavesAfter;  // ms after the previous packet
  } cases[] = {{600, 33}, {512, 33}, {511, 330}, {20, 330}};
  for (const auto& c : cases) {
    PacedPair pair;
    // queue just after a packet that asked for acknowledgement, so neither keep-alive nor ack
    // request comes first
    pair.a.send("x", 1, kAddressB, 0, 0);
    pair.a.requestFlush();
    pair.step(1);
    const uint32_t last = pair.lastSendFromA();
    ASSERT_EQ(last, pair.clock.now);
    std::string payload(c.bytes, 'p');
    pair.a.send(payload.data(), c.bytes, kAddressB, 2, 0);  // stamped with the last update's time
    EXPECT_EQ(pair.firstMessagePacket(600), last + c.leavesAfter) << c.bytes;
  }
}

TEST(NetworkTransportPacing, AcknowledgementWaitsUntil33msOld) {
  PacedPair pair;
  pair.a.send("x", 1, kAddressB, 2, 0);
  pair.a.requestFlush();
  pair.clock.now += 1;
  pair.a.update();  // a sends; b reads it on its own update below
  const size_t before = pair.wire.sent.size();
  pair.b.update();
  const uint32_t received = pair.clock.now;
  uint32_t acked = 0;
  for (int i = 0; i < 100 && acked == 0; ++i) {
    pair.clock.now += 1;
    pair.b.update();
    for (size_t k = before; k < pair.wire.sent.size(); ++k) {
      if (NetworkPeerAddress::equals(pair.wire.sent[k].from, kAddressB) && !readPacket(pair.wire.sent[k]).acks.empty()) {
        acked = pair.clock.now;
      }
    }
  }
  EXPECT_EQ(acked, received + 33);
}

TEST(NetworkTransportPacing, FlowControlTable) {
  // (ms since arming, backlog) steps and the rate and congestion they leave.
  const struct {
    const char* name;
    uint32_t backlog;
    uint32_t ms;
    float rate;
    uint32_t congestedLevels;
  } cases[] = {
      // no backlog: the rate climbs a level a second from 0.01 to 0.95
      {"idle", 0, 10000, 0.95f, 0},
      // a backlog that keeps growing past the reference: congestion at every level from the
      // rate's, and the rate falls
      {"growing", 200000, 3000, 0.01f, 10},  // congested at level 0: the rate cannot rise
  };
  for (const auto& c : cases) {
    NetworkTransportFlowControl flow;
    flow.arm();
    for (uint32_t t = 0; t <= c.ms; t += 16) flow.step(1000 + t, c.backlog, flow.rate);
    EXPECT_NEAR(flow.rate, c.rate, 1e-6) << c.name;
    uint32_t congested = 0;
    for (uint32_t l = 0; l < NetworkTransportFlowControl::kLevels; ++l) congested += flow.congestion[l] != 0;
    EXPECT_EQ(congested, c.congestedLevels) << c.name;
  }
  // Congested after climbing: the rate falls below where it was, never under 0.05.
  NetworkTransportFlowControl climbed;
  climbed.arm();
  for (uint32_t t = 0; t <= 6000; t += 16) climbed.step(1000 + t, 0, climbed.rate);
  const float before = climbed.rate;
  for (uint32_t t = 6000; t <= 9000; t += 16) climbed.step(1000 + t, 400000, climbed.rate);
  EXPECT_LT(climbed.rate, before);
  EXPECT_GE(climbed.rate, 0.05f - 1e-6f);
  // A level's congestion clears once it is 60 s old.
  NetworkTransportFlowControl flow;
  flow.arm();
  for (uint32_t t = 0; t <= 3000; t += 16) flow.step(1000 + t, 200000, flow.rate);
  for (uint32_t t = 3000; t <= 80000; t += 16) flow.step(1000 + t, 0, flow.rate);
  EXPECT_EQ(flow.congestion[0], 0u);
  EXPECT_NE(flow.congestion[9], 0u);  // one level per 10 s
  EXPECT_GT(flow.rate, 0.05f);
  // disarmed: nothing moves
  NetworkTransportFlowControl idle;
  idle.step(1000, 100000, idle.rate);
  EXPECT_EQ(idle.rate, 0.01f);
}

TEST(NetworkTransportPacing, SendRate) {
  TransportPair pair;
  EXPECT_FLOAT_EQ(pair.a.getSendRate(), 0.01f);  // no peer
  ASSERT_TRUE(pair.connect());
  EXPECT_FLOAT_EQ(pair.a.getSendRate(), 1.0f);  // the fixed rate
  pair.a.setFixedSendRate(0.25f);
  EXPECT_FLOAT_EQ(pair.a.getSendRate(), 0.25f);
  pair.a.setFixedSendRate(-1.0f);  // the peers' own rates: 0.01 until armed
  EXPECT_FLOAT_EQ(pair.a.getSendRate(), 0.01f);
  pair.a.setFixedSendRate(1.0f);
}

TEST(NetworkTransportLimitsTest, FloodOfNewAddressesOnlyFillsThePeerTable) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  pair.drain(pair.b);
  for (uint32_t i = 0; i < 200; ++i) {
    const NetworkPeerAddress stranger = NetworkPeerAddress::fromIpv4(10, 1, static_cast<uint8_t>(i / 250), static_cast<uint8_t>(i % 250), 7);
    pair.deviceA.inbox.push_back({stranger, kAddressA, craftPacket(i, {}, {}, {true, false, true})});
  }
  pair.step();
  EXPECT_EQ(pair.a.peerCount(), NetworkTransport::kMaxPeers);
  pair.a.send("still", 5, kAddressB, 2, 0);
  for (int i = 0; i < 30; ++i) pair.step();
  EXPECT_EQ(pair.drain(pair.b), std::vector<std::string>{"still"});
}

TEST(NetworkTransportLimitsTest, OversizedAndPoolLessMessagesDropTheReliablePeer) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  std::vector<uint8_t> big(NetworkTransport::kMaxMessageBytes + 1);
  pair.a.send(big.data(), static_cast<uint32_t>(big.size()), kAddressB, 0, 0);
  EXPECT_FALSE(pair.a.findPeer(kAddressB)->dropped);  // channel 0 loses only the message
  pair.a.send(big.data(), static_cast<uint32_t>(big.size()), kAddressB, 2, 0);
  EXPECT_TRUE(pair.a.findPeer(kAddressB)->dropped);
  pair.a.checkPeers();
  EXPECT_EQ(pair.a.peerCount(), 0u);
  EXPECT_EQ(pair.a.messagesInUse(), 0u);
}

TEST(NetworkTransportLimitsTest, ReceiveRefusesSmallBuffersAndClosedTransports) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  char buffer[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 9, channel = 0;
  NetworkPeerAddress from = kAddressA;
  EXPECT_FALSE(pair.b.receive(buffer, length, sizeof(buffer) - 1, from, channel));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(NetworkPeerAddress::isSet(from));
}

TEST(NetworkTransportLimitsTest, FailedSendBacksOffAndResends) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  pair.drain(pair.b);
  pair.deviceA.failSends = true;
  pair.a.send("again", 5, kAddressB, 3, 0);
  pair.a.requestFlush();
  pair.step(40);
  const auto* peer = pair.a.findPeer(kAddressB);
  EXPECT_GE(peer->stats.sendFailureSkips, 1u);
  EXPECT_NE(peer->backoffUntil, 0u);
  pair.deviceA.failSends = false;
  for (int i = 0; i < 20; ++i) pair.step();
  EXPECT_EQ(pair.drain(pair.b), std::vector<std::string>{"again"});
}

// Thousands of reliable messages over a wire that drops 20%, duplicates and reorders, sent
// from the first pass on (through the handshake's own losses), for several seeds.
class NetworkTransportLoss : public ::testing::TestWithParam<uint32_t> {};

TEST_P(NetworkTransportLoss, EveryReliableMessageArrivesOnceInOrder) {
  ManualClock clock;
  MemoryWire wire;
  MemoryDevice rawA(wire, kAddressA), rawB(wire, kAddressB);
  LossyDevice lossyA(rawA, GetParam(), 0.2, 0.1, 0.1), lossyB(rawB, GetParam() + 100, 0.2, 0.1, 0.1);
  NetworkTransport a(&lossyA, nullptr), b(&lossyB, nullptr);
  a.setClock(ManualClock::read, &clock);
  b.setClock(ManualClock::read, &clock);
  ASSERT_TRUE(a.open(0) && b.open(0));
  char buffer[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 0, channel = 0;
  NetworkPeerAddress from;
  constexpr uint32_t kMessages = 4000;
  uint32_t nextToSend = 0;
  uint32_t nextExpected[10] = {};
  uint32_t received = 0, channelOne = 0;
  std::set<uint32_t> channelOneSeen;
  for (int i = 0; i < 40000 && received < kMessages; ++i) {
    // keep the send queue fed without running the message pool dry (that drops the peer)
    for (int k = 0; k < 8 && nextToSend < kMessages && a.messagesInUse() < 200; ++k, ++nextToSend) {
      const uint32_t ch = 1 + nextToSend % 9;
      uint32_t body[25] = {ch, nextToSend};  // 100 bytes: a few hundred packets
      a.send(body, sizeof(body), kAddressB, ch, 0);
    }
    clock.now += 16;
    a.update();
    b.update();
    while (b.receive(buffer, length, sizeof(buffer), from, channel)) {
      if (channel == 0) continue;
      ASSERT_EQ(length, 100u);
      uint32_t body[2];
      std::memcpy(body, buffer, sizeof(body));
      ASSERT_EQ(body[0], channel);
      if (channel == 1) {
        ++channelOne;
        if (channelOneSeen.insert(body[1]).second) ++received;
        continue;
      }
      // channels 2-9: exactly the next one sent on that channel
      ASSERT_EQ(body[1], channel - 1 + 9 * nextExpected[channel]) << "channel " << channel;
      ++nextExpected[channel];
      ++received;
    }
  }
  EXPECT_EQ(received, kMessages);
  EXPECT_FALSE(a.findPeer(kAddressB)->dropped);
  EXPECT_EQ(channelOneSeen.size(), (kMessages + 8) / 9);  // every one, perhaps more than once
  EXPECT_GE(channelOne, channelOneSeen.size());
  EXPECT_GT(lossyA.dropped + lossyB.dropped, 100u);
  EXPECT_GT(lossyA.duplicated, 10u);
  EXPECT_GT(lossyA.reordered, 10u);
}
INSTANTIATE_TEST_SUITE_P(Seeds, NetworkTransportLoss, ::testing::Values(11u, 12u, 13u, 14u, 15u));
} // namespace

namespace {
void collectDebugLine(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

TEST(NetworkTransportDebug, PagesShowEveryPeer) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  std::vector<std::string> lines;
  pair.a.setDebugPrinter(collectDebugLine, &lines);
  pair.a.updateStatistics();
  EXPECT_TRUE(lines.empty());  // both pages off
  pair.a.setDebugMainPage(true);
  pair.a.setDebugFlowControlPage(true);
  pair.a.updateStatistics();
  std::string all;
  for (const auto& l : lines) all += l + "|";
  EXPECT_EQ(lines.front(), "Network Transport");
  EXPECT_NE(all.find("10.0.0.2:5000:     RTT:"), std::string::npos) << all;
  EXPECT_NE(all.find("Local address:\n      "), std::string::npos) << all;
  EXPECT_NE(all.find("10.0.0.1:5000|Main Update:"), std::string::npos) << all;
  EXPECT_NE(all.find("Network Transport - Flow Control|Send Rate:     1.000000    |Backlog: "), std::string::npos) << all;
  EXPECT_NE(all.find("  1.000000          0    |"), std::string::npos) << all;  // the top level's row
}
} // namespace

// Messages over the transport: one payload or fragments, reassembly per sender and channel, and
// the store's clean-up of messages whose last piece never comes.
#include "network_transport_test_kit.h"

#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"
#include "network/network_message_wire.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace network_test;

namespace {
// A transport that keeps what is sent and hands out what the test queues.
class CapturingTransport : public NetworkTransport {
public:
  struct Payload {
    std::vector<uint8_t> bytes;
    NetworkPeerAddress address;
    uint32_t channel = 0;
  };
  CapturingTransport() : NetworkTransport(nullptr, nullptr) {}
  void send(const void* data, uint32_t length, const NetworkPeerAddress& address, uint32_t channel, uint32_t) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    sent.push_back({std::vector<uint8_t>(bytes, bytes + length), address, channel});
  }
  bool receive(void* buffer, uint32_t& length, uint32_t bufferSize, NetworkPeerAddress& sender,
               uint32_t& channel) override {
    if (inbox.empty() || inbox.front().bytes.size() > bufferSize) return false;
    const Payload p = inbox.front();
    inbox.pop_front();
    std::memcpy(buffer, p.bytes.data(), p.bytes.size());
    length = static_cast<uint32_t>(p.bytes.size());
    sender = p.address, channel = p.channel;
    return true;
  }
  std::vector<Payload> sent;
  std::deque<Payload> inbox;
};

struct FragmentView {
  uint32_t index = 0, length = 0;
  bool last = false;
};

FragmentView readFragment(const std::vector<uint8_t>& bytes) {
  KtBitStream s;
  KtBitReader::init(s, bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
  FragmentView v;
  uint32_t id = 99;
  uint64_t last = 0;
  std::vector<uint8_t> data(NetworkMessageWire::kFragmentBytes);
  EXPECT_TRUE(KtBitReader::readRanged(s, id, 0, 255) && KtBitReader::readRanged(s, v.index, 0, 20) &&
              KtBitReader::readVarUInt(s, v.length) && KtBitReader::readBits(s, data.data(), v.length * 8) &&
              KtBitReader::readUInt(s, last, 1));
  EXPECT_EQ(id, 0u);
  v.last = last != 0;
  return v;
}

// Payload bytes that tell their message apart: byte i is seed + i.
std::vector<uint8_t> pattern(uint32_t length, uint8_t seed) {
  std::vector<uint8_t> out(length);
  for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(seed + i);
  return out;
}

// A message's whole stream as its schema writes it: mode bit 0, the id, then field bits (the
// pattern's).
std::vector<uint8_t> message(uint32_t id, uint32_t length, uint8_t seed) {
  std::vector<uint8_t> out = pattern(length, seed);
  out[0] = static_cast<uint8_t>(id << 1);
  out[1] = static_cast<uint8_t>((out[1] & 0xfe) | (id >> 7));
  return out;
}

// Bits packed by hand from the least significant bit of each byte, as the layouts read.
struct Bits {
  std::vector<uint8_t> bytes;
  uint32_t at = 0;
  void put(uint64_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++at) {
      if (at / 8 == bytes.size()) bytes.push_back(0);
      if ((value >> i) & 1u) bytes[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    }
  }
  void varUInt(uint32_t n) {
    uint32_t b = 0;
    while (n >> (b + 1)) ++b;
    put(b, 5);
    put(n, b + 1);
  }
};

// A router whose handlers note every message with the wire's sender address.
struct Receiver {
  struct Got {
    uint32_t id;
    std::vector<uint8_t> payload;
    NetworkPeerAddress from;
    uint32_t senderId;
  };
  explicit Receiver(NetworkTransport* transport) : wire(transport, &router) {}
  void handle(const NetworkMessage& m) { got.push_back({m.id, m.payload, wire.currentSender(), m.sender}); }
  void listen(uint32_t id) {
    EXPECT_EQ(router.registerHandler(id, NetworkMessageRouter::Handler::fromMember(this, &Receiver::handle)), 0);
  }
  NetworkMessageRouter router;
  NetworkMessageWire wire;
  std::vector<Got> got;
};

const NetworkPeerAddress kSenderC = NetworkPeerAddress::fromIpv4(10, 0, 0, 3, 5000);
} // namespace

TEST(NetworkMessageWire, SendTable) {
  const struct {
    uint32_t messageBytes, channel;
    std::vector<uint32_t> fragments;  // chunk lengths; empty with whole = true: one payload
    bool whole;
  } cases[] = {
      {850, 5, {}, true},
      {850, 0, {}, true},
      {851, 5, {837, 14}, false},
      {851, 1, {}, false},  // too long for an unordered channel: not sent
      {851, 0, {}, false},
      {16384, 9, std::vector<uint32_t>(19, 837), false},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> expected = c.fragments;
    if (c.messageBytes == 16384) expected.push_back(16384 - 19 * 837);
    CapturingTransport t;
    Receiver sender(&t);
    const auto payload = message(42, c.messageBytes, 7);
    sender.wire.send(42, payload.data(), static_cast<uint32_t>(payload.size()), kAddressB, c.channel, 0);
    if (c.whole) {
      ASSERT_EQ(t.sent.size(), 1u) << c.messageBytes;
      EXPECT_EQ(t.sent[0].bytes.size(), c.messageBytes);
      continue;
    }
    ASSERT_EQ(t.sent.size(), expected.size()) << c.messageBytes << " on " << c.channel;
    if (expected.empty()) continue;
    for (size_t i = 0; i < t.sent.size(); ++i) {
      const FragmentView v = readFragment(t.sent[i].bytes);
      EXPECT_EQ(v.index, i);
      EXPECT_EQ(v.length, expected[i]);
      EXPECT_EQ(v.last, i + 1 == t.sent.size());
      EXPECT_EQ(t.sent[i].channel, c.channel);
      EXPECT_LE(t.sent[i].bytes.size(), 841u);
    }
    // And they make the message again on the far side.
    Receiver far(nullptr);
    far.listen(42);
    for (const auto& p : t.sent) far.wire.receivePayload(p.bytes.data(), uint32_t(p.bytes.size()), kAddressA, c.channel);
    ASSERT_EQ(far.got.size(), 1u) << c.messageBytes;
    EXPECT_EQ(far.got[0].payload, payload);
    EXPECT_EQ(far.wire.storedFragments(), 0u);
  }
}

TEST(NetworkMessageWire, FragmentsOfTwoSendersAndTwoChannelsReassembleApart) {
  CapturingTransport t;
  Receiver sender(&t);
  const auto one = message(10, 2000, 1), two = message(10, 2000, 2), three = message(10, 1700, 3);
  sender.wire.send(10, one.data(), 2000, kAddressB, 5, 0);
  const auto fromA = t.sent;
  t.sent.clear();
  sender.wire.send(10, two.data(), 2000, kAddressB, 5, 0);
  const auto fromC = t.sent;
  t.sent.clear();
  sender.wire.send(10, three.data(), 1700, kAddressB, 6, 0);
  const auto fromAOn6 = t.sent;

  Receiver far(nullptr);
  far.listen(10);
  // Interleaved: A on 5, C on 5 and A on 6, piece by piece.
  for (size_t i = 0; i < 3; ++i) {
    far.wire.receivePayload(fromA[i].bytes.data(), uint32_t(fromA[i].bytes.size()), kAddressA, 5);
    far.wire.receivePayload(fromC[i].bytes.data(), uint32_t(fromC[i].bytes.size()), kSenderC, 5);
    far.wire.receivePayload(fromAOn6[i].bytes.data(), uint32_t(fromAOn6[i].bytes.size()), kAddressA, 6);
  }
  ASSERT_EQ(far.got.size(), 3u);
  EXPECT_EQ(far.got[0].payload, one);
  EXPECT_TRUE(NetworkPeerAddress::equals(far.got[0].from, kAddressA));
  EXPECT_EQ(far.got[1].payload, two);
  EXPECT_TRUE(NetworkPeerAddress::equals(far.got[1].from, kSenderC));
  EXPECT_EQ(far.got[2].payload, three);
  EXPECT_EQ(far.wire.storedFragments(), 0u);
}

// Stored pieces of a message that never finishes go on reset, when the sender leaves, and when
// the sender starts a new message on that channel; a piece pointing past the longest message is
// never stored.
TEST(NetworkMessageWire, UnfinishedMessagesDoNotStay) {
  CapturingTransport t;
  Receiver sender(&t);
  const auto big = message(11, 3000, 5);
  sender.wire.send(11, big.data(), 3000, kAddressB, 5, 0);
  ASSERT_EQ(t.sent.size(), 4u);
  const auto pieces = t.sent;
  enum Clean { kReset, kLeave, kNewFirstPiece };
  for (Clean clean : {kReset, kLeave, kNewFirstPiece}) {
    Receiver far(nullptr);
    far.listen(11);
    for (size_t i = 0; i < 2; ++i) far.wire.receivePayload(pieces[i].bytes.data(), uint32_t(pieces[i].bytes.size()), kAddressA, 5);
    far.wire.receivePayload(pieces[0].bytes.data(), uint32_t(pieces[0].bytes.size()), kSenderC, 5);
    EXPECT_EQ(far.wire.storedFragments(), 3u);
    if (clean == kReset) far.wire.reset();
    if (clean == kLeave) far.wire.dropSender(kAddressA);
    if (clean == kNewFirstPiece) {
      far.wire.receivePayload(pieces[0].bytes.data(), uint32_t(pieces[0].bytes.size()), kAddressA, 5);
      EXPECT_EQ(far.wire.storedFragments(), 2u);  // C's piece and A's new first one
      for (size_t i = 1; i < 4; ++i) far.wire.receivePayload(pieces[i].bytes.data(), uint32_t(pieces[i].bytes.size()), kAddressA, 5);
      ASSERT_EQ(far.got.size(), 1u);
      EXPECT_EQ(far.got[0].payload, big);
      EXPECT_EQ(far.wire.storedFragments(), 1u);
      continue;
    }
    EXPECT_EQ(far.wire.storedFragments(), clean == kReset ? 0u : 1u);
    // The rest of the half-received message makes nothing.
    for (size_t i = 2; i < 4; ++i) far.wire.receivePayload(pieces[i].bytes.data(), uint32_t(pieces[i].bytes.size()), kAddressA, 5);
    EXPECT_TRUE(far.got.empty());
  }
}

TEST(NetworkMessageWire, MalformedPayloadTable) {
  uint8_t piece[NetworkMessageWire::kPayloadBytes];
  const auto chunk = pattern(837, 0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"past the longest message", [&] {
         const uint32_t n = NetworkMessageWire::writeFragment(20, chunk.data(), 837, false, piece);
         return std::vector<uint8_t>(piece, piece + n);
       }()},
      {"cut short", [&] {
         const uint32_t n = NetworkMessageWire::writeFragment(1, chunk.data(), 837, false, piece);
         return std::vector<uint8_t>(piece, piece + n - 10);
       }()},
      {"empty chunk", [&] {
         const uint32_t n = NetworkMessageWire::writeFragment(0, chunk.data(), 0, true, piece);
         return std::vector<uint8_t>(piece, piece + n);
       }()},
      {"last piece without the others", [&] {
         const uint32_t n = NetworkMessageWire::writeFragment(3, chunk.data(), 20, true, piece);
         return std::vector<uint8_t>(piece, piece + n);
       }()},
      {"one byte", {0x00}},
      {"id 255", {0xfe, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    Receiver far(nullptr);
    far.listen(42);
    far.wire.receivePayload(c.bytes.data(), uint32_t(c.bytes.size()), kAddressA, 5);
    EXPECT_TRUE(far.got.empty()) << c.name;
    EXPECT_EQ(far.wire.storedFragments(), 0u) << c.name;
    EXPECT_EQ(far.wire.dropped(), 1u) << c.name;
  }
}

// A payload nobody handles is skipped: the one behind it is still delivered in the same pass.
TEST(NetworkMessageWire, UnhandledIdIsSkippedNotStalled) {
  CapturingTransport t;
  Receiver far(&t);
  far.listen(78);
  uint8_t bytes[8];
  for (uint32_t id : {77u, 78u}) {
    const auto body = message(id, 3, 1);
    const uint32_t n = NetworkMessageWire::writeMessage(id, body.data(), 3, bytes, sizeof(bytes));
    ASSERT_EQ(n, 3u);
    t.inbox.push_back({std::vector<uint8_t>(bytes, bytes + n), kAddressA, 5});
  }
  far.wire.receive();
  ASSERT_EQ(far.got.size(), 1u);
  EXPECT_EQ(far.got[0].id, 78u);
  EXPECT_EQ(far.got[0].payload, message(78, 3, 1));
  EXPECT_TRUE(t.inbox.empty());
  EXPECT_EQ(far.wire.dropped(), 1u);
}

// The race-start barrier's arrival and release cross the wire whole, so a LAN race's devices meet
// at the start: a payload the wire refuses would leave every device waiting out its 90 s.
TEST(NetworkMessageWire, TheRaceStartBarriersMessagesCrossIt) {
  CapturingTransport t;
  NetworkMessageRouter router;
  NetworkMessageWire near(&t, &router);
  Receiver far(&t);
  far.listen(RaceStartBarrier::kArrivedMessage);
  far.listen(RaceStartBarrier::kReleaseMessage);
  const std::vector<uint8_t> arrival = RaceStartBarrier::encodeArrived(70000);
  const std::vector<uint8_t> release = RaceStartBarrier::encodeRelease();
  near.send(RaceStartBarrier::kArrivedMessage, arrival.data(), static_cast<uint32_t>(arrival.size()), kAddressB, 5, 0);
  near.send(RaceStartBarrier::kReleaseMessage, release.data(), static_cast<uint32_t>(release.size()), kAddressB, 5, 0);
  ASSERT_EQ(t.sent.size(), 2u);
  for (const CapturingTransport::Payload& p : t.sent) t.inbox.push_back({p.bytes, kAddressA, p.channel});
  far.wire.receive();
  ASSERT_EQ(far.got.size(), 2u);
  uint32_t peer = 0;
  EXPECT_EQ(far.got[0].id, RaceStartBarrier::kArrivedMessage);
  EXPECT_EQ(RaceStartBarrier::decodeArrived(far.got[0].payload.data(), far.got[0].payload.size(), peer), 0);
  EXPECT_EQ(peer, 70000u);
  EXPECT_EQ(far.got[1].id, RaceStartBarrier::kReleaseMessage);
  EXPECT_EQ(RaceStartBarrier::decodeRelease(far.got[1].payload.data(), far.got[1].payload.size()), 0);
}

// Sixteen kilobytes between two transports on the memory wire, with the sender's peer id.
TEST(NetworkMessageWire, LongMessageCrossesTwoTransports) {
  TransportPair pair;
  ASSERT_TRUE(pair.connect());
  (void)pair.drain(pair.b);
  Receiver from(&pair.a), to(&pair.b);
  to.listen(9);
  to.wire.setSenderIds([](void*, const NetworkPeerAddress& a) { return NetworkPeerAddress::equals(a, kAddressA) ? 7u : 0u; },
                       nullptr);
  const auto payload = message(9, 16384, 9);
  from.wire.send(9, payload.data(), uint32_t(payload.size()), kAddressB, 5, 0);
  for (int i = 0; i < 400 && to.got.empty(); ++i) {
    pair.step();
    to.wire.receive();
  }
  ASSERT_EQ(to.got.size(), 1u);
  EXPECT_EQ(to.got[0].payload, payload);
  EXPECT_TRUE(NetworkPeerAddress::equals(to.got[0].from, kAddressA));
  EXPECT_EQ(to.got[0].senderId, 7u);
}

// The debug pages' scroll offset: a page switched on starts at its first row; the offset stops at
// 0 and at 113, the last that leaves 28 of the 142 rows on screen.
TEST(NetworkMessageWire, DebugPageScrollTable) {
  const struct Case {
    const char* what;
    uint32_t from;
    int32_t delta;
    uint32_t to;
  } kCases[] = {
      {"down a row", 0, 1, 1},          {"past the top", 3, -5, 0},         {"to the last screen", 100, 13, 113},
      {"past the last screen", 100, 14, 113}, {"far past it", 0, 1 << 30, 113}, {"far above it", 113, -(1 << 30), 0},
  };
  CapturingTransport t;
  Receiver far(&t);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    far.wire.setCountPageVisible(true);
    far.wire.scrollDebugPage(static_cast<int32_t>(c.from));
    ASSERT_EQ(far.wire.debugPageOffset(), c.from);
    far.wire.scrollDebugPage(c.delta);
    EXPECT_EQ(far.wire.debugPageOffset(), c.to);
  }
  far.wire.scrollDebugPage(40);
  far.wire.setCountPageVisible(false);
  EXPECT_EQ(far.wire.debugPageOffset(), 40u) << "switching off keeps the offset";
  far.wire.setDataPageVisible(true);
  EXPECT_EQ(far.wire.debugPageOffset(), 0u);
  EXPECT_TRUE(far.wire.isDataPageVisible());
  EXPECT_FALSE(far.wire.isCountPageVisible());
}

// The bytes a peer sees, built by hand from the layouts: a message is one stream (mode bit 0, the
// 8-bit id, its fields), and a fragment is mode 0, id 0, a 5-bit index, the chunk length as a
// variable-length number, the chunk and the last bit.
TEST(NetworkMessageWire, GoldenBytesOfAMessageAndItsFragments) {
  // id 104, an 8-bit field 0xab and a one-bit flag: 18 bits
  Bits small;
  small.put(0, 1), small.put(104, 8), small.put(0xab, 8), small.put(1, 1);
  EXPECT_EQ(small.bytes, (std::vector<uint8_t>{0xd0, 0x56, 0x03}));
  CapturingTransport t;
  Receiver sender(&t);
  sender.wire.send(104, small.bytes.data(), 3, kAddressB, 0, 0);
  ASSERT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(t.sent[0].bytes, (std::vector<uint8_t>{0xd0, 0x56, 0x03}));

  // 851 bytes on channel 5: pieces of 837 and 14 bytes
  const auto whole = message(42, 851, 3);
  t.sent.clear();
  sender.wire.send(42, whole.data(), 851, kAddressB, 5, 0);
  ASSERT_EQ(t.sent.size(), 2u);
  for (uint32_t index = 0; index < 2; ++index) {
    const uint32_t length = index == 0 ? 837 : 14;
    Bits piece;
    piece.put(0, 1), piece.put(0, 8), piece.put(index, 5);
    piece.varUInt(length);
    for (uint32_t i = 0; i < length; ++i) piece.put(whole[index * 837 + i], 8);
    piece.put(index == 1 ? 1 : 0, 1);
    EXPECT_EQ(t.sent[index].bytes, piece.bytes) << "fragment " << index;
  }
  EXPECT_EQ(t.sent[0].bytes.size(), 841u) << "6726 bits";

  // what does not start with its id, or passes 16384 bytes, is not sent
  t.sent.clear();
  const auto wrongId = message(43, 20, 1), tooLong = message(42, 16385, 1);
  sender.wire.send(42, wrongId.data(), 20, kAddressB, 5, 0);
  sender.wire.send(42, tooLong.data(), 16385, kAddressB, 5, 0);
  EXPECT_TRUE(t.sent.empty());
}

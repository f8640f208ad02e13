// The transport's bit coding, its packets and the order of sequence numbers.
#include "network/network_bit_reader.h"
#include "network/network_bit_writer.h"
#include "network/network_sequence.h"
#include "network/network_transport_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The width covers the values 0 to n - 1, so 1024 takes 10 bits and 1025 takes 11. A range of one
// value still takes one bit, not zero.
TEST(NetworkBitCoding, WidthTable) {
  const struct {
    uint32_t n, width;
  } cases[] = {{4096, 12}, {32, 5}, {10, 4}, {850, 10}, {2, 1}, {1, 1}, {1024, 10}, {1025, 11}, {0x80000000u, 31}, {0xFFFFFFFFu, 32}};
  for (const auto& c : cases) EXPECT_EQ(networkBitWidth(c.n), c.width) << c.n;
}

TEST(NetworkBitCoding, BitsGoLeastSignificantFirstAcrossBytes) {
  uint8_t buffer[4];
  std::memset(buffer, 0xAA, sizeof(buffer));  // stale bytes: cleared when first touched
  NetworkBitWriter w;
  w.init(buffer, sizeof(buffer));
  ASSERT_TRUE(w.writeBit(true));
  ASSERT_TRUE(w.writeRanged(0xABC, 4096));
  // Bytes are not aligned: this one starts at bit 13 and spans buffer[1] and buffer[2].
  ASSERT_TRUE(w.writeBytes("\x5A", 1));
  EXPECT_EQ(w.getPosition(), 21u);
  // 21 bits round up to 3 started bytes, which leaves 1 of the 4 untouched.
  EXPECT_EQ(w.getByteCount(), 3u);
  EXPECT_EQ(w.getRemainingBytes(), 1u);
  // 1, then 0xABC from bit 1, then 0x5A from bit 13
  const uint32_t expected = 1u | 0xABCu << 1 | 0x5Au << 13;
  // The expected word is 0xB5579, so the bytes are 0x79, 0x55 and 0x0B. The top three bits of the
  // last byte were never written and must read zero despite the 0xAA fill.
  EXPECT_EQ(buffer[0], expected & 0xFF);
  EXPECT_EQ(buffer[1], (expected >> 8) & 0xFF);
  EXPECT_EQ(buffer[2], (expected >> 16) & 0xFF);

  NetworkBitReader r;
  r.init(buffer, 3);
  bool bit = false;
  uint32_t value = 0;
  uint8_t byte = 0;
  ASSERT_TRUE(r.readBit(bit));
  ASSERT_TRUE(r.readRanged(value, 4096));
  ASSERT_TRUE(r.readBytes(&byte, 1));
  EXPECT_TRUE(bit);
  EXPECT_EQ(value, 0xABCu);
  EXPECT_EQ(byte, 0x5A);
}

TEST(NetworkBitCoding, OverflowIsStickyUntilRollback) {
  uint8_t buffer[2] = {};
  NetworkBitWriter w;
  w.init(buffer, sizeof(buffer));
  ASSERT_TRUE(w.writeRanged(0x3FF, 1024));
  // Saves position 10, the state that the rollback below returns to.
  w.mark();
  EXPECT_FALSE(w.writeRanged(0x7F, 128));  // 10 + 7 > 16
  EXPECT_TRUE(w.hasOverflowed());
  EXPECT_FALSE(w.writeBit(true));  // would fit, but overflow is set
  EXPECT_EQ(w.getPosition(), 10u);
  w.rollback();
  // Rollback clears the overflow as well as restoring the position; without that, one refused
  // write would block the rest of the buffer.
  EXPECT_FALSE(w.hasOverflowed());
  EXPECT_TRUE(w.writeBit(true));
}

// Unlike the writer, the bit reader does not latch a failure: after two failed reads, one that
// fits the 4 bits left still succeeds.
TEST(NetworkBitCoding, ReaderAtTheEndFailsEveryReadWithoutMoving) {
  const uint8_t data[2] = {0xFF, 0x0F};
  NetworkBitReader r;
  r.init(data, 2);
  uint32_t value = 0;
  ASSERT_TRUE(r.readRanged(value, 4096));  // 12 of 16 bits
  bool bit = false;
  // Filled with 7 so that the zeroing done by a failed readBytes can be seen.
  uint8_t bytes[2] = {7, 7};
  EXPECT_FALSE(r.readRanged(value, 32));  // 5 > 4
  EXPECT_FALSE(r.readBytes(bytes, 1));
  EXPECT_EQ(bytes[0], 0);  // zeroed first
  EXPECT_EQ(r.getPosition(), 12u);
  ASSERT_TRUE(r.readRanged(value, 16));
  EXPECT_FALSE(r.readBit(bit));
  EXPECT_FALSE(r.readRanged(value, 2));
  EXPECT_FALSE(r.readBytes(bytes, 1));
  EXPECT_EQ(r.getPosition(), 16u);
}

// Numbers wrap at 4096 and a is before b when b is at most 2048 steps ahead: 4090 to 3 is 9 steps.
// At exactly 2048 both directions are equally far, so the smaller number counts as before: 100 is
// before 2148 and not the reverse. Equal numbers are not before each other.
TEST(NetworkSequence, WrapAroundOrder) {
  const struct {
    uint32_t a, b;
    bool before;
  } cases[] = {{4090, 3, true}, {3, 4090, false}, {100, 2148, true}, {2148, 100, false},
               {100, 2149, false}, {2149, 100, true}, {7, 7, false}, {0, 4095, false}, {4095, 0, true}};
  for (const auto& c : cases) EXPECT_EQ(NetworkSequence::isBefore(c.a, c.b), c.before) << c.a << " " << c.b;
}

// The flags of a packet and what comes back of it.
struct PacketBits {
  std::vector<uint8_t> bytes;
  // Exact bits used, closing bits included, where bytes holds the count rounded up: 17 bits give 3
  // bytes.
  uint32_t bits = 0;
};

PacketBits finished(NetworkPacketWriter& w, bool ackRequested) {
  NetworkPacketFlags flags;
  flags.ackRequested = ackRequested;
  const uint32_t n = w.finish(flags);
  PacketBits p;
  p.bytes.assign(w.bits().getData(), w.bits().getData() + n);
  // Read after finish, which itself appends the closing bits.
  p.bits = w.bits().getPosition();
  return p;
}

TEST(NetworkTransportPacket, EmptyPacketIs17BitsIn3Bytes) {
  uint8_t buffer[NetworkTransportPacket::kMaxBytes];
  // The 0xFF fill would show in the 7 spare bits of the third byte if the writer did not clear
  // them.
  std::memset(buffer, 0xFF, sizeof(buffer));
  NetworkPacketWriter w;
  ASSERT_TRUE(w.begin(buffer, sizeof(buffer), 0));
  w.endAcks();
  const PacketBits p = finished(w, true);
  EXPECT_EQ(p.bits, 17u);
  ASSERT_EQ(p.bytes.size(), 3u);
  // seq 0, ack end 0, message end 0, notConnected 0, accept 0, ackRequested 1; the spare bits zero
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0x00, 0x00, 0x01}));

  NetworkPacketReader r;
  ASSERT_TRUE(r.begin(p.bytes.data(), 3));
  NetworkPacketFlags flags;
  // The flags are read without calling nextAck or nextMessage first; readFlags passes both end
  // bits itself.
  ASSERT_TRUE(r.readFlags(flags));
  EXPECT_TRUE(flags.ackRequested);
  EXPECT_FALSE(flags.notConnected);
  EXPECT_FALSE(flags.accept);
}

TEST(NetworkTransportPacket, MessageEntrySizes) {
  const uint8_t payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Both entries hold a marker bit, 4 bits of channel, 10 of length and 80 of payload, which makes
  // 95. Channel 5 adds a 12-bit sequence for 107; channel 0 carries none, so the 4000 passed below
  // is not written for it.
  for (const auto& c : {std::pair<uint32_t, uint32_t>{0, 95}, {5, 107}}) {
    uint8_t buffer[NetworkTransportPacket::kMaxBytes];
    NetworkPacketWriter w;
    ASSERT_TRUE(w.begin(buffer, sizeof(buffer), 1));
    w.endAcks();
    // Taken after endAcks so that the ack end bit is not counted in the entry.
    const uint32_t before = w.bits().getPosition();
    ASSERT_TRUE(w.writeMessage(c.first, 4000, payload, sizeof(payload)));
    EXPECT_EQ(w.bits().getPosition() - before, c.second) << "channel " << c.first;
  }
}

TEST(NetworkTransportPacket, RoundTripOfAcksMessagesAndFlags) {
  uint8_t buffer[NetworkTransportPacket::kMaxBytes];
  NetworkPacketWriter w;
  ASSERT_TRUE(w.begin(buffer, sizeof(buffer), 4095));
  ASSERT_TRUE(w.writeAck(4094, 31));
  ASSERT_TRUE(w.writeAck(0, 0));
  EXPECT_FALSE(w.writeAck(1, 32));  // the count field holds 0-31
  w.endAcks();
  const uint8_t a[3] = {0xDE, 0xAD, 0xBE};
  std::vector<uint8_t> big(850, 0x5C);
  ASSERT_TRUE(w.writeMessage(0, 0, a, 3));
  ASSERT_TRUE(w.writeMessage(9, 4095, big.data(), 850));
  // A null payload is accepted when the length is 0.
  ASSERT_TRUE(w.writeMessage(1, 12, nullptr, 0));
  // Channels run from 0 to 9 and lengths from 0 to 850. A refused message leaves nothing in the
  // packet: the reader below finds just the three accepted ones.
  EXPECT_FALSE(w.writeMessage(10, 0, a, 3));
  EXPECT_FALSE(w.writeMessage(1, 0, big.data(), 851));
  NetworkPacketFlags flags{true, true, false};
  const uint32_t bytes = w.finish(flags);

  NetworkPacketReader r;
  ASSERT_TRUE(r.begin(buffer, bytes));
  EXPECT_EQ(r.sequence(), 4095u);
  uint32_t first = 0, count = 0;
  ASSERT_TRUE(r.nextAck(first, count));
  EXPECT_EQ(first, 4094u);
  EXPECT_EQ(count, 31u);
  ASSERT_TRUE(r.nextAck(first, count));
  EXPECT_EQ(first, 0u);
  // Reaching the end bit also returns false, so a caller tells a normal end from a broken packet
  // by failed(), which is still false at the end of this test.
  EXPECT_FALSE(r.nextAck(first, count));
  NetworkPacketMessage m;
  ASSERT_TRUE(r.nextMessage(m));
  EXPECT_EQ(m.channel, 0u);
  EXPECT_EQ(m.length, 3u);
  EXPECT_EQ(0, std::memcmp(m.payload, a, 3));
  ASSERT_TRUE(r.nextMessage(m));
  EXPECT_EQ(m.channel, 9u);
  EXPECT_EQ(m.sequence, 4095u);
  EXPECT_EQ(m.length, 850u);
  EXPECT_EQ(0, std::memcmp(m.payload, big.data(), 850));
  ASSERT_TRUE(r.nextMessage(m));
  EXPECT_EQ(m.channel, 1u);
  EXPECT_EQ(m.sequence, 12u);
  EXPECT_EQ(m.length, 0u);
  EXPECT_FALSE(r.nextMessage(m));
  NetworkPacketFlags back;
  ASSERT_TRUE(r.readFlags(back));
  EXPECT_TRUE(back.notConnected);
  EXPECT_TRUE(back.accept);
  EXPECT_FALSE(back.ackRequested);
  EXPECT_FALSE(r.failed());
}

TEST(NetworkTransportPacket, OneFullMessageFitsASecondWaits) {
  uint8_t buffer[NetworkTransportPacket::kMaxBytes];
  std::vector<uint8_t> payload(850, 0x33);
  NetworkPacketWriter w;
  ASSERT_TRUE(w.begin(buffer, sizeof(buffer), 9));
  w.endAcks();
  ASSERT_TRUE(w.writeMessage(5, 1, payload.data(), 850));
  const uint32_t afterFirst = w.bits().getPosition();
  // The refusal has to undo the partial entry and its overflow, or the small message below would
  // be refused too.
  EXPECT_FALSE(w.writeMessage(5, 2, payload.data(), 850));
  EXPECT_EQ(w.bits().getPosition(), afterFirst);
  // a small one still fits after the refused one
  EXPECT_TRUE(w.writeMessage(0, 0, payload.data(), 10));
  const PacketBits p = finished(w, false);
  NetworkPacketReader r;
  ASSERT_TRUE(r.begin(p.bytes.data(), static_cast<uint32_t>(p.bytes.size())));
  NetworkPacketMessage m;
  ASSERT_TRUE(r.nextMessage(m));
  EXPECT_EQ(m.sequence, 1u);
  ASSERT_TRUE(r.nextMessage(m));
  EXPECT_EQ(m.length, 10u);
  EXPECT_FALSE(r.nextMessage(m));
  EXPECT_FALSE(r.failed());
}

// Acks until one does not fit: the packet is then bit-identical to one that never tried it.
TEST(NetworkTransportPacket, RollbackAfterAFailedAckLeavesNoTrace) {
  // The writer keeps room for the 5 closing bits. With 4 bytes an ack alone would fit, 12 + 18 =
  // 30 of 32 bits, but not the closing bits after it, so it must be refused.
  for (uint32_t size : {4u, 7u, 16u, 40u}) {
    uint8_t tried[64];
    uint8_t clean[64];
    // Opposite fills make any bit left over from the refused ack, or any spare bit not cleared,
    // differ between the two packets.
    std::memset(tried, 0xFF, sizeof(tried));
    std::memset(clean, 0x00, sizeof(clean));
    NetworkPacketWriter a;
    ASSERT_TRUE(a.begin(tried, size, 123));
    uint32_t written = 0;
    while (a.writeAck(written * 7 % 4096, written % 32)) ++written;
    NetworkPacketWriter b;
    ASSERT_TRUE(b.begin(clean, size, 123));
    for (uint32_t i = 0; i < written; ++i) ASSERT_TRUE(b.writeAck(i * 7 % 4096, i % 32));
    const PacketBits pa = finished(a, true);
    const PacketBits pb = finished(b, true);
    EXPECT_EQ(pa.bits, pb.bits) << size;
    EXPECT_EQ(pa.bytes, pb.bytes) << size;
    // the closing bits always fit
    EXPECT_EQ(pa.bits, 12 + 18 * written + 5) << size;
  }
}

// Cut and corrupted packets: the parse ends at the failing read, keeps what it took, and the
// flags are not applied.
TEST(NetworkTransportPacket, FaultTable) {
  uint8_t buffer[64];
  NetworkPacketWriter w;
  ASSERT_TRUE(w.begin(buffer, sizeof(buffer), 77));
  ASSERT_TRUE(w.writeAck(5, 3));
  const uint8_t payload[4] = {9, 8, 7, 6};
  // No endAcks comes before this: writeMessage closes the acks itself, which puts the message's
  // marker at bit 31 and its channel at bit 32.
  ASSERT_TRUE(w.writeMessage(2, 40, payload, 4));
  const uint32_t full = w.finish(NetworkPacketFlags{false, false, true});
  // bits: seq 12, ack 18, ack end 1, message 1+4+12+10+32, message end 1, flags 3 = 94 bits
  ASSERT_EQ(full, 12u);
  struct Case {
    const char* name;
    uint32_t bytes;
    void (*edit)(uint8_t*);
    // What the reader must hand out before it fails.
    uint32_t acks, messages;
  };
  // The payload occupies bits 58 to 89. A cut at 8 bytes keeps 6 of its 32 bits, and one at 11
  // bytes ends at bit 88, two short, so neither yields a message.
  const Case cases[] = {
      {"empty", 0, nullptr, 0, 0},
      {"seq cut", 1, nullptr, 0, 0},
      {"ack cut", 3, nullptr, 0, 0},
      {"message cut in its payload", 8, nullptr, 1, 0},
      {"message end cut", 11, nullptr, 1, 0},
      // channel 15 (bits 32-35 set): no writer produces it
      {"channel above 9", full, [](uint8_t* b) { b[4] = static_cast<uint8_t>(b[4] | 0x0F); }, 1, 0},
      // length 1023 (bits 48-57 set)
      {"length above 850", full, [](uint8_t* b) { b[6] = 0xFF; b[7] = static_cast<uint8_t>(b[7] | 0x03); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t copy[64];
    // A fresh copy for each case keeps one edit from reaching the next.
    std::memcpy(copy, buffer, sizeof(copy));
    if (c.edit) c.edit(copy);
    NetworkPacketReader r;
    // The loops run even when begin fails. A packet reader's failure lasts, so nextAck,
    // nextMessage and readFlags then all return false and the loops end.
    const bool begun = r.begin(copy, c.bytes);
    uint32_t acks = 0, messages = 0, first = 0, count = 0;
    while (r.nextAck(first, count)) ++acks;
    NetworkPacketMessage m;
    while (r.nextMessage(m)) ++messages;
    NetworkPacketFlags flags;
    EXPECT_FALSE(r.readFlags(flags));
    EXPECT_TRUE(r.failed());
    // The packet was written with ackRequested set, so false here shows that the failed read left
    // the flags alone.
    EXPECT_FALSE(flags.ackRequested);
    // The 12-bit sequence needs two bytes, and begin checks no more than that.
    EXPECT_EQ(begun, c.bytes >= 2);
    EXPECT_EQ(acks, c.acks);
    EXPECT_EQ(messages, c.messages);
  }
}
} // namespace

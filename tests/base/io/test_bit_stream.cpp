// Bit packing: the worked examples, typed tags, and readers that never pass the end.
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reads bits [from, from + count) of a buffer, least significant first.
uint64_t bitsAt(const uint8_t* buffer, uint32_t from, uint32_t count) {
  uint64_t v = 0;
  // Widened before the shift, because the longest value checked here has 37 bits.
  for (uint32_t i = 0; i < count; ++i) v |= static_cast<uint64_t>((buffer[(from + i) / 8] >> ((from + i) % 8)) & 1) << i;
  return v;
}

TEST(BitStreamTest, TypedFlagTakesBitZero) {
  uint8_t byte = 0;
  KtBitStream s;
  KtBitWriter::init(s, &byte, 1, true);
  EXPECT_EQ(byte & 1, 1);
  // The typed flag already takes one bit, so a one-byte buffer has room for 7 more.
  EXPECT_EQ(s.writePosition, 1u);
  uint8_t ones = 0x7f;
  EXPECT_TRUE(KtBitWriter::writeBits(s, &ones, 7));
  EXPECT_FALSE(KtBitWriter::writeBits(s, &ones, 1)) << "an eighth bit does not fit";
  // The refused write changes neither the byte nor the position. The seven ones above the flag
  // give 0xff.
  EXPECT_EQ(byte, 0xff);
  EXPECT_EQ(s.writePosition, 8u);
}

struct WriteCase {
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  bool (*write)(KtBitStream&);
  uint32_t bits;     // bits written after the flag
  uint64_t value;    // what those bits hold
};

// Ranged values are stored as the distance from the minimum, in as many bits as the range needs:
// 12 in 10 to 17 is 2 in 3 bits, and -3 in -4 to 3 is 1. Values outside the range are clamped
// first, and a range of one value takes no bits.
TEST(BitStreamTest, WorkedExamplesUntyped) {
  // A varuint is 5 bits holding the bit count less one, then the value: 1 gives 0 and then a 1 at
  // bit 5. A quantised float is a step number: 0.26 / 0.1 is 2.6, rounded to 3, and the 10 steps
  // need 4 bits.
  const WriteCase cases[] = {
      {"ranged 300 in 0-255 clamps", [](KtBitStream& s) { return KtBitWriter::writeRanged(s, 300, 0, 255); }, 8, 255},
      {"ranged 5 in 7-7 writes nothing", [](KtBitStream& s) { return KtBitWriter::writeRanged(s, 5, 7, 7); }, 0, 0},
      {"ranged 12 in 10-17", [](KtBitStream& s) { return KtBitWriter::writeRanged(s, 12, 10, 17); }, 3, 2},
      {"int -3 in -4..3", [](KtBitStream& s) { return KtBitWriter::writeInt(s, -3, -4, 3); }, 3, 1},
      {"int below range", [](KtBitStream& s) { return KtBitWriter::writeInt(s, -100, -4, 3); }, 3, 0},
      {"varuint 0", [](KtBitStream& s) { return KtBitWriter::writeVarUInt(s, 0); }, 6, 0},
      {"varuint 1", [](KtBitStream& s) { return KtBitWriter::writeVarUInt(s, 1); }, 6, 1u << 5},
      {"varuint max", [](KtBitStream& s) { return KtBitWriter::writeVarUInt(s, 0xffffffffu); }, 37, 31 | (0xffffffffull << 5)},
      {"quantised 0.26 in 0-1 step 0.1", [](KtBitStream& s) { return KtBitWriter::writeQuantisedFloat(s, 0.26f, 0, 1, 0.1f); }, 4, 3},
      {"quantised above max", [](KtBitStream& s) { return KtBitWriter::writeQuantisedFloat(s, 7.0f, 0, 1, 0.1f); }, 4, 10},
      {"quantised zero step sends a float", [](KtBitStream& s) { return KtBitWriter::writeQuantisedFloat(s, 2.0f, 0, 1, 0); }, 32, 0x40000000},
      {"int32", [](KtBitStream& s) { return KtBitWriter::writeInt32(s, -1); }, 32, 0xffffffffu},
  };
  for (const WriteCase& c : cases) {
    uint8_t buffer[16] = {};
    KtBitStream s;
    KtBitWriter::init(s, buffer, sizeof(buffer), false);
    ASSERT_TRUE(c.write(s)) << c.name;
    // The flag bit is present in untyped streams too, hence the 1.
    EXPECT_EQ(s.writePosition, 1 + c.bits) << c.name;
    EXPECT_EQ(bitsAt(buffer, 1, c.bits), c.value) << c.name;
  }
}

TEST(BitStreamTest, TypedRoundTrip) {
  uint8_t buffer[64] = {};
  KtBitStream w;
  KtBitWriter::init(w, buffer, sizeof(buffer), true);
  ASSERT_TRUE(KtBitWriter::writeRanged(w, 12, 10, 17));
  ASSERT_TRUE(KtBitWriter::writeInt(w, -2, -4, 3));
  ASSERT_TRUE(KtBitWriter::writeVarUInt(w, 1000));
  ASSERT_TRUE(KtBitWriter::writeQuantisedFloat(w, 0.26f, 0, 1, 0.1f));
  ASSERT_TRUE(KtBitWriter::writeFloat(w, 3.5f));
  // In a typed stream each value follows a 5-bit tag, and the first one starts right behind the
  // flag.
  EXPECT_EQ(bitsAt(buffer, 1, 5), 11u) << "first tag: ranged unsigned";

  KtBitStream r;
  // The length is given in bits, so the reader can stop inside a byte.
  KtBitReader::init(r, buffer, w.writePosition);
  // The reader learns whether tags are present from bit 0 of the data, not from its caller.
  EXPECT_EQ(r.typed, 1);
  uint32_t u = 0, v = 0;
  int32_t i = 0;
  float q = 0, f = 0;
  EXPECT_TRUE(KtBitReader::readRanged(r, u, 10, 17));
  EXPECT_TRUE(KtBitReader::readInt(r, i, -4, 3));
  EXPECT_TRUE(KtBitReader::readVarUInt(r, v));
  EXPECT_TRUE(KtBitReader::readQuantisedFloat(r, q, 0, 1, 0.1f));
  EXPECT_TRUE(KtBitReader::readFloat(r, f));
  EXPECT_EQ(u, 12u);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(v, 1000u);
  // The step number 3 comes back as 0.3, not as the 0.26 that was written.
  EXPECT_FLOAT_EQ(q, 0.3f);
  EXPECT_EQ(f, 3.5f);
  EXPECT_EQ(r.readPosition, w.writePosition);
  EXPECT_FALSE(KtBitReader::readFloat(r, f)) << "past the end";
  EXPECT_EQ(r.failed, 1);
}

TEST(BitStreamTest, WrongTagFailsEveryLaterRead) {
  uint8_t buffer[32] = {};
  KtBitStream w;
  KtBitWriter::init(w, buffer, sizeof(buffer), true);
  ASSERT_TRUE(KtBitWriter::writeRanged(w, 1, 0, 3));
  ASSERT_TRUE(KtBitWriter::writeInt32(w, 9));
  KtBitStream r;
  KtBitReader::init(r, buffer, w.writePosition);
  int32_t i = 0;
  EXPECT_FALSE(KtBitReader::readInt(r, i, 0, 3)) << "tag 10 expected, 11 found";
  EXPECT_EQ(r.failed, 1);
  uint8_t bit = 0;
  // There are bits left and readBits expects no tag, so this fails purely because the earlier
  // error sticks to the stream.
  EXPECT_FALSE(KtBitReader::readBits(r, &bit, 1));
  EXPECT_FALSE(KtBitReader::readInt32(r, i));
}

TEST(BitStreamTest, ReaderStopsAtValidBits) {
  // Bit 0 is clear, so the stream is untyped. Of the 10 valid bits the flag takes one, which
  // leaves 9 to read, all ones.
  const uint8_t buffer[2] = {0xfe, 0xff};
  KtBitStream r;
  KtBitReader::init(r, buffer, 10);
  EXPECT_EQ(r.byteSize, 2u);
  EXPECT_EQ(r.typed, 0);
  // Preset to a pattern so that upper bits left uncleared would show.
  uint8_t out[2] = {0xaa, 0xaa};
  EXPECT_TRUE(KtBitReader::readBits(r, out, 9));
  EXPECT_EQ(out[0], 0xff);
  EXPECT_EQ(out[1], 0x01) << "upper bits of the last byte are 0";
  EXPECT_FALSE(KtBitReader::readBits(r, out, 1)) << "only 10 bits are valid";

  KtBitStream empty;
  // A null buffer with zero bits must be accepted without looking for the flag.
  KtBitReader::init(empty, nullptr, 0);
  uint32_t v = 0;
  EXPECT_FALSE(KtBitReader::readVarUInt(empty, v));
  EXPECT_EQ(v, 0u);
  // Adding 7 to this count in 32 bits would wrap round and give a size of 0. The buffer really has
  // two bytes, so nothing is read from the stream afterwards.
  KtBitReader::init(empty, buffer, 0xffffffffu);
  EXPECT_EQ(empty.byteSize, 0x20000000u) << "no overflow rounding to bytes";
}

TEST(BitStreamTest, RangedReadLimitsToMaximum) {
  uint8_t buffer[4] = {};
  KtBitStream w;
  KtBitWriter::init(w, buffer, sizeof(buffer), false);
  // Three bits can hold 7, while the range 10 to 15 goes up to 5. The raw write makes a value that
  // writeRanged would not send.
  uint8_t seven = 7;
  ASSERT_TRUE(KtBitWriter::writeBits(w, &seven, 3));
  KtBitStream r;
  KtBitReader::init(r, buffer, w.writePosition);
  uint32_t u = 0;
  EXPECT_TRUE(KtBitReader::readRanged(r, u, 10, 15));
  EXPECT_EQ(u, 15u) << "10 + 7 is limited to 15";
  KtBitReader::init(r, buffer, w.writePosition);
  int32_t i = 0;
  EXPECT_TRUE(KtBitReader::readInt(r, i, -6, -1));
  // -6 + 7 is 1, which is limited to -1.
  EXPECT_EQ(i, -1);
  KtBitReader::init(r, buffer, w.writePosition);
  EXPECT_TRUE(KtBitReader::readRanged(r, u, 4, 4));
  EXPECT_EQ(u, 4u);
  // A range of one value is known without reading, so the position stays just behind the flag.
  EXPECT_EQ(r.readPosition, 1u);
}

} // namespace

namespace {
TEST(BitStreamTest, ReleaseGivesTheBufferBack) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtBitStream s;
  KtBitWriter::init(s, pool.allocateAligned(8, 1), 8, false);
  // Set by hand after init. This is the pool that release gives the block back to.
  s.pool = &pool;
  EXPECT_EQ(pool.liveBlocks(), 1u);
  s.release();
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(s.writeBuffer, nullptr);
}
} // namespace

// Values of every width at every bit offset (and byte runs longer than a word) land exactly where
// a bit-by-bit packing puts them, leave the bits around them as they were, and read back whole.
TEST(BitStreamTest, EveryWidthAtEveryOffsetMatchesBitByBitPacking) {
  // A fixed seed, so a failing case comes up again on the next run.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  std::vector<uint32_t> widths;
  for (uint32_t width = 1; width <= 64; ++width) widths.push_back(width);
  for (uint32_t width : {65u, 72u, 127u, 128u, 129u, 200u, 257u}) widths.push_back(width);
  // Starts at 1 because the flag holds bit 0. The 16 offsets meet every position within a byte
  // twice.
  for (uint32_t offset = 1; offset < 17; ++offset) {
    for (uint32_t width : widths) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " width " << width);
      uint8_t value[40] = {};
      // Takes the top byte, since the low bits of such a generator repeat after short periods.
      for (uint32_t b = 0; b < (width + 7) / 8; ++b) value[b] = static_cast<uint8_t>(next() >> 56);
      // Clears the bits above the width. The reader leaves them 0 as well, so whole bytes can be
      // compared later.
      if (width % 8 != 0) value[width / 8] &= static_cast<uint8_t>((1u << (width % 8)) - 1u);
      uint8_t buffer[48];
      std::memset(buffer, 0xA5, sizeof(buffer));
      KtBitStream s;
      KtBitWriter::init(s, buffer, sizeof(buffer), false);
      uint8_t expected[48];
      // Copied after init, so the expected bytes already contain the flag, and the pattern
      // everywhere else.
      std::memcpy(expected, buffer, sizeof(expected));
      const uint64_t filler = 0x5A5A5A5A5A5A5A5Aull;
      // At offset 1 this writes zero bits, which has to succeed.
      ASSERT_TRUE(KtBitWriter::writeBits(s, &filler, offset - 1));
      ASSERT_TRUE(KtBitWriter::writeBits(s, value, width));
      for (uint32_t i = 0; i < offset - 1 + width; ++i) {
        const uint32_t at = i + 1;
        // Wraps round for the filler bits, but is used just for the bits behind them.
        const uint32_t j = i - (offset - 1);
        const uint32_t bit = i < offset - 1 ? (filler >> i) & 1u : (value[j >> 3] >> (j & 7)) & 1u;
        // Clears one bit and then sets it, so the neighbours keep their pattern and a stray write
        // shows in the comparison.
        expected[at >> 3] = static_cast<uint8_t>((expected[at >> 3] & ~(1u << (at & 7))) | (bit << (at & 7)));
      }
      EXPECT_EQ(std::memcmp(buffer, expected, sizeof(buffer)), 0);
      KtBitStream r;
      KtBitReader::init(r, buffer, s.writePosition);
      uint8_t skip[8];
      ASSERT_TRUE(KtBitReader::readBits(r, skip, offset - 1));
      // One byte larger than the value, leaving room for the 0xCC check behind the last byte read.
      uint8_t back[41];
      std::memset(back, 0xCC, sizeof(back));
      ASSERT_TRUE(KtBitReader::readBits(r, back, width));
      EXPECT_EQ(std::memcmp(back, value, (width + 7) / 8), 0) << "the bits read back, the last byte's rest clear";
      EXPECT_EQ(back[(width + 7) / 8], 0xCC) << "nothing written past the bits read";
      EXPECT_FALSE(KtBitReader::readBits(r, back, 1)) << "nothing past the written bits";
      if (width <= 32) {
        // the ranged path: the same bits through the word-wide writer and reader
        uint32_t word = 0;
        std::memcpy(&word, value, sizeof(word));
        KtBitStream w2;
        uint8_t b2[16] = {};
        KtBitWriter::init(w2, b2, sizeof(b2), false);
        ASSERT_TRUE(KtBitWriter::writeBits(w2, &filler, offset - 1));
        // Shifting a 32-bit value by 32 is undefined, so the full width has its own case. With
        // this maximum the range needs exactly as many bits as the width.
        const uint32_t max = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
        ASSERT_TRUE(KtBitWriter::writeRanged(w2, word, 0, max));
        KtBitStream r2;
        KtBitReader::init(r2, b2, w2.writePosition);
        ASSERT_TRUE(KtBitReader::readBits(r2, skip, offset - 1));
        uint32_t ranged = 0;
        ASSERT_TRUE(KtBitReader::readRanged(r2, ranged, 0, max));
        EXPECT_EQ(ranged, word);
        EXPECT_FALSE(KtBitReader::readRanged(r2, ranged, 0, max)) << "nothing past the written bits";
      }
    }
  }
}

// Fixed-width values in both byte orders, strings and their bounds.
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_binary_writer.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes values into fixed buffers and reads them back, checking the exact bytes, the number of
// bytes used and the error when data or space runs out. Order 0 is big-endian and order 1
// little-endian, and reader and writer must be given the same one. The writers and readers work on
// memory streams of a set size, so the end of the stream is what triggers the overflow errors.
TEST(BinaryStreamTest, ByteOrderOfUInt16) {
  uint8_t buffer[2];
  KtMemoryWriteStream big(buffer, 2);
  EXPECT_EQ(KtBinaryWriter(&big, 0).writeUInt16(258), 0);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 2);
  KtMemoryWriteStream little(buffer, 2);
  EXPECT_EQ(KtBinaryWriter(&little, 1).writeUInt16(258), 0);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[1], 1);
}

TEST(BinaryStreamTest, RoundTripsInBothOrders) {
  for (int32_t order : {0, 1}) {
    uint8_t buffer[128] = {};
    KtMemoryWriteStream out(buffer, sizeof(buffer));
    KtBinaryWriter w(&out, order);
    ASSERT_EQ(w.writeInt8(-3), 0);
    ASSERT_EQ(w.writeInt16(-1234), 0);
    ASSERT_EQ(w.writeUInt32(0xDEADBEEF), 0);
    ASSERT_EQ(w.writeFloat(1.5f), 0);
    ASSERT_EQ(w.writeUInt64(0x0102030405060708ull), 0);
    ASSERT_EQ(w.writeDouble(-2.25), 0);
    ASSERT_EQ(w.writeString("kart"), 0);
    if (order == 0) {
      // The values before it take 1 + 2 + 4 + 4 bytes, so the 64-bit value starts at offset 11.
      EXPECT_EQ(buffer[11], 0x01) << "64-bit big-endian: most significant byte first";
    }
    // The stream ends where writing stopped, not at the end of the buffer, so the extra read at
    // the end of the loop must fail.
    KtMemoryReadStream in(buffer, static_cast<uint32_t>(out.tell()));
    KtBinaryReader r(&in, order);
    int8_t i8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    uint64_t u64 = 0;
    double d = 0;
    char text[8];
    ASSERT_EQ(r.readInt8(i8), 0);
    ASSERT_EQ(r.readInt16(i16), 0);
    ASSERT_EQ(r.readUInt32(u32), 0);
    ASSERT_EQ(r.readFloat(f), 0);
    ASSERT_EQ(r.readUInt64(u64), 0);
    ASSERT_EQ(r.readDouble(d), 0);
    ASSERT_EQ(r.readString(text, sizeof(text)), 0);
    EXPECT_EQ(i8, -3);
    EXPECT_EQ(i16, -1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(d, -2.25);
    EXPECT_STREQ(text, "kart");
    EXPECT_EQ(r.readUInt8(reinterpret_cast<uint8_t&>(text[0])), KtErr::kOverflow);
  }
}

TEST(BinaryStreamTest, VectorsAndMatrices) {
  // 12 bytes for the vector, 64 for the matrix and 12 spare, 4 too few for a four-lane vector.
  uint8_t buffer[88] = {};
  KtMemoryWriteStream out(buffer, sizeof(buffer));
  KtBinaryWriter w(&out, 0);
  KtMatrix4 m;
  m.col[3] = {5, 6, 7, 1};
  ASSERT_EQ(w.writeVector3(KtVector3{1, 2, 3, 99}), 0);
  ASSERT_EQ(w.writeMatrix4(m), 0);
  EXPECT_EQ(out.tell(), 12u + 64u);
  EXPECT_EQ(w.writeVector4(KtVector4{}), KtErr::kOverflow) << "only 12 bytes left";

  // Two bytes short, so the cut falls into the last float of the matrix.
  KtMemoryReadStream in(buffer, 12 + 64 - 2);
  KtBinaryReader r(&in, 0);
  KtVector3 v{0, 0, 0, 42};
  KtMatrix4 back;
  // A value the matrix written above does not have here, so that reading 1 later proves the column
  // was filled.
  back.col[0].x = 9;
  ASSERT_EQ(r.readVector3(v), 0);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.z, 3);
  EXPECT_EQ(v.pad, 42) << "the fourth lane keeps its value";
  EXPECT_EQ(r.readMatrix4(back), KtErr::kOverflow) << "the last column is cut short";
  EXPECT_EQ(back.col[0].x, 1);
  // A failed matrix read is not undone: the floats before the cut are already stored in the
  // target.
  EXPECT_EQ(back.col[3].y, 6);
}

struct StringCase {
  const char* name;
  uint8_t bytes[12];
  uint32_t size;
  uint32_t capacity;
  KtErrorCode expected;
};

TEST(BinaryStreamTest, StringFaults) {
  // A length that does not fit the caller's buffer gives kOutOfRange, a stream that ends too early
  // kOverflow. "abc" needs 4 bytes with its terminator, so capacity 3 is refused. The huge length
  // would become 0 if 1 were added in 32 bits.
  const StringCase cases[] = {
      {"fits", {3, 0, 0, 0, 'a', 'b', 'c'}, 7, 4, 0},
      {"no room for terminator", {3, 0, 0, 0, 'a', 'b', 'c'}, 7, 3, KtErr::kOutOfRange},
      {"huge length", {0xff, 0xff, 0xff, 0xff}, 4, 16, KtErr::kOutOfRange},
      {"text cut short", {5, 0, 0, 0, 'a'}, 5, 16, KtErr::kOverflow},
      {"length cut short", {5, 0}, 2, 16, KtErr::kOverflow},
  };
  for (const StringCase& c : cases) {
    KtMemoryReadStream in(c.bytes, c.size);
    char text[16];
    EXPECT_EQ(KtBinaryReader(&in).readString(text, c.capacity), c.expected) << c.name;
  }
}

TEST(BinaryStreamTest, DynamicStrings) {
  const uint8_t text[] = {0, 0, 0, 5, 'k', 'a', 0, 'r', 't'};
  KtMemoryReadStream in(text, sizeof(text));
  KtDynamicString s(&KtMemorySystem::getDefault());
  ASSERT_EQ(KtBinaryReader(&in, 0).readDynamicString(s), 0);
  EXPECT_STREQ(s.c_str(), "ka") << "up to the first 0 byte";
  // The stream moves past the length and all 5 text bytes, although the string stops at the inner
  // 0.
  EXPECT_EQ(in.tell(), 9u);
  // Little-endian 0x7fffffff as the length, with a single byte of text behind it.
  const uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f, 'x'};
  KtMemoryReadStream cut(huge, sizeof(huge));
  EXPECT_EQ(KtBinaryReader(&cut, 1).readDynamicString(s), KtErr::kOverflow) << "checked before allocating";
}

} // namespace

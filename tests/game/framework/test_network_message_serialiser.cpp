// Message schemas and their serialiser: every field code's wire form, typed streams, the
// quaternion word, and the bounds that keep a peer's bytes inside the record.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/math/kt_quaternion.h"
#include "framework/network/net_field_schema.h"
#include "framework/network/net_message_send_policy.h"
#include "framework/network/network_message_serialiser.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A written stream and the reader over it.
struct Wire {
  // The write position counts bits and already stands at 1 after init, because the first bit of a
  // stream holds its plain or typed mode.
  uint8_t bytes[2048] = {};
  KtBitStream out;
  // The stream writes straight into this object's own array, so a copied or moved Wire would leave
  // its stream on the old array. Keep a Wire where it was built.
  explicit Wire(bool typed = false, uint32_t size = 2048) { KtBitWriter::init(out, bytes, size, typed); }
  uint32_t bits() const { return out.writePosition - 1; }  // without the mode bit
  // A reader over the first sizeBits bits, mode bit included, and never over more than was
  // written; the default asks for everything. It is not told the mode, which it takes from the
  // stream itself. It reads the Wire's bytes, so the Wire must outlive it.
  KtBitStream reader(uint32_t sizeBits = 0xFFFFFFFFu) const {
    KtBitStream in;
    KtBitReader::init(in, bytes, sizeBits < out.writePosition ? sizeBits : out.writePosition);
    return in;
  }
  // n bits from bit 1 on (after the mode bit)
  uint64_t field(uint32_t from, uint32_t n) const {
    uint64_t v = 0;
    // Bits lie lowest first, both within a byte and within a value. For field(0, 8), value bits 0
    // to 6 come from bits 1 to 7 of bytes[0], and value bit 7 comes from bit 0 of bytes[1].
    for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>((bytes[(1 + from + i) / 8] >> ((1 + from + i) % 8)) & 1u) << i;
    return v;
  }
};

// Built without a pool, which is enough for any schema that never has to read a buffer with bytes
// in it.
const NetworkMessageSerialiser kSerialiser;

struct Ranged {
  NetMessageHeader header;
  int32_t value = 0;
};

TEST(NetworkMessageSerialiser, IdEntryWritesItsEightBits) {
  // The range 0 to 255 needs eight bits, so even this small value, 0x68, fills the full width.
  const NetField schema[] = {netFieldUInt(offsetof(Ranged, header.id), 255), netFieldEnd()};
  Ranged m;
  m.header.id = 104;
  Wire w;
  ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
  EXPECT_EQ(w.bits(), 8u);
  EXPECT_EQ(w.field(0, 8), 0x68u);
  Ranged back;
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
  EXPECT_EQ(back.header.id, 104u);
}

// What travels is the value less the minimum, in just enough bits for the span. -5 in [-100, 100]
// goes out as 95, and the span of 200 needs 8 bits. Out-of-range values are clamped first: 300
// becomes 100 and is written as 200.
TEST(NetworkMessageSerialiser, RangedValueTable) {
  const struct {
    NetField::Code code;
    // 64-bit bounds, so that one column holds both INT32_MIN and 4294967295.
    int64_t min, max;
    // Signed storage serves the unsigned codes too: -1 has the same 32 bits as 4294967295, so it
    // is written as 0xFFFFFFFF and compares as -1 again on the way back.
    int32_t value;
    uint32_t bits;
    uint64_t written;
    int32_t readBack;
  } cases[] = {
      {NetField::kInt, -100, 100, -5, 8, 95, -5},
      {NetField::kInt, -100, 100, 300, 8, 200, 100},  // clamped to the maximum
      {NetField::kInt, -100, 100, -300, 8, 0, -100},
      {NetField::kInt, 7, 7, 123, 0, 0, 7},           // min = max: no bits, reads back min
      {NetField::kUInt, 9, 9, 0, 0, 0, 9},
      {NetField::kUInt, 0, 12, 5, 4, 5, 5},
      {NetField::kUInt, 0, 65535, 65535, 16, 65535, 65535},
      {NetField::kUInt, 0, 4294967295, -1, 32, 0xFFFFFFFFu, -1},
      {NetField::kInt, INT32_MIN, INT32_MAX, INT32_MIN, 32, 0, INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " [" << c.min << ", " << c.max << "] " << c.value);
    const NetField schema[] = {netFieldRanged(c.code, offsetof(Ranged, value), c.min, c.max), netFieldEnd()};
    Ranged m;
    m.value = c.value;
    Wire w;
    ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
    EXPECT_EQ(w.bits(), c.bits);
    // Where min equals max, the width is 0 and field() returns 0 without touching a byte, so the
    // same check covers the rows that write nothing.
    EXPECT_EQ(w.field(0, c.bits), c.written);
    Ranged back;
    KtBitStream in = w.reader();
    ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
    EXPECT_EQ(back.value, c.readBack);
  }
}

struct Narrow {
  int8_t i8 = 0;
  int16_t i16 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  // It follows u16 directly and is not in the schema, so a four-byte store into u16 would change
  // it and no later field would put it right.
  uint8_t after = 0xEE;  // a neighbour that a wider store would overwrite
};

// A narrow field takes its wire width from its range and its store width from its code. Written
// less the minimum, -77 becomes 23 and must come back negative in a single byte.
TEST(NetworkMessageSerialiser, NarrowRangedFieldsKeepTheirWidth) {
  const NetField schema[] = {netFieldRanged(NetField::kInt8, offsetof(Narrow, i8), -100, 100),
                             netFieldRanged(NetField::kInt16, offsetof(Narrow, i16), -30000, 30000),
                             netFieldRanged(NetField::kUInt8, offsetof(Narrow, u8), 0, 200),
                             netFieldRanged(NetField::kUInt16, offsetof(Narrow, u16), 0, 60000), netFieldEnd()};
  Narrow m;
  m.i8 = -77;
  m.i16 = -29999;
  m.u8 = 255;
  m.u16 = 59999;
  Wire w;
  ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
  // The spans are 200, 60000, 200 and 60000, giving 8, 16, 8 and 16 bits.
  EXPECT_EQ(w.bits(), 8u + 16 + 8 + 16);
  Narrow back;
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
  EXPECT_EQ(back.i8, -77);  // sign-extended
  EXPECT_EQ(back.i16, -29999);
  EXPECT_EQ(back.u8, 200);  // clamped on writing
  EXPECT_EQ(back.u16, 59999);
  EXPECT_EQ(back.after, 0xEE);
}

struct Quantised {
  float value = 0.0f;
};

TEST(NetworkMessageSerialiser, QuantisedFloat) {
  const NetField schema[] = {netFieldQuantised(offsetof(Quantised, value), 0.0f, 10.0f, 0.1f), netFieldEnd()};
  Quantised m{3.14f};
  Wire w;
  ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
  EXPECT_EQ(w.bits(), 7u);  // n = 100
  EXPECT_EQ(w.field(0, 7), 31u);
  Quantised back;
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
  EXPECT_NEAR(back.value, 3.1f, 1e-5f);
  // beyond 2^32 steps the float goes raw
  const NetField wide[] = {netFieldQuantised(offsetof(Quantised, value), -1e9f, 1e9f, 0.1f), netFieldEnd()};
  Wire raw;
  ASSERT_TRUE(kSerialiser.write(wide, &m, &raw.out));
  // From -1e9 to 1e9 in steps of 0.1 makes 2e10 steps, while 32 bits count only about 4.29e9, so a
  // step number would be no shorter than the float itself.
  EXPECT_EQ(raw.bits(), 32u);
}

// Two bits name the component left out and three fields of ten bits hold the others, which fills
// the 32 bits. The fourth is rebuilt from the unit length, so only unit quaternions survive the
// trip.
TEST(NetworkMessageSerialiser, QuaternionWord) {
  const KtQuaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t word = NetworkMessageSerialiser::packQuaternion(identity);
  // For the identity the component left out is w, index 3, and the other three are all zero, which
  // is coded as 511.
  EXPECT_EQ(word & 3u, 3u);
  EXPECT_EQ((word >> 2) & 0x3FFu, 511u);
  EXPECT_EQ((word >> 12) & 0x3FFu, 511u);
  EXPECT_EQ((word >> 22) & 0x3FFu, 511u);
  KtQuaternion back;
  NetworkMessageSerialiser::unpackQuaternion(word, back);
  EXPECT_NEAR(back.x, 0.0f, 1.0f / 511);
  EXPECT_NEAR(back.y, 0.0f, 1.0f / 511);
  EXPECT_NEAR(back.z, 0.0f, 1.0f / 511);
  EXPECT_NEAR(back.w, 1.0f, 1.0f / 511);

  // unit rotations come back as themselves or their negation, the same rotation
  const KtQuaternion cases[] = {{0.5f, 0.5f, 0.5f, 0.5f}, {-0.9f, 0.1f, 0.3f, 0.3f}, {0.0f, -1.0f, 0.0f, 0.0f}, {0.2f, 0.3f, -0.4f, 0.8f}};
  // Taken by value, because the loop scales q to unit length before packing. The last case needs
  // it: its squares add up to 0.93.
  for (KtQuaternion q : cases) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = KtQuaternion{q.x / length, q.y / length, q.z / length, q.w / length};
    NetworkMessageSerialiser::unpackQuaternion(NetworkMessageSerialiser::packQuaternion(q), back);
    const float dot = q.x * back.x + q.y * back.y + q.z * back.z + q.w * back.w;
    // The dot product of two unit quaternions is 1 for the same one and -1 for its negation, so
    // the absolute value accepts either sign.
    EXPECT_GT(std::fabs(dot), 0.9999f);
  }
  // a word no writer makes (every field 1023) unpacks to a number, not a NaN
  NetworkMessageSerialiser::unpackQuaternion(0xFFFFFFFFu, back);
  // The low two bits pick w as the component to rebuild. The other three, at their highest code,
  // are together longer than 1, so what is left for w under the root is negative and must be held
  // at 0.
  EXPECT_EQ(back.w, 0.0f);
}

struct Texts {
  char fixed[16] = {};
  uint32_t after = 0;
};

TEST(NetworkMessageSerialiser, FixedTextIsConsumedWholeAndKeptAs15) {
  // a peer's writer that sends 20 characters, then a field
  Wire w;
  const std::string sent = "ABCDEFGHIJKLMNOPQRST";
  // Twenty characters and the terminating zero, which c_str() guarantees. The reader finds the end
  // of the text by that zero, not by the size of its own array.
  ASSERT_TRUE(KtBitWriter::writeBits(w.out, sent.c_str(), 21 * 8));
  const uint32_t marker = 0xC0FFEE;
  ASSERT_TRUE(KtBitWriter::writeBits(w.out, &marker, 32));
  const NetField schema[] = {netFieldPlain(NetField::kFixedText, offsetof(Texts, fixed)), netFieldRaw32(offsetof(Texts, after)), netFieldEnd()};
  Texts back;
  // Filled with a non-zero letter so that the zero at index 15 can only have come from the reader.
  std::memset(back.fixed, 'z', sizeof(back.fixed));
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
  EXPECT_EQ(std::string(back.fixed), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(back.fixed[15], 0);
  // The marker is right only if the reader went past all 21 bytes; stopping after the 15 it keeps
  // would have read text as this number.
  EXPECT_EQ(back.after, marker);
}

struct Buffer {
  NetByteBuffer buffer;
  uint8_t after = 0;
};

TEST(NetworkMessageSerialiser, EmptyBufferIsSixBits) {
  const NetField schema[] = {netFieldBuffer(offsetof(Buffer, buffer), 64), netFieldEnd()};
  Buffer m;
  Wire w;
  ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
  // The size goes first as a variable-length integer, whose shortest form takes six bits, and no
  // bytes follow it.
  EXPECT_EQ(w.bits(), 6u);
  Buffer back;
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));  // no pool needed for nothing
  EXPECT_EQ(back.buffer.size, 0u);
  EXPECT_EQ(back.buffer.data, nullptr);
}

// Every code in one record.
struct Inner {
  int32_t a = 0;
  uint8_t flag = 0;
  // Only declared here: offsetof needs the complete type, so the table is defined after the
  // struct.
  static const NetField kSchema[];
};
const NetField Inner::kSchema[] = {netFieldInt(offsetof(Inner, a), -1000, 1000), netFieldBool(offsetof(Inner, flag)), netFieldEnd()};

struct AllCodes {
  // The reader fills a list in place, so capacity and entries must be set before any read. The
  // pointer leads into this same object; a copied record would still point at the storage of the
  // one it was copied from.
  AllCodes() { list25.capacity = 3, list25.entries = listStorage; }
  NetMessageHeader header;
  NetByteBuffer buffer;
  int8_t i8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int8_t r7 = 0;
  uint8_t r8 = 0;
  int16_t r9 = 0;
  uint16_t r10 = 0;
  int32_t r11 = 0;
  uint32_t r12 = 0;
  uint64_t r13 = 0;
  float f14 = 0.0f;
  float f15 = 0.0f;
  uint8_t b16 = 0;
  float v17[3] = {};
  float v18[4] = {};
  float q19[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  Inner nested20;
  char fixed21[16] = {};
  char text22[40] = {};
  uint8_t bytes23[6] = {};
  uint32_t identity24 = 0;
  NetFieldList list25;
  Inner listStorage[3];
  Inner array26[2];
  float v27[2] = {};
  static const NetField kSchema[];
};
// Fields travel in table order, and both sides walk the same table. Each offset, capacity and
// stride must match its member, since the serialiser reaches the record only through them.
const NetField AllCodes::kSchema[] = {
    netFieldUInt(offsetof(AllCodes, header.id), 255),
    netFieldBuffer(offsetof(AllCodes, buffer), 100),
    netFieldRanged(NetField::kInt8, offsetof(AllCodes, i8), -128, 127),
    netFieldRanged(NetField::kInt16, offsetof(AllCodes, i16), -1000, 1000),
    netFieldRanged(NetField::kInt, offsetof(AllCodes, i32), -100000, 100000),
    netFieldRanged(NetField::kUInt8, offsetof(AllCodes, u8), 0, 255),
    netFieldRanged(NetField::kUInt16, offsetof(AllCodes, u16), 0, 5000),
    netFieldRanged(NetField::kUInt, offsetof(AllCodes, u32), 10, 1000000),
    netFieldPlain(NetField::kI8, offsetof(AllCodes, r7)),
    netFieldPlain(NetField::kU8, offsetof(AllCodes, r8)),
    netFieldPlain(NetField::kI16, offsetof(AllCodes, r9)),
    netFieldPlain(NetField::kU16, offsetof(AllCodes, r10)),
    netFieldPlain(NetField::kI32, offsetof(AllCodes, r11)),
    netFieldPlain(NetField::kRaw32, offsetof(AllCodes, r12)),
    netFieldPlain(NetField::kRaw64, offsetof(AllCodes, r13)),
    netFieldFloat(offsetof(AllCodes, f14)),
    netFieldQuantised(offsetof(AllCodes, f15), -50.0f, 50.0f, 0.25f),
    netFieldBool(offsetof(AllCodes, b16)),
    netFieldVector3(offsetof(AllCodes, v17)),
    netFieldPlain(NetField::kVector4, offsetof(AllCodes, v18)),
    netFieldQuaternion(offsetof(AllCodes, q19)),
    netFieldNested(offsetof(AllCodes, nested20), Inner::kSchema),
    netFieldPlain(NetField::kFixedText, offsetof(AllCodes, fixed21)),
    netFieldText(offsetof(AllCodes, text22), sizeof(AllCodes::text22)),
    netFieldByteArray(offsetof(AllCodes, bytes23), sizeof(AllCodes::bytes23)),
    netFieldPlain(NetField::kPlatformIdentity, offsetof(AllCodes, identity24)),
    netFieldList(offsetof(AllCodes, list25), Inner::kSchema, sizeof(Inner)),
    netFieldArray(offsetof(AllCodes, array26), Inner::kSchema, 2, sizeof(Inner)),
    netFieldPlain(NetField::kVector2, offsetof(AllCodes, v27)),
    netFieldEnd(),
};

// Gives the fields values near their limits or with telling bit patterns. The buffer only borrows
// bufferBytes, so the caller must keep those bytes alive until the record is written, and there is
// nothing to release on this side.
void fill(AllCodes& m, uint8_t* bufferBytes) {
  m.header.id = 200;
  for (int i = 0; i < 10; ++i) bufferBytes[i] = static_cast<uint8_t>(i * 17);
  m.buffer.data = bufferBytes;
  m.buffer.size = 10;
  m.i8 = -120;
  m.i16 = -999;
  m.i32 = 99999;
  m.u8 = 254;
  m.u16 = 4321;
  m.u32 = 765432;
  m.r7 = -7;
  m.r8 = 0xA5;
  m.r9 = -30000;
  m.r10 = 0xBEEF;
  m.r11 = -123456789;
  m.r12 = 0xDEADBEEF;
  m.r13 = 0x0123456789ABCDEFull;
  m.f14 = 1.0e-20f;
  // Lies exactly on a step, (-12.25 + 50) / 0.25 = 151, so it can be compared for equality after
  // the trip.
  m.f15 = -12.25f;
  // Any non-zero flag travels as true, so 42 comes back as 1.
  m.b16 = 42;
  m.v17[0] = 1.5f, m.v17[1] = -2.5f, m.v17[2] = 1e30f;
  // Negative zero equals zero as a number, so only the byte comparison on the way back shows that
  // its sign bit travelled.
  m.v18[3] = -0.0f, m.v18[1] = 3.25f;
  m.q19[0] = 0.5f, m.q19[1] = 0.5f, m.q19[2] = 0.5f, m.q19[3] = 0.5f;
  m.nested20 = Inner{-1000, 1};
  std::strcpy(m.fixed21, "fifteen-chars!!");
  // 39 characters and the zero fill all 40 bytes, the longest text this field can hold uncut.
  std::strcpy(m.text22, "a text of thirty-nine characters, full!");
  for (int i = 0; i < 6; ++i) m.bytes23[i] = static_cast<uint8_t>(0xF0 + i);
  m.identity24 = 77;
  // One less than the capacity, so the count and not the capacity decides how many entries travel.
  m.list25.count = 2;
  m.listStorage[0] = Inner{5, 0};
  m.listStorage[1] = Inner{-5, 1};
  m.array26[0] = Inner{1000, 1};
  m.array26[1] = Inner{0, 0};
  m.v27[0] = 7.0f, m.v27[1] = -7.0f;
}

// An ASSERT in here leaves only this helper, and the caller still goes on to release the buffer.
void expectReadBack(const AllCodes& m, const AllCodes& b) {
  EXPECT_EQ(b.header.id, m.header.id);
  // Must hold before the memcmp below, which would otherwise run over a buffer shorter than the
  // one sent.
  ASSERT_EQ(b.buffer.size, m.buffer.size);
  EXPECT_EQ(0, std::memcmp(b.buffer.data, m.buffer.data, m.buffer.size));
  EXPECT_EQ(b.i8, m.i8);
  EXPECT_EQ(b.i16, m.i16);
  EXPECT_EQ(b.i32, m.i32);
  EXPECT_EQ(b.u8, m.u8);
  EXPECT_EQ(b.u16, m.u16);
  EXPECT_EQ(b.u32, m.u32);
  EXPECT_EQ(b.r7, m.r7);
  EXPECT_EQ(b.r8, m.r8);
  EXPECT_EQ(b.r9, m.r9);
  EXPECT_EQ(b.r10, m.r10);
  EXPECT_EQ(b.r11, m.r11);
  EXPECT_EQ(b.r12, m.r12);
  EXPECT_EQ(b.r13, m.r13);
  EXPECT_EQ(b.f14, m.f14);
  EXPECT_EQ(b.f15, m.f15);
  EXPECT_EQ(b.b16, 1);
  EXPECT_EQ(0, std::memcmp(b.v17, m.v17, sizeof(m.v17)));
  EXPECT_EQ(0, std::memcmp(b.v18, m.v18, sizeof(m.v18)));
  // The three stored components are rounded to ten bits and the fourth is rebuilt from them, hence
  // the tolerance.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.q19[i], 0.5f, 2.0f / 511);
  EXPECT_EQ(b.nested20.a, m.nested20.a);
  EXPECT_EQ(b.nested20.flag, 1);
  EXPECT_STREQ(b.fixed21, m.fixed21);
  EXPECT_STREQ(b.text22, m.text22);
  EXPECT_EQ(0, std::memcmp(b.bytes23, m.bytes23, sizeof(m.bytes23)));
  EXPECT_EQ(b.identity24, 0u);  // nothing travels: the field keeps its own value
  ASSERT_EQ(b.list25.count, 2);
  EXPECT_EQ(b.listStorage[0].a, 5);
  EXPECT_EQ(b.listStorage[1].a, -5);
  EXPECT_EQ(b.listStorage[1].flag, 1);
  EXPECT_EQ(b.array26[0].a, 1000);
  EXPECT_EQ(b.array26[1].a, 0);
  EXPECT_EQ(0, std::memcmp(b.v27, m.v27, sizeof(m.v27)));
}

TEST(NetworkMessageSerialiser, EveryCodeRoundTripsPlainAndTyped) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  const NetworkMessageSerialiser serialiser(&pool);
  uint8_t bufferBytes[10];
  AllCodes m;
  fill(m, bufferBytes);
  uint32_t plainBits = 0;
  // Plain has to come first, because the typed pass compares its length with the plain one.
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "plain");
    Wire w(typed);
    ASSERT_TRUE(serialiser.write(AllCodes::kSchema, &m, &w.out));
    if (!typed) {
      plainBits = w.bits();
    } else {
      EXPECT_GT(w.bits(), plainBits);  // the tags and bounds
    }
    AllCodes back;
    KtBitStream in = w.reader();
    // The reader learned the mode from the stream's first bit; nobody passed it in.
    EXPECT_EQ(in.typed, typed ? 1 : 0);
    ASSERT_TRUE(serialiser.read(AllCodes::kSchema, &back, &in));
    // Both positions include the mode bit. Ending where the writer stopped shows that no field
    // read too much or too little, even if the values happen to agree.
    EXPECT_EQ(in.readPosition, w.out.writePosition);
    expectReadBack(m, back);
    // The read took this buffer from the pool, and the record does not give it back by itself in
    // this test, so each pass releases its own before the live blocks are counted.
    back.buffer.release();
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(NetworkMessageSerialiser, TypedStreamRefusesAFieldUnderAnotherTag) {
  struct Two {
    uint16_t a = 0x1234;
    uint16_t b = 0;
  } m;
  const NetField asU16[] = {netFieldPlain(NetField::kU16, offsetof(Two, a)), netFieldEnd()};
  const NetField asI16[] = {netFieldPlain(NetField::kI16, offsetof(Two, b)), netFieldEnd()};
  Wire w(true);
  ASSERT_TRUE(kSerialiser.write(asU16, &m, &w.out));
  // In a typed stream a tag of five bits stands before the value.
  EXPECT_EQ(w.bits(), 5u + 16);
  Two back;
  KtBitStream in = w.reader();
  EXPECT_FALSE(kSerialiser.read(asI16, &back, &in));
  EXPECT_TRUE(in.failed);
  // The tag is checked before anything is stored, so the field still has its default.
  EXPECT_EQ(back.b, 0);
  // the same bits read plain under either code
  Wire plain;
  ASSERT_TRUE(kSerialiser.write(asU16, &m, &plain.out));
  KtBitStream plainIn = plain.reader();
  ASSERT_TRUE(kSerialiser.read(asI16, &back, &plainIn));
  // A plain stream carries no tags, so nothing tells the two codes apart. 0x1234 is positive in 16
  // bits and thus the same number under both.
  EXPECT_EQ(back.b, 0x1234);
}

// A peer address's id is 32 bytes: a longer text is read whole and cut, never stored past it.
struct Guarded {
  char id[32] = {};
  // Directly behind id and not in the schema, so it shows any byte of the text stored beyond the
  // 32.
  uint8_t guard[16] = {};
  uint32_t after = 0;
};

TEST(NetworkMessageSerialiser, TextIsBoundedByTheFieldsCapacity) {
  Wire w;
  const std::string sent(254, 'k');
  // 254 letters and their zero. The field keeps 31 letters and a zero of its own, but all 255
  // bytes must be consumed for the marker to line up.
  ASSERT_TRUE(KtBitWriter::writeBits(w.out, sent.c_str(), 255 * 8));
  const uint32_t marker = 0x5151;
  ASSERT_TRUE(KtBitWriter::writeBits(w.out, &marker, 32));
  const NetField schema[] = {netFieldText(offsetof(Guarded, id), 32), netFieldRaw32(offsetof(Guarded, after)), netFieldEnd()};
  Guarded back;
  KtBitStream in = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &back, &in));
  EXPECT_EQ(std::string(back.id), std::string(31, 'k'));
  for (uint8_t g : back.guard) EXPECT_EQ(g, 0);
  EXPECT_EQ(back.after, marker);
}

// A buffer that already holds too little, or a size beyond the field: the bytes are consumed,
// at most the field's capacity kept, in a buffer big enough for it.
TEST(NetworkMessageSerialiser, BufferIsBoundedByTheFieldsCapacity) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  const NetworkMessageSerialiser serialiser(&pool);
  const NetField schema[] = {netFieldBuffer(offsetof(Buffer, buffer), 16), netFieldUInt(offsetof(Buffer, after), 255), netFieldEnd()};
  Wire w;
  std::vector<uint8_t> sent(100);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i);
  // Written by hand in the form of the schema, since the size of 100 goes beyond the field's 16:
  // the size, the 800 bits of data, then the ranged field that follows.
  ASSERT_TRUE(KtBitWriter::writeVarUInt(w.out, 100));
  ASSERT_TRUE(KtBitWriter::writeBits(w.out, sent.data(), 800));
  ASSERT_TRUE(KtBitWriter::writeRanged(w.out, 99, 0, 255));

  uint8_t small[4] = {};
  Buffer back;
  back.buffer.data = small;  // the caller's own four bytes
  back.buffer.size = 4;
  back.buffer.allocated = 4;
  KtBitStream in = w.reader();
  ASSERT_TRUE(serialiser.read(schema, &back, &in));
  EXPECT_EQ(back.buffer.size, 16u);
  EXPECT_NE(back.buffer.data, small);
  EXPECT_EQ(0, std::memcmp(back.buffer.data, sent.data(), 16));
  // Only right if the 84 bytes that were not kept were consumed as well.
  EXPECT_EQ(back.after, 99);
  EXPECT_EQ(small[0], 0);

  // a second read reuses the pool's buffer
  uint8_t* first = back.buffer.data;
  KtBitStream again = w.reader();
  ASSERT_TRUE(serialiser.read(schema, &back, &again));
  EXPECT_EQ(back.buffer.data, first);
  back.buffer.release();
  EXPECT_EQ(pool.liveBlocks(), 0u);

  // no pool, or a pool that refuses: the read fails and takes nothing
  Buffer none;
  KtBitStream noPool = w.reader();
  EXPECT_FALSE(kSerialiser.read(schema, &none, &noPool));
  EXPECT_EQ(none.buffer.data, nullptr);
  // Makes the pool refuse the block that the next read asks for.
  pool.failAt(0);
  KtBitStream refused = w.reader();
  EXPECT_FALSE(serialiser.read(schema, &none, &refused));
  EXPECT_TRUE(refused.failed);
  EXPECT_EQ(none.buffer.data, nullptr);
  // The failed buffer ends the whole read, so the field after it is never stored.
  EXPECT_EQ(none.after, 0);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

// Counts beyond the field or beyond the stream: refused before anything is taken or stored.
TEST(NetworkMessageSerialiser, OversizedCountTable) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  const NetworkMessageSerialiser serialiser(&pool);
  struct Case {
    const char* name;
    void (*write)(KtBitStream&);
  };
  // Each stream follows the schema up to the bad count and then stops. A leading 0 stands for the
  // empty buffer, a second for the empty byte array, and the 16-bit number is the list count. 40
  // bytes and 3 entries would fit their fields but have no data behind them. The size 2^31 times 8
  // wraps to 0 in 32 bits, so a bound worked out in 32-bit bit counts would let it through.
  const Case cases[] = {
      {"buffer size 2^31", [](KtBitStream& s) { (void)KtBitWriter::writeVarUInt(s, 0x80000000u); }},
      {"buffer size past the stream", [](KtBitStream& s) { (void)KtBitWriter::writeVarUInt(s, 40); }},
      {"byte array past the stream", [](KtBitStream& s) { (void)KtBitWriter::writeVarUInt(s, 0), (void)KtBitWriter::writeVarUInt(s, 0xFFFFFFFFu); }},
      {"list above its capacity", [](KtBitStream& s) { (void)KtBitWriter::writeVarUInt(s, 0), (void)KtBitWriter::writeVarUInt(s, 0); uint16_t n = 4; (void)KtBitWriter::writeBits(s, &n, 16); }},
      {"list count past the stream", [](KtBitStream& s) { (void)KtBitWriter::writeVarUInt(s, 0), (void)KtBitWriter::writeVarUInt(s, 0); uint16_t n = 3; (void)KtBitWriter::writeBits(s, &n, 16); }},
  };
  struct Record {
    Record() { list.capacity = 3, list.entries = storage; }
    NetByteBuffer buffer;
    uint8_t bytes[4] = {};
    NetFieldList list;
    Inner storage[3];
  };
  const NetField schema[] = {netFieldBuffer(offsetof(Record, buffer), 1024), netFieldByteArray(offsetof(Record, bytes), 4),
                             netFieldList(offsetof(Record, list), Inner::kSchema, sizeof(Inner)), netFieldEnd()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wire w;
    c.write(w.out);
    Record back;
    // Differs from the default 0, so a list entry that is stored or cleared before the count is
    // refused shows up.
    back.storage[0].a = 31;
    KtBitStream in = w.reader();
    EXPECT_FALSE(serialiser.read(schema, &back, &in));
    EXPECT_TRUE(in.failed);
    EXPECT_EQ(back.buffer.data, nullptr);
    EXPECT_EQ(back.list.count, 0);
    EXPECT_EQ(back.storage[0].a, 31);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}

// A stream cut anywhere inside a message: the reader's flag is set, the fields read before the
// cut hold what was sent and every field from the cut on keeps its default.
TEST(NetworkMessageSerialiser, CutStreamLeavesTheRestAtDefaults) {
  struct Flat {
    NetMessageHeader header;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    uint64_t r13 = 0;
    float f15 = 0.0f;
    uint8_t b16 = 0;
    float v17[3] = {};
    // Defaults to zeros, not to the identity, because m sends the identity and the two must
    // differ.
    float q19[4] = {};
    char fixed21[16] = {};
    char text22[24] = {};
    uint8_t bytes23[5] = {};
    float v27[2] = {};
  };
  const NetField schema[] = {
      netFieldUInt(offsetof(Flat, header.id), 255),
      netFieldRanged(NetField::kInt16, offsetof(Flat, i16), -300, 300),
      netFieldRanged(NetField::kUInt, offsetof(Flat, u32), 0, 1u << 20),
      netFieldPlain(NetField::kRaw64, offsetof(Flat, r13)),
      netFieldQuantised(offsetof(Flat, f15), 0.0f, 100.0f, 0.5f),
      netFieldBool(offsetof(Flat, b16)),
      netFieldVector3(offsetof(Flat, v17)),
      netFieldQuaternion(offsetof(Flat, q19)),
      netFieldPlain(NetField::kFixedText, offsetof(Flat, fixed21)),
      netFieldText(offsetof(Flat, text22), 24),
      netFieldByteArray(offsetof(Flat, bytes23), 5),
      netFieldPlain(NetField::kVector2, offsetof(Flat, v27)),
      netFieldEnd(),
  };
  // Bytes each field takes in the record, not on the wire, in the same order as the schema. A
  // field added to one must be added to the other.
  const size_t sizes[] = {sizeof(uint32_t), 2, 4, 8, 4, 1, 12, 16, 16, 24, 5, 8};
  Flat m;
  m.header.id = 9;
  m.i16 = -200;
  m.u32 = 77777;
  m.r13 = ~0ull;
  m.f15 = 12.5f;
  m.b16 = 1;
  m.v17[1] = 4.0f;
  m.q19[3] = 1.0f;
  std::strcpy(m.fixed21, "fixed");
  std::strcpy(m.text22, "twenty-three characters");
  m.text22[23] = 0;
  std::memset(m.bytes23, 0x77, 5);
  // The last field has to differ from its default, or the cuts that miss only its final bits would
  // find no unread field at all.
  m.v27[0] = 2.0f;
  Wire w;
  ASSERT_TRUE(kSerialiser.write(schema, &m, &w.out));
  // The reference for what was sent. Comparing with m would fail on the quaternion, which does not
  // come back bit for bit.
  Flat full;
  KtBitStream fullIn = w.reader();
  ASSERT_TRUE(kSerialiser.read(schema, &full, &fullIn));
  const Flat defaults;
  // Cut 0 lacks even the mode bit and the last cut lacks a single bit of v27; every one of them
  // must fail.
  for (uint32_t cut = 0; cut < w.out.writePosition; ++cut) {
    SCOPED_TRACE(cut);
    Flat back;
    KtBitStream in = w.reader(cut);
    ASSERT_FALSE(kSerialiser.read(schema, &back, &in));
    EXPECT_TRUE(in.failed);
    bool inTail = false;
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i) {
      const size_t offset = schema[i].offset;
      const auto* got = reinterpret_cast<const uint8_t*>(&back) + offset;
      const bool isDefault = std::memcmp(got, reinterpret_cast<const uint8_t*>(&defaults) + offset, sizes[i]) == 0;
      const bool isSent = std::memcmp(got, reinterpret_cast<const uint8_t*>(&full) + offset, sizes[i]) == 0;
      // The first field that does not match starts the tail, and from there on no field may match
      // again. That field is held to its default too, so a vector or text cut halfway must not be
      // stored in part.
      if (!inTail && !isSent) inTail = true;
      if (inTail) {
        EXPECT_TRUE(isDefault) << "field " << i;
      }
    }
    EXPECT_TRUE(inTail);
  }
}

TEST(NetworkMessageSerialiser, NullArgumentsDoNothing) {
  Ranged m;
  Wire w;
  const NetField schema[] = {netFieldUInt(offsetof(Ranged, header.id), 255), netFieldEnd()};
  EXPECT_FALSE(kSerialiser.write(nullptr, &m, &w.out));
  EXPECT_FALSE(kSerialiser.write(schema, nullptr, &w.out));
  EXPECT_FALSE(kSerialiser.write(schema, &m, nullptr));
  // The refused writes left the stream as it was, without any bit added.
  EXPECT_EQ(w.bits(), 0u);
  KtBitStream in = w.reader();
  EXPECT_FALSE(kSerialiser.read(nullptr, &m, &in));
  EXPECT_FALSE(kSerialiser.read(schema, &m, nullptr));
}
} // namespace

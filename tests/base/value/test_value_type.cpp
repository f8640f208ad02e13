// Value-kind registry and the text, raw-stream and ordered binary forms of every kind.
#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_binary_writer.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/math/kt_vector3.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Returns a reference to the registered object itself, so tests can compare kinds by address.
const KtValueType& checkedKind(const char* name) {
  const KtValueType* t = KtValueType::findByName(KtShortName(name));
  EXPECT_NE(t, nullptr) << name;
  return *t;
}

std::string text(const KtValue& v, uint32_t capacity = 256) {
  // Filled with 'X' so that a formatter that writes nothing does not pass for one that produced an
  // empty string.
  std::vector<char> buf(capacity, 'X');
  EXPECT_EQ(v.toText(buf.data(), capacity), KtErr::kOk);
  return buf.data();
}
} // namespace

TEST(ValueType, RegistryFindsKindsByNameAndCode) {
  // The order matters: it must match registration order, because the loop checks that each kind's
  // next points to the name before it.
  const char* names[] = {"int8",   "uint8", "int16",   "uint16",  "int32",  "uint32", "int64",
                         "uint64", "bool",  "float",   "double",  "rgba",   "vector3", "vector4",
                         "matrix4", "quat", "shortname", "assetguid", "worldobjectid", "sstring", "dstring"};
  const KtValueType* expectedNext = nullptr;  // the list runs from the last registered back to int8
  for (const char* n : names) {
    const KtValueType& t = checkedKind(n);
    EXPECT_EQ(t.getSize(), t.getStorageSize()) << n;
    EXPECT_EQ(KtValueType::findByCode(t.getTypeCode()), &t) << n;
    EXPECT_EQ(t.next, expectedNext) << n;
    expectedNext = &t;
  }
  EXPECT_EQ(KtValueType::head(), expectedNext);
  EXPECT_EQ(KtValueType::head(), KtValueType::findByCode(0x72747364));  // "dstring" registered last
  EXPECT_EQ(KtValueType::findByCode(0x72747373), &checkedKind("sstring"));
  EXPECT_EQ(checkedKind("int8").getTypeCode(), 0x38306973u);
  EXPECT_EQ(checkedKind("vector3").getTypeCode(), 0x33636576u);
  EXPECT_EQ(checkedKind("matrix4").getSize(), 64u);
  EXPECT_EQ(checkedKind("matrix4").getAlignment(), 16u);
  EXPECT_EQ(checkedKind("shortname").getAlignment(), 4u);
  // Differs from "worldobjectid" by one capital letter, so the registry's name search is
  // case-sensitive.
  EXPECT_EQ(KtValueType::findByName(KtShortName("worldObjectid")), nullptr);
  EXPECT_EQ(KtValueType::findByCode(0x12345678), nullptr);
}

TEST(ValueType, NewValuesStartWithTheirInitialPayload) {
  // The rgba start value is 255 in each component, not zero. That matters for partial parses,
  // where the components left out end up as 0.
  KtOwnedValue rgba(checkedKind("rgba")), name(checkedKind("shortname")), guid(checkedKind("assetguid"));
  EXPECT_EQ(text(rgba), "255,255,255,255");
  EXPECT_EQ(text(name), "");
  EXPECT_EQ(text(guid), "0x0000000000000000");
}

// The payload is compared after failures too, because a failed parse can still write. "1,2" for
// rgba fails and leaves 1,2,0,0. Empty fields are skipped, surplus components are ignored, and
// unlike the integers, a float accepts "pear" as 0 without an error.
TEST(ValueType, TextParseAndFormatPerKind) {
  struct Case {
    const char* kind;
    const char* in;
    KtErrorCode code;
    const char* out;  // text of the payload afterwards
  };
  // Narrow integers keep the low bits when they report overflow: 200 as int8 becomes 200 - 256 =
  // -56, and -32769 as int16 becomes 32767. An int32 instead stops at 2147483647 and reports
  // success. A leading 0 means octal, so "010" is 8. The uint32 suffixes are binary: "4K" is 4 *
  // 1024 and "1.5M" is 1.5 * 1048576 = 1572864.
  const Case cases[] = {
      {"int8", "200", KtErr::kOverflow, "-56"},
      {"int8", "-128", 0, "-128"},
      {"int8", "0x7f", 0, "127"},
      {"uint8", "255", 0, "255"},
      {"uint8", "256", KtErr::kOverflow, "0"},
      {"int16", "-32769", KtErr::kOverflow, "32767"},
      {"uint16", "-1", KtErr::kOverflow, "65535"},
      {"uint16", "4294967296", KtErr::kOverflow, "0"},
      {"int32", "abc", KtErr::kInvalid, "0"},
      {"int32", "0x10", 0, "16"},
      {"int32", "010", 0, "8"},
      {"int32", "99999999999", 0, "2147483647"},
      {"uint32", "4K", 0, "4096"},
      {"uint32", "1.5M", 0, "1572864"},
      {"uint32", "0x1F", 0, "31"},
      {"uint32", "12Q", KtErr::kBadNumber, "0"},
      {"uint32", "K", KtErr::kInvalid, "0"},
      {"int64", "-9000000000", 0, "-9000000000"},
      {"int64", "", KtErr::kInvalid, "0"},
      {"uint64", "18446744073709551615", 0, "18446744073709551615"},
      {"bool", "true", 0, "1"},
      {"bool", "True", KtErr::kInvalid, "0"},
      {"bool", "10", KtErr::kInvalid, "0"},
      {"float", "0.1", 0, "0.1"},
      {"float", "0.3333333333", 0, "0.333333"},
      {"float", "pear", 0, "0"},
      {"double", "2.5e10", 0, "2.5e+10"},
      {"rgba", "255,128,0,64", 0, "255,128,0,64"},
      {"rgba", "1,,2,3,4", 0, "1,2,3,4"},
      {"rgba", "1,2", KtErr::kInvalid, "1,2,0,0"},
      {"vector3", "1,2,3,4", 0, "1,2,3"},
      {"vector4", "1,2,3", KtErr::kInvalid, "1,2,3,0"},
      {"quat", "0,0,0.5,1", 0, "0,0,0.5,1"},
      {"matrix4", "1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1", 0, "1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1"},
      {"shortname", "averyveryverylongname", 0, "averyveryverylo"},
      {"assetguid", "255", 0, "0x00000000000000ff"},
      {"assetguid", "none", KtErr::kInvalid, "0x0000000000000000"},
      {"worldobjectid", "", 0, "00000000000000000000000000000000"},
      {"worldobjectid", "0123456789abcdef00000000000000ff", 0, "0123456789abcdef00000000000000ff"},
      {"worldobjectid", "0123456789abcdef00000000000000f", KtErr::kInvalid, "00000000000000000000000000000000"},
      {"worldobjectid", "-123456789abcdef00000000000000ff", 0, "000000000000000000000000000000ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " <- " + c.in);
    // A fresh value per case, so the text after a failure comes from this parse or the initial
    // payload and not from the case before.
    KtOwnedValue v(checkedKind(c.kind));
    KtCaptureLog log;
    EXPECT_EQ(v.fromText(c.in), c.code);
    EXPECT_EQ(text(v), c.out);
    // A refused text must also leave a log line, not just an error code.
    if (c.code != KtErr::kOk) {
      EXPECT_FALSE(log.lines().empty());
    }
  }
}

TEST(ValueType, FormatIsBoundedByCapacity) {
  KtOwnedValue m(checkedKind("matrix4"));
  ASSERT_EQ(m.fromText("1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1"), KtErr::kOk);
  // Ten bytes hold nine characters and the terminator, which is exactly "1,0,0,0,0". The cut text
  // is still terminated.
  char small[10];
  EXPECT_EQ(m.toText(small, sizeof(small)), KtErr::kOverflow);
  EXPECT_STREQ(small, "1,0,0,0,0");
  KtOwnedValue id(checkedKind("worldobjectid"));
  // The id's text is 32 digits, so with its terminator it needs 33 bytes, one more than this. The
  // call still answers kOk, which is why the marker byte is what shows that nothing was written.
  char buf[32];
  std::memset(buf, 'Q', sizeof(buf));
  EXPECT_EQ(id.toText(buf, sizeof(buf)), KtErr::kOk);
  EXPECT_EQ(buf[0], 'Q');  // too small: untouched
  KtOwnedValue name(checkedKind("shortname"));
  ASSERT_EQ(name.fromText("abcdef"), KtErr::kOk);
  char four[4];
  // A short name is cut to fit and reports the cut; the int32 below is cut the same way but
  // answers kOk.
  EXPECT_EQ(name.toText(four, sizeof(four)), KtErr::kOverflow);
  EXPECT_STREQ(four, "abc");
  KtOwnedValue i(checkedKind("int32"));
  ASSERT_EQ(i.fromText("123456"), KtErr::kOk);
  EXPECT_EQ(i.toText(four, sizeof(four)), KtErr::kOk);  // integers cut quietly
  EXPECT_STREQ(four, "123");
}

TEST(ValueType, ElementAccessorViewsPackedArrayInPlace) {
  // Parses new text into whatever element it is shown, so a write that lands in the array proves
  // that the value is a view and not a copy.
  struct Visitor : KtValueVisitor {
    const KtValueType* getType() const override { return type; }
    void visit(KtValue& v) override {
      seen = v.getData();
      (void)v.fromText("7,8,9");
    }
    const KtValueType* type = nullptr;
    void* seen = nullptr;
  } visitor;
  KtVector3 array[5] = {};
  visitor.type = &checkedKind("vector3");
  // The index counts elements, so 3 must give the address of array[3]. The checks below also make
  // sure that its neighbour was not touched.
  checkedKind("vector3").elementAccessor(visitor, array, 3);
  EXPECT_EQ(visitor.seen, &array[3]);
  EXPECT_EQ(array[3].y, 8.0f);
  EXPECT_EQ(array[2].y, 0.0f);
}

TEST(ValueType, CopyFromAndCopyOut) {
  KtOwnedValue a(checkedKind("quat")), b(checkedKind("quat"));
  ASSERT_EQ(a.fromText("1,2,3,4"), KtErr::kOk);
  b.copyFrom(a);
  EXPECT_EQ(text(b), "1,2,3,4");
  float out[4];
  // The destination is plain memory, with the components laid out in order, so out[3] receives the
  // fourth.
  checkedKind("quat").copyOut(out, a);
  EXPECT_EQ(out[3], 4.0f);
}

TEST(ValueType, RawStreamRoundTripAndShortRead) {
  const char* kinds[][2] = {{"int8", "-5"},     {"uint16", "513"},  {"uint32", "70000"},      {"float", "1.5"},
                            {"double", "-2.25"}, {"rgba", "1,2,3,4"}, {"vector3", "1,2,3"},   {"matrix4", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
                            {"shortname", "kart"}, {"assetguid", "77"}, {"worldobjectid", "0123456789abcdef0123456789abcdef"}};
  for (auto& k : kinds) {
    SCOPED_TRACE(k[0]);
    const KtValueType& t = checkedKind(k[0]);
    KtOwnedValue v(t), back(t);
    ASSERT_EQ(v.fromText(k[1]), KtErr::kOk);
    // Large enough for the biggest kind in the table, matrix4, at 64 bytes.
    unsigned char bytes[64] = {};
    KtMemoryWriteStream out(bytes, sizeof(bytes));
    ASSERT_EQ(t.write(v, out), KtErr::kOk);
    EXPECT_EQ(out.tell(), t.getSize());
    // The stream ends exactly at the kind's size, so a read that asks for more than was written
    // fails.
    KtMemoryReadStream in(bytes, t.getSize());
    ASSERT_EQ(t.read(back, in), KtErr::kOk);
    EXPECT_EQ(text(back), text(v));
    // One byte short must fail. For int8 that means an empty stream.
    KtMemoryReadStream shortIn(bytes, t.getSize() - 1);
    KtCaptureLog log;
    EXPECT_EQ(t.read(back, shortIn), KtErr::kIoError);
  }
  uint8_t seven = 7;
  KtMemoryReadStream raw(&seven, 1);
  KtOwnedValue b(checkedKind("bool"));
  ASSERT_EQ(checkedKind("bool").read(b, raw), KtErr::kOk);
  EXPECT_EQ(*static_cast<uint8_t*>(b.getData()), 7);  // raw form keeps the byte
}

TEST(ValueType, OrderedBinaryInBothByteOrders) {
  struct Case {
    const char* kind;
    const char* value;
    std::vector<uint8_t> swapped;  // the form with byte order 0
  };
  // Shows what is swapped as a unit. An rgba is swapped as one 32-bit word, so 1,2,3,4 comes out
  // as 4,3,2,1. A vector3 swaps its floats separately and takes 12 bytes. A worldobjectid is two
  // 64-bit halves, each swapped in place. The characters of a shortname keep their order and fill
  // 16 bytes.
  const Case cases[] = {
      {"int16", "258", {0x01, 0x02}},
      {"rgba", "1,2,3,4", {4, 3, 2, 1}},
      {"assetguid", "1", {0, 0, 0, 0, 0, 0, 0, 1}},
      {"vector3", "1,2,3", {0x3f, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}},
      {"shortname", "ab", {'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"worldobjectid", "00000000000000010000000000000002",
       {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const KtValueType& t = checkedKind(c.kind);
    KtOwnedValue v(t), back(t);
    ASSERT_EQ(v.fromText(c.value), KtErr::kOk);
    unsigned char bytes[80] = {};
    KtMemoryWriteStream out(bytes, sizeof(bytes));
    KtBinaryWriter w(&out, 0);
    ASSERT_EQ(t.writeBinary(v, w), KtErr::kOk);
    ASSERT_EQ(out.tell(), c.swapped.size());
    // The bytes are checked as well as the round trip, since a writer and a reader with the same
    // mistake would still agree with each other.
    EXPECT_EQ(0, std::memcmp(bytes, c.swapped.data(), c.swapped.size()));
    KtMemoryReadStream in(bytes, uint32_t(c.swapped.size()));
    KtBinaryReader r(&in, 0);
    ASSERT_EQ(t.readBinary(back, r), KtErr::kOk);
    // The worldobjectid is compared with the literal from the table. The others are compared with
    // the source value's text, because formatting can differ from the input: assetguid "1" prints
    // as 0x0000000000000001.
    EXPECT_EQ(text(back), c.value[0] == '0' && c.kind[0] == 'w' ? std::string(c.value) : text(v));
    KtMemoryReadStream shortIn(bytes, uint32_t(c.swapped.size() - 1));
    KtBinaryReader shortR(&shortIn, 0);
    // Any error will do here; unlike the raw form, the exact code is not fixed by this test.
    EXPECT_NE(t.readBinary(back, shortR), KtErr::kOk);
  }
  uint8_t seven = 7;
  KtMemoryReadStream in(&seven, 1);
  KtBinaryReader r(&in, 1);
  KtOwnedValue b(checkedKind("bool"));
  ASSERT_EQ(checkedKind("bool").readBinary(b, r), KtErr::kOk);
  EXPECT_EQ(*static_cast<uint8_t*>(b.getData()), 0);  // ordered form: anything but 1 is false
}

namespace {
// Used for both string kinds, so it relies on the payload of a "dstring" being readable as a
// KtStringRef too.
KtStringRef& stringOf(KtValue& v) { return *static_cast<KtStringRef*>(v.getData()); }

// Binds an "sstring" value to a caller's buffer, as callers do before parsing into it.
void bind(KtValue& v, char* buffer, uint32_t capacity) {
  KtStringRef view(buffer, capacity);
  // The value refers to the caller's buffer and does not own it, so the buffer must stay alive as
  // long as the value is used.
  v.set(&view);
}
} // namespace

TEST(ValueType, CreateValueFromPoolAndGiveItBack) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next) {
    KtValue* v = t->createValue(&pool);
    ASSERT_NE(v, nullptr) << t->name.text;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->getData()) % t->getAlignment(), 0u);
    // The other kinds stay at their initial payload. The long text makes this one take storage of
    // its own, which its destructor then has to release.
    if (t == &checkedKind("dstring")) {
      ASSERT_EQ(v->fromText("a longer text that needs storage"), KtErr::kOk);
    }
    // The value was built in pool memory, so it is taken apart in two steps: the destructor
    // releases what the value holds, then the pool takes back the block. A plain delete would go
    // to the wrong allocator.
    v->~KtValue();
    EXPECT_EQ(pool.deallocate(v), KtErr::kOk);
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
  // With the next allocation refused, createValue answers null, so callers must check the result.
  pool.failAt(0);
  EXPECT_EQ(checkedKind("int8").createValue(&pool), nullptr);
}

TEST(ValueType, StaticStringNeedsABoundBuffer) {
  KtOwnedValue v(checkedKind("sstring"));
  KtCaptureLog log;
  // With no buffer bound the capacity is nothing, so even one character overflows.
  EXPECT_EQ(v.fromText("x"), KtErr::kOverflow);
  char buffer[4];
  bind(v, buffer, sizeof(buffer));
  EXPECT_EQ(v.fromText("abc"), KtErr::kOk);
  // "abcd" needs five bytes with its terminator and the buffer has four. The text is refused whole
  // and the old "abc" stays, where a shortname would have been cut.
  EXPECT_EQ(v.fromText("abcd"), KtErr::kOverflow);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(text(v), "abc");
  KtOwnedValue other(checkedKind("sstring"));
  other.copyFrom(v);  // views the same buffer
  EXPECT_EQ(stringOf(other).c_str(), buffer);
}

TEST(ValueType, DynamicStringCopiesAndSurvivesRefusedStorage) {
  // The first allocation holds a's text, the second b's copy, and the third is the larger storage
  // b asks for below. Adding a string operation before that point would move the refusal.
  KtFailingPool pool(KtMemorySystem::getDefault(), 2);  // the third allocation is refused
  {
    KtOwnedValue a(checkedKind("dstring"), &pool), b(checkedKind("dstring"), &pool);
    ASSERT_EQ(a.fromText("harbour"), KtErr::kOk);
    b.copyFrom(a);
    EXPECT_EQ(text(b), "harbour");
    // Different addresses show that a dynamic string copies its characters, while a static one
    // shares the buffer.
    EXPECT_NE(stringOf(b).c_str(), stringOf(a).c_str());
    // The parse answers kOk although the text was cut, so the scope is what makes the memory error
    // visible.
    KtErrorScope scope;
    EXPECT_EQ(b.fromText("a much longer text than before"), KtErr::kOk);  // cut to the old storage
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
    // "harbour" had needed eight bytes, so seven characters and a terminator fit, and the seventh
    // character is the space after "much".
    EXPECT_EQ(text(b), "a much ");
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueType, StringStreamForms) {
  // Raw "sstring": stored length 10 into capacity 5 reads 4 characters, reports 5, returns 0.
  unsigned char raw[] = {10, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  KtMemoryReadStream in(raw, sizeof(raw));
  KtOwnedValue s(checkedKind("sstring"));
  char buffer[5];
  bind(s, buffer, sizeof(buffer));
  {
    KtErrorScope scope;
    KtCaptureLog log;
    EXPECT_EQ(checkedKind("sstring").read(s, in), KtErr::kOk);
    EXPECT_EQ(scope.code, KtErr::kIoError);
  }
  EXPECT_STREQ(buffer, "abcd");
  // Two length bytes plus four characters were taken. The other six characters are still in the
  // stream, so a following read would start in the middle of this string.
  EXPECT_EQ(in.tell(), 6u);

  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtOwnedValue d(checkedKind("dstring"), &pool), back(checkedKind("dstring"), &pool);
    ASSERT_EQ(d.fromText("kart"), KtErr::kOk);
    unsigned char bytes[32] = {};
    KtMemoryWriteStream out(bytes, sizeof(bytes));
    ASSERT_EQ(checkedKind("dstring").write(d, out), KtErr::kOk);
    // Four length bytes and four characters; the terminator is not stored. A raw "sstring" uses a
    // two-byte length, so the two raw forms are not interchangeable.
    EXPECT_EQ(out.tell(), 8u);
    KtMemoryReadStream rin(bytes, 8);
    ASSERT_EQ(checkedKind("dstring").read(back, rin), KtErr::kOk);
    EXPECT_EQ(text(back), "kart");

    KtMemoryWriteStream bout(bytes, sizeof(bytes));
    KtBinaryWriter w(&bout, 0);
    ASSERT_EQ(checkedKind("dstring").writeBinary(d, w), KtErr::kOk);
    // The length 4 is stored as 0, 0, 0, 4, so the last of its four bytes carries the number.
    EXPECT_EQ(bytes[3], 4);  // byte-swapped length
    KtMemoryReadStream bin(bytes, 8);
    KtBinaryReader r(&bin, 0);
    ASSERT_EQ(checkedKind("dstring").readBinary(back, r), KtErr::kOk);
    EXPECT_EQ(text(back), "kart");

    // A length beyond the stream is refused before any storage is reserved.
    unsigned char huge[] = {0xff, 0xff, 0xff, 0x7f, 'x'};
    // The prefix claims 0x7fffffff characters while one byte follows.
    KtMemoryReadStream hin(huge, sizeof(huge));
    KtCaptureLog log;
    EXPECT_EQ(checkedKind("dstring").read(back, hin), KtErr::kIoError);

    // Reads the bytes written from the "dstring" above, so the ordered form is shared by both
    // string kinds. Here a text that does not fit is refused, where the raw read above cut it to
    // fit.
    KtMemoryReadStream sbin(bytes, 8);
    KtBinaryReader sr(&sbin, 0);
    char three[3];
    bind(s, three, sizeof(three));
    EXPECT_EQ(checkedKind("sstring").readBinary(s, sr), KtErr::kOutOfRange);  // "kart" needs 5
  }
  // Both dynamic strings, including the one whose last read was refused, must have given back
  // their storage by now.
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

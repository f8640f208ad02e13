// Records written into payloads in two passes (a counter, then a writer) and read back through
// the dictionary reader.
#include "online/kt_blob.h"
#include "online/kt_vyrnet_dict_reader.h"
#include "online/kt_vyrnet_dict_writer.h"
#include "online/kt_vyrnet_field_counter.h"
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"
#include "online/kt_vyrnet_test_support.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
using namespace KtVyrnetKind;

// The counting and the writing pass both run describe, so the fields it names and their order must
// not change between the two. The order also fixes the bytes: time goes into the payload before
// best.
struct Lap {
  int32_t time = 0;
  bool best = false;
  void describe(KtVyrnetFieldArchive& archive) {
    archive.fieldInt32(time, KtShortName("time"));
    archive.fieldBool(best, KtShortName("best"));
  }
};

// A record with a field of every kind, an object and an array of records.
struct Race {
  // name, values and extras allocate from the pool handed in, so what they hold is covered by the
  // fixture's empty-pool check. laps is a std::vector and stays outside that check.
  explicit Race(KtIAllocPool* pool) : name(pool), values(pool), extras(pool) {}
  int8_t i8 = -8;
  uint8_t u8 = 8;
  int16_t i16 = -16;
  uint16_t u16 = 16;
  int32_t i32 = -32;
  uint32_t u32 = 32;
  int64_t i64 = -64;
  uint64_t u64 = 64;
  bool flag = true;
  float f = 1.5f;
  double d = 2.25;
  KtVector3 v3{1, 2, 3, 0};
  KtVector4 v4{1, 2, 3, 4};
  KtMatrix4 m;
  KtQuaternion q{0, 0, 0, 1};
  KtVyrnetUtcTimestamp when{1700000000};
  KtShortName track{"Harbour"};
  char viewed[16] = "view";
  KtStringRef view{viewed, sizeof(viewed)};
  KtDynamicString name;
  // Capacity 12 leaves room for the 10 characters and the terminator. fieldText is given the
  // capacity, not the length, and the writer refuses a text with no terminator inside it.
  char text[12] = "plain text";
  uint8_t bytes[4] = {1, 2, 3, 4};
  KtVyrnetValueVector values;
  KtVyrnetValueDict extras;
  Lap fastest{61, true};
  std::vector<Lap> laps{{70, false}, {65, false}, {61, true}};
  // A view's text cannot be read from a payload (an owning "sstring" has no buffer to read into).
  bool withView = false;
  // A value other than all ones caps both delegates: with room = 4, resize(5) leaves 4 laps and
  // lapCount answers 4, which is how a caller with fixed storage looks to the reader.
  uint32_t room = ~0u;      // what the count delegate answers while reading (all ones: the laps)
  uint32_t resizedTo = ~0u;  // what the reader asked for

  uint32_t lapCount() { return room != ~0u ? room : static_cast<uint32_t>(laps.size()); }
  // The request is recorded before it is capped, so a test can see the 5 that was asked for even
  // when just 4 laps are made.
  void resize(uint32_t n) {
    resizedTo = n;
    uint32_t fits = room != ~0u ? room : n;
    laps.resize(n < fits ? n : fits);
  }
  // Without the view this describes 24 named entries, the number the allocation failure test
  // expects from the counter. A field added here changes that number and also needs its reset and
  // its check in the round trip test.
  void describe(KtVyrnetFieldArchive& a) {
    a.fieldInt8(i8, KtShortName("i8"));
    a.fieldUInt8(u8, KtShortName("u8"));
    a.fieldInt16(i16, KtShortName("i16"));
    a.fieldUInt16(u16, KtShortName("u16"));
    a.fieldInt32(i32, KtShortName("i32"));
    a.fieldUInt32(u32, KtShortName("u32"));
    a.fieldInt64(i64, KtShortName("i64"));
    a.fieldUInt64(u64, KtShortName("u64"));
    a.fieldBool(flag, KtShortName("flag"));
    a.fieldFloat(f, KtShortName("f"));
    a.fieldDouble(d, KtShortName("d"));
    a.fieldVector3(v3, KtShortName("v3"));
    a.fieldVector4(v4, KtShortName("v4"));
    a.fieldMatrix4(m, KtShortName("m"));
    a.fieldQuaternion(q, KtShortName("q"));
    a.fieldTimestamp(when, KtShortName("when"));
    a.fieldShortName(track, KtShortName("track"));
    if (withView) a.fieldStringRef(view, KtShortName("view"));
    a.fieldDynamicString(name, KtShortName("name"));
    a.fieldText(text, sizeof(text), KtShortName("text"));
    a.fieldBlob(bytes, sizeof(bytes), KtShortName("bytes"));
    a.fieldValueVector(values, KtShortName("values"));
    a.fieldValueDict(extras, KtShortName("extras"));
    // The nested record counts as one entry of the outer dictionary. Its own two fields go into a
    // dictionary of their own and do not add to the 24.
    a.object(KtVyrnetRecordDelegate::fromMember(&fastest, &Lap::describe), KtShortName("fastest"));
    // While reading, the header runs the resize delegate before it returns, so the loop below has
    // to take laps.size() afterwards. A zero answer means that the elements must be skipped.
    if (a.arrayHeader(KtVyrnetCountDelegate::fromMember(this, &Race::lapCount),
                      KtVyrnetResizeDelegate::fromMember(this, &Race::resize), KtShortName("laps"))) {
      for (uint32_t i = 0; i < laps.size(); ++i) {
        // The delegate holds the address of laps[i], so laps must not be resized between the
        // header and the last element.
        a.arrayElement(KtVyrnetRecordDelegate::fromMember(&laps[i], &Lap::describe), KtShortName("laps"), i);
      }
    }
  }
};

struct TwoInts {
  int32_t a = 1;
  int32_t b = 2;
  void describe(KtVyrnetFieldArchive& archive) {
    archive.fieldInt32(a, KtShortName("a"));
    archive.fieldInt32(b, KtShortName("b"));
  }
};

// Describes one bool of its inner record under a name of its own, which keeps the expected bytes
// short. inner.time is left out of the payload.
struct OneObject {
  Lap inner{0, true};
  void describeInner(KtVyrnetFieldArchive& archive) { archive.fieldBool(inner.best, KtShortName("on")); }
  void describe(KtVyrnetFieldArchive& archive) {
    // The delegate is bound to this object rather than to inner: a nested dictionary needs just a
    // name and a function that describes fields, not a separate record type.
    archive.object(KtVyrnetRecordDelegate::fromMember(this, &OneObject::describeInner), KtShortName("obj"));
  }
};

// Tests draw their values from pool. The destructor runs once the test body and its locals are
// gone, so a block still live at that point was leaked or left unfreed by the test.
struct VyrnetArchives : ::testing::Test {
  VyrnetArchives() : pool(KtMemorySystem::getDefault()) {}
  ~VyrnetArchives() override { EXPECT_TRUE(ktPoolIsEmpty(pool)); }

  // Both passes; the error is the counter's, else the writer's.
  template <class Record>
  KtErrorCode write(Record& record, KtVyrnetSink& sink, uint32_t byteOrder = 1) {
    // The counting pass has to be finished before the writer is constructed: the writer puts the
    // dictionary head, entry count included, into the stream in its constructor and could not
    // correct it later. It also looks up nested records in this counter.
    KtVyrnetFieldCounter counter(&pool);
    record.describe(counter);
    KtVyrnetDictWriter writer(sink.stream, counter, byteOrder);
    record.describe(writer);
    return counter.getError() != 0 ? counter.getError() : writer.getError();
  }
  // The payload read as a dictionary value (freed by the caller).
  KtVyrnetValue* readPayload(const std::vector<uint8_t>& bytes, uint32_t byteOrder = 1) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtVyrnetValue* value = nullptr;
    EXPECT_EQ(KtVyrnetSerialiserHandle::readValue(byteOrder, stream, &pool, value), KtErr::kOk);
    return value;
  }
  // The cast is unchecked, so the value must be of the dictionary kind. Payloads made by write()
  // are, since the writer starts them with a dictionary head.
  static KtVyrnetValueDict& dictOf(KtVyrnetValue* value) { return *static_cast<KtVyrnetValueDict*>(value->getData()); }

  KtFailingPool pool;
};
} // namespace

TEST_F(VyrnetArchives, TwoInt32FieldsAreTheDictHeadThenNamedValues) {
  TwoInts record;
  KtVyrnetFieldCounter counter(&pool);
  record.describe(counter);
  EXPECT_EQ(counter.getCount(), 2u);
  KtVyrnetSink sink;
  KtVyrnetDictWriter writer(sink.stream, counter, 1);
  EXPECT_EQ(sink.hex(), "76 64 69 63 02 00 00 00");  // the head, at construction
  record.describe(writer);
  EXPECT_EQ(writer.getError(), KtErr::kOk);
  // After the 8 byte head an entry is a length byte, the name, a four byte type id and the body.
  // For a = 1 that is 01, 61, 73 69 33 32, 01 00 00 00: 10 bytes an entry, 28 in total.
  EXPECT_EQ(sink.hex(), "76 64 69 63 02 00 00 00 01 61 73 69 33 32 01 00 00 00 01 62 73 69 33 32 02 00 00 00");
}

TEST_F(VyrnetArchives, AnObjectIsANamedNestedDict) {
  OneObject record;
  KtVyrnetSink sink;
  ASSERT_EQ(write(record, sink), KtErr::kOk);
  // The object's name is followed directly by a second dictionary head with its own count of 1.
  // That count has to be known before the inner field is written, so the counter keeps a count for
  // the nested record too.
  EXPECT_EQ(sink.hex(), "76 64 69 63 01 00 00 00 03 6f 62 6a 76 64 69 63 01 00 00 00 02 6f 6e 62 6f 6f 6c 01");
}

TEST_F(VyrnetArchives, AnArrayIsAVectorOfUnnamedDicts) {
  struct Laps {
    std::vector<Lap> laps{{1, false}, {2, true}, {3, false}};
    uint32_t count() { return static_cast<uint32_t>(laps.size()); }
    void describe(KtVyrnetFieldArchive& a) {
      // The resize delegate may stay empty because just the counting and the writing pass run
      // here, and neither changes the size of the array.
      if (!a.arrayHeader(KtVyrnetCountDelegate::fromMember(this, &Laps::count), {}, KtShortName("l"))) return;
      for (uint32_t i = 0; i < laps.size(); ++i) {
        a.arrayElement(KtVyrnetRecordDelegate::fromMember(&laps[i], &Lap::describe), KtShortName("l"), i);
      }
    }
  } record;
  KtVyrnetSink sink;
  ASSERT_EQ(write(record, sink), KtErr::kOk);
  // X and Y mark the two digits that the loop fills in. Neither is a hex digit, so find() cannot
  // hit another place. The leading space lets the elements be appended to one another directly.
  std::string element = " 76 64 69 63 02 00 00 00 04 74 69 6d 65 73 69 33 32 0X 00 00 00 04 62 65 73 74 62 6f 6f 6c 0Y";
  std::string expected = "76 64 69 63 01 00 00 00 01 6c 76 76 74 72 03 00 00 00";
  for (int i = 0; i < 3; ++i) {
    std::string e = element;
    // For i = 1 the time byte becomes 02 and the best byte 01, matching the lap {2, true}.
    // Elements carry no name of their own: each starts at once with a dictionary head.
    e[e.find('X')] = char('1' + i);
    e[e.find('Y')] = i == 1 ? '1' : '0';
    expected += e;
  }
  EXPECT_EQ(sink.hex(), expected);
}

TEST_F(VyrnetArchives, EveryFieldKindRoundTripsInBothByteOrders) {
  for (uint32_t order : {1u, 0u}) {
    Race out(&pool);
    (void)out.name.assign("Kova");
    out.m.col[3] = {5, 6, 7, 1};
    // append and insert take over the value when they succeed, so neither the element nor the
    // double below is freed here. They go with out at the end of the pass.
    KtVyrnetValue* element = Int16::type().createValue(&pool);
    *static_cast<int16_t*>(element->getData()) = 7;
    ASSERT_EQ(out.values.append(element), KtErr::kOk);
    ASSERT_EQ(out.extras.insert(KtShortName("x"), Double::type().createValue(&pool)), KtErr::kOk);
    KtVyrnetSink sink(8192);
    ASSERT_EQ(write(out, sink, order), KtErr::kOk);

    KtVyrnetValue* payload = readPayload(sink.bytes(), order);
    ASSERT_NE(payload, nullptr);
    // A new Race already holds the very numbers that were written. The fields are therefore
    // cleared before reading, or a reader that stored nothing would still pass the checks below.
    Race in(&pool);
    std::memset(in.text, 0, sizeof(in.text));
    in.laps.clear();
    KtVyrnetDictReader reader(dictOf(payload));
    in.i8 = 0, in.u8 = 0, in.i16 = 0, in.u16 = 0, in.i32 = 0, in.u32 = 0, in.i64 = 0, in.u64 = 0, in.flag = false;
    in.f = 0, in.d = 0, in.v3 = {}, in.v4 = {}, in.m = {}, in.q = {}, in.when.clear(), in.track = KtShortName();
    std::memset(in.bytes, 0, sizeof(in.bytes));
    in.fastest = {};
    in.describe(reader);
    EXPECT_EQ(reader.getError(), KtErr::kOk);
    EXPECT_EQ(in.i8, -8);
    EXPECT_EQ(in.u8, 8);
    EXPECT_EQ(in.i16, -16);
    EXPECT_EQ(in.u16, 16);
    EXPECT_EQ(in.i32, -32);
    EXPECT_EQ(in.u32, 32u);
    EXPECT_EQ(in.i64, -64);
    EXPECT_EQ(in.u64, 64u);
    EXPECT_TRUE(in.flag);
    EXPECT_EQ(in.f, 1.5f);
    EXPECT_EQ(in.d, 2.25);
    EXPECT_EQ(in.v3.z, 3.0f);
    EXPECT_EQ(in.v4.w, 4.0f);
    EXPECT_EQ(in.m.col[3].y, 6.0f);
    EXPECT_EQ(in.q.w, 1.0f);
    EXPECT_EQ(in.when.seconds, 1700000000u);
    EXPECT_EQ(in.track, KtShortName("Harbour"));
    EXPECT_STREQ(in.name.c_str(), "Kova");
    EXPECT_STREQ(in.text, "plain text");
    EXPECT_EQ(std::memcmp(in.bytes, out.bytes, 4), 0);
    ASSERT_EQ(in.values.size(), 1u);
    EXPECT_EQ(*static_cast<int16_t*>(in.values.at(0)->getData()), 7);
    EXPECT_NE(in.extras.find(KtShortName("x")), nullptr);
    EXPECT_EQ(in.fastest.time, 61);
    // in.laps was emptied before the read, so its three elements can come just from the reader
    // calling resize with the payload's count.
    EXPECT_EQ(in.resizedTo, 3u);
    ASSERT_EQ(in.laps.size(), 3u);
    EXPECT_EQ(in.laps[1].time, 65);
    EXPECT_TRUE(in.laps[2].best);
    ktVyrnetFree(&pool, payload);
  }
}

TEST_F(VyrnetArchives, AStringViewFieldSharesTheDictionarysText) {
  KtVyrnetValueDict dict(&pool);
  char held[8] = "shared";
  KtVyrnetValue* text = SString::type().createValue(&pool);
  ASSERT_TRUE(ktVyrnetViewString(*static_cast<KtStringRef*>(text->getData()), held, sizeof(held)));
  ASSERT_EQ(dict.insert(KtShortName("view"), text), KtErr::kOk);
  char mine[4] = "";
  KtStringRef view(mine, sizeof(mine));
  KtVyrnetDictReader reader(dict);
  reader.fieldStringRef(view, KtShortName("view"));
  EXPECT_EQ(reader.getError(), KtErr::kOk);
  // Compares addresses, not text: the view has left mine and now points at held. It is valid for
  // as long as held is, and its capacity has become 8 instead of 4.
  EXPECT_EQ(view.c_str(), held);
  EXPECT_EQ(view.getCapacity(), sizeof(held));
  // A dynamic string owns its buffer and is never pointed elsewhere.
  KtDynamicString owner(&pool);
  KtCaptureLog log;
  reader.fieldStringRef(owner, KtShortName("view"));
  EXPECT_EQ(reader.getError(), KtErr::kInvalid);
  EXPECT_STREQ(owner.c_str(), "");
}

TEST_F(VyrnetArchives, ReadFaultsKeepTheCallersFields) {
  KtVyrnetValueDict dict(&pool);
  KtVyrnetValue* wide = Int64::type().createValue(&pool);
  ASSERT_EQ(dict.insert(KtShortName("wide"), wide), KtErr::kOk);
  KtVyrnetValue* number = Int32::type().createValue(&pool);
  ASSERT_EQ(dict.insert(KtShortName("number"), number), KtErr::kOk);
  KtCaptureLog log;
  // Captureless lambdas convert to plain function pointers, so cases of different shapes fit in
  // one table. An absent int32 and an absent blob answer with different codes, and the empty
  // delegate answers kInvalid although "number" is no object either: the delegate is checked
  // before the kind.
  const struct {
    const char* what;
    void (*describe)(KtVyrnetFieldArchive&, int32_t&);
    KtErrorCode code;
  } cases[] = {
      {"absent field", [](KtVyrnetFieldArchive& a, int32_t& f) { a.fieldInt32(f, KtShortName("absent")); },
       KtErr::kBadNumber},
      {"int32 from an int64", [](KtVyrnetFieldArchive& a, int32_t& f) { a.fieldInt32(f, KtShortName("wide")); },
       KtErr::kFailed},
      {"text from an int32",
       [](KtVyrnetFieldArchive& a, int32_t&) {
         char text[8];
         a.fieldText(text, sizeof(text), KtShortName("number"));
       },
       kKtVyrnetFieldMismatch},
      {"object from an int32",
       [](KtVyrnetFieldArchive& a, int32_t&) {
         Lap lap;
         a.object(KtVyrnetRecordDelegate::fromMember(&lap, &Lap::describe), KtShortName("number"));
       },
       kKtVyrnetFieldMismatch},
      {"empty object delegate",
       [](KtVyrnetFieldArchive& a, int32_t&) { a.object(KtVyrnetRecordDelegate(), KtShortName("number")); },
       KtErr::kInvalid},
      {"absent blob",
       [](KtVyrnetFieldArchive& a, int32_t&) {
         uint8_t data[2];
         a.fieldBlob(data, 2, KtShortName("absent"));
       },
       kKtVyrnetFieldMismatch},
  };
  for (const auto& c : cases) {
    // A new reader for each case, so that one case's error cannot be taken for the next one's. The
    // 77 differs from what the dictionary holds and shows that a refused read leaves the field
    // alone.
    KtVyrnetDictReader reader(dict);
    int32_t field = 77;
    c.describe(reader, field);
    EXPECT_EQ(reader.getError(), c.code) << c.what;
    EXPECT_EQ(field, 77) << c.what;
  }
}

TEST_F(VyrnetArchives, AnArrayLargerThanTheCallersRoomIsResizedThenRefused) {
  Race out(&pool);
  out.laps = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}};
  KtVyrnetSink sink(8192);
  ASSERT_EQ(write(out, sink), KtErr::kOk);
  KtVyrnetValue* payload = readPayload(sink.bytes());
  Race in(&pool);
  in.room = 4;
  in.laps.clear();
  KtCaptureLog log;
  KtVyrnetDictReader reader(dictOf(payload));
  in.describe(reader);
  // The payload has five laps and the caller room for four. The reader asks for 5, finds that the
  // count delegate still answers 4 and reports kOverflow instead of dropping the fifth lap
  // silently.
  EXPECT_EQ(in.resizedTo, 5u);
  EXPECT_EQ(reader.getError(), KtErr::kOverflow);
  ktVyrnetFree(&pool, payload);
}

TEST_F(VyrnetArchives, CountersRefuseANameDescribedTwiceAndKeepTheFirstError) {
  KtVyrnetFieldCounter counter(&pool);
  Lap lap;
  auto describe = KtVyrnetRecordDelegate::fromMember(&lap, &Lap::describe);
  counter.object(describe, KtShortName("lap"));
  EXPECT_EQ(counter.getError(), KtErr::kOk);
  // The second object is refused and not counted, which is why the count below is still 1.
  counter.object(describe, KtShortName("lap"));
  EXPECT_EQ(counter.getError(), KtErr::kAlreadyStarted);
  counter.arrayElement(describe, KtShortName("none"), 0);  // a later error never replaces the first
  EXPECT_EQ(counter.getError(), KtErr::kAlreadyStarted);
  EXPECT_EQ(counter.getCount(), 1u);
  KtVyrnetFieldCounter second(&pool);
  // No array header has announced "lap" to this counter, so an element under that name is invalid.
  // An error set from outside through setError also gives way to the first one.
  second.arrayElement(describe, KtShortName("lap"), 1);
  EXPECT_EQ(second.getError(), KtErr::kInvalid);
  second.setError(KtErr::kOverflow);
  EXPECT_EQ(second.getError(), KtErr::kInvalid);
}

TEST_F(VyrnetArchives, ACounterThatCannotAllocateElementCountersFailsWith12) {
  Race record(&pool);
  int64_t refused = 0;
  // Refuses allocation number n, one further on each turn, until a run ends without reaching it.
  // By then every allocation of the counting pass has been refused once; the 100 is just a
  // backstop.
  for (int64_t n = 0; n < 100; ++n) {
    KtFailingPool failing(pool, n);
    KtErrorCode code = 0;
    {
      // The inner scope destroys the counter before the live blocks are counted. Otherwise the
      // element counters it still owns would look like leaks.
      KtVyrnetFieldCounter counter(&failing);
      record.describe(counter);
      code = counter.getError();
      if (code == 0) {
        EXPECT_EQ(counter.getCount(), 24u);
      }
    }
    EXPECT_EQ(failing.liveBlocks(), 0u);
    if (!failing.injected()) {
      EXPECT_EQ(code, KtErr::kOk);
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << n;
    ++refused;
  }
  EXPECT_GE(refused, 2);
}

TEST_F(VyrnetArchives, WritersRefuseWhatTheCountingPassDidNotSee) {
  KtVyrnetFieldCounter counter(&pool);
  KtVyrnetSink sink;
  KtVyrnetDictWriter writer(sink.stream, counter, 1);
  Lap lap;
  KtCaptureLog log;
  // The counter was never shown the record, so the writer finds no count for the nested
  // dictionary. It refuses before writing the name, and the stream stays at the 8 bytes of the
  // head.
  writer.object(KtVyrnetRecordDelegate::fromMember(&lap, &Lap::describe), KtShortName("lap"));
  EXPECT_EQ(writer.getError(), KtErr::kNotFound);
  EXPECT_EQ(sink.stream.tell(), 8u);  // the head only
  // A second writer on the same stream puts its own head after the first, bytes 8 to 15. The
  // position 16 at the end shows that nothing of the refused text, not even its name, was written.
  KtVyrnetDictWriter texts(sink.stream, counter, 1);
  char text[4] = {'a', 'b', 'c', 'd'};  // no terminator inside its capacity
  texts.fieldText(text, sizeof(text), KtShortName("t"));
  EXPECT_EQ(texts.getError(), KtErr::kOverflow);
  EXPECT_EQ(sink.stream.tell(), 16u);
}

TEST_F(VyrnetArchives, AStreamFailureInAnArrayHeaderBecomesTheWritersError) {
  // An array of no elements still needs its name, type id and count, so the failure tested here
  // comes from the header alone.
  struct Empty {
    uint32_t none() { return 0; }
  } empty;
  KtVyrnetFieldCounter counter(&pool);
  std::vector<uint8_t> buffer(12);
  KtMemoryWriteStream stream(buffer.data(), 12);
  KtVyrnetDictWriter writer(stream, counter, 1);
  // 8 bytes of head, then the name (2) and "vvtr" (4) do not fit in the 4 left.
  EXPECT_EQ(writer.arrayHeader(KtVyrnetCountDelegate::fromMember(&empty, &Empty::none), {}, KtShortName("a")), 0);
  EXPECT_EQ(writer.getError(), KtErr::kOverflow);
}

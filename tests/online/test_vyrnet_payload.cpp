// The online payload format byte by byte, and the faults its readers refuse.
#include "online/kt_blob.h"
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

namespace {
using namespace KtVyrnetKind;
using Handle = KtVyrnetSerialiserHandle;

// read() keeps its result in value and frees the previous one first, so a test can read many
// payloads in a loop. TearDown frees the last one, and as it runs ahead of the destructor, the
// pool is empty by the time it is checked.
struct VyrnetPayload : ::testing::Test {
  VyrnetPayload() : pool(KtMemorySystem::getDefault()) {}
  ~VyrnetPayload() override { EXPECT_TRUE(ktPoolIsEmpty(pool)); }

  // The payload read back from bytes: the code, and the value (freed by the fixture).
  KtErrorCode read(const std::vector<uint8_t>& bytes, uint32_t byteOrder = 1) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Must come before readValue, which overwrites value: the block from the previous read could
    // no longer be freed afterwards. On the first read value is still null, and release() is
    // called on it all the same.
    release();
    return Handle::readValue(byteOrder, stream, &pool, value);
  }
  void release() {
    ktVyrnetFree(&pool, value);
    // Without this, TearDown would free the same value a second time after a test that had already
    // released it.
    value = nullptr;
  }
  void TearDown() override { release(); }

  KtFailingPool pool;
  KtVyrnetValue* value = nullptr;
};

// A "valdict" value with Id = int32 1.
KtVyrnetValue* idDict(KtIAllocPool& pool) {
  // The caller owns the returned dictionary and either frees it or hands it to a container. The id
  // value belongs to the dictionary once insert succeeds, so one free releases both.
  KtVyrnetValue* dict = Dict::type().createValue(&pool);
  KtVyrnetValue* id = Int32::type().createValue(&pool);
  *static_cast<int32_t*>(id->getData()) = 1;
  EXPECT_EQ(static_cast<KtVyrnetValueDict*>(dict->getData())->insert(KtShortName("Id"), id), KtErr::kOk);
  return dict;
}
} // namespace

TEST_F(VyrnetPayload, ADictionaryIsItsIdCountNamesAndTypedValuesInEitherByteOrder) {
  KtVyrnetValue* dict = idDict(pool);
  KtVyrnetSink little;
  ASSERT_EQ(Handle::writeValue(1, little.stream, *dict), KtErr::kOk);
  EXPECT_EQ(little.hex(), "76 64 69 63 01 00 00 00 02 49 64 73 69 33 32 01 00 00 00");
  KtVyrnetSink big;
  ASSERT_EQ(Handle::writeValue(0, big.stream, *dict), KtErr::kOk);
  // Just the numbers change with the byte order: the count and the int32 turn from 01 00 00 00
  // into 00 00 00 01. Type ids and names keep their byte sequence in both orders.
  EXPECT_EQ(big.hex(), "76 64 69 63 00 00 00 01 02 49 64 73 69 33 32 00 00 00 01");
  ktVyrnetFree(&pool, dict);

  // The reader has to be told the order the payload was written in. Taken in the wrong one, the
  // count 1 would read as 16777216.
  for (uint32_t order : {1u, 0u}) {
    ASSERT_EQ(read(order == 1 ? little.bytes() : big.bytes(), order), KtErr::kOk);
    ASSERT_EQ(value->getTypeId(), Dict::kId);
    KtVyrnetValue* id = static_cast<KtVyrnetValueDict*>(value->getData())->find(KtShortName("Id"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(id->getData()), 1);
  }
}

TEST_F(VyrnetPayload, EachKindsBodyIsExactlyItsBytes) {
  // The bodies show two ways of storing a length: a short name has one length byte, while a
  // dynamic string has a four byte number that follows the byte order. In order 1 a number's
  // lowest byte comes first, so 258, which is 0x0102, becomes 02 01.
  const struct {
    char id[5];
    const char* text;  // set through the kind's text form where it has one
    const char* body;  // byte order 1, after the type id
  } cases[] = {
      {"si16", "-2", "fe ff"},
      {"ui16", "258", "02 01"},
      {"ui32", "0x01020304", "04 03 02 01"},
      {"fp32", "1", "00 00 80 3f"},
      {"fp64", "1", "00 00 00 00 00 00 f0 3f"},
      {"bool", "TRUE", "01"},
      {"shnm", "Speed", "05 53 70 65 65 64"},
      {"shnm", "", "00"},
      {"dstr", "ab", "02 00 00 00 61 62"},
      {"vec4", "1,0,0,2", "00 00 80 3f 00 00 00 00 00 00 00 00 00 00 00 40"},
  };
  for (const auto& c : cases) {
    KtVyrnetValue* v = ktVyrnetKind(c.id).createValue(&pool);
    ASSERT_EQ(v->fromText(c.text), KtErr::kOk) << c.id;
    KtVyrnetSink sink;
    ASSERT_EQ(Handle::writeValue(1, sink.stream, *v), KtErr::kOk) << c.id;
    EXPECT_EQ(sink.hex(), ktHex(reinterpret_cast<const uint8_t*>(c.id), 4) + " " + c.body) << c.id;
    // ... and reads back to the same text.
    ASSERT_EQ(read(sink.bytes()), KtErr::kOk) << c.id;
    // Comparing the text forms checks the read value without code for each payload type. It works
    // because every kind in this table has a text form; others answer kOperationUnavailable.
    char a[64], b[64];
    ASSERT_EQ(v->toText(a, sizeof(a)), KtErr::kOk);
    ASSERT_EQ(value->toText(b, sizeof(b)), KtErr::kOk);
    EXPECT_STREQ(a, b) << c.id;
    ktVyrnetFree(&pool, v);
  }
}

TEST_F(VyrnetPayload, SixtyFourBitNumbersReverseAsOneNumber) {
  int64_t field = 0x0102030405060708;
  KtVyrnetSink sink;
  // The reference lets the field be written in place, with no value created in the pool.
  ASSERT_EQ(Handle::writeValue(0, sink.stream, KtVyrnetValueRef<Int64>(&field)), KtErr::kOk);
  // The highest byte comes first across all eight. Swapping the two 32 bit halves separately would
  // give 05 06 07 08 01 02 03 04 on a little-endian machine instead.
  EXPECT_EQ(sink.hex(), "73 69 36 34 01 02 03 04 05 06 07 08");
  ASSERT_EQ(read(sink.bytes(), 0), KtErr::kOk);
  EXPECT_EQ(*static_cast<int64_t*>(value->getData()), field);
}

TEST_F(VyrnetPayload, EmptyVectorsAndBlobsAreTheirIdAndFourZeroBytes) {
  for (const KtVyrnetValueType* type : {&Vector::type(), &Blob::type()}) {
    KtVyrnetValue* v = type->createValue(&pool);
    KtVyrnetSink sink;
    ASSERT_EQ(Handle::writeValue(1, sink.stream, *v), KtErr::kOk);
    uint32_t id = type->getTypeId();
    // The expected id is taken from the bytes of the number in memory, which matches the payload
    // on a machine that stores the lowest byte first.
    EXPECT_EQ(sink.hex(), ktHex(reinterpret_cast<const uint8_t*>(&id), 4) + " 00 00 00 00");
    ASSERT_EQ(read(sink.bytes()), KtErr::kOk);
    EXPECT_EQ(value->getTypeId(), id);
    ktVyrnetFree(&pool, v);
  }
}

TEST_F(VyrnetPayload, Vector3CarriesItsFourthWordOnlyInByteOrder1) {
  // The fourth word is set to 7 so that it can be seen whether it is carried. In byte order 1 it
  // appears as 00 00 e0 40; in the other order four zero bytes take its place and the size stays
  // the same.
  KtVector3 v{1, 2, 3, 7};
  KtVyrnetSink native;
  ASSERT_EQ(Handle::writeValue(1, native.stream, KtVyrnetValueRef<Vector3>(&v)), KtErr::kOk);
  EXPECT_EQ(native.hex(), "76 65 63 33 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 e0 40");
  KtVyrnetSink swapped;
  ASSERT_EQ(Handle::writeValue(0, swapped.stream, KtVyrnetValueRef<Vector3>(&v)), KtErr::kOk);
  EXPECT_EQ(swapped.hex(), "76 65 63 33 3f 80 00 00 40 00 00 00 40 40 00 00 00 00 00 00");
  ASSERT_EQ(read(native.bytes()), KtErr::kOk);
  EXPECT_EQ(static_cast<KtVector3*>(value->getData())->pad, 7.0f);
  // Read in another order, the fourth word is 0 whatever the payload holds.
  std::vector<uint8_t> bytes = swapped.bytes();
  // The type id takes 4 bytes and the four words 16, so index 19 is the last byte of the fourth
  // word. Changing it makes that word non-zero in the payload, which the reader has to ignore.
  bytes[19] = 0x40;
  ASSERT_EQ(read(bytes, 0), KtErr::kOk);
  const KtVector3& back = *static_cast<KtVector3*>(value->getData());
  EXPECT_EQ(back.z, 3.0f);
  EXPECT_EQ(back.pad, 0.0f);
}

TEST_F(VyrnetPayload, ABoolTravelsAsItsStoredByte) {
  // Held in a uint8_t because a C++ bool cannot validly contain 2. The byte is neither reduced to
  // 1 on writing nor on reading, so code that reads the payload back should not compare it with 1.
  uint8_t stored = 2;
  KtVyrnetSink sink;
  ASSERT_EQ(Handle::writeValue(1, sink.stream, KtVyrnetValueRef<Bool>(&stored)), KtErr::kOk);
  EXPECT_EQ(sink.hex(), "62 6f 6f 6c 02");
  ASSERT_EQ(read(sink.bytes()), KtErr::kOk);
  EXPECT_EQ(*static_cast<uint8_t*>(value->getData()), 2);
}

TEST_F(VyrnetPayload, NestedContainersAndBlobsRoundTrip) {
  KtVyrnetValue* outer = idDict(pool);
  KtVyrnetValue* list = Vector::type().createValue(&pool);
  auto& vector = *static_cast<KtVyrnetValueVector*>(list->getData());
  ASSERT_EQ(vector.append(idDict(pool)), KtErr::kOk);
  KtVyrnetValue* blob = Blob::type().createValue(&pool);
  KtBlob::BufferInterface* buffer = static_cast<KtBlob*>(blob->getData())->getBuffer();
  // Reserving puts the size back to 0, so the size is set after the reserve and the copy. Without
  // setSize the blob would count as empty whatever its buffer holds.
  ASSERT_EQ(buffer->reserve(3), KtErr::kOk);
  std::memcpy(buffer->getData(), "\x01\x02\x03", 3);
  buffer->setSize(3);
  ASSERT_EQ(vector.append(blob), KtErr::kOk);
  KtVyrnetValue* stamp = Timestamp::type().createValue(&pool);
  static_cast<KtVyrnetUtcTimestamp*>(stamp->getData())->seconds = 0x10203040;
  ASSERT_EQ(vector.append(stamp), KtErr::kOk);
  // From here outer owns the whole tree: the list, the inner dictionary, the blob and the
  // timestamp. That is why one free is enough further down.
  ASSERT_EQ(static_cast<KtVyrnetValueDict*>(outer->getData())->insert(KtShortName("list"), list), KtErr::kOk);

  KtVyrnetSink sink;
  ASSERT_EQ(Handle::writeValue(0, sink.stream, *outer), KtErr::kOk);
  // The source goes before the payload is read, so the values checked below rest on the bytes
  // alone.
  ktVyrnetFree(&pool, outer);
  ASSERT_EQ(read(sink.bytes(), 0), KtErr::kOk);
  auto* back = static_cast<KtVyrnetValueVector*>(
      static_cast<KtVyrnetValueDict*>(value->getData())->find(KtShortName("list"))->getData());
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ(back->at(0)->getTypeId(), Dict::kId);
  const KtBlob& blobBack = *static_cast<KtBlob*>(back->at(1)->getData());
  ASSERT_EQ(blobBack.getSize(), 3u);
  EXPECT_EQ(std::memcmp(blobBack.getBuffer()->getConstData(), "\x01\x02\x03", 3), 0);
  EXPECT_EQ(static_cast<KtVyrnetUtcTimestamp*>(back->at(2)->getData())->seconds, 0x10203040u);
}

TEST_F(VyrnetPayload, AShortNameLongerThan15FailsBeforeAnyNameByteIsRead) {
  // The length byte says 16, one more than a short name can hold. The position 1 checked below
  // shows that the length is judged as soon as it is read, with the two name bytes untouched.
  const uint8_t bytes[] = {16, 'a', 'b'};
  KtMemoryReadStream stream(bytes, sizeof(bytes));
  KtShortName name("unchanged");
  KtCaptureLog log;
  EXPECT_EQ(Handle::readShortName(stream, name), KtErr::kIoError);
  EXPECT_EQ(stream.tell(), 1u);
  EXPECT_TRUE(log.contains("short name of 16 bytes"));
}

TEST_F(VyrnetPayload, ADuplicateEntryFailsAfterTheFirstWasInserted) {
  KtVyrnetValue* dict = Dict::type().createValue(&pool);
  auto& entries = *static_cast<KtVyrnetValueDict*>(dict->getData());
  KtCaptureLog log;
  // Two entries named Id: the first goes in, the second is freed (the fixture checks the pool).
  auto bytes = ktBytes("02 00 00 00 02 49 64 73 69 33 32 01 00 00 00 02 49 64 73 69 33 32 02 00 00 00");
  KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Called on the kind itself, readBinary expects the body without the type id, so the bytes start
  // with the count. It fills the dictionary in place, and on failure the entries read so far stay
  // in it: here Id = 1 remains and 2 is dropped.
  EXPECT_EQ(Dict::type().readBinary(*dict, stream, 1), KtErr::kAlreadyExists);
  ASSERT_EQ(entries.count(), 1u);
  EXPECT_EQ(*static_cast<int32_t*>(entries.find(KtShortName("Id"))->getData()), 1);
  ktVyrnetFree(&pool, dict);
}

// Malformed payloads: each is refused with its code and leaks nothing.
TEST_F(VyrnetPayload, MalformedPayloadsAreRefused) {
  // Two groups of codes show up. A payload that ends inside an item gives kOverflow from the
  // stream, while a count or length that cannot be right, such as 16 elements with 5 bytes left,
  // is refused with kIoError before that much is read. The sstring has a code of its own because a
  // newly created one has no buffer to read into.
  const struct {
    const char* what;
    const char* hex;
    KtErrorCode code;
  } cases[] = {
      {"unknown kind", "7a 7a 7a 7a 00", KtErr::kIoError},
      {"cut type id", "76 64", KtErr::kOverflow},
      {"cut int32 body", "73 69 33 32 01 00", KtErr::kOverflow},
      {"dict count beyond the payload", "76 64 69 63 ff ff 00 00 00", KtErr::kIoError},
      {"dict entry name of 16 bytes", "76 64 69 63 01 00 00 00 10 41", KtErr::kIoError},
      {"dict entry of unknown kind", "76 64 69 63 01 00 00 00 01 41 00 00 00 00 00 00", KtErr::kIoError},
      {"dstring of 2^32 - 1 bytes", "64 73 74 72 ff ff ff ff 61", KtErr::kIoError},
      {"dstring longer than the payload", "64 73 74 72 05 00 00 00 61", KtErr::kIoError},
      {"blob longer than the payload", "62 6c 6f 62 05 00 00 00 61", KtErr::kIoError},
      {"valvect past the array's limit", "76 76 74 72 00 00 00 40", KtErr::kIoError},
      {"valvect count beyond the payload", "76 76 74 72 10 00 00 00 62 6f 6f 6c 01", KtErr::kIoError},
      {"valvect element of unknown kind", "76 76 74 72 01 00 00 00 00 00 00 00 00", KtErr::kIoError},
      {"sstring that no buffer can hold", "73 73 74 72 01 00 00 00 61", KtErr::kBufferTooSmall},
      {"short name value of 20 bytes", "73 68 6e 6d 14 41 41 41 41 41", KtErr::kIoError},
      {"second vector element cut", "76 76 74 72 02 00 00 00 62 6f 6f 6c 01 73 69 33 32 01", KtErr::kOverflow},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(read(ktBytes(c.hex)), c.code) << c.what;
    EXPECT_EQ(value, nullptr) << c.what;
    // The kIoError refusals come from the readers' own checks and must leave a message in the log.
    // A plain end of the stream is not held to that.
    if (c.code == KtErr::kIoError) {
      EXPECT_FALSE(log.text().empty()) << c.what;
    }
  }
}

TEST_F(VyrnetPayload, NestingDeeperThan32LevelsIsRefused) {
  // A level is 8 bytes: the vector's type id and a count of 1, whose single element is the next
  // level. The bool at the end does not add one, so nest(32) still passes.
  auto nest = [](int depth) {
    std::string hex;
    for (int i = 0; i < depth; ++i) hex += "76 76 74 72 01 00 00 00 ";
    hex += "62 6f 6f 6c 01";
    return ktBytes(hex);
  };
  // 32 vectors, the innermost holding a bool: accepted; 33 are one level too many.
  EXPECT_EQ(read(nest(31)), KtErr::kOk);
  EXPECT_EQ(read(nest(32)), KtErr::kOk);
  KtCaptureLog log;
  EXPECT_EQ(read(nest(33)), KtErr::kIoError);
  EXPECT_EQ(value, nullptr);
  EXPECT_TRUE(log.contains("nests deeper than 32"));
  // A payload of 16005 bytes that would recurse 2000 levels deep. The limit keeps the recursion
  // bounded whatever depth the payload claims.
  EXPECT_EQ(read(nest(2000)), KtErr::kIoError);
}

TEST_F(VyrnetPayload, ReadingUnderEachAllocationFailureNeverLeaks) {
  KtVyrnetValue* outer = idDict(pool);
  KtVyrnetValue* list = Vector::type().createValue(&pool);
  ASSERT_EQ(static_cast<KtVyrnetValueVector*>(list->getData())->append(idDict(pool)), KtErr::kOk);
  KtVyrnetValue* text = DString::type().createValue(&pool);
  ASSERT_EQ(text->fromText("some text"), KtErr::kOk);
  ASSERT_EQ(static_cast<KtVyrnetValueVector*>(list->getData())->append(text), KtErr::kOk);
  ASSERT_EQ(static_cast<KtVyrnetValueDict*>(outer->getData())->insert(KtShortName("list"), list), KtErr::kOk);
  KtVyrnetSink sink;
  ASSERT_EQ(Handle::writeValue(1, sink.stream, *outer), KtErr::kOk);
  ktVyrnetFree(&pool, outer);
  std::vector<uint8_t> bytes = sink.bytes();

  // A vector's element that cannot be made is 5 (like an unknown kind); elsewhere a refusal is 12.
  int64_t refused = 0;
  for (int64_t n = 0; n < 1000; ++n) {
    // Refuses the allocation number n of a complete read. The loop ends at the first n that the
    // read no longer reaches, after every earlier one has been refused once.
    KtFailingPool failing(pool, n);
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtVyrnetValue* got = nullptr;
    KtErrorCode code = Handle::readValue(1, stream, &failing, got);
    ktVyrnetFree(&failing, got);
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
    if (!failing.injected()) {
      EXPECT_EQ(code, KtErr::kOk);
      break;
    }
    // kOk is accepted although an allocation was refused, since a dictionary's map can get over a
    // refused table on a later insert. The next check holds in either case: a value is handed out
    // exactly when the code is kOk.
    EXPECT_TRUE(code == KtErr::kNoMemory || code == KtErr::kIoError || code == KtErr::kOk) << n << " " << code;
    EXPECT_EQ(got != nullptr, code == KtErr::kOk) << n;
    refused += code != KtErr::kOk;
  }
  EXPECT_GT(refused, 5);
}

TEST_F(VyrnetPayload, ContainerWritersAndReadersRefuseValuesOfAnotherKind) {
  int32_t number = 1;
  KtVyrnetValueRef<Int32> ref(&number);
  KtVyrnetSink sink;
  EXPECT_EQ(KtVyrnetValueDict::writeBinary(ref, sink.stream, 1), KtErr::kFailed);
  EXPECT_EQ(KtVyrnetValueVector::writeBinary(ref, sink.stream, 1), KtErr::kFailed);
  for (const KtVyrnetValueType* type : {&Dict::type(), &Vector::type(), &Blob::type(), &Timestamp::type()}) {
    EXPECT_EQ(type->writeBinary(ref, sink.stream, 1), KtErr::kFailed);
    // An empty stream would give an error of its own if it were read. kFailed therefore shows that
    // the kind is checked before the stream is touched, just as the position 0 at the end does for
    // the writers.
    KtMemoryReadStream empty(nullptr, 0);
    EXPECT_EQ(type->readBinary(ref, empty, 1), KtErr::kFailed);
  }
  EXPECT_EQ(sink.stream.tell(), 0u);
}

namespace {
// A result handle bound to an int32 field, as the call objects declare theirs.
struct Int32Handle : KtVyrnetSerialiserHandle {
  explicit Int32Handle(uint32_t direction) : KtVyrnetSerialiserHandle(direction) {}
  KtErrorCode serialise(void*, KtStream& stream, uint32_t byteOrder) override {
    // The reference views field, so one function serves both directions: an argument handle writes
    // the field out, and a result handle reads straight into it.
    KtVyrnetValueRef<KtVyrnetKind::Int32> bound(&field);
    return serialiseBound(bound, stream, byteOrder);
  }
  int32_t field = 0;
};
} // namespace

TEST_F(VyrnetPayload, HandlesWriteTheirFieldAndReadOnlyTheDeclaredKind) {
  Int32Handle argument(KtVyrnetSerialiserHandle::kArgument);
  argument.field = 3;
  KtVyrnetSink sink;
  ASSERT_EQ(argument.process(nullptr, sink.stream, 1), KtErr::kOk);
  EXPECT_EQ(sink.hex(), "73 69 33 32 03 00 00 00");
  Int32Handle result(KtVyrnetSerialiserHandle::kResult);
  KtMemoryReadStream in(sink.buffer.data(), 8);
  ASSERT_EQ(result.process(nullptr, in, 1), KtErr::kOk);
  EXPECT_EQ(result.field, 3);
  // An unsigned int32 with the same size and number, whose id differs in the first byte alone. It
  // is still refused: a handle compares the kind and does not convert.
  auto other = ktBytes("75 69 33 32 03 00 00 00");
  KtMemoryReadStream wrong(other.data(), 8);
  KtCaptureLog log;
  EXPECT_EQ(result.process(nullptr, wrong, 1), KtErr::kNotSupported);
  EXPECT_TRUE(KtObjectTypeInfo::isA(result.getType(), &KtVyrnetSerialiserHandle::s_typeInfo));
}

// Binary archive: round trips of every element kind, the stored layout, and the fault cases of
// corrupt and truncated archives.
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"

#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes archives into memory, reads them back and checks values, exact bytes and error codes.
// Archive and readBack are two halves of one format: both walk the registered value types in list
// order with a seed that starts at 1, so a change to the sequence in one must be made in the
// other. The remaining tests feed handmade or shortened bytes to the reader and use a counting
// pool to show that failures allocate or keep nothing.
constexpr uint32_t kWobj = ktArchiveTag("wobj");

// The name must be a registered kind, since the look-up result is dereferenced unchecked. It
// returns the registry's own object, so kinds can be compared by address.
const KtValueType& kind(const char* name) { return *KtValueType::findByName(KtShortName(name)); }
bool isString(const KtValueType& t) { return &t == &kind("sstring") || &t == &kind("dstring"); }

// Fills a value of any kind with content that differs from its initial payload.
void fill(KtValue& v, int seed, char* textBuffer, uint32_t capacity) {
  const KtValueType& t = *v.getType();
  // An sstring writes into storage it is given, so it needs a view of the caller's buffer before
  // any text can be set. That buffer has to outlive the use of the value.
  if (&t == &kind("sstring")) {
    KtStringRef view(textBuffer, capacity);
    v.set(&view);
  }
  if (isString(t)) {
    ASSERT_EQ(v.fromText(("kart_" + std::to_string(seed)).c_str()), KtErr::kOk);
    return;
  }
  auto* bytes = static_cast<uint8_t*>(v.getData());
  // Wraps at 256: with seed 1 the bytes run 1, 38, 75, and byte 7 is 260 - 256 = 4.
  for (uint32_t i = 0; i < t.getSize(); ++i) bytes[i] = uint8_t(i * 37 + seed);
}

std::string text(const KtValue& v) {
  char out[256];
  EXPECT_EQ(v.toText(out, sizeof(out)), KtErr::kOk);
  return out;
}

bool samePayload(const KtValue& a, const KtValue& b) {
  // Strings are compared as text because the two values sit in different storage, so their payload
  // bytes may differ while the text is equal.
  if (isString(*a.getType())) return text(a) == text(b);
  return std::memcmp(a.getConstData(), b.getConstData(), a.getType()->getSize()) == 0;
}

// One archive with every element kind: a chunk around names, blobs and one value of each kind.
struct Archive {
  // The equals form is needed: a member initializer can't use parentheses, and braces would be
  // read as a list of elements.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4096);
  uint32_t size = 0;
  const char blob[6] = "tyres";

  Archive() {
    KtMemoryWriteStream out(bytes.data(), uint32_t(bytes.size()));
    KtArchiveWriter w(&out);
    EXPECT_EQ(w.beginChunk(kWobj), KtErr::kOk);
    EXPECT_EQ(w.writeName(KtShortName("engine")), KtErr::kOk);
    // Five bytes, leaving out the terminating zero of the six-byte array.
    EXPECT_EQ(w.writeBlob({const_cast<char*>(blob), 5}), KtErr::kOk);
    // With null data the size is ignored and a length of 0 is stored, so the 99 must not show up
    // when reading.
    EXPECT_EQ(w.writeBlob({nullptr, 99}), KtErr::kOk);
    int seed = 1;
    for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next, ++seed) {
      // Declared before the value that may point into it, so it is still there when the value is
      // destroyed.
      char buffer[32];
      KtOwnedValue v(*t, &KtMemorySystem::getDefault());
      fill(v, seed, buffer, sizeof(buffer));
      EXPECT_EQ(w.writeValue(v), KtErr::kOk) << t->name.text;
    }
    EXPECT_EQ(w.endChunk(kWobj), KtErr::kOk);
    EXPECT_EQ(w.finish(), KtErr::kOk);
    size = uint32_t(out.tell());
  }
};

// Reads an Archive back in the order it was written; the first failing call's code, else 0.
KtErrorCode readBack(const uint8_t* data, uint32_t size, KtIAllocPool& pool, bool checkValues) {
  // Each step returns at the first non-zero code, so a shortened archive stops where its bytes run
  // out.
  KtMemoryReadStream in(data, size);
  KtArchiveReader r(&in);
  if (KtErrorCode e = r.beginChunk(kWobj)) return e;
  if (KtErrorCode e = r.checkName(KtShortName("engine"))) return e;
  KtMemoryBlock blob;
  if (KtErrorCode e = r.readBlob(blob, pool)) return e;
  // Worked out before the block is freed on the next line, with the size tested first so that the
  // comparison stays inside the blob.
  bool blobMatches = blob.size == 5 && std::memcmp(blob.data, "tyres", 5) == 0;
  (void)pool.deallocate(blob.data);
  if (checkValues) {
    EXPECT_TRUE(blobMatches);
  }
  // The variable still holds the freed pointer from the first blob, so finding null afterwards
  // proves that the read overwrote it.
  if (KtErrorCode e = r.readBlob(blob, pool)) return e;
  if (checkValues) {
    EXPECT_EQ(blob.data, nullptr);
  }
  int seed = 1;
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next, ++seed) {
    char buffer[32], expectedBuffer[32];
    // Both values draw on the caller's pool, so storage they fail to give back shows in its live
    // count, also after an early return.
    KtOwnedValue v(*t, &pool), expected(*t, &pool);
    if (t == &kind("sstring")) {
      // The reader needs somewhere to put the text, so the view is set before readValue.
      KtStringRef view(buffer, sizeof(buffer));
      v.set(&view);
    }
    fill(expected, seed, expectedBuffer, sizeof(expectedBuffer));
    if (KtErrorCode e = r.readValue(v)) return e;
    if (checkValues) {
      EXPECT_TRUE(samePayload(v, expected)) << t->name.text;
    }
  }
  return r.endChunk(kWobj);
}

} // namespace

TEST(Archive, RoundTripsEveryElementKind) {
  Archive a;
  KtFailingPool pool(KtMemorySystem::getDefault());
  EXPECT_EQ(readBack(a.bytes.data(), a.size, pool, true), KtErr::kOk);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(Archive, StoredLayoutIsTagsHashesAndLengthPrefixedBlobs) {
  std::vector<uint8_t> bytes(64);
  KtMemoryWriteStream out(bytes.data(), uint32_t(bytes.size()));
  KtArchiveWriter w(&out);
  ASSERT_EQ(w.beginChunk(kWobj), KtErr::kOk);
  ASSERT_EQ(w.writeName(KtShortName("ab")), KtErr::kOk);
  ASSERT_EQ(w.writeBlob({const_cast<char*>("xyz"), 3}), KtErr::kOk);
  ASSERT_EQ(w.writeBlob({nullptr, 7}), KtErr::kOk);
  ASSERT_EQ(w.endChunk(kWobj), KtErr::kOk);
  // Begin tag, name hash, length, three blob bytes, zero length and end tag: 23 bytes, with no
  // padding after the odd-sized blob.
  ASSERT_EQ(out.tell(), 4u + 4 + 4 + 3 + 4 + 4);
  EXPECT_EQ(std::memcmp(bytes.data(), "wobj", 4), 0);
  // djb2 over "ab" and fourteen zero bytes: the padding multiplies in.
  uint32_t h = 5381;
  // Runs over the full sixteen bytes of the name, not just its two letters, and relies on unsigned
  // arithmetic wrapping at 32 bits.
  for (int i = 0; i < 16; ++i) h = h * 33 + (i == 0 ? 'a' : i == 1 ? 'b' : 0);
  uint32_t stored;
  std::memcpy(&stored, bytes.data() + 4, 4);
  EXPECT_EQ(stored, h);
  EXPECT_EQ(stored, ktArchiveNameHash(KtShortName("ab")));
  // Lengths are stored low byte first. The null blob written with size 7 appears as four zero
  // bytes and no content.
  const uint8_t blob[] = {3, 0, 0, 0, 'x', 'y', 'z', 0, 0, 0, 0, 'w', 'o', 'b', 'j'};
  EXPECT_EQ(std::memcmp(bytes.data() + 8, blob, sizeof(blob)), 0);
}

TEST(Archive, NullBlobReadsBackWithoutAllocating) {
  const uint8_t zero[4] = {};
  KtMemoryReadStream in(zero, 4);
  KtArchiveReader r(&in);
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);  // any allocation would fail
  // Starts with a made-up pointer and size so that an output left untouched would fail the checks.
  KtMemoryBlock blob{reinterpret_cast<void*>(1), 9};
  EXPECT_EQ(r.readBlob(blob, pool), KtErr::kOk);
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_EQ(blob.size, 0u);
  EXPECT_EQ(pool.allocationsSeen(), 0);
}

// Each case builds bytes and performs one read; the code, the last error and a log line follow.
struct FaultCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::function<KtErrorCode(KtArchiveReader&, KtIAllocPool&)> read;
  KtErrorCode code;
  const char* logPart;
};

TEST(Archive, FaultCases) {
  // Builds the four bytes low byte first, as the archive stores them.
  auto word = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  uint32_t engine = ktArchiveNameHash(KtShortName("engine"));
  // The two blob cases answer 84, the rest 5. "blob past the end" claims 0xFFFFFFFF bytes with one
  // present, so the length has to be checked against the stream before storage is requested.
  const FaultCase cases[] = {
      {"other begin tag", word(ktArchiveTag("wobx")), [](auto& r, auto&) { return r.beginChunk(kWobj); }, 5,
       "start of chunk 'wobj' found 'wobx'"},
      {"other end tag", word(ktArchiveTag("cmpt")), [](auto& r, auto&) { return r.endChunk(kWobj); }, 5,
       "end of chunk 'wobj'"},
      {"tag cut off", {'w', 'o'}, [](auto& r, auto&) { return r.beginChunk(kWobj); }, 5, "cut off"},
      {"other name", word(engine), [](auto& r, auto&) { return r.checkName(KtShortName("engin")); }, 5,
       "does not match"},
      {"name cut off", {1, 2, 3}, [](auto& r, auto&) { return r.checkName(KtShortName("engine")); }, 5,
       "cut off"},
      {"blob length cut off", {9, 0}, [](auto& r, auto& p) { KtMemoryBlock b; return r.readBlob(b, p); }, 84,
       "blob length cut off"},
      {"blob past the end", {0xFF, 0xFF, 0xFF, 0xFF, 'a'},
       [](auto& r, auto& p) { KtMemoryBlock b; return r.readBlob(b, p); }, 84, "runs past the end"},
      {"value cut off", {1, 2}, [](auto& r, auto&) { uint32_t x; KtValueRef v(kind("uint32"), &x); return r.readValue(v); },
       5, "short read"},
      {"no stream", {}, [](auto& r, auto&) { (void)r.setStream(nullptr); return r.beginChunk(kWobj); }, 5,
       "without a stream"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    KtMemoryReadStream in(c.bytes.data(), uint32_t(c.bytes.size()));
    KtArchiveReader r(&in);
    KtFailingPool pool(KtMemorySystem::getDefault());
    KtCaptureLog log;
    // Opened anew for each case, before the read, so that a code left by the previous case can't
    // satisfy the check.
    KtErrorScope scope;
    EXPECT_EQ(c.read(r, pool), c.code);
    EXPECT_EQ(scope.code, c.code);
    EXPECT_TRUE(log.contains(c.logPart)) << log.text();
    // Covers the oversized length above: it must be turned down without asking the pool.
    EXPECT_EQ(pool.allocationsSeen(), 0);
  }
}

TEST(Archive, RefusedBlobStorageAnswers12AndHoldsNothing) {
  // A well-formed blob of two bytes, so the pool's refusal is the only reason to fail.
  const uint8_t bytes[] = {2, 0, 0, 0, 'o', 'k'};
  KtMemoryReadStream in(bytes, sizeof(bytes));
  KtArchiveReader r(&in);
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtCaptureLog log;
  KtMemoryBlock blob;
  EXPECT_EQ(r.readBlob(blob, pool), KtErr::kNoMemory);
  EXPECT_EQ(blob.data, nullptr);
}

TEST(Archive, WriterWithoutStreamOrRoomFails) {
  KtCaptureLog log;
  KtArchiveWriter none;
  EXPECT_EQ(none.beginChunk(kWobj), KtErr::kIoError);
  // The blob needs 4 + 7 = 11 bytes, so it can't fit in six.
  uint8_t room[6];
  KtMemoryWriteStream out(room, sizeof(room));
  KtArchiveWriter w(&out);
  EXPECT_EQ(w.writeBlob({const_cast<char*>("toolong"), 7}), KtErr::kOverflow);
}

// Every prefix of a valid archive fails with a code, never reads past its end, and leaves no blob.
TEST(Archive, EveryTruncationAnswersAnError) {
  Archive a;
  KtCaptureLog log;
  // Starts at the empty archive and stops one byte short of the whole, which would succeed.
  for (uint32_t n = 0; n < a.size; ++n) {
    std::vector<uint8_t> prefix(a.bytes.begin(), a.bytes.begin() + n);  // exact size: ASan sees overreads
    KtFailingPool pool(KtMemorySystem::getDefault());
    // Values are not checked here, since a cut may come before they are complete; just the error
    // counts.
    EXPECT_NE(readBack(prefix.data(), n, pool, false), KtErr::kOk) << "prefix of " << n;
    // A fresh pool per prefix ties a leftover block to the length that caused it.
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}

// ".lng" string tables: lookups through the stored hash table, and the faults of the file.
#include "world/locale/kt_language_file.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The tests take their tables' memory from this shared default pool, except the allocation-failure
// test, which wraps it in a pool that refuses one request.
KtIAllocPool& pool() { return KtMemorySystem::getDefault(); }

// The size goes along with the pointer because the file is binary and holds zero bytes. Callers
// often pass a temporary string that is gone before the first lookup, so a table may not keep
// pointers into these bytes.
KtErrorCode load(KtLanguageTable& table, const std::string& file) {
  return table.load(file.data(), static_cast<uint32_t>(file.size()));
}

TEST(LanguageTable, FindsEveryKeyOfItsBuckets) {
  KtLanguageFile file;
  // The last key is UTF-8 with bytes above 127, so it is found only if the writer and the lookup
  // hash signed bytes alike.
  file.pairs = {{"lng_play", "Play"}, {"lng_quit", "Quit"}, {"lng_cup", "Cup"}, {"lng_\xc3\xa9t\xc3\xa9", "Summer"}};
  // One bucket puts all four keys in the same chain, two make them share, and seven leave at least
  // three buckets empty.
  for (uint32_t buckets : {1u, 2u, 7u}) {
    file.buckets = buckets;
    KtLanguageTable table(&pool());
    ASSERT_EQ(load(table, file.build()), 0) << buckets;
    EXPECT_EQ(table.getEntryCount(), 4u);
    for (const auto& [key, text] : file.pairs) {
      ASSERT_NE(table.lookup(key.c_str()), nullptr) << key;
      EXPECT_STREQ(table.lookup(key.c_str()), text.c_str());
    }
    EXPECT_EQ(table.lookup("lng_missing"), nullptr);
    EXPECT_EQ(table.lookup(nullptr), nullptr);
  }
}

TEST(LanguageTable, BytesAbove127HashAsNegative) {
  // seed 0, multiplier 1: the hash is the plain sum of the signed bytes.
  EXPECT_EQ(KtLanguageTable::hashKey("\xff", 0, 1), 0xFFFFFFFFu);
  // 'a' is 97 and 0x80 counts as -128, so the sum is -31, which is 0xFFFFFFE1 as an unsigned word.
  EXPECT_EQ(KtLanguageTable::hashKey("a\x80", 0, 1), static_cast<uint32_t>('a' - 128));
  // Starting from the seed, each step multiplies the hash and then adds the byte: 5381 * 33 + 97 =
  // 177670, and 177670 * 33 + 98 = 5863208.
  EXPECT_EQ(KtLanguageTable::hashKey("ab", 5381, 33), (5381u * 33 + 'a') * 33 + 'b');
}

TEST(LanguageTable, AKeyOutsideItsBucketIsNotFound) {
  KtLanguageFile file;
  file.pairs = {{"a", "A"}, {"b", "B"}};
  // The one-byte keys 97 and 98 hash to neighbouring values, so modulo 2 they land in different
  // buckets and emptying one leaves the other usable.
  file.buckets = 2;
  std::string bytes = file.build();
  // Make bucket of "b" empty: its entry is still in the file, but no lookup reaches it.
  const uint32_t bucketOfB = KtLanguageTable::hashKey("b", file.seed, file.multiplier) % 2;
  // The buckets start eight bytes after the tag. A bucket takes eight bytes, its first entry and
  // then its entry count, so the +4 below clears the count alone.
  const size_t table = bytes.find("HSHT") + 8;
  std::memset(&bytes[table + bucketOfB * 8 + 4], 0, 4);
  KtLanguageTable lng(&pool());
  ASSERT_EQ(load(lng, bytes), 0);
  EXPECT_EQ(lng.lookup("b"), nullptr);
  EXPECT_STREQ(lng.lookup("a"), "A");
}

// One damaged file with the code its load must answer; the description is printed when a case
// fails.
struct FaultCase {
  const char* what;
  std::string bytes;
  KtErrorCode code;
};

// The index counts from 0, so 2 replaces the third tag and 5 the last. The rest of the file stays
// well formed, which leaves the tag as the one reason to refuse it.
std::string withTag(int index, const char* tag) {
  KtLanguageFile file;
  file.pairs = {{"k", "v"}};
  file.tags[index] = tag;
  return file.build();
}

// Overwrites one 32-bit word of a good file at the offset that the callback finds. The callback is
// a plain function pointer, so the lambdas passed here cannot capture anything.
std::string patched(size_t (*where)(const std::string&), uint32_t value) {
  KtLanguageFile file;
  file.pairs = {{"key", "text"}, {"other", "more"}};
  // With a single bucket both entries belong to it, so the first bucket in the file is in use.
  // Moving its start to 1 while its count stays 2 then reaches past the two entries.
  file.buckets = 1;
  std::string bytes = file.build();
  const size_t at = where(bytes);
  // The word is written lowest byte first: 0x10000000 becomes 00 00 00 10.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string unterminatedKeys() {
  KtLanguageFile file;
  file.pairs = {{"key", "text"}};
  std::string bytes = file.build();
  // The byte just before the text section's tag is the zero that ends the last key.
  bytes[bytes.find("LNGB") - 1] = 'x';
  return bytes;
}

std::vector<FaultCase> faults() {
  KtLanguageFile zero;
  // A lookup takes the hash modulo the bucket count, so a count of zero has to be refused at load.
  zero.buckets = 0;
  KtLanguageFile whole;
  whole.pairs = {{"key", "text"}};
  const std::string good = whole.build();
  // The codes fall into three groups: kWrongType for tags and the zero bucket count, kOverflow
  // where the data ends before what it announces, and kMalformed for positions that point outside
  // their section. The huge counts also test the size arithmetic: 0x20000000 entries of two 32-bit
  // offsets make 0x100000000 bytes, which is zero in 32 bits.
  return {
      {"third tag not HSHT", withTag(2, "HSHX"), KtErr::kWrongType},
      {"first tag wrong", withTag(0, "XXXX"), KtErr::kWrongType},
      {"last tag wrong", withTag(5, "LNGX"), KtErr::kWrongType},
      {"zero buckets", zero.build(), KtErr::kWrongType},
      {"empty file", "", KtErr::kOverflow},
      {"cut inside the key blob", good.substr(0, good.find("SIDB") + 10), KtErr::kOverflow},
      {"cut inside the texts", good.substr(0, good.size() - 2), KtErr::kOverflow},
      {"a bucket count beyond the file", patched([](const std::string& b) { return b.find("HSHS") + 8; }, 0x10000000),
       KtErr::kOverflow},
      {"an entry count beyond the file", patched([](const std::string& b) { return b.find("SIDA") + 8; }, 0x20000000),
       KtErr::kOverflow},
      {"a bucket past the entries", patched([](const std::string& b) { return b.find("HSHT") + 8; }, 1), KtErr::kMalformed},
      {"a bucket count past the entries", patched([](const std::string& b) { return b.find("HSHT") + 12; }, 9),
       KtErr::kMalformed},
      {"a key offset past the blob", patched([](const std::string& b) { return b.find("SIDA") + 12; }, 400),
       KtErr::kMalformed},
      {"a text offset past the blob", patched([](const std::string& b) { return b.find("SIDA") + 16; }, 400),
       KtErr::kMalformed},
      {"a key blob without its terminator", unterminatedKeys(), KtErr::kMalformed},
  };
}

TEST(LanguageTable, FaultsOfTheFileLeaveNoTable) {
  for (const FaultCase& c : faults()) {
    KtCaptureLog log;
    KtLanguageTable table(&pool());
    EXPECT_EQ(load(table, c.bytes), c.code) << c.what;
    EXPECT_EQ(table.getBucketCount(), 0u) << c.what;
    // With no buckets left, a lookup must answer null before it takes a modulo.
    EXPECT_EQ(table.lookup("key"), nullptr) << c.what;
    EXPECT_TRUE(log.contains("language table")) << c.what;
  }
}

TEST(LanguageTable, AllocationFailuresGiveTwelveAndLeaveNothing) {
  KtLanguageFile file;
  file.pairs = {{"key", "text"}, {"other", "more"}};
  const std::string bytes = file.build();
  // The number selects which allocation is refused, counted from 0. All four rounds must fail, so
  // a table needs at least four allocations; if it came to need fewer, the last rounds would load
  // and this loop would have to shrink.
  for (int64_t n = 0; n < 4; ++n) {
    KtFailingPool failing(pool(), n);
    {
      KtCaptureLog log;
      KtLanguageTable table(&failing);
      EXPECT_EQ(load(table, bytes), KtErr::kNoMemory) << n;
      EXPECT_EQ(table.lookup("key"), nullptr);
    }
    // Read after the inner scope has closed, so that the table's destructor has run and any block
    // still counted is lost.
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
}

TEST(LanguageTableSet, LooksThroughItsTablesInPriorityOrder) {
  KtLanguageTableSet set(&pool());
  EXPECT_EQ(set.lookup("a"), nullptr);
  KtLanguageFile first, second;
  first.pairs = {{"a", "first a"}};
  second.pairs = {{"a", "second a"}, {"b", "second b"}};
  // The tables are constructed in pool memory and not destroyed by this test, because a set takes
  // over the tables added to it.
  auto* one = new (pool().allocateAligned(sizeof(KtLanguageTable), 8)) KtLanguageTable(&pool());
  auto* two = new (pool().allocateAligned(sizeof(KtLanguageTable), 8)) KtLanguageTable(&pool());
  ASSERT_EQ(load(*one, first.build()), 0);
  ASSERT_EQ(load(*two, second.build()), 0);
  // Both tables get the same second argument, so the one added first answers for the shared key
  // "a", while "b" falls through to the second.
  ASSERT_EQ(set.add(one, 0), 0);
  ASSERT_EQ(set.add(two, 0), 0);
  EXPECT_STREQ(set.lookup("a"), "first a");
  EXPECT_STREQ(set.lookup("b"), "second b");
  set.clear();
  EXPECT_EQ(set.lookup("a"), nullptr);
}

TEST(LanguageTableSet, AShownKeyWithoutTextIsAWarningOnce) {
  KtLanguageTableSet set(&pool());
  KtLanguageFile file;
  file.pairs = {{"lng_play", "Play"}};
  auto* table = new (pool().allocateAligned(sizeof(KtLanguageTable), 8)) KtLanguageTable(&pool());
  ASSERT_EQ(load(*table, file.build()), 0);
  ASSERT_EQ(set.add(table, 0), 0);
  KtCaptureLog log;
  // The counter is shared by the whole process and earlier tests may have raised it, so
  // differences are compared.
  const uint32_t warnings = KtLog::warningCount();
  EXPECT_STREQ(set.lookupShown("lng_play"), "Play");
  // a text drawn every frame: one line for its key, however often it is asked for
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(set.lookupShown("lng_hud_msg_start"), nullptr);
    EXPECT_EQ(set.lookupShown("lng_quit"), nullptr);
  }
  EXPECT_EQ(set.lookupShown(nullptr), nullptr);
  EXPECT_EQ(set.lookupShown(""), nullptr) << "an empty key names no text, and none is missing";
  // Six requests for two missing keys give two warnings; the null and the empty key add none.
  EXPECT_EQ(KtLog::warningCount() - warnings, 2u);
  EXPECT_TRUE(log.contains("no text for lng_hud_msg_start")) << log.text();
  EXPECT_TRUE(log.contains("no text for lng_quit")) << log.text();
  // a plain lookup is a question, not a fault
  EXPECT_EQ(set.lookup("lng_options"), nullptr);
  EXPECT_FALSE(log.contains("lng_options"));
  // a new language reports its own gaps again
  set.clear();
  EXPECT_EQ(set.lookupShown("lng_quit"), nullptr);
  // The third warning shows that clearing the set also forgets which keys were reported, and that
  // a set without tables still reports.
  EXPECT_EQ(KtLog::warningCount() - warnings, 3u);
}
} // namespace

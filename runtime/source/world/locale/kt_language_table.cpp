// ".lng" string tables: a bounded read of the chunks, every range checked against the file
// before a lookup may follow it.
#include "world/locale/kt_language_table.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {
// Reads little-endian words and tags from a block; the first shortfall sticks.
struct Reader {
  // The block is borrowed, not copied.
  const uint8_t* data;
  uint32_t size;
  // This never passes size: a read moves it only after checking remaining(), and parse() does the
  // same before it steps over a blob. That is what lets remaining() subtract without wrapping.
  uint32_t at = 0;
  // A caller may read several words in a row and test this once afterwards; the words that fell
  // short read as 0 in the meantime.
  bool shortRead = false;

  uint32_t remaining() const { return size - at; }
  uint32_t word() {
    if (remaining() < 4) {
      shortRead = true;
      // Jumping to the end makes remaining() 0, so later reads fall short too instead of picking
      // up the one to three bytes left over.
      at = size;
      return 0;
    }
    // Built byte by byte, so neither the host's byte order nor the alignment of data matters: 01
    // 02 00 00 gives 0x201, that is 513.
    const uint32_t value = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    return value;
  }
  // True when the next four bytes are the tag (they are consumed either way).
  bool tag(const char* expected) {
    if (remaining() < 4) {
      shortRead = true;
      at = size;
      return false;
    }
    const bool same = std::memcmp(data + at, expected, 4) == 0;
    at += 4;
    return same;
  }
};

// A blob is usable when it is empty or its last byte ends its last string.
bool terminated(const char* blob, uint32_t size) { return size == 0 || blob[size - 1] == 0; }
} // namespace

KtLanguageTable::KtLanguageTable(KtIAllocPool* allocator)
    : m_allocator(allocator), m_buckets(allocator), m_entries(allocator) {}

KtLanguageTable::~KtLanguageTable() { clear(); }

// Serves the destructor, the start of load() and a failed load, so it must cope with a table that
// is only partly filled. Setting the blob pointers to null keeps a second call from freeing them
// again.
void KtLanguageTable::clear() {
  (void)m_buckets.setCapacity(0, 0);  // freeing cannot fail
  (void)m_entries.setCapacity(0, 0);
  if (m_keys != nullptr) ktPoolFree(m_allocator, m_keys);
  if (m_texts != nullptr) ktPoolFree(m_allocator, m_texts);
  m_keys = m_texts = nullptr;
  m_keyBlobSize = m_textBlobSize = 0;
  m_seed = m_multiplier = 0;
}

// With seed 5381 and multiplier 33, "a" gives 5381 * 33 + 97 = 177670, and "ab" gives 177670 * 33
// + 98 = 5863208. Larger results wrap modulo 2^32, as unsigned arithmetic does.
uint32_t KtLanguageTable::hashKey(const char* key, uint32_t seed, uint32_t multiplier) {
  uint32_t h = seed;
  // Bytes count as signed: 0xE9 adds -23, not 233. Reading them as unsigned would send keys with
  // such bytes to other buckets.
  for (const signed char* c = reinterpret_cast<const signed char*>(key); *c != 0; ++c)
    h = h * multiplier + static_cast<uint32_t>(static_cast<int32_t>(*c));
  return h;
}

// The old content goes first, so a refused call leaves an empty table, not the former one. parse()
// copies what it keeps, so the caller may free data once this returns.
KtErrorCode KtLanguageTable::load(const void* data, uint32_t size) {
  clear();
  KT_FAIL_IF(data == nullptr && size > 0, KtErr::kInvalid, "language table: no data");
  const KtErrorCode code = parse(static_cast<const uint8_t*>(data), size);
  // parse() fills the members as it goes and may stop midway; clearing frees those parts and makes
  // lookup() answer null.
  if (code != 0) clear();
  return code;
}

// Chunks are accepted in one order: LNGT, HSHS, HSHT, SIDA, SIDB, LNGB. Counts and sizes are
// compared with the bytes left before memory is reserved, so a wild count ends in an error and not
// in a huge allocation.
KtErrorCode KtLanguageTable::parse(const uint8_t* data, uint32_t size) {
  Reader in{data, size};
  // The code tells two cases apart: kOverflow when the file ends before four bytes are there,
  // kWrongType when other bytes stand in the tag's place.
  KT_FAIL_IF(!in.tag("LNGT"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no LNGT chunk");
  (void)in.word();
  KT_FAIL_IF(!in.tag("HSHS"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no HSHS chunk");
  (void)in.word();
  const uint32_t bucketCount = in.word();
  // Seed and multiplier come from the file because lookup() must hash a key just as it was hashed
  // when the buckets were filled.
  m_seed = in.word();
  m_multiplier = in.word();
  KT_FAIL_IF(in.shortRead, KtErr::kOverflow, "language table: HSHS cut short");
  // Every key's bucket is its hash modulo the count: 0 buckets cannot hold a key.
  KT_FAIL_IF(bucketCount == 0, KtErr::kWrongType, "language table: 0 buckets");
  KT_FAIL_IF(!in.tag("HSHT"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no HSHT chunk");
  (void)in.word();
  // A bucket takes 8 bytes. Dividing the remaining bytes avoids bucketCount * 8, which could wrap:
  // with 20 bytes left, 20 / 8 = 2, so 3 buckets are refused.
  KT_FAIL_IF(in.shortRead || in.remaining() / 8 < bucketCount, KtErr::kOverflow,
             "language table: %u buckets do not fit the file", bucketCount);
  if (KtErrorCode code = m_buckets.setCapacity(bucketCount, bucketCount)) return code;
  for (uint32_t i = 0; i < bucketCount; ++i) {
    // Braces evaluate their items from left to right, so the first word becomes first and the
    // second becomes count.
    const Range range{in.word(), in.word()};
    (void)m_buckets.append(range);  // the capacity was reserved above
  }
  KT_FAIL_IF(!in.tag("SIDA"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no SIDA chunk");
  (void)in.word();
  const uint32_t entryCount = in.word();
  KT_FAIL_IF(in.shortRead || in.remaining() / 8 < entryCount, KtErr::kOverflow,
             "language table: %u entries do not fit the file", entryCount);
  if (KtErrorCode code = m_entries.setCapacity(entryCount, entryCount)) return code;
  for (uint32_t i = 0; i < entryCount; ++i) {
    const Entry entry{in.word(), in.word()};
    (void)m_entries.append(entry);
  }
  KT_FAIL_IF(!in.tag("SIDB"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no SIDB chunk");
  m_keyBlobSize = in.word();
  KT_FAIL_IF(in.shortRead || in.remaining() < m_keyBlobSize, KtErr::kOverflow, "language table: key blob cut short");
  // An empty blob still asks for one byte, so a null result can be read as a lack of memory.
  m_keys = static_cast<char*>(m_allocator->allocateAligned(m_keyBlobSize > 0 ? m_keyBlobSize : 1, 4));
  KT_FAIL_IF(m_keys == nullptr, KtErr::kNoMemory, "language table: no room for %u key bytes", m_keyBlobSize);
  std::memcpy(m_keys, data + in.at, m_keyBlobSize);
  // The next tag must follow the blob directly; no padding is skipped.
  in.at += m_keyBlobSize;
  KT_FAIL_IF(!in.tag("LNGB"), in.shortRead ? KtErr::kOverflow : KtErr::kWrongType, "language table: no LNGB chunk");
  m_textBlobSize = in.word();
  KT_FAIL_IF(in.shortRead || in.remaining() < m_textBlobSize, KtErr::kOverflow, "language table: text blob cut short");
  m_texts = static_cast<char*>(m_allocator->allocateAligned(m_textBlobSize > 0 ? m_textBlobSize : 1, 4));
  KT_FAIL_IF(m_texts == nullptr, KtErr::kNoMemory, "language table: no room for %u text bytes", m_textBlobSize);
  std::memcpy(m_texts, data + in.at, m_textBlobSize);
  return check();
}

// Buckets within the entries, offsets within the blobs, blobs terminated: lookups then stay inside.
KtErrorCode KtLanguageTable::check() const {
  const uint32_t entryCount = m_entries.count();
  // first is tested before it is subtracted, so the difference cannot wrap. With 10 entries, 8+3
  // fails because 3 > 2, while 10+0 passes as an empty bucket at the end.
  for (const Range& range : m_buckets)
    KT_FAIL_IF(range.first > entryCount || range.count > entryCount - range.first, KtErr::kMalformed,
               "language table: bucket %u+%u outside %u entries", range.first, range.count, entryCount);
  // Offset 0 already fails for an empty blob, so a table with entries needs both blobs to hold
  // something.
  for (const Entry& entry : m_entries)
    KT_FAIL_IF(entry.keyOffset >= m_keyBlobSize || entry.textOffset >= m_textBlobSize, KtErr::kMalformed,
               "language table: entry %u/%u outside the blobs", entry.keyOffset, entry.textOffset);
  // With a zero as the last byte, a string that starts at a valid offset ends within its blob.
  KT_FAIL_IF(!terminated(m_keys, m_keyBlobSize) || !terminated(m_texts, m_textBlobSize), KtErr::kMalformed,
             "language table: a blob does not end its last string");
  return 0;
}

// The text returned points into m_texts, so it lasts only until this table is cleared, loaded
// again or deleted.
const char* KtLanguageTable::lookup(const char* key) const {
  if (key == nullptr || m_buckets.count() == 0) return nullptr;
  const Range& bucket = m_buckets[hashKey(key, m_seed, m_multiplier) % m_buckets.count()];
  // Different keys can share a bucket, so the key itself is compared. When a key occurs twice in
  // the bucket, the first entry wins.
  for (uint32_t i = 0; i < bucket.count; ++i) {
    const Entry& entry = m_entries[bucket.first + i];
    if (KtString::compare(m_keys + entry.keyOffset, key) == 0) return m_texts + entry.textOffset;
  }
  return nullptr;
}

KtLanguageTableSet::KtLanguageTableSet(KtIAllocPool* allocator) : m_allocator(allocator), m_tables(allocator) {
  (void)m_tables.setCapacity(0, KtVector<Node>::kUnbounded);  // no buffer yet: cannot fail
}

KtLanguageTableSet::~KtLanguageTableSet() { clear(); }

// Deletes the tables along with their nodes, so texts handed out by lookup() end here too.
void KtLanguageTableSet::clear() {
  for (const Node& node : m_tables) ktPoolDelete(m_allocator, node.table);
  m_tables.clear();
  m_reportedCount = 0;  // the next language's gaps are its own
}

// Keeps the nodes in rising order of priority, with equal ones in order of arrival: adding 0 to 0,
// 0, 5 gives position 2.
KtErrorCode KtLanguageTableSet::add(KtLanguageTable* table, uint32_t priority) {
  uint32_t at = 0;
  while (at < m_tables.count() && m_tables[at].priority <= priority) ++at;
  if (KtErrorCode code = m_tables.insert(at, Node{table, priority})) {
    // The set takes the table over even when the insert fails, so the caller must not delete it
    // after either result.
    ktPoolDelete(m_allocator, table);
    return code;
  }
  return 0;
}

// The first table with the key wins, so a lower priority number hides a higher one.
const char* KtLanguageTableSet::lookup(const char* key) const {
  for (const Node& node : m_tables)
    if (const char* text = node.table->lookup(key)) return text;
  return nullptr;
}

// Answers as lookup() does, but also logs a missing key once until clear() resets the count.
const char* KtLanguageTableSet::lookupShown(const char* key) const {
  const char* text = lookup(key);
  // an empty key (a blank name in a table) asks for no text: no key is missing
  if (text != nullptr || key == nullptr || key[0] == '\0') return text;
  // Fixed numbers are used here because the tables may differ in theirs. Just the hash is kept, so
  // two missing keys with equal hashes share one warning.
  const uint32_t hash = KtLanguageTable::hashKey(key, 5381u, 33u);
  for (uint32_t i = 0; i < m_reportedCount && i < kMaxReported; ++i)
    if (m_reported[i] == hash) return nullptr;
  if (m_reportedCount < kMaxReported) {
    m_reported[m_reportedCount++] = hash;
    KtLog::warning("ENGINE", "LocaleModule: no text for %s in the loaded language\n", key);
  } else if (m_reportedCount == kMaxReported) {
    // One step past kMaxReported marks the closing warning as given, so neither branch is entered
    // again. The search above therefore needs its second bound.
    ++m_reportedCount;
    KtLog::warning("ENGINE", "LocaleModule: more keys without text; no more are logged\n");
  }
  return nullptr;
}

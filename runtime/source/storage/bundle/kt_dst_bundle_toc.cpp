// Table-of-contents parsing: one checking pass that sizes nothing, then one filling pass.
#include "storage/bundle/kt_dst_bundle_toc.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>
#include <new>

namespace {
// Turns a table of contents, a two-word head followed by records of varying length, into an array
// of records and one shared array of dependencies. parse() first lets check() test each record
// against the table's end and the bundle's file sizes and store the totals. It then allocates both
// arrays to those totals, and fill() copies without further tests, so anything fill() relies on
// must be tested in check(). The totals are stored only after the last test, so a rejected table
// leaves the object empty.
constexpr uint32_t kHeadWords = 2;
// Eight words stand before the dependencies and two after them; each dependency adds two more, so
// a record with 3 takes 16 words.
constexpr uint32_t kFixedRecordWords = 10;
constexpr uint32_t kMaxSectionCodes = 64;

// The distinct section codes of a table and their asset counts.
struct SectionCounts {
  KtAssetTypeCode codes[kMaxSectionCodes];
  uint32_t counts[kMaxSectionCodes];
  uint32_t used = 0;
  // The code's slot, added when new; -1 when the table is full.
  int slot(KtAssetTypeCode code) {
    for (uint32_t i = 0; i < used; ++i)
      if (codes[i] == code) return static_cast<int>(i);
    if (used == kMaxSectionCodes) return -1;
    codes[used] = code;
    counts[used] = 0;
    return static_cast<int>(used++);
  }
};

const KtDSTBundleFile* findFile(const KtDSTBundleFile* files, uint32_t count, KtAssetTypeCode code) {
  for (uint32_t i = 0; i < count; ++i)
    if (files[i].code == code) return &files[i];
  return nullptr;
}

bool inside(uint32_t offset, uint32_t size, uint32_t total) {
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
  // and pass. A range that ends exactly at total is accepted.
  return static_cast<uint64_t>(offset) + size <= total;
}
} // namespace

// Also serves as parse()'s way out when an allocation fails, so either pointer may be null here.
void KtDSTBundleToc::clear() {
  if (m_records != nullptr) ktPoolFree(m_pool, m_records);
  if (m_deps != nullptr) ktPoolFree(m_pool, m_deps);
  m_records = nullptr;
  m_deps = nullptr;
  m_count = 0;
  m_depTotal = 0;
}

KtErrorCode KtDSTBundleToc::parse(const void* data, uint32_t size, const KtDSTBundleFile* files, uint32_t fileCount) {
  clear();
  const uint32_t wordCount = size / 4;
  KT_FAIL_IF(data == nullptr || wordCount < 1, KtErr::kWrongType, "table of contents of %u bytes has no \"_toc\"", size);
  const auto* words = static_cast<const uint32_t*>(data);
  KT_FAIL_IF(words[0] != kTocCode, KtErr::kWrongType, "table of contents starts with 0x%08x, not \"_toc\"", words[0]);
  // Tested after the code word, so data that is no table gives kWrongType and a damaged table
  // gives kMalformed.
  KT_FAIL_IF(size % 4 != 0 || wordCount < kHeadWords, KtErr::kMalformed, "table of contents of %u bytes", size);
  if (KtErrorCode code = check(words, wordCount, files, fileCount)) return code;
  // A table with no records is valid and leaves both arrays null.
  if (m_count == 0) return 0;
  m_records = static_cast<KtDSTAssetRecord*>(m_pool->allocateAligned(m_count * sizeof(KtDSTAssetRecord), 8));
  m_deps = m_depTotal ? static_cast<KtAssetGuid*>(m_pool->allocateAligned(m_depTotal * sizeof(KtAssetGuid), 8))
                      : nullptr;
  if (m_records == nullptr || (m_depTotal != 0 && m_deps == nullptr)) {
    clear();
    return KT_FAIL(KtErr::kNoMemory, "no room for the records of a table of contents");
  }
  fill(words);
  return 0;
}

KtErrorCode KtDSTBundleToc::check(const uint32_t* words, uint32_t wordCount, const KtDSTBundleFile* files,
                                  uint32_t fileCount) {
  const uint32_t n = words[1];
  // Dividing avoids the overflow that multiplying n could cause. A table of 32 words has room for
  // at most 30 / 10 = 3 records. parse() has already made sure that the head is present, so the
  // subtraction cannot wrap.
  KT_FAIL_IF(n > (wordCount - kHeadWords) / kFixedRecordWords, KtErr::kMalformed,
             "table of contents claims %u records in %u words", n, wordCount);
  const KtDSTBundleFile* temp = findFile(files, fileCount, kTempCode);
  uint64_t at = kHeadWords, deps = 0;
  SectionCounts sections;
  for (uint32_t i = 0; i < n; ++i) {
    // The position never passes wordCount, because each record's full length is tested before the
    // position moves on.
    KT_FAIL_IF(wordCount - at < kFixedRecordWords, KtErr::kMalformed, "record %u of %u is cut", i, n);
    const uint32_t* r = words + at;
    const uint32_t c = r[7];
    // Halving the words left avoids doubling an unchecked count. With 15 words left, 5 lie beyond
    // the fixed ones, so at most 2 dependencies fit.
    KT_FAIL_IF((wordCount - at - kFixedRecordWords) / 2 < c, KtErr::kMalformed,
               "record %u lists %u dependencies past the end", i, c);
    const uint32_t* tail = r + 8 + 2ull * c;
    const uint32_t dataOffset = r[4], dataSize = r[5], alignment = r[3];
    const uint32_t infoSize = tail[0], infoOffset = tail[1];
    // Zero passes along with the powers of two: 8 & 7 is 0, but 12 & 11 is 8.
    KT_FAIL_IF(alignment > kMaxAlignment || (alignment & (alignment - 1)) != 0, KtErr::kMalformed,
               "record %u asks for alignment %u", i, alignment);
    // A record without payload may name a section that has no file, and its offset is not looked
    // at.
    if (dataSize != 0) {
      const KtDSTBundleFile* section = findFile(files, fileCount, r[0]);
      KT_FAIL_IF(section == nullptr, KtErr::kInvalid, "record %u has its payload in a section with no file", i);
      KT_FAIL_IF(!inside(dataOffset, dataSize, section->size), KtErr::kMalformed,
                 "record %u payload [%u, +%u) lies outside its section of %u bytes", i, dataOffset, dataSize,
                 section->size);
    }
    if (infoSize != 0) {
      KT_FAIL_IF(temp == nullptr, KtErr::kMalformed, "record %u has an info block but the bundle has no temp.bundle", i);
      KT_FAIL_IF(!inside(infoOffset, infoSize, temp->size), KtErr::kMalformed,
                 "record %u info [%u, +%u) lies outside temp.bundle of %u bytes", i, infoOffset, infoSize, temp->size);
    }
    // Called for the limit alone; fill() uses the slot as an index without testing for -1.
    KT_FAIL_IF(sections.slot(r[0]) < 0, KtErr::kMalformed, "table of contents names over %u sections",
               kMaxSectionCodes);
    deps += c;
    at += kFixedRecordWords + 2ull * c;
  }
  KT_FAIL_IF(at != wordCount, KtErr::kMalformed, "%llu words follow the last record",
             static_cast<unsigned long long>(wordCount - at));
  KT_FAIL_IF(deps > 0xFFFFFFFu, KtErr::kMalformed, "table of contents lists %llu dependencies",
             static_cast<unsigned long long>(deps));
  m_count = n;
  m_depTotal = static_cast<uint32_t>(deps);
  return 0;
}

void KtDSTBundleToc::fill(const uint32_t* words) {
  uint32_t at = kHeadWords, dep = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const uint32_t* r = words + at;
    // The pool returns raw memory, so the record is constructed in place before its fields are
    // set.
    KtDSTAssetRecord* record = new (&m_records[i]) KtDSTAssetRecord;
    record->section = r[0];
    record->guid = KtAssetGuid{r[1], r[2]};
    record->alignment = r[3];
    record->dataOffset = r[4];
    record->dataSize = r[5];
    record->type = r[6];
    record->depCount = record->missing = r[7];
    // Records with 2, 0 and 3 dependencies start at 0, 2 and 2 in the shared array.
    record->depFirst = dep;
    for (uint32_t d = 0; d < r[7]; ++d) m_deps[dep++] = KtAssetGuid{r[8 + 2 * d], r[9 + 2 * d]};
    record->infoSize = r[8 + 2 * r[7]];
    record->infoOffset = r[9 + 2 * r[7]];
    at += kFixedRecordWords + 2 * r[7];
  }
  // each record's place among the assets of its section, and that section's count
  SectionCounts sections;  // the check pass saw at most kMaxSectionCodes codes
  for (uint32_t i = 0; i < m_count; ++i) m_records[i].sectionSlot[0] = sections.counts[sections.slot(m_records[i].section)]++;
  // Needs its own loop, since the counts are final only after the first. Sections A, B, A get
  // places 0, 0, 1 and then counts 2, 1, 2.
  for (uint32_t i = 0; i < m_count; ++i) m_records[i].sectionSlot[1] = sections.counts[sections.slot(m_records[i].section)];
}

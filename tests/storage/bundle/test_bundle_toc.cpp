// Bundle names and their hash, the table-of-contents parser's records and faults, and the
// bundle dependency file.
#include "kt_bundle_builder.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/bundle/kt_dst_bundle_dependency_table.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_name.h"
#include "storage/bundle/kt_dst_bundle_toc.h"
#include "storage/storage_test_support.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
using storage_test::heap;

// Builds all of the bundle's files and picks one by exact name. A name that matches none gives an
// empty vector, which then shows up as a table of size 0.
std::vector<uint8_t> fileOf(const KtBundleDesc& desc, const std::string& name) {
  for (auto& [file, bytes] : KtBundleBuilder::buildFiles(desc))
    if (file == name) return bytes;
  return {};
}

// wordIndex counts 32-bit words, so index 7 overwrites bytes 28 to 31. The value goes in with the
// host's byte order and without a bounds check, so the caller must keep the index inside the
// buffer.
void putWord(std::vector<uint8_t>& bytes, size_t wordIndex, uint32_t value) {
  std::memcpy(bytes.data() + wordIndex * 4, &value, 4);
}
} // namespace

TEST(BundleName, SlashesAndCaseDoNotChangeTheBundle) {
  KtBundleName a, b;
  // The two calls may run in either order, so each writes to a name of its own.
  EXPECT_EQ(KtDSTBundleName::normaliseAndHash("//Tracks/Desert_01/", a), KtDSTBundleName::normaliseAndHash("tracks/desert_01", b));
  EXPECT_STREQ(a.c_str(), "tracks/desert_01");
  // The name still holds the text from the first call, so a null input has to clear it and not
  // just leave it alone.
  KtDSTBundleName::normalise(nullptr, a);
  EXPECT_STREQ(a.c_str(), "");
  KtDSTBundleName::normalise("///", a);
  EXPECT_STREQ(a.c_str(), "");
  KtDSTBundleLoader::normaliseBundleName("/UI/Front_End//", a);
  EXPECT_STREQ(a.c_str(), "ui/front_end") << "the loader's callers name bundles the same way";
}

TEST(BundleName, HashIsDjb2OverUnsignedBytesUnlikeTheEngineNameHash) {
  EXPECT_EQ(KtDSTBundleName::hash(""), 5381u);
  // One step by hand: 5381 * 33 + 97 = 177670.
  EXPECT_EQ(KtDSTBundleName::hash("a"), 5381u * 33 + 'a');
  EXPECT_EQ(KtDSTBundleName::hash("hud"), KtHash::djb2("hud"));  // equal while every byte is below 0x80
  const char accented[] = "caf\xC3\xA9";                         // "café": bytes 0xC3 0xA9 stay as they are
  // Taken as signed, 0xC3 and 0xA9 are each 256 lower. The first is then multiplied by 33, so the
  // two hashes differ by 256 * 33 + 256 = 0x2200, which is the gap between these constants.
  EXPECT_EQ(KtDSTBundleName::hash(accented), 0x0F35767Bu);
  EXPECT_EQ(KtHash::djb2(accented), 0x0F35547Bu);  // the same bytes taken as signed
  KtBundleName lowered;
  KtDSTBundleName::normalise("CAF\xC3\x89", lowered);  // only ASCII letters are lowered
  EXPECT_STREQ(lowered.c_str(), "caf\xC3\x89");
}

TEST(BundleToc, RecordsFollowOneAnotherWithTheirDependencies) {
  KtBundleDesc desc{"b", {}};
  KtBundleAssetDesc a;
  a.guid = 0x1111111122222222ull;
  a.data = KtBundleBuilder::bytes("payload-a");
  a.info = KtBundleBuilder::bytes("info");
  a.dependencies = {1, 2, 3};  // C = 3: 16 words
  KtBundleAssetDesc b;
  b.guid = 0x33;
  b.section = "rnsy";
  b.alignment = 256;
  desc.assets = {a, b};
  const std::vector<uint8_t> toc = fileOf(desc, "_toc.bundle");
  // Two header words, then ten fixed words for each record plus two for each dependency: 10 + 2 *
  // 3 = 16 for the first asset and 10 for the second, 28 words or 112 bytes in all.
  EXPECT_EQ(toc.size(), (2 + 16 + 10) * 4u);
  // The sizes match the first asset exactly: nine bytes of payload and four of info. There is no
  // entry for rnsy, yet the parse must succeed, because the second asset is given no payload to
  // look up there.
  const KtDSTBundleFile files[] = {{ktFourCC("syst"), 9}, {ktFourCC("temp"), 4}};
  KtDSTBundleToc parsed(&heap());
  ASSERT_EQ(parsed.parse(toc.data(), static_cast<uint32_t>(toc.size()), files, 2), 0);
  ASSERT_EQ(parsed.count(), 2u);
  const KtDSTAssetRecord& r0 = parsed.record(0);
  EXPECT_EQ(r0.guid.toU64(), a.guid);
  EXPECT_EQ(r0.dataSize, 9u);
  EXPECT_EQ(r0.infoSize, 4u);
  EXPECT_EQ(r0.depCount, 3u);
  EXPECT_EQ(parsed.dependencies(r0)[2].toU64(), 3u);
  const KtDSTAssetRecord& r1 = parsed.record(1);
  EXPECT_EQ(r1.guid.toU64(), 0x33u);
  EXPECT_EQ(r1.section, ktFourCC("rnsy"));
  EXPECT_EQ(r1.alignment, 256u);
  EXPECT_EQ(r1.type, ktFourCC("KXML"));
  // The slots match positions in the files array: syst stands at 0 and temp at 1.
  EXPECT_EQ(r0.sectionSlot[0], 0u);
  EXPECT_EQ(r0.sectionSlot[1], 1u);
}

TEST(BundleToc, AnEmptyTableHasNoRecords) {
  const std::vector<uint8_t> toc = fileOf(KtBundleDesc{"e", {}}, "_toc.bundle");
  KtDSTBundleToc parsed(&heap());
  // With no records there is nothing to look up in a section, so a null file list of length 0 is
  // accepted.
  EXPECT_EQ(parsed.parse(toc.data(), static_cast<uint32_t>(toc.size()), nullptr, 0), 0);
  EXPECT_EQ(parsed.count(), 0u);
}

TEST(BundleToc, FaultsAreRefusedBeforeAnythingIsSizedFromThem) {
  KtBundleDesc desc{"f", {}};
  KtBundleAssetDesc a;
  a.guid = 5;
  a.data = KtBundleBuilder::bytes("0123456789");
  a.info = KtBundleBuilder::bytes("ii");
  desc.assets = {a};
  // Each case starts from a copy of this table, so only one thing is wrong at a time. It has two
  // header words and one record of ten, 48 bytes.
  const std::vector<uint8_t> good = fileOf(desc, "_toc.bundle");
  const KtDSTBundleFile files[] = {{ktFourCC("syst"), 10}, {ktFourCC("temp"), 4}};
  // Words 0 and 1 are the tag and the record count, and 2 + n is word n of the only record. The
  // count 0x40000000 times 40 bytes a record is 0 in 32 bits, and the offset 0xFFFFFFFE plus 10
  // bytes of payload wraps to 8, so a check done on wrapped 32-bit sums would let both through.
  struct Case {
    const char* what;
    // Two more values are special: SIZE_MAX - 1 leaves the bytes as they are, for a case that
    // differs only in its file count, and SIZE_MAX - 2 appends four zero bytes.
    size_t word;  // word to change, or SIZE_MAX to cut instead
    uint32_t value;
    // Read only when word is SIZE_MAX. 30 bytes leave the header and 22 of the record's 40 bytes.
    size_t cutTo;
    // A count of 1 hides the temp entry from the parser, although the array still holds it.
    uint32_t fileCount;
    KtErrorCode code;
  } cases[] = {
      {"no _toc word", 0, ktFourCC("_tox"), 0, 2, KtErr::kWrongType},
      {"empty", SIZE_MAX, 0, 0, 2, KtErr::kWrongType},
      {"count past the end", 1, 0x40000000u, 0, 2, KtErr::kMalformed},
      {"cut record", SIZE_MAX, 0, 30, 2, KtErr::kMalformed},
      {"dependency count past the end", 2 + 7, 0xFFFFFFF0u, 0, 2, KtErr::kMalformed},
      {"payload past its section", 2 + 5, 11, 0, 2, KtErr::kMalformed},
      {"payload offset wraps", 2 + 4, 0xFFFFFFFEu, 0, 2, KtErr::kMalformed},
      {"payload in a section with no file", 2 + 0, ktFourCC("vram"), 0, 2, KtErr::kInvalid},
      {"info past temp", 2 + 9, 3, 0, 2, KtErr::kMalformed},
      {"info without temp", SIZE_MAX - 1, 0, 0, 1, KtErr::kMalformed},
      {"alignment not a power of two", 2 + 3, 24, 0, 2, KtErr::kMalformed},
      {"bytes after the last record", SIZE_MAX - 2, 0, 0, 2, KtErr::kMalformed},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> toc = good;
    if (c.word == SIZE_MAX) toc.resize(c.cutTo);
    else if (c.word == SIZE_MAX - 2) toc.insert(toc.end(), 4, 0);
    else if (c.word != SIZE_MAX - 1) putWord(toc, c.word, c.value);
    // A fresh log for each case, so a line left by an earlier fault cannot satisfy the check
    // below.
    KtCaptureLog log;
    KtDSTBundleToc parsed(&heap());
    EXPECT_EQ(parsed.parse(toc.data(), static_cast<uint32_t>(toc.size()), files, c.fileCount), c.code) << c.what;
    // A refused table must not expose records read before the fault was met.
    EXPECT_EQ(parsed.count(), 0u) << c.what;
    EXPECT_TRUE(log.contains("ENGINE") || !log.lines().empty()) << c.what;
  }
}

TEST(BundleToc, RefusedAllocationsAnswerNoMemoryAndKeepNothing) {
  KtBundleDesc desc{"m", {}};
  KtBundleAssetDesc a;
  a.dependencies = {9};
  desc.assets = {a, a};
  const std::vector<uint8_t> toc = fileOf(desc, "_toc.bundle");
  KtFailingPool pool(heap());
  KtCaptureLog log;
  const int64_t runs = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& p) {
        // The table lives inside the callback, so it is destroyed and its memory returned before
        // the helper goes on to the next allocation.
        KtDSTBundleToc parsed(&p);
        return parsed.parse(toc.data(), static_cast<uint32_t>(toc.size()), nullptr, 0);
      },
      [] { return ::testing::AssertionSuccess(); });
  EXPECT_EQ(runs, 2);
}

namespace {
// The stream and the reader end with this call, while the tests query the table afterwards, so the
// table cannot depend on either of them once load has returned.
KtErrorCode loadTable(KtDSTBundleDependencyTable& table, const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &heap(), 768);
  return table.load(reader);
}
// The lookup's status is dropped, so a bundle the table does not know comes back as an empty list.
// Names are copied to strings before sorting, as sorting the raw pointers would order addresses
// and not text.
std::vector<std::string> namesOf(KtDSTBundleDependencyTable& table, const char* bundle) {
  KtVector<const char*> names(&heap());
  (void)names.setCapacity(0, KtVector<const char*>::kUnbounded);
  KtBundleName normalised;
  (void)table.getDependencyNames(KtDSTBundleName::normaliseAndHash(bundle, normalised), names);
  std::vector<std::string> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());  // equal keys keep no particular order
  return sorted;
}
} // namespace

TEST(BundleDependencies, BundlesListedTwiceGetBothListsAndNamesAreNormalised) {
  KtDSTBundleDependencyTable table(&heap());
  // The first element carries two name attributes and the later one counts, so it is filed under
  // tracks/a and x stays unknown. The other element inside it is skipped without an error.
  ASSERT_EQ(loadTable(table, "<BundleDependencies>"
                             "<bundle name=\"x\" name=\"/Tracks/A/\"><Dependency name=\"Common\"/><other/></bundle>"
                             "<bundle name=\"tracks/a\"><dependency name=\"/kart/\"/></bundle>"
                             "<bundle name=\"kart\"><dependency name=\"common\"/></bundle>"
                             "</BundleDependencies>"),
            0);
  EXPECT_EQ(namesOf(table, "tracks/a"), (std::vector<std::string>{"common", "kart"}));
  EXPECT_TRUE(namesOf(table, "x").empty());
  // Three bundle elements but two distinct names, as tracks/a is listed twice.
  EXPECT_EQ(table.getBundleCount(), 2u);
  KtVector<uint32_t> dependents(&heap());
  (void)dependents.setCapacity(0, KtVector<uint32_t>::kUnbounded);
  ASSERT_EQ(table.getDependents(KtDSTBundleName::hash("common"), dependents), 0);
  EXPECT_EQ(dependents.count(), 2u);
  KtVector<uint32_t> hashes(&heap());
  (void)hashes.setCapacity(0, KtVector<uint32_t>::kUnbounded);
  EXPECT_EQ(table.getDependencyHashes(KtDSTBundleName::hash("nothing"), hashes), KtErr::kNotFound);
}

TEST(BundleDependencies, ARootOrChildOfAnotherNameIsMalformedAndKeepsWhatWasRead) {
  KtCaptureLog log;
  KtDSTBundleDependencyTable bad(&heap());
  EXPECT_EQ(loadTable(bad, "<dependencies/>"), KtErr::kMalformed);
  KtDSTBundleDependencyTable partial(&heap());
  // The valid bundle comes before the stray element, so its dependency is already stored when the
  // load fails. Unlike an unknown element inside a bundle, one directly under the root is an
  // error.
  EXPECT_EQ(loadTable(partial, "<bundledependencies><bundle name=\"a\"><dependency name=\"b\"/></bundle><thing/>"
                               "</bundledependencies>"),
            KtErr::kMalformed);
  EXPECT_EQ(namesOf(partial, "a"), std::vector<std::string>{"b"});
  KtDSTBundleDependencyTable empty(&heap());
  // A root without children is a valid table, not a malformed one.
  EXPECT_EQ(loadTable(empty, "<bundledependencies/>"), 0);
  EXPECT_EQ(empty.getCount(), 0u);
}

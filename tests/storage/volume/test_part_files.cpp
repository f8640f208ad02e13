// Numbered part files over blocking fake sources, and the multi-part file over real content files.
#include "../kt_test_content.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/sync/kt_signal.h"
#include "kt_volume_fixture.h"
#include "storage/content/kt_content_manager.h"
#include "storage/storage_test_support.h"
#include "storage/volume/kt_multi_part_file.h"
#include "storage/volume/kt_numbered_part_file.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KtVolumeTest;

namespace {

// Records what it is asked to read and completes only once released.
class GatedSource final : public KtIAsyncFile {
public:
  // Keeps its own copy of the path, so opening the source for another part file later does not
  // change earlier records.
  struct Read {
    std::string path;
    uint64_t offset;
    uint32_t length;
  };

  // Completes the read only once the gate is open. On a timeout it returns early and the read
  // stays pending. The byte count is written here and not in readAsync, and it is 0 when status
  // holds an error. The return value is still 0 in that case, so the error shows only in
  // getStatus.
  KtErrorCode wait(uint32_t timeoutMs) override {
    if (KtErrorCode code = gate.wait(timeoutMs)) return code;
    if (pending) {
      pending = false;
      if (count) *count = status == 0 ? reads.back().length : 0;
    }
    return 0;
  }
  // Remembers the path even when openResult makes the call fail.
  KtErrorCode open(const char* path, uint32_t) override {
    opened = path;
    return openResult;
  }
  KtErrorCode getSize(uint64_t* size) override {
    *size = 0;
    return 0;
  }
  // No data is put into the buffer, so tests on this source can check only ranges and counts. The
  // count pointer is kept and must stay valid until wait has finished the read.
  KtErrorCode readAsync(void*, uint64_t offset, uint32_t length, uint32_t* bytesRead, KtWaitable*) override {
    reads.push_back({opened, offset, length});
    count = bytesRead;
    pending = true;
    return 0;
  }
  KtErrorCode close() override {
    ++closes;
    return 0;
  }
  KtErrorCode cancel() override { return 0; }
  // Stays kPending until wait has taken the read, even if the gate is already open.
  KtErrorCode getStatus() override { return pending ? KtErr::kPending : status; }
  void setLinkedWaitable(KtWaitable* waitable) override { linked = waitable; }
  KtWaitable* getLinkedWaitable() override { return linked; }
  KtErrorCode notifyFileCache(int32_t) override { return 0; }

  // Once set, the gate lets later waits through as well, so a second read on the same source needs
  // no new release.
  KtSignal gate{false, false};  // manual reset, created clear
  std::vector<Read> reads;
  std::string opened;
  KtErrorCode openResult = 0;
  KtErrorCode status = 0;
  uint32_t* count = nullptr;
  bool pending = false;
  int closes = 0;
  KtWaitable* linked = nullptr;
};

// Loads a small patch table of contents that names the given parts. It must outlive the files
// built on it, which receive a pointer to toc. The default of 2 units gives part files of 65536
// bytes, the size the expected offsets below are worked out with.
struct PartToc {
  KtVolumeToc toc{&storage_test::heap(), &publicKey()};
  explicit PartToc(const std::vector<std::string>& parts, uint16_t partFileUnits = 2) {
    KtVolumeDesc desc;
    desc.patch = true;
    desc.parts = parts;
    desc.partFileUnits = partFileUnits;
    desc.files = {file("f", pattern(10))};
    const auto plain = KtVolumeBuilder::plainToc(desc, "toc");
    EXPECT_EQ(toc.loadPatch(plain.data(), uint32_t(plain.size())), 0);
  }
};

TEST(NumberedPartFile, NamesItsPartFilesAfterThePart) {
  // One part has an extension and the other has none. The number replaces ".pak" in the first and
  // is appended to the second, with at least three digits: 7 becomes "007" and 1000 stays "1000".
  PartToc t({"data.pak", "data"});
  GatedSource a, b;
  KtNumberedPartFile file(&t.toc, &a, &b, 0);
  KtFixedString<1024> path;
  ASSERT_EQ(file.open("vol/data.pak", 0), 0);
  EXPECT_EQ(file.open("vol/data.pak", 0), KtErr::kNotAllowed);
  ASSERT_TRUE(file.partFilePath(0, path));
  EXPECT_STREQ(path.c_str(), "vol/data.000");
  ASSERT_TRUE(file.partFilePath(1000, path));
  EXPECT_STREQ(path.c_str(), "vol/data.1000");
  ASSERT_EQ(file.close(), 0);
  ASSERT_EQ(file.open("data", 0), 0);
  ASSERT_TRUE(file.partFilePath(7, path));
  EXPECT_STREQ(path.c_str(), "data.007");
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(file.close(), KtErr::kNotAllowed);
  // The last name in the path has to be one of the table's parts. After this failure the file
  // counts as closed, so asking for its size is refused.
  EXPECT_EQ(file.open("vol/other.pak", 0), KtErr::kNotFound);
  uint64_t size = 0;
  EXPECT_EQ(file.getSize(&size), KtErr::kNotAllowed);
}

TEST(NumberedPartFile, AReadAcrossTwoPartFilesUsesBothSources) {
  PartToc t({"data.pak"});
  GatedSource a, b;
  KtNumberedPartFile file(&t.toc, &a, &b, 0);
  ASSERT_EQ(file.open("vol/data.pak", 0), 0);
  std::vector<uint8_t> buffer(100);
  uint32_t bytes = 0;
  // The first part file ends at 65536, so 65536 - 65500 = 36 bytes come from it. The other 64 come
  // from the start of the next one.
  ASSERT_EQ(file.readAsync(buffer.data(), 65500, 100, &bytes, nullptr), 0);
  ASSERT_EQ(a.reads.size(), 1u);
  ASSERT_EQ(b.reads.size(), 1u);
  EXPECT_EQ(a.reads[0].path, "vol/data.000");
  EXPECT_EQ(a.reads[0].offset, 65500u);
  EXPECT_EQ(a.reads[0].length, 36u);
  EXPECT_EQ(b.reads[0].path, "vol/data.001");
  EXPECT_EQ(b.reads[0].offset, 0u);
  EXPECT_EQ(b.reads[0].length, 64u);
  // Issued before the last was waited for: refused; a zero budget times out and keeps the read.
  EXPECT_EQ(file.readAsync(buffer.data(), 0, 10, &bytes, nullptr), KtErr::kBusy);
  EXPECT_EQ(file.wait(0), KtErr::kTimedOut);
  EXPECT_EQ(file.getSourcesInUse(), 2u);
  EXPECT_EQ(file.getStatus(), KtErr::kPending);
  // Both gates must be open before the wait without a limit below, because the read ends only when
  // both halves have ended. The count reported is their sum, 36 + 64.
  ASSERT_EQ(a.gate.set(), 0);
  ASSERT_EQ(b.gate.set(), 0);
  ASSERT_EQ(file.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(bytes, 100u);
  EXPECT_EQ(file.getStatus(), 0);
  EXPECT_EQ(a.closes, 1);
  EXPECT_EQ(b.closes, 1);
  // One part file: source 0 alone.
  ASSERT_EQ(file.readAsync(buffer.data(), 70000, 100, &bytes, nullptr), 0);
  EXPECT_EQ(a.reads.back().path, "vol/data.001");
  EXPECT_EQ(a.reads.back().offset, 70000u - 65536u);
  EXPECT_EQ(file.getSourcesInUse(), 1u);
  ASSERT_EQ(file.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(bytes, 100u);
}

TEST(NumberedPartFile, FailuresPassThroughAndEndTheRead) {
  KtCaptureLog log;
  PartToc t({"data.pak"});
  GatedSource a, b;
  KtNumberedPartFile file(&t.toc, &a, &b, 0);
  std::vector<uint8_t> buffer(200000);
  uint32_t bytes = 0;
  EXPECT_EQ(file.readAsync(buffer.data(), 0, 10, &bytes, nullptr), KtErr::kNotAllowed);
  ASSERT_EQ(file.open("data.pak", 0), 0);
  // Two part files hold 131072 bytes, so this range reaches into a third. With two sources it is
  // refused outright and not split further.
  EXPECT_EQ(file.readAsync(buffer.data(), 0, 140000, &bytes, nullptr), KtErr::kInvalid);  // three part files
  b.openResult = KtErr::kNotFound;
  // The range crosses into the second part file, whose open fails. With its gate open, the half on
  // the first source can finish, and neither source may remain in use afterwards.
  ASSERT_EQ(a.gate.set(), 0);
  EXPECT_EQ(file.readAsync(buffer.data(), 65000, 1000, &bytes, nullptr), KtErr::kNotFound);
  EXPECT_EQ(file.getSourcesInUse(), 0u);
  b.openResult = 0;
  a.status = KtErr::kIoError;
  ASSERT_EQ(file.readAsync(buffer.data(), 10, 10, &bytes, nullptr), 0);
  // The source's own wait returns 0 here and reports the error only through getStatus. The part
  // file must ask for that status and return it from its wait.
  EXPECT_EQ(file.wait(KtWaitable::kForever), KtErr::kIoError);
  EXPECT_EQ(file.getStatus(), KtErr::kIoError);
  EXPECT_EQ(file.getSourcesInUse(), 0u);
}

TEST(NumberedPartFile, CacheNoticesUseTheWholeOffset) {
  PartToc t({"data.pak"});
  GatedSource a, b;
  KtNumberedPartFile file(&t.toc, &a, &b, 0);
  uint64_t first = 0, last = 0, inFirst = 0;
  // Nothing is open yet, so no range can be located, and a cache notice is accepted without
  // effect.
  EXPECT_FALSE(file.locate(0, 10, first, last, inFirst));
  EXPECT_EQ(file.notifyFileCache(2, 0, 10), 0);
  ASSERT_EQ(file.open("data.pak", 0), 0);
  // 5 * 2^32 is 327680 part files of 65536 bytes, and 70000 adds one more with 4464 left over, so
  // the first is 327681. Cut to 32 bits, the offset would point at part file 1 instead. 65536
  // bytes from 4464 run over into 327682.
  const uint64_t beyond4G = (5ull << 32) + 70000;
  ASSERT_TRUE(file.locate(beyond4G, 65536, first, last, inFirst));
  EXPECT_EQ(first, beyond4G / 65536);
  EXPECT_EQ(last, first + 1);
  EXPECT_EQ(inFirst, beyond4G % 65536);
  EXPECT_EQ(file.notifyFileCache(2, beyond4G, 10), 0);
}

class MultiPartFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = KtTestContent::manager();
    const KtTestTempFolder& folder = KtTestContent::folder();
    // The seed differs for each part, so the bytes read show which part they came from.
    for (int p = 0; p < 3; ++p) folder.writeFile("multi/part" + std::to_string(p) + ".dat", 50000, p);
    ASSERT_EQ(KtContentManager::makePackageId(id), 0);
  }
  KtContentManager* manager = nullptr;
  KtContentId id;
};

TEST_F(MultiPartFileTest, OpensOneContentFilePerPartAndSelectsPartAndBlockByName) {
  KtCaptureLog log;
  PartToc t({"part0.dat", "part1.dat", "part2.dat"}, 0);
  // The end 99 is cut to the three parts that exist. The folder is given with a backslash here and
  // with a slash in the next test, and both work.
  KtMultiPartFile file(&storage_test::heap(), &t.toc, "multi\\", manager, id, 0, 1000, 0, 99, 20);
  ASSERT_EQ(file.getOpenResult(), 0);
  EXPECT_EQ(file.getCoveredParts(), 3u);
  struct Case {
    const char* name;
    KtErrorCode code;
  };
  // The last seven characters must be three digits, a dot and three digits. These names fail
  // because they lack digits, are too short or empty, ask for part 3 when only 0 to 2 exist, or
  // carry a sign. A failed open leaves no part selected.
  for (const Case& c : {Case{"abcdefg", KtErr::kNotFound}, Case{"02.010", KtErr::kNotFound}, Case{"", KtErr::kNotFound},
                        Case{"x003.000", KtErr::kNotFound}, Case{"-01.000", KtErr::kNotFound}}) {
    EXPECT_EQ(file.open(c.name, 0), c.code) << c.name;
    EXPECT_EQ(file.getCurrentPart(), -1) << c.name;
  }
  // The text before the last seven characters is ignored: "002" selects the part and "010" the
  // block.
  ASSERT_EQ(file.open("name002.010", 0), 0);
  EXPECT_EQ(file.getCurrentPart(), 2);
  EXPECT_EQ(file.getBaseOffset(), 10u * 1000u);
  std::vector<uint8_t> buffer(16);
  uint32_t bytes = 0;
  ASSERT_EQ(file.readAsync(buffer.data(), 5, 16, &bytes, nullptr), 0);
  ASSERT_EQ(file.wait(KtWaitable::kForever), 0);
  ASSERT_EQ(file.getStatus(), 0);
  EXPECT_EQ(bytes, 16u);
  // Offsets count from the selected block: 10 * 1000 + 5 = 10005 in the file of part 2.
  EXPECT_EQ(buffer[0], KtTestTempFolder::expected(10005, 2));
  uint64_t size = 0;
  ASSERT_EQ(file.getSize(&size), 0);
  // The size is that of one block, not the 50000 bytes of the content file.
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(file.notifyFileCache(1), KtErr::kFailed);
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(file.getCurrentPart(), -1);
  EXPECT_EQ(file.readAsync(buffer.data(), 0, 16, &bytes, nullptr), KtErr::kNotAllowed);
}

TEST_F(MultiPartFileTest, CoversPartsFromTheFirstToTheEnd) {
  KtCaptureLog log;
  PartToc t({"part0.dat", "part1.dat", "part2.dat"}, 0);
  // The range 1 to 2 excludes its end, so only part1.dat is covered.
  KtMultiPartFile file(&storage_test::heap(), &t.toc, "multi/", manager, id, 0, 1000, 1, 2, 20);
  ASSERT_EQ(file.getOpenResult(), 0);
  EXPECT_EQ(file.getCoveredParts(), 1u);
  // Part numbers in names count from the first covered part. "000" therefore means part1.dat, and
  // "001" is already past the end.
  EXPECT_EQ(file.open("000.000", 0), 0);
  EXPECT_EQ(file.open("001.000", 0), KtErr::kNotFound);
  PartToc missing({"part0.dat", "absent.dat"}, 0);
  KtMultiPartFile broken(&storage_test::heap(), &missing.toc, "multi/", manager, id, 0, 1000, 0, 99, 20);
  // One absent content file fails the whole object, even though the other part exists.
  EXPECT_NE(broken.getOpenResult(), 0);
}

} // namespace

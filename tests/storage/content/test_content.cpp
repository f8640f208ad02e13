// Content ids, the content manager over the package folder, content files and the cache wrapper.
#include "../kt_test_content.h"
#include "../kt_test_temp_folder.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "storage/content/kt_cached_async_file.h"
#include "storage/content/kt_content_file.h"
#include "storage/content/kt_content_manager.h"
#include "storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using storage_test::kBound;

// One manager per process may start: the suite uses the binary's shared one.
class ContentTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The tests share this 5000-byte file, so one that
  // changes it has to write it back.
  static void SetUpTestSuite() {
    manager = KtTestContent::manager();
    folder = &KtTestContent::folder();
    folder->writeFile("pack/data.bin", 5000);
  }
  static const KtTestTempFolder* folder;
  static KtContentManager* manager;
};
const KtTestTempFolder* ContentTest::folder = nullptr;
KtContentManager* ContentTest::manager = nullptr;

TEST_F(ContentTest, IdsAndDeviceIndices) {
  KtContentId id;
  EXPECT_TRUE(id.isEmpty());
  EXPECT_EQ(KtContentManager::makePackageId(id), 0);
  // A package id is named "0" and has device index 0.
  EXPECT_STREQ(id.name.c_str(), "0");
  EXPECT_EQ(KtContentManager::getDeviceIndex(id), 0);
  id.setNumber(3);
  EXPECT_EQ(KtContentManager::getDeviceIndex(id), 3);
  // A named id whose hash is 1 but whose name is not "1".
  id.name.assign("renamed");
  // The index is not taken from the hash alone: the name has to agree with it, and an id that
  // matches no number counts as 2.
  id.hash = 1;
  EXPECT_EQ(KtContentManager::getDeviceIndex(id), 2);
  KtContentManager::makeIdFromName(id, "downloads");
  // The hash covers the 9 characters of the name without the terminating zero.
  EXPECT_EQ(static_cast<uint32_t>(id.hash), KtHash::djb2Bytes("downloads", 9));
  EXPECT_EQ(manager->makeId1(id), KtErr::kInvalid);
  EXPECT_EQ(manager->makeId3(id), KtErr::kInvalid);
  // The three other sources stand behind their own providers, unavailable on this platform.
  for (KtContentProvider* provider : {manager->getProvider1(), manager->getProvider3(), manager->getOtherProvider()}) {
    EXPECT_NE(provider, nullptr);
    EXPECT_NE(provider, manager->getPackageProvider());
  }
  // The shared manager already runs, so it answers kAlreadyStarted. Another instance in the same
  // process gets kNotAllowed.
  EXPECT_EQ(manager->start(), KtErr::kAlreadyStarted);
  KtMemorySystem& heap = KtMemorySystem::getDefault();
  KtContentManager second(&heap, &heap, &heap);
  EXPECT_EQ(second.start(), KtErr::kNotAllowed);
}

TEST_F(ContentTest, ContentPaths) {
  KtContentPath path(&KtMemorySystem::getDefault());
  ASSERT_EQ(KtContentManager::makeContentPath(path, "root", "file.bin", '/', 1, 2, 3), 0);
  EXPECT_STREQ(path.text.c_str(), "root/file.bin");
  EXPECT_STREQ(path.name, "file.bin");
  // The numbers are not stored in argument order: the first, 1, ends up in words[2] and the
  // second, 2, in words[0].
  EXPECT_EQ(path.words[0], 2u);
  EXPECT_EQ(path.words[2], 1u);
  ASSERT_EQ(KtContentManager::makeContentPath(path, "", "file.bin", '/', 1, 2, 3), 0);
  // Compares pointers: with an empty root no separator is written, and name is the very start of
  // text.
  EXPECT_EQ(path.name, path.text.c_str());
}

TEST_F(ContentTest, OpenFailuresByContentId) {
  KtContentDeviceFileRef handle;
  KtContentId id;
  EXPECT_EQ(manager->openFile("pack/data.bin", id, handle, 0), KtErr::kInvalid);  // empty id
  id.setNumber(1);
  // Numbers 1 and 3 select sources that cannot open files here. A name that is neither a number
  // nor the package gives kNotImplemented, which tells the two cases apart.
  EXPECT_EQ(manager->openFile("pack/data.bin", id, handle, 0), KtErr::kInvalid);
  id.setNumber(3);
  EXPECT_EQ(manager->openFile("pack/data.bin", id, handle, 0), KtErr::kInvalid);
  KtContentManager::makeIdFromName(id, "dlc");
  EXPECT_EQ(manager->openFile("pack/data.bin", id, handle, 0), KtErr::kNotImplemented);
  ASSERT_EQ(KtContentManager::makePackageId(id), KtErr::kOk);
  EXPECT_EQ(manager->openFile("pack/missing.bin", id, handle, 0), KtErr::kIoError);
  // A failed open still leaves an object in the handle, so it can be asked whether it is open, and
  // a read through it is refused.
  EXPECT_FALSE(handle->isOpen());
  EXPECT_EQ(manager->readFile(handle.get(), nullptr, 0, 1, nullptr), KtErr::kInvalid);
}

TEST_F(ContentTest, HandlesReadAndReportShortReads) {
  KtContentId id;
  ASSERT_EQ(KtContentManager::makePackageId(id), KtErr::kOk);
  KtContentDeviceFileRef handle;
  ASSERT_EQ(manager->openFile("pack\\data.bin", id, handle, 0), 0);  // "\" becomes "/"
  EXPECT_EQ(handle->getSize(), 5000u);
  KtErrorCode status = 0;
  // There are two codes to check: the return value tells whether the wait worked, and status tells
  // how the last read ended.
  EXPECT_EQ(manager->waitFile(handle.get(), &status, kBound), 0);
  EXPECT_EQ(status, KtErr::kIoError);  // never read
  std::vector<unsigned char> buffer(5000);
  uint32_t got = 0;
  ASSERT_EQ(manager->readFile(handle.get(), buffer.data(), 1000, 3000, &got), 0);
  EXPECT_EQ(manager->waitFile(handle.get(), &status, kBound), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got, 3000u);
  // The read began at offset 1000, so the first byte in the buffer is the file's byte 1000.
  EXPECT_EQ(buffer[0], KtTestTempFolder::expected(1000));
  // Fewer bytes than asked, though the file's size promised them: a short read is 5.
  KtContentDeviceFileRef shrinking;
  ASSERT_EQ(manager->openFile("pack/data.bin", id, shrinking, 0), 0);
  // Shrinks the file behind the open handle. The range 4000 to 5000 still lies within the size
  // seen at opening, but the bytes stop at 4500, so 500 arrive.
  ASSERT_EQ(truncate(folder->at("pack/data.bin").c_str(), 4500), 0);
  ASSERT_EQ(manager->readFile(shrinking.get(), buffer.data(), 4000, 1000, &got), 0);
  EXPECT_EQ(manager->waitFile(shrinking.get(), &status, kBound), 0);
  EXPECT_EQ(status, KtErr::kIoError);
  EXPECT_EQ(got, 500u);
  EXPECT_EQ(manager->cancelFile(handle.get(), &status), KtErr::kNotImplemented);
  // Restores the full length for the tests that share the file.
  folder->writeFile("pack/data.bin", 5000);
  EXPECT_GT(manager->getIdleTicks(0) + 1, 0u);
}

TEST_F(ContentTest, ContentFileReadsLikeTheStdioReader) {
  KtContentId id;
  ASSERT_EQ(KtContentManager::makePackageId(id), KtErr::kOk);
  KtContentFile file(manager, id, 20);
  uint32_t got = 0;
  char buffer[100];
  EXPECT_EQ(file.readAsync(buffer, 0, 100, &got, nullptr), KtErr::kNotAllowed);
  ASSERT_EQ(file.open("pack/data.bin"), 0);
  EXPECT_EQ(file.open("pack/data.bin"), KtErr::kAlreadyStarted);
  uint64_t size = 0;
  ASSERT_EQ(file.getSize(&size), 0);
  EXPECT_EQ(size, 5000u);
  // Runs 50 bytes past the end: 5000 - 4950 = 50 arrive with status 0. Here a read across the end
  // is no error, unlike the short read through the manager above.
  ASSERT_EQ(file.readAsync(buffer, 4950, 100, &got, nullptr), 0);
  ASSERT_EQ(file.wait(kBound), 0);
  EXPECT_EQ(file.getStatus(), 0);  // cut at the end, as the reader does
  EXPECT_EQ(got, 50u);
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), KtTestTempFolder::expected(4950));
  KtWaitHandle handle;
  file.getWaitHandle(handle);
  // There is no system handle to wait on, so callers have to use wait.
  EXPECT_EQ(handle.kind, KtWaitHandle::kNone);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.close(), KtErr::kNotAllowed);
}

// Records the modes it was opened with.
class ModeSpy : public KtAsyncFileReader {
public:
  ModeSpy() : KtAsyncFileReader(nullptr, 20) {}
  KtErrorCode open(const char* path, uint32_t mode) override {
    // Noted before the call is passed on, so an open that fails is recorded too.
    modes.push_back(mode);
    return KtAsyncFileReader::open(path, mode);
  }
  std::vector<uint32_t> modes;
};

TEST_F(ContentTest, CachedFileOpensTheWrappedFileWithBypass) {
  // Declared before cached, which holds its address, and so destroyed after it.
  ModeSpy wrapped;
  KtCachedAsyncFile cached(&wrapped, nullptr, 20);
  ASSERT_EQ(cached.open(folder->at("pack/data.bin").c_str(), 0), 0);
  EXPECT_EQ(cached.getActive(), &wrapped);
  // The caller asked for mode 0, yet the wrapped file sees a single open, with mode 2.
  EXPECT_EQ(wrapped.modes, std::vector<uint32_t>{2});
  char buffer[10];
  uint32_t got = 0;
  ASSERT_EQ(cached.readAsync(buffer, 0, 10, &got, nullptr), 0);
  ASSERT_EQ(cached.wait(kBound), 0);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(cached.notifyFileCache(2), KtErr::kFailed);
  EXPECT_EQ(cached.close(), 0);
  // After close the wrapper no longer points at any file.
  EXPECT_EQ(cached.getActive(), nullptr);
}

} // namespace

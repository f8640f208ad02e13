// The native file block device over a temporary folder, with the I/O thread live.
#include "../kt_test_temp_folder.h"
#include "base/core/memory/kt_memory_system.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using storage_test::kBound;

class NativeFileDeviceTest : public ::testing::Test {
protected:
  NativeFileDeviceTest()
      : device(temp.path().c_str(), KtNativeFileDevice::kDefaultBlockSize, KtNativeFileDevice::kDefaultHandleCount,
               &KtMemorySystem::getDefault(), nullptr) {}

  // Polls with a bounded wait until the transfer is no longer running.
  KtErrorCode finish() {
    // Returns the result of the transfer itself. The device runs one transfer at a time and
    // answers kBusy to a second, so tests call this before starting the next.
    KtErrorCode r = device.wait(kBound);
    return r;
  }

  // temp must stay above device: the device is built from its path, and members are destroyed in
  // reverse order, so the folder outlasts the device.
  KtTestTempFolder temp;
  KtNativeFileDevice device;
};

TEST_F(NativeFileDeviceTest, HandlesComeFromTheBack) {
  temp.writeFile("f.bin", 10);
  int32_t a = -5, b = -5;
  ASSERT_EQ(device.open("f.bin", 0, &a), 0);
  ASSERT_EQ(device.open("f.bin", 0, &b), 0);  // two readers may share
  // With 512 handles the highest index is given out first, then the next one down.
  EXPECT_EQ(a, 511);
  EXPECT_EQ(b, 510);
  ASSERT_EQ(device.close(b), 0);
  ASSERT_EQ(device.open("f.bin", 0, &b), 0);
  // A closed handle is the next to be given out again, so 510 returns while 511 is still in use.
  EXPECT_EQ(b, 510);
  EXPECT_EQ(device.close(b), 0);
  // Closing a handle that is already free is refused.
  EXPECT_EQ(device.close(b), KtErr::kInvalid);
  EXPECT_EQ(device.close(a), 0);
}

TEST_F(NativeFileDeviceTest, SharingRulesAndOpenFailures) {
  temp.writeFile("s.bin", 10);
  int32_t w = -1, h = -1;
  // Mode 1 opens for writing and 0 for reading. While a writer is open, neither a second writer
  // nor a reader gets in.
  ASSERT_EQ(device.open("s.bin", 1, &w), 0);
  EXPECT_EQ(device.open("s.bin", 1, &h), KtErr::kAccessDenied);
  EXPECT_EQ(device.open("s.bin", 0, &h), KtErr::kAccessDenied);
  // The refused opens leave the caller's handle at -1.
  EXPECT_EQ(h, -1);
  EXPECT_EQ(device.close(w), 0);
  EXPECT_EQ(device.open("missing.bin", 0, &h), KtErr::kNotFound);
  temp.makeFolders("dir/x");
  EXPECT_EQ(device.open("dir", 0, &h), KtErr::kIsFolder);
  // The failed opens must have given back any handle they took, and the writer is closed, so the
  // count is back at the full 512.
  EXPECT_EQ(device.getFreeHandleCount(), 512u);

  // This device has a single handle, so the second open fails for lack of handles although two
  // readers may share the file.
  KtNativeFileDevice small(temp.path().c_str(), 0x20000, 1, &KtMemorySystem::getDefault(), nullptr);
  ASSERT_EQ(small.open("s.bin", 0, &h), 0);
  EXPECT_EQ(small.open("s.bin", 0, &w), KtErr::kTooManyFiles);
}

TEST_F(NativeFileDeviceTest, ReadsWholeBlocksCutToTheEnd) {
  temp.writeFile("big.bin", 150000);
  int32_t h = -1;
  ASSERT_EQ(device.open("big.bin", 0, &h), 0);
  // A vector of 32-bit words aligns the buffer to 4 bytes; buffer + 1, used further down, is off
  // that alignment and is refused.
  std::vector<uint32_t> storage(0x20000 / 4);
  auto* buffer = reinterpret_cast<unsigned char*>(storage.data());
  // The outputs start at odd values so that the checks for -1 and 0 prove the read wrote them.
  int32_t key = 7;
  uint32_t offset = 99, bytes = 0;
  ASSERT_EQ(device.read(h, buffer, 0x20000, 0, 1, 1, &key, &offset, &bytes, nullptr), KtErr::kPending);
  // The first read is still unfinished until someone waits for it, so an identical one is turned
  // away and does not disturb it.
  EXPECT_EQ(device.read(h, buffer, 0x20000, 0, 1, 1, &key, &offset, &bytes, nullptr), KtErr::kBusy);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(bytes, 18928u);  // 150000 - 131072, transferred as 32768
  EXPECT_EQ(key, -1);
  EXPECT_EQ(offset, 0u);
  // Block 1 begins at file byte 131072, so the first and last bytes read are those at 131072 and
  // 149999.
  EXPECT_EQ(buffer[0], KtTestTempFolder::expected(131072));
  EXPECT_EQ(buffer[18927], KtTestTempFolder::expected(149999));
  EXPECT_EQ(device.wait(0), 0);  // idle
  // This read and the two after it fail at once and start nothing, so there is no transfer to wait
  // for.
  EXPECT_EQ(device.read(h, buffer + 1, 0x20000, 0, 0, 1, &key, &offset, &bytes, nullptr), KtErr::kInvalid);
  EXPECT_EQ(device.read(h, buffer, 100, 0, 0, 1, &key, &offset, &bytes, nullptr), KtErr::kBufferTooSmall);  // no room
  EXPECT_EQ(device.read(400, buffer, 0x20000, 0, 0, 1, &key, &offset, &bytes, nullptr), KtErr::kInvalid);
  uint32_t stored = 0;
  int32_t kind = -1;
  // Block 0 lies wholly inside the file and reports the full block size.
  EXPECT_EQ(device.getBlockInfo(h, 0, &stored, &kind), 0);
  EXPECT_EQ(stored, 0x20000u);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(device.close(h), 0);
}

TEST_F(NativeFileDeviceTest, WritesCreateFoldersAndOnlyTheLastMayBePartial) {
  int32_t h = -1;
  // Opening for writing creates the missing folders a and a/b on the way.
  ASSERT_EQ(device.open("a/b/c.bin", 1, &h), 0);
  struct stat info;
  EXPECT_EQ(stat(temp.at("a/b").c_str(), &info), 0);
  std::vector<uint32_t> storage(65536 / 4, 0x01020304u);
  ASSERT_EQ(device.write(h, storage.data(), 32768), KtErr::kPending);
  EXPECT_EQ(finish(), 0);
  // 40000 is not a multiple of 32768. It is accepted, but makes the file's end partial, so no
  // further write can follow.
  ASSERT_EQ(device.write(h, storage.data(), 40000), KtErr::kPending);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(device.write(h, storage.data(), 4), KtErr::kNotAllowed);  // 72768 is not a multiple of 32768
  uint32_t stored = 0;
  int32_t kind = 0;
  // Block information is refused on a handle opened for writing.
  EXPECT_EQ(device.getBlockInfo(h, 0, &stored, &kind), KtErr::kNotAllowed);
  ASSERT_EQ(device.close(h), 0);
  uint64_t size = 0, storedSize = 0;
  uint32_t word = 0;
  // Starts true so that the false checked below is known to come from the call.
  bool flag = true;
  EXPECT_EQ(device.getFileInfo("a/b/c.bin", &size, &storedSize, &word, &flag), 0);
  EXPECT_EQ(size, 72768u);
  EXPECT_EQ(storedSize, 72768u);
  EXPECT_FALSE(flag);
  EXPECT_EQ(device.getFileInfo("a/none", &size, &storedSize, &word, &flag), KtErr::kNotFound);
  // A failed query sets the size to zero and does not leave the 72768 from the call before.
  EXPECT_EQ(size, 0u);
}

TEST_F(NativeFileDeviceTest, ExistsAttributesAndListings) {
  temp.writeFile("list/one.xml", 1);
  temp.writeFile("list/two.xml", 1);
  temp.writeFile("list/three.bin", 1);
  temp.makeFolders("list/sub/x");
  EXPECT_EQ(device.exists("list/one.xml"), 0);
  EXPECT_EQ(device.exists("list/none.xml"), KtErr::kNotFound);
  // Mode 0444 takes away write permission, which the device reports as flag 1; the writable
  // two.xml gives 0.
  ASSERT_EQ(chmod(temp.at("list/one.xml").c_str(), 0444), 0);
  uint32_t flags = 9;
  EXPECT_EQ(device.getAttributes("list/one.xml", &flags), 0);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(device.getAttributes("list/two.xml", &flags), 0);
  EXPECT_EQ(flags, 0u);

  KtDirectoryListing listing(&KtMemorySystem::getDefault());
  EXPECT_EQ(device.listDirectory("list/*.xml", listing), 0);
  ASSERT_EQ(listing.fileCount(), 2u);
  EXPECT_STREQ(listing.file(0), "one.xml");
  EXPECT_STREQ(listing.file(1), "two.xml");
  // Emptied between queries so that each count below covers one query.
  listing.clear();
  // A path ending in a slash, with no pattern, lists the whole folder: three files and sub, but
  // not the x nested inside sub.
  EXPECT_EQ(device.listDirectory("list/", listing), 0);
  EXPECT_EQ(listing.fileCount(), 3u);
  ASSERT_EQ(listing.directoryCount(), 1u);
  EXPECT_STREQ(listing.directory(0), "sub");
  listing.clear();
  EXPECT_EQ(device.listDirectory("list/*.png", listing), KtErr::kNotFound);  // the folder exists, nothing matches
  EXPECT_EQ(device.listDirectory("nowhere/*", listing), KtErr::kNotFound);
  EXPECT_EQ(device.startDecode(0, nullptr, 0, nullptr, 0, 0), KtErr::kNotImplemented);
}

} // namespace

// The volume device under the file stream: every block kind and copy read back, handles, the
// read cache, numbered part files and patch layers (plain files and patches inside the volume).
#include "../kt_test_content.h"
#include "base/core/memory/kt_memory_system.h"
#include "kt_volume_fixture.h"
#include "storage/content/kt_content_manager.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/storage_test_support.h"
#include "storage/stream/kt_file_stream.h"
#include "storage/volume/kt_volume_file_device.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace KtVolumeTest;

namespace {

using storage_test::kBound;

// Builds volumes in a shared test folder, opens them in a device of their own and reads them back
// through a file stream that is created on first use.
class VolumeDeviceTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    manager = KtTestContent::manager();
    folder = &KtTestContent::folder();
  }

  void write(const KtVolumeDesc& desc, const std::string& name) {
    std::string error;
    ASSERT_TRUE(KtVolumeBuilder::write(folder->path(), KtVolumeBuilder::build(desc, name), &error)) << error;
  }
  // Replaces the device on each call. A stream left from an earlier open would still point at the
  // old one, so it must be reset first. The result of openVolume is returned, so tests can expect
  // failures.
  KtErrorCode open(const std::string& name, uint32_t handles = 16) {
    device = std::make_unique<KtVolumeFileDevice>(&publicKey(), heap(), heap(), handles, manager);
    KtContentId id;
    EXPECT_EQ(KtContentManager::makePackageId(id), 0);
    return device->openVolume(name.c_str(), id, 0, 0, 0);
  }
  // The whole file through a file stream over the device.
  KtErrorCode readAll(const char* path, std::vector<uint8_t>& out, uint64_t size) {
    if (!stream) stream = std::make_unique<KtFileStream>(device.get(), heap(), 0, 4);
    // The fill value exposes bytes the read did not write. An empty file still gets one byte of
    // buffer, because a read without a buffer is refused. The resize below removes that byte
    // again.
    out.assign(size ? size : 1, 0xEE);
    KtFileStreamRequestRef r;
    stream->startRead(r, path, {out.data(), out.size()}, 0, 0, 0, true);
    EXPECT_TRUE(r);
    if (!r) return -1;
    EXPECT_EQ(r->done.wait(kBound), 0);
    out.resize(size);
    return r->getStatus();
  }
  void TearDown() override {
    // The stream must go first: it may hold handles and uses the device, which is counted and
    // destroyed after it.
    stream.reset();
    if (device) {
      EXPECT_EQ(device->getOpenHandleCount(), 0u);
    }
    device.reset();
  }
  static KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

  static const KtTestTempFolder* folder;
  static KtContentManager* manager;
  std::unique_ptr<KtVolumeFileDevice> device;
  std::unique_ptr<KtFileStream> stream;
};
const KtTestTempFolder* VolumeDeviceTest::folder = nullptr;
KtContentManager* VolumeDeviceTest::manager = nullptr;

// The sizes sit on block edges of 131072 bytes. one.bin fills exactly one block, two.bin needs a
// second block for a single byte, and empty.bin has none. big.bin takes five full blocks and 44641
// bytes of a sixth, and stored.bin two full blocks and 37856 bytes.
KtVolumeDesc mixedVolume() {
  KtVolumeDesc desc;
  desc.parts = {"mixed.qvf", "more.pak"};
  desc.files = {file("system/config.xml", bytes("<config><a/></config>"), 7), file("empty.bin", {}),
                file("one.bin", pattern(131072, 1), 4),  file("two.bin", pattern(131073, 2), 0),
                file("big.bin", pattern(700001, 3), 7), file("stored.bin", pattern(300000, 4))};
  // One kind for each of the file's six blocks, so a single read has to switch between kinds.
  desc.files[4].blockKinds = {7, 4, 0, 7, 4, 0};
  desc.files[4].copyParts = {1, 0};
  desc.files[5].copyParts = {0, 1, 0};
  // Shows up in the attributes: this file reports 3 where the otherwise plain two.bin reports 1.
  desc.files[2].cacheable = true;
  return desc;
}

TEST_F(VolumeDeviceTest, ReadsEveryBlockKindAndCopyThroughTheFileStream) {
  const KtVolumeDesc desc = mixedVolume();
  write(desc, "mixed.qvf");
  ASSERT_EQ(open("mixed.qvf"), 0);
  EXPECT_EQ(device->getBlockSize(), 131072u);
  // The second round repeats every read on the same device and stream, so the state left by the
  // first must not change the data.
  for (int round = 0; round < 2; ++round) {
    for (const KtVolumeFileDesc& f : desc.files) {
      std::vector<uint8_t> data;
      ASSERT_EQ(readAll(f.path.c_str(), data, f.data.size()), 0) << f.path;
      EXPECT_TRUE(data == f.data) << f.path;
    }
  }
  uint64_t size = 0, stored = 0;
  uint32_t blocks = 0;
  bool encoded = false;
  // A leading slash is accepted; the next query does without one.
  ASSERT_EQ(device->getFileInfo("/big.bin", &size, &stored, &blocks, &encoded), 0);
  EXPECT_EQ(size, 700001u);
  EXPECT_EQ(blocks, 6u);
  EXPECT_TRUE(encoded);
  ASSERT_EQ(device->getFileInfo("stored.bin", &size, &stored, &blocks, &encoded), 0);
  // For a file that is not encoded, the stored size equals its plain size.
  EXPECT_EQ(stored, 300000u);
  EXPECT_FALSE(encoded);
}

TEST_F(VolumeDeviceTest, ReadsFromAnOffsetOfAPlainFile) {
  const KtVolumeDesc desc = mixedVolume();
  write(desc, "mixed.qvf");
  ASSERT_EQ(open("mixed.qvf"), 0);
  stream = std::make_unique<KtFileStream>(device.get(), heap(), 0, 2);
  std::vector<uint8_t> out(5000);
  KtFileStreamRequestRef r;
  // 140001 is 8929 bytes into the second block, so the read starts off a block boundary. That is
  // allowed because stored.bin is not encoded.
  stream->startRead(r, "stored.bin", {out.data(), out.size()}, 0, 140001, 5000, true);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->done.wait(kBound), 0);
  ASSERT_EQ(r->getStatus(), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), desc.files[5].data.begin() + 140001));
}

TEST_F(VolumeDeviceTest, HandlesQueriesAndWritesFollowTheVolumesRules) {
  KtCaptureLog log;
  write(mixedVolume(), "mixed.qvf");
  ASSERT_EQ(open("mixed.qvf"), 0);
  int32_t handles[16];
  // Takes all 16 handles the device was opened with, and the next open is refused. Closing one of
  // them a second time gives kInvalid.
  for (int32_t& h : handles) ASSERT_EQ(device->open("one.bin", 0, &h), 0);
  int32_t extra = 0;
  EXPECT_EQ(device->open("one.bin", 0, &extra), KtErr::kTooManyFiles);
  for (int32_t h : handles) EXPECT_EQ(device->close(h), 0);
  EXPECT_EQ(device->close(handles[0]), KtErr::kInvalid);
  EXPECT_EQ(device->open("system", 0, &extra), KtErr::kIsFolder);
  EXPECT_EQ(device->open("one.bin", 1, &extra), KtErr::kReadOnly);
  EXPECT_EQ(device->open("nothing", 0, &extra), KtErr::kNotFound);
  EXPECT_EQ(device->write(0, nullptr, 0), KtErr::kReadOnly);
  EXPECT_EQ(device->pathCommand("one.bin", 0), KtErr::kReadOnly);
  uint32_t flags = 0;
  ASSERT_EQ(device->getAttributes("one.bin", &flags), 0);
  EXPECT_EQ(flags, 3u);
  ASSERT_EQ(device->getAttributes("two.bin", &flags), 0);
  EXPECT_EQ(flags, 1u);
  // Lookup ignores case: the volume stores this path as system/config.xml.
  EXPECT_EQ(device->exists("SYSTEM/Config.xml"), 0);
  EXPECT_EQ(device->exists("system/none.xml"), KtErr::kNotFound);
  KtDirectoryListing listing(heap());
  // The pattern covers the top level only, where five names end in .bin. The same listing object
  // is used again below, and its counts then show only the latest call.
  ASSERT_EQ(device->listDirectory("*.bin", listing), 0);
  EXPECT_EQ(listing.fileCount(), 5u);
  ASSERT_EQ(device->listDirectory("", listing), 0);
  EXPECT_EQ(listing.directoryCount(), 1u);
  ASSERT_EQ(device->listDirectory("system/", listing), 0);
  EXPECT_EQ(listing.fileCount(), 1u);
  EXPECT_EQ(device->listDirectory("one.bin/", listing), KtErr::kNotFound);
}

TEST_F(VolumeDeviceTest, TheSameRunWithTheSameSlotAndKeyComesFromTheCache) {
  write(mixedVolume(), "mixed.qvf");
  ASSERT_EQ(open("mixed.qvf"), 0);
  int32_t handle = -1;
  ASSERT_EQ(device->open("two.bin", 0, &handle), 0);
  // Larger than the single block that is read, because the device chooses where in the buffer the
  // data goes and reports that place in offset.
  std::vector<uint8_t> buffer(4 * 131072 + 65536);
  int32_t key = -1;
  uint32_t offset = 0, bytes = 0;
  ASSERT_EQ(device->read(handle, buffer.data(), uint32_t(buffer.size()), 0, 0, 1, &key, &offset, &bytes, nullptr),
            KtErr::kPending);
  // One read at a time: until the first has been waited for, a second is refused even with the
  // same arguments.
  EXPECT_EQ(device->read(handle, buffer.data(), uint32_t(buffer.size()), 0, 0, 1, &key, &offset, &bytes, nullptr),
            KtErr::kBusy);
  ASSERT_EQ(device->wait(KtWaitable::kForever), 0);
  const int32_t first = key;
  // Copied now, because the next read overwrites both offset and bytes.
  std::vector<uint8_t> held(buffer.begin() + offset, buffer.begin() + offset + bytes);
  // Into the other scratch buffer: copied from the first, no transfer started.
  std::vector<uint8_t> other(buffer.size(), 0);
  // The key from the first read is passed back in and leads the device to the data it already has.
  // The result is 0 and not kPending, and the key changes because the data now also lies in the
  // second buffer.
  ASSERT_EQ(device->read(handle, other.data(), uint32_t(other.size()), 1, 0, 1, &key, &offset, &bytes, nullptr), 0);
  EXPECT_NE(key, first);
  EXPECT_EQ(device->wait(0), 0);
  EXPECT_TRUE(std::equal(held.begin(), held.end(), other.begin() + offset));
  EXPECT_TRUE(std::equal(held.begin(), held.end(), mixedVolume().files[3].data.begin()));
  // Unaligned without a cache slot, or longer than the buffer: refused.
  EXPECT_EQ(device->read(handle, buffer.data(), uint32_t(buffer.size()), -1, 0, 1, &key, &offset, &bytes, nullptr),
            KtErr::kInvalid);
  EXPECT_EQ(device->read(handle, buffer.data(), 1000, 0, 0, 1, &key, &offset, &bytes, nullptr), KtErr::kInvalid);
  EXPECT_EQ(device->close(handle), 0);
}

// The part files lie beside the volume, in the top folder or below it.
TEST_F(VolumeDeviceTest, NumberedPartFilesServeTheVolume) {
  KtVolumeDesc desc = mixedVolume();
  // The volume file is not one of its own parts here, so all file data has to come from the
  // numbered part files beside it.
  desc.parts = {"data.pak", "more.pak"};
  desc.partFileUnits = 32;
  for (const std::string folderName : {"", "parts/deeper/"}) {
    SCOPED_TRACE(folderName);
    folder->makeFolders(folderName);
    std::string error;
    ASSERT_TRUE(KtVolumeBuilder::write(folder->at(folderName), KtVolumeBuilder::build(desc, "split.qvf"), &error)) << error;
    // The folder is part of the name given to the device, and the part files must be found
    // relative to it.
    ASSERT_EQ(open(folderName + "split.qvf"), 0);
    for (const KtVolumeFileDesc& f : desc.files) {
      std::vector<uint8_t> data;
      ASSERT_EQ(readAll(f.path.c_str(), data, f.data.size()), 0) << f.path;
      EXPECT_TRUE(data == f.data) << f.path;
    }
    // The next round replaces the device. readAll would otherwise go on using a stream that points
    // at the destroyed one.
    stream.reset();
  }
}

// Header word 164 is not read: a volume with any value there opens and serves its files.
TEST_F(VolumeDeviceTest, AnyValueInTheUnreadHeaderWordOpens) {
  const KtVolumeDesc desc = mixedVolume();
  auto files = KtVolumeBuilder::build(desc, "mixed.qvf");
  std::vector<uint8_t> toc = KtVolumeBuilder::plainToc(desc, "mixed.qvf");
  // Writes 0xFFFFFFF0 with the lowest byte first: F0, FF, FF, FF.
  for (int i = 0; i < 4; ++i) toc[164 + size_t(i)] = uint8_t(0xFFFFFFF0u >> (8 * i));
  // The digest and the seal have to be made after the change, or the open would fail on the header
  // itself and say nothing about this word.
  KtVolumeBuilder::setDigest(toc, false);
  KtVolumeBuilder::sealBase(toc);
  // Overwrites only the table at the start of the volume file and leaves the data behind it in
  // place.
  std::copy(toc.begin(), toc.end(), files[0].second.begin());
  ASSERT_TRUE(KtVolumeBuilder::write(folder->path(), files, nullptr));
  ASSERT_EQ(open("mixed.qvf"), 0);
  std::vector<uint8_t> data;
  ASSERT_EQ(readAll("big.bin", data, desc.files[4].data.size()), 0);
  EXPECT_TRUE(data == desc.files[4].data);
}

TEST_F(VolumeDeviceTest, OpenFailuresLeaveNothingOpen) {
  KtCaptureLog log;
  EXPECT_NE(open("missing.qvf"), 0);
  EXPECT_FALSE(device->getToc().isLoaded());
  KtVolumeDesc desc = mixedVolume();
  auto files = KtVolumeBuilder::build(desc, "bad.qvf");
  // Flipping a single bit of the table is enough to make the open fail with kIoError.
  files[0].second[300] ^= 1;
  ASSERT_TRUE(KtVolumeBuilder::write(folder->path(), files, nullptr));
  EXPECT_EQ(open("bad.qvf"), KtErr::kIoError);
  EXPECT_FALSE(device->getToc().isLoaded());
  desc.parts = {"mixed.qvf", "absent.pak"};
  files = KtVolumeBuilder::build(desc, "nopart.qvf");
  // Keeps only the volume file, so the table names a second part that is not written.
  files.resize(1);
  ASSERT_TRUE(KtVolumeBuilder::write(folder->path(), files, nullptr));
  EXPECT_NE(open("nopart.qvf"), 0);
  EXPECT_FALSE(device->getToc().isLoaded());
}

// The base for the layer tests. Its three files are small or encoded, and patches replace some of
// them and add others to the same directory.
KtVolumeDesc layerBase() {
  KtVolumeDesc desc;
  desc.files = {file("dir/A", bytes("a")), file("dir/B", pattern(200000, 9), 7), file("dir/C", bytes("c"))};
  return desc;
}

TEST_F(VolumeDeviceTest, PatchLayersComeAndGoFromTheTop) {
  KtCaptureLog log;
  write(layerBase(), "layers.qvf");
  KtVolumeDesc first;
  first.patch = true;
  first.files = {file("dir/B", pattern(150000, 5), 4), file("dir/D", bytes("d"))};
  write(first, "first.qvp");
  KtVolumeDesc second;
  second.patch = true;
  second.parts = {"second.pak"};
  second.files = {file("dir/A", pattern(70000, 6), 7)};
  write(second, "second.qvp");
  ASSERT_EQ(open("layers.qvf"), 0);
  KtContentId id;
  ASSERT_EQ(KtContentManager::makePackageId(id), 0);
  KtVolumeToc* one = nullptr;
  KtVolumeToc* two = nullptr;
  ASSERT_EQ(device->addPatch("first.qvp", id, 0, &one), 0);
  ASSERT_EQ(device->addPatch("second.qvp", id, 0, &two), 0);
  // The walk goes from the top layer down and gives each name once: A from the second patch, B and
  // D from the first, then C from the base.
  EXPECT_EQ(walk(device->getToc(), "dir"), "A,B,D,C");
  std::vector<uint8_t> data;
  ASSERT_EQ(readAll("dir/B", data, 150000), 0);
  EXPECT_TRUE(data == pattern(150000, 5));
  ASSERT_EQ(readAll("dir/A", data, 70000), 0);
  EXPECT_TRUE(data == pattern(70000, 6));
  // Layers come off only from the top. The first patch lies under the second, so the call is
  // refused and both layers stay.
  EXPECT_EQ(device->removePatch(one), KtErr::kInvalid);
  EXPECT_EQ(device->getLayerCount(), 2u);
  ASSERT_EQ(device->removePatch(two), 0);
  // A null pointer stands for whichever layer is on top. With none left, the same call gives
  // kNotAllowed.
  ASSERT_EQ(device->removePatch(nullptr), 0);
  EXPECT_EQ(device->removePatch(nullptr), KtErr::kNotAllowed);
  // The base's own dir/B is visible again with its 200000 bytes, read through the same stream that
  // served the patched one before.
  ASSERT_EQ(readAll("dir/B", data, 200000), 0);
  EXPECT_TRUE(data == pattern(200000, 9));
  EXPECT_EQ(device->exists("dir/D"), KtErr::kNotFound);
  EXPECT_EQ(device->addPatch("nothing.qvp", id, 0, &one), KtErr::kIoError);
  EXPECT_EQ(device->getLayerCount(), 0u);
}

TEST_F(VolumeDeviceTest, APatchStoredInsideTheVolumeIsLaidOver) {
  KtVolumeDesc patch;
  patch.patch = true;
  patch.files = {file("dir/C", pattern(90000, 7)), file("dir/E", bytes("e"))};
  const auto patchFile = KtVolumeBuilder::build(patch, "inner.qvp");
  // The patch must consist of a single file, since its bytes are stored below as the content of
  // one file in the volume.
  ASSERT_EQ(patchFile.size(), 1u);
  KtVolumeDesc desc = layerBase();
  desc.files.push_back(file("patches/inner.qvp", patchFile[0].second));
  // The same bytes stored encoded. A patch has to be stored plain to be laid over, so this one is
  // refused with kInvalid.
  desc.files.push_back(file("patches/encoded.qvp", patchFile[0].second, 7));
  write(desc, "outer.qvf");
  ASSERT_EQ(open("outer.qvf"), 0);
  KtCaptureLog log;
  EXPECT_EQ(device->addInnerPatch("patches/encoded.qvp", nullptr), KtErr::kInvalid);
  EXPECT_EQ(device->addInnerPatch("patches/none.qvp", nullptr), KtErr::kNotFound);
  ASSERT_EQ(device->addInnerPatch("patches/inner.qvp", nullptr), 0);
  // C and E come from the patch and A and B from the base, in the same order from the top layer
  // down.
  EXPECT_EQ(walk(device->getToc(), "dir"), "C,E,A,B");
  std::vector<uint8_t> data;
  ASSERT_EQ(readAll("dir/C", data, 90000), 0);
  EXPECT_TRUE(data == pattern(90000, 7));
  ASSERT_EQ(readAll("dir/B", data, 200000), 0);
  EXPECT_TRUE(data == pattern(200000, 9));
  ASSERT_EQ(device->removePatch(nullptr), 0);
}

} // namespace

// Storage manager routing over real folders: mounts, overlays, listings, limits.
#include "../kt_test_temp_folder.h"
#include "base/core/memory/kt_memory_system.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_device.h"
#include "storage/manager/kt_storage_manager.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Serves the files of one folder synchronously and records what it was asked.
class FolderDevice : public KtStorageDevice {
public:
  explicit FolderDevice(std::string root) : m_root(std::move(root)) {}

  // Like the other methods here, it completes the request before returning, which is why some
  // tests read the status without waiting. A failed stat counts as not found, status 2.
  void exists(const char* path, KtFileRequest* request) override {
    // Records the path as the manager passes it on, without the leading slash: a write to
    // "/save/a.bin" is logged as "write:save/a.bin".
    calls.push_back(std::string("exists:") + path);
    struct stat info;
    request->complete(stat(full(path).c_str(), &info) == 0 ? 0 : 2, 0);
  }
  void readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t, KtStorageBuffer* out, uint64_t,
                uint64_t, int32_t, uint32_t, KtFileRequest* request) override {
    calls.push_back(std::string("read:") + path);
    lastAlignment = alignment;
    FILE* f = fopen(full(path).c_str(), "rb");
    // The output buffer stays untouched on failure, so the fixture's read() finds null data and
    // returns an empty string.
    if (!f) return request->complete(2, 0);
    char data[256];
    const size_t n = fread(data, 1, sizeof(data), f);
    fclose(f);
    // One byte more than the file is allocated for a terminating null, so read() can treat the
    // data as a C string. For "ios" n is 3: the buffer's size is 4 while the request completes
    // with 3. The caller frees the block. Test files have to fit in the 256 bytes read above.
    out->data = heap->allocateAligned(static_cast<uint32_t>(n + 1), alignment);
    out->size = n + 1;
    memcpy(out->data, data, n);
    static_cast<char*>(out->data)[n] = 0;
    request->complete(0, n);
  }
  // Nothing reaches the disk: the call is recorded and the full size reported as written, enough
  // for tests that check routing.
  void writeFile(const char* path, const void*, uint64_t size, int32_t, bool, KtFileRequest* request) override {
    calls.push_back(std::string("write:") + path);
    request->complete(0, size);
  }
  void listDirectory(const char* path, KtDirectoryListing& listing, KtFileRequest* request) override {
    calls.push_back(std::string("list:") + path);
    std::string dir = path;
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    DIR* d = opendir(full(dir.c_str()).c_str());
    bool added = false;
    // A folder that cannot be opened gives a null d, and the loop ends at once. Such a folder and
    // an empty one both complete with 2.
    while (dirent* e = d ? readdir(d) : nullptr) {
      // Skips "." and ".." and with them hidden files.
      if (e->d_name[0] == '.') continue;
      (void)(e->d_type == DT_DIR ? listing.addDirectory(e->d_name) : listing.addFile(e->d_name));
      added = true;
    }
    if (d) closedir(d);
    request->complete(added ? 0 : 2, 0);
  }

  std::vector<std::string> calls;
  uint32_t lastAlignment = 0;

private:
  std::string full(const char* path) const { return m_root + "/" + path; }
  std::string m_root;
};

struct FolderDesc : KtStorageDeviceDesc {
  FolderDesc(std::string folder, const char* kind = "TestFolder")
      : KtStorageDeviceDesc(&KtMemorySystem::getDefault()), root(std::move(folder)), type(kind) {}
  // The manager picks the factory by this string; a kind that no factory carries makes mount fail
  // with kNotAllowed.
  const char* getDeviceType() const override { return type; }
  std::string root;
  const char* type;
};

class FolderFactory : public KtStorageDeviceFactory {
public:
  FolderFactory(const char* name, bool overlay) : KtStorageDeviceFactory(name, overlay) {}
  KtStorageDevice* create(const KtStorageDeviceDesc& desc) override {
    // The device lives in memory from the descriptor's heap, hence the placement new. The cast
    // below relies on these two kinds being mounted with a FolderDesc.
    void* block = desc.heap->allocateAligned(sizeof(FolderDevice), alignof(FolderDevice));
    return new (block) FolderDevice(static_cast<const FolderDesc&>(desc).root);
  }
};
// Each name must equal the kind a FolderDesc carries. The factories are made at namespace scope,
// so they exist before the first mount.
FolderFactory g_folderFactory("TestFolder", true);
FolderFactory g_plainFactory("TestPlain", false);

FolderDevice* deviceOf(KtMountPoint* m) { return static_cast<FolderDevice*>(m->device); }

class StorageManagerTest : public ::testing::Test {
protected:
  // Both trees have system/config.xml with different text, so the text read tells which mount
  // served it. Each tree also has one file that the other lacks.
  StorageManagerTest() : manager(&KtMemorySystem::getDefault(), false) {
    temp.writeText("data/system/config.xml", "base");
    temp.writeText("data/only_below.txt", "below");
    temp.writeText("data_ios/system/config.xml", "ios");
    temp.writeText("data_ios/only_ios.txt", "ios only");
  }
  void mountBoth() {
    // The base has to come first: an overlay with nothing below it is refused, as
    // MountLimitsAndOverlayRules checks.
    ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data")), false, false, &base), 0);
    ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data_ios")), false, true, &overlay), 0);
  }
  // Reads a whole file through the manager and hands back its text, with the outcome in status.
  // The request reference is local, so it is released on return and does not count in
  // getLiveRequests.
  std::string read(const char* path, KtErrorCode& status, uint32_t alignment = 4) {
    KtFileRequestRef request;
    KtStorageBuffer buffer;
    manager.readFile(request, path, &KtMemorySystem::getDefault(), &buffer, 0, 0, 2, 0, alignment);
    EXPECT_TRUE(request);
    EXPECT_EQ(request->wait(5000), 0);
    status = request->getStatus();
    std::string text = buffer.data ? static_cast<const char*>(buffer.data) : "";
    (void)KtMemorySystem::getDefault().deallocate(buffer.data);
    return text;
  }

  // Declared before the manager, so the folder is destroyed after it and the mounted files outlast
  // the mounts.
  KtTestTempFolder temp;
  KtStorageManager manager;
  KtMountPoint* base = nullptr;
  KtMountPoint* overlay = nullptr;
};

TEST_F(StorageManagerTest, OverlayServesItsFilesAndFallsBackBelow) {
  mountBoth();
  // Starts at -1 so that a status that was not filled in cannot pass for success.
  KtErrorCode status = -1;
  EXPECT_EQ(read("/system/config.xml", status), "ios");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(deviceOf(base)->calls.empty());  // the overlay held it: nothing asked below
  EXPECT_EQ(read("only_below.txt", status), "below");
  // The overlay is first asked whether it has the file. Its no sends the read straight to the
  // base, whose last call is the read itself.
  EXPECT_EQ(deviceOf(overlay)->calls.back(), "exists:only_below.txt");
  EXPECT_EQ(deviceOf(base)->calls.back(), "read:only_below.txt");
  EXPECT_EQ(read("/missing.txt", status), "");
  EXPECT_EQ(status, KtErr::kNotFound);
  EXPECT_EQ(manager.getLiveRequests(), 0u);
}

TEST_F(StorageManagerTest, RelativeAndAbsolutePathsReachTheSameFile) {
  ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data")), false, false, &base), 0);
  KtErrorCode status = -1;
  EXPECT_EQ(read("system/config.xml", status), "base");
  EXPECT_EQ(read("/system/config.xml", status), "base");
  ASSERT_EQ(deviceOf(base)->calls.size(), 2u);
  // Both spellings reach the device as the same string. A path that climbs above the root is
  // refused with kInvalid instead of being looked up.
  EXPECT_EQ(deviceOf(base)->calls[0], deviceOf(base)->calls[1]);
  EXPECT_EQ(read("/../system/config.xml", status), "");
  EXPECT_EQ(status, KtErr::kInvalid);
}

TEST_F(StorageManagerTest, ExistsAnswersFromTheOverlayAlone) {
  mountBoth();
  KtFileRequestRef request;
  manager.exists(request, "/only_ios.txt");
  ASSERT_EQ(request->wait(5000), 0);
  EXPECT_EQ(request->getStatus(), 0);
  // The request remembers which device served it, here the overlay's.
  EXPECT_EQ(request->getDevice(), overlay->device);
  EXPECT_TRUE(deviceOf(base)->calls.empty());
  // The same reference can be used for a new call; it then stands for the new request.
  manager.exists(request, "/nothing");
  EXPECT_EQ(request->getStatus(), KtErr::kNotFound);
}

TEST_F(StorageManagerTest, MountLimitsAndOverlayRules) {
  EXPECT_EQ(manager.mount("/", FolderDesc(temp.path()), false, true, nullptr), KtErr::kInvalid);  // overlay without base
  EXPECT_EQ(manager.mount("/", FolderDesc(temp.path(), "TestPlain"), false, true, nullptr), KtErr::kInvalid);
  EXPECT_EQ(manager.mount("", FolderDesc(temp.path()), false, false, nullptr), KtErr::kInvalid);
  EXPECT_EQ(manager.mount("/x", FolderDesc(temp.path(), "NoSuchKind"), false, false, nullptr), KtErr::kNotAllowed);
  // The slash and 1023 letters make 1024 characters, which is too long. The path below has 1 +
  // 1021 + 1 = 1023 and is accepted unchanged.
  const std::string path1024 = "/" + std::string(1023, 'p');
  EXPECT_EQ(manager.mount(path1024.c_str(), FolderDesc(temp.path()), false, false, nullptr), KtErr::kNameTooLong);
  KtMountPoint* m = nullptr;
  const std::string path1023 = "/" + std::string(1021, 'p') + "/";
  EXPECT_EQ(manager.mount(path1023.c_str(), FolderDesc(temp.path()), false, false, &m), 0);
  EXPECT_STREQ(m->mountPoint.c_str(), path1023.c_str());
  // Starts at 1 because the 1023-character mount holds the first place; the refused ones took
  // none. Fifteen more make 16, and the next mount finds no room.
  for (int i = 1; i < 16; ++i)
    ASSERT_EQ(manager.mount(("/m" + std::to_string(i)).c_str(), FolderDesc(temp.path()), false, false, nullptr), 0);
  EXPECT_EQ(manager.getMountCount(), 16u);
  EXPECT_EQ(manager.mount("/m17", FolderDesc(temp.path()), false, false, nullptr), KtErr::kNoMemory);
}

TEST_F(StorageManagerTest, UnmountKeepsOverlaysOnABase) {
  mountBoth();
  // A base cannot go while an overlay rests on it, so the overlay has to be unmounted first. A
  // second unmount of the overlay gives kInvalid, as it is no longer mounted.
  EXPECT_EQ(manager.unmount(base), KtErr::kNotAllowed);
  EXPECT_EQ(manager.getMountCount(), 2u);
  EXPECT_EQ(manager.unmount(overlay), 0);
  EXPECT_EQ(manager.unmount(overlay), KtErr::kInvalid);
  EXPECT_EQ(manager.unmount(base), 0);
  EXPECT_EQ(manager.getMountCount(), 0u);
}

TEST_F(StorageManagerTest, ListingMergesOverlaysAndNestedMounts) {
  mountBoth();
  // Neither zeta nor alpha exists in the two data folders. They are listed because mounts below
  // "/" add the first part of their path: "/alpha/deep" gives "alpha". The result is sorted by
  // name.
  ASSERT_EQ(manager.mount("/zeta/", FolderDesc(temp.path()), false, false, nullptr), 0);
  ASSERT_EQ(manager.mount("/alpha/deep", FolderDesc(temp.path()), false, false, nullptr), 0);
  KtDirectoryListing listing(&KtMemorySystem::getDefault());
  KtFileRequestRef request;
  manager.listDirectory(request, "/", listing);
  ASSERT_EQ(request->wait(5000), 0);
  EXPECT_EQ(request->getStatus(), 0);
  ASSERT_EQ(listing.fileCount(), 2u);
  EXPECT_STREQ(listing.file(0), "only_below.txt");
  EXPECT_STREQ(listing.file(1), "only_ios.txt");
  ASSERT_EQ(listing.directoryCount(), 3u);  // "system" once, from both
  EXPECT_STREQ(listing.directory(0), "alpha");
  EXPECT_STREQ(listing.directory(1), "system");
  EXPECT_STREQ(listing.directory(2), "zeta");
  // The listing is reused and holds just the new result. Both mounts have config.xml in this
  // folder, and it is counted once.
  manager.listDirectory(request, "/system", listing);
  EXPECT_EQ(listing.directoryCount(), 0u);
  EXPECT_EQ(listing.fileCount(), 1u);
}

TEST_F(StorageManagerTest, WritesSkipReadOnlyOverlays) {
  ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data")), false, false, &base), 0);
  // The overlay's mount point differs from the base's, but "/" covers "/save/", so the base counts
  // as lying below it. That is also why the base cannot be unmounted at the end.
  ASSERT_EQ(manager.mount("/save/", FolderDesc(temp.path()), false, true, &overlay), 0);
  // The alignment is fixed so that data meets the requirement and data + 1, used further down,
  // surely misses it.
  alignas(4) char data[8] = {};
  KtFileRequestRef request;
  manager.writeFile(request, "/save/a.bin", {data, 8}, 8, 2, true);
  EXPECT_EQ(request->getStatus(), 0);
  EXPECT_EQ(deviceOf(base)->calls.back(), "write:save/a.bin");
  EXPECT_EQ(manager.unmount(base), KtErr::kNotAllowed);

  KtStorageManager only(&KtMemorySystem::getDefault(), true);
  KtMountPoint* m = nullptr;
  ASSERT_EQ(only.mount("/", FolderDesc(temp.path()), false, false, &m), 0);
  ASSERT_EQ(only.mount("/", FolderDesc(temp.path()), false, true, nullptr), 0);
  ASSERT_EQ(only.unmount(m), KtErr::kNotAllowed);
  // Make the plain mount an overlay too: every serving mount is a read-only overlay.
  m->overlay = true;
  KtFileRequestRef onlyRequest;  // requests must not outlive their manager
  only.writeFile(onlyRequest, "/x.bin", {data, 8}, 8, 2, true);
  EXPECT_EQ(onlyRequest->getStatus(), KtErr::kReadOnly);
  // Makes the mount writable again. Otherwise the next write would stop at kReadOnly and not show
  // the alignment error.
  m->overlay = false;
  only.writeFile(onlyRequest, "/x.bin", {data + 1, 7}, 7, 2, true);
  EXPECT_EQ(onlyRequest->getStatus(), KtErr::kMissingObject);  // aligned buffers required
}

TEST_F(StorageManagerTest, RequestPoolExhaustionGivesNullAnd12) {
  ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data")), false, false, &base), 0);
  std::vector<KtFileRequestRef> held(KtStorageManager::kMaxRequests);
  // Each held reference keeps its request in use even though it has completed, so the loop takes
  // the whole pool.
  for (KtFileRequestRef& r : held) {
    manager.exists(r, "/only_below.txt");
    ASSERT_TRUE(r);
  }
  // With no request there is no status to ask for; the error arrives through the scope instead.
  KtErrorScope scope;
  KtFileRequestRef next;
  manager.exists(next, "/only_below.txt");
  EXPECT_FALSE(next);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  // Dropping the references gives the requests back to the pool.
  held.clear();
  EXPECT_EQ(manager.getLiveRequests(), 0u);
}

TEST_F(StorageManagerTest, ReadFileAlignsToAtLeastFour) {
  ASSERT_EQ(manager.mount("/", FolderDesc(temp.at("data")), false, false, &base), 0);
  KtErrorCode status = -1;
  // An alignment below 4 is raised to 4, and a larger one reaches the device unchanged. The text
  // returned does not matter here.
  read("/only_below.txt", status, 2);
  EXPECT_EQ(deviceOf(base)->lastAlignment, 4u);
  read("/only_below.txt", status, 16);
  EXPECT_EQ(deviceOf(base)->lastAlignment, 16u);
}

} // namespace

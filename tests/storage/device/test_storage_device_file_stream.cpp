// The "FileStream" storage device: real temporary files through the storage manager, the native
// device and a file stream; a holding fake device for pending transfers, cancellation and teardown.
#include "../kt_test_temp_folder.h"
#include "../stream/kt_fake_block_device.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/thread/kt_thread.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/device/kt_storage_device_file_stream.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_console_lister.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/storage_test_support.h"
#include "storage/stream/kt_file_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using storage_test::kBound;
constexpr uint32_t kBlock = 65536;

using storage_test::heap;

// A request of the caller's own, for the operations the manager does not route.
KtFileRequestRef newRequest(KtStorageDevice* device) {
  // The request is built in place in a block from the same heap it is told about, and the returned
  // reference holds it from then on.
  void* block = heap().allocateAligned(sizeof(KtFileRequest), 16);
  return KtFileRequestRef(new (block) KtFileRequest(&heap(), device));
}

KtErrorCode finish(const KtFileRequestRef& r) {
  EXPECT_TRUE(r);
  // A null reference gives -1, so the caller's comparison fails instead of the test crashing on
  // the wait.
  if (!r) return -1;
  // The result of wait says just whether the request completed in time; whether the operation
  // worked is in its status.
  EXPECT_EQ(r->wait(kBound), 0) << "request did not complete";
  return r->getStatus();
}

// The expected byte depends on the position in the file, so data brought from another offset is
// noticed, not just missing data.
bool matches(const void* data, size_t from, size_t n) {
  auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != KtTestTempFolder::expected(from + i)) return false;
  return true;
}

// One storage manager with "/" mounted as a file-stream device over root/data.
class StorageDeviceFileStreamTest : public ::testing::Test {
protected:
  // The native device has 64 handles and 65536-byte blocks, and the stream moves up to 2 blocks
  // per transfer.
  StorageDeviceFileStreamTest()
      : native(temp.path().c_str(), kBlock, 64, &heap(), nullptr), stream(&native, &heap(), 0, 2),
        thread("Storage Device Common Thread", 0), manager(&heap(), false) {
    temp.writeFile("data/big.bin", 300000);
    temp.writeFile("data/unit.bin", 65536);
    temp.writeFile("data/one.bin", 1);
    temp.writeFile("data/dir/a.bin", 10);
    KtStorageDeviceFileStreamParams desc(&heap());
    desc.storageManager = &manager;
    desc.fileStream = &stream;
    // The mount at "/" puts this root in front of its paths, so "/big.bin" reaches data/big.bin in
    // the temporary folder.
    desc.rootPath = "/data/";
    desc.thread = &thread;
    EXPECT_EQ(manager.mount("/", desc, true, false, &mount), 0);
  }
  ~StorageDeviceFileStreamTest() override {
    // This body runs before any member is destroyed, so the mounted device goes while its stream
    // and thread still exist. The live count then shows that the test let go of its requests.
    EXPECT_EQ(manager.unmount(mount), 0);
    EXPECT_EQ(manager.getLiveRequests(), 0u);
  }
  // The cast holds because the constructor mounts a file-stream device here.
  KtStorageDeviceFileStream* device() { return static_cast<KtStorageDeviceFileStream*>(mount->device); }

  // The order matters: native takes temp's path and stream takes native, and destruction runs the
  // other way round.
  KtTestTempFolder temp;
  KtNativeFileDevice native;
  KtFileStream stream;
  KtThread thread;
  KtStorageManager manager;
  KtMountPoint* mount = nullptr;
};

TEST_F(StorageDeviceFileStreamTest, FactoryIsRegisteredForOverlays) {
  KtStorageDeviceFileStreamParams desc(&heap());
  EXPECT_NE(KtStorageDeviceFactory::find("FileStream"), nullptr);
  EXPECT_TRUE(KtStorageDeviceFactory::allowsOverlay(desc));
  desc.thread = nullptr;  // no thread to run on: the factory gives nothing
  EXPECT_EQ(KtStorageDeviceFactory::createDevice(desc), nullptr);
}

TEST_F(StorageDeviceFileStreamTest, ReadRangeCompletesFromTheDeviceThread) {
  std::vector<uint8_t> buffer(300000);
  KtFileRequestRef r;
  // The range covers bytes 1000 to 250999. It starts inside block 0 and ends inside block 3, so
  // neither end falls on a 65536-byte boundary.
  manager.readRange(r, "/big.bin", {buffer.data(), buffer.size()}, 1000, 250000, 0, true);
  ASSERT_EQ(finish(r), 0);
  EXPECT_EQ(r->getBytes(), 250000u);
  EXPECT_TRUE(matches(buffer.data(), 1000, 250000));
  // Checked with no further wait, so a request has to leave the pending list before its waiter
  // wakes.
  EXPECT_EQ(device()->getPendingCount(), 0u);
}

// Transfers started from several threads while the device thread waits on earlier ones (it
// waits without the list's lock): every one is seen, completes once and brings its own bytes.
TEST_F(StorageDeviceFileStreamTest, ReadsStartedFromSeveralThreadsWhileOthersCompleteAllArrive) {
  constexpr int kThreads = 4, kReads = 40;
  std::vector<std::thread> threads;
  // Each thread counts in its own element, which needs no lock; the totals are read after the
  // joins.
  std::vector<int> good(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Four buffers go with the four requests in flight. A buffer is reused after the request
      // that filled it has finished and its bytes have been compared.
      std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(20000));
      KtFileRequestRef inFlight[4];
      // Read i uses slot i % 4 and first finishes read i - 4 from that slot. The 4 extra rounds
      // start nothing and just collect the last reads.
      for (int i = 0; i < kReads + 4; ++i) {
        const int slot = i % 4;
        if (inFlight[slot]) {
          // Works out again where read i - 4 began. For thread 1 at i = 10 that is read 6, at (40
          // + 6) * 997 = 45862. The limit of 280000 leaves room for 20000 bytes within the
          // 300000-byte file.
          const size_t from = size_t((t * kReads + i - 4) * 997 % 280000);
          if (finish(inFlight[slot]) == 0 && inFlight[slot]->getBytes() == 20000 &&
              matches(buffers[size_t(slot)].data(), from, 20000))
            ++good[size_t(t)];
          inFlight[slot].reset();
        }
        if (i >= kReads) continue;
        const size_t from = size_t((t * kReads + i) * 997 % 280000);
        manager.readRange(inFlight[slot], "/big.bin", {buffers[size_t(slot)].data(), 20000}, from, 20000, 0, true);
      }
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[size_t(t)], kReads) << "thread " << t;
  EXPECT_EQ(device()->getPendingCount(), 0u);
}

TEST_F(StorageDeviceFileStreamTest, ReadThatFailsAtOnceIsCompleteOnReturnAndNeverPending) {
  std::vector<uint8_t> buffer(16);
  KtFileRequestRef r = newRequest(device());
  // Goes straight to the device with the test's own request, so that the state right after the
  // call can be seen.
  device()->readRange("missing.bin", {buffer.data(), buffer.size()}, 0, 0, 0, true, r.get());
  // Asked without waiting: an open that fails must complete the request before readRange returns.
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->getStatus(), KtErr::kNotFound);
  EXPECT_EQ(device()->getPendingCount(), 0u);
}

TEST_F(StorageDeviceFileStreamTest, ReadFileAllocatesWholeUnitsOfAtLeastTheGranule) {
  struct Case {
    const char* path;
    uint32_t extra;
    uint64_t allocation, bytes;
  };
  // The manager's granule (65536) is above the transfer unit (32768); one extra byte on an exact
  // multiple takes one more unit.
  const Case cases[] = {{"/unit.bin", 0, 65536, 65536}, {"/unit.bin", 1, 131072, 65536}, {"/one.bin", 0, 65536, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " extra " + std::to_string(c.extra));
    KtStorageBuffer buffer;
    KtFileRequestRef r;
    manager.readFile(r, c.path, &heap(), &buffer, 0, 0, 0, c.extra, 4);
    ASSERT_EQ(finish(r), 0);
    EXPECT_EQ(buffer.size, c.allocation);
    // The byte count is that of the file and leaves out both the extra byte and the rounding.
    EXPECT_EQ(r->getBytes(), c.bytes);
    EXPECT_TRUE(matches(buffer.data, 0, size_t(c.bytes)));
    (void)heap().deallocate(buffer.data);
  }
  // The pointer is a dummy that is never followed. It starts non-null so that the null checked
  // below proves the failed read cleared it.
  KtStorageBuffer buffer{reinterpret_cast<void*>(1), 1};
  KtFileRequestRef r;
  manager.readFile(r, "/missing.bin", &heap(), &buffer, 0, 0, 0, 0, 4);
  EXPECT_EQ(finish(r), KtErr::kNotFound);
  EXPECT_EQ(buffer.data, nullptr);
}

TEST_F(StorageDeviceFileStreamTest, QueriesAnswerAtOnce) {
  // The outputs start at 9 so that values left untouched would show.
  uint64_t size = 9, stored = 9, allocation = 9;
  KtFileRequestRef r;
  manager.getFileSize(r, "/one.bin", &size, &stored, &allocation);
  EXPECT_EQ(finish(r), 0);
  EXPECT_EQ(size, 1u);
  // This is less than the 65536 bytes readFile takes for the same file, because the manager's
  // larger granule plays no part in this query.
  EXPECT_EQ(allocation, 32768u);  // one transfer unit
  manager.getFileSize(r, "/nope.bin", &size, &stored, &allocation);
  EXPECT_EQ(finish(r), KtErr::kNotFound);
  EXPECT_EQ(size + stored + allocation, 0u);
  manager.exists(r, "/dir/a.bin");
  EXPECT_EQ(finish(r), 0);
  KtDirectoryListing listing(&heap());
  manager.listDirectory(r, "/dir/*", listing);
  EXPECT_EQ(finish(r), 0);
  ASSERT_EQ(listing.fileCount(), 1u);
  EXPECT_STREQ(listing.file(0), "a.bin");
  // A directory the device lacks still exists when an overlay already listed entries there.
  KtFileRequestRef direct = newRequest(device());
  // listing is deliberately not cleared first: it still holds a.bin from the query above, and that
  // entry plays the part of the overlay's.
  device()->listDirectory("nodir/*", listing, direct.get());
  EXPECT_EQ(finish(direct), 0);
  // With the listing empty, the same call has nothing to vouch for the directory and reports it
  // missing.
  listing.clear();
  direct = newRequest(device());
  device()->listDirectory("nodir/*", listing, direct.get());
  EXPECT_EQ(finish(direct), KtErr::kNotFound);
}

namespace {
struct Entries final : KtConsolePathEntries {
  std::vector<std::string> names;
  // Directories get a trailing slash, so one list of strings checks names, kinds and order
  // together.
  void add(const char* name, bool directory) override { names.push_back(std::string(name) + (directory ? "/" : "")); }
};
} // namespace

TEST_F(StorageDeviceFileStreamTest, ConsolePathsListDirectoriesThenFiles) {
  KtStorageConsolePathLister lister(manager, &heap());
  Entries entries;
  ASSERT_EQ(lister.list("/*", entries), 0);
  EXPECT_EQ(entries.names, (std::vector<std::string>{"dir/", "big.bin", "one.bin", "unit.bin"}));
  entries.names.clear();
  ASSERT_EQ(lister.list("/dir/*", entries), 0);
  EXPECT_EQ(entries.names, (std::vector<std::string>{"a.bin"}));
  EXPECT_NE(lister.list("/nothing/*", entries), 0);
}

TEST_F(StorageDeviceFileStreamTest, WriteThenOpenReadMoreAndClose) {
  std::vector<uint8_t> data(40000);
  // Uses the same position-based pattern as the temporary files, so that matches() works on what
  // is read back.
  for (size_t i = 0; i < data.size(); ++i) data[i] = KtTestTempFolder::expected(i);
  KtFileRequestRef w;
  // The folder out does not exist yet and is created by the write. 40000 bytes is more than one
  // 32768-byte transfer unit and not a multiple of it.
  manager.writeFile(w, "/out/w.bin", {data.data(), data.size()}, data.size(), 0, true);
  ASSERT_EQ(finish(w), 0);
  EXPECT_EQ(w->getBytes(), data.size());

  std::vector<uint8_t> first(100), next(50);
  // Each step needs its own request, because the next step finds the open file through the request
  // of the one before.
  KtFileRequestRef read = newRequest(device()), more = newRequest(device()), shut = newRequest(device());
  // The false keeps the file open after the read; the reads that pass true have no follow-up.
  device()->readRange("out/w.bin", {first.data(), first.size()}, 0, 100, 0, false, read.get());
  ASSERT_EQ(finish(read), 0);
  device()->readMore(read.get(), {next.data(), next.size()}, 0, 50, false, false, more.get());
  ASSERT_EQ(finish(more), 0);
  // The offset of 0 given to readMore counts from where the first read ended, so these are file
  // bytes 100 to 149.
  EXPECT_TRUE(matches(next.data(), 100, 50));
  // Closes through the latest request of the chain, not the one that opened the file.
  device()->close(more.get(), shut.get());
  EXPECT_EQ(finish(shut), 0);
  EXPECT_EQ(shut->getBytes(), 0u);
  // Both the write and the read chain must have returned their handles for all 64 to be free.
  EXPECT_EQ(native.getFreeHandleCount(), 64u);
}

TEST_F(StorageDeviceFileStreamTest, OperationsOnAnEarlierRequestCheckItsContext) {
  KtFileRequestRef missing = newRequest(device()), close = newRequest(device());
  device()->open("missing.bin", false, 0, missing.get());
  ASSERT_EQ(finish(missing), KtErr::kNotFound);
  device()->close(missing.get(), close.get());  // completes 2 without the file stream
  // The close takes over the status of the open that failed, as there is no file to close.
  EXPECT_EQ(finish(close), KtErr::kNotFound);
  KtFileRequestRef bare = newRequest(device()), r = newRequest(device());
  // Completed by hand, this request never passed through a device operation and carries no
  // context. readMore reports that through its own request, while cancel and setPriority return it
  // directly.
  bare->complete(0, 0);
  std::vector<uint8_t> buffer(8);
  device()->readMore(bare.get(), {buffer.data(), buffer.size()}, 0, 0, true, false, r.get());
  EXPECT_EQ(finish(r), KtErr::kInvalid);
  EXPECT_EQ(device()->cancel(bare.get(), 0), KtErr::kInvalid);
  EXPECT_EQ(device()->setPriority(bare.get(), 1), KtErr::kInvalid);
}

// The fake device holds transfers: a gated one until the gate opens, a "stuck" one until it is
// cancelled, so the tests know exactly what is pending.
class StorageDeviceFileStreamPendingTest : public ::testing::Test {
protected:
  StorageDeviceFileStreamPendingTest() : thread("Storage Device Common Thread", 0), manager(&heap(), false) {}
  ~StorageDeviceFileStreamPendingTest() override {
    // Opens the gate before the unmount, so that gated transfers are not still held there when a
    // test ends early.
    fake.gate.set();
    // mount is null when the test has already unmounted or the mount failed.
    if (mount) {
      EXPECT_EQ(manager.unmount(mount), 0);
    }
  }
  // Tests add their files to fake before calling this. A failed assertion here leaves just this
  // helper, not the test that called it.
  void mountOver(uint32_t blocksPerTransfer) {
    stream = std::make_unique<KtFileStream>(&fake, &heap(), 0, blocksPerTransfer);
    KtStorageDeviceFileStreamParams desc(&heap());
    desc.storageManager = &manager;
    desc.fileStream = stream.get();
    // With an empty root the path "/stuck" reaches the fake device as "stuck", the name the tests
    // registered.
    desc.rootPath = "";
    desc.thread = &thread;
    ASSERT_EQ(manager.mount("/", desc, true, false, &mount), 0);
  }
  KtStorageDeviceFileStream* device() { return static_cast<KtStorageDeviceFileStream*>(mount->device); }
  void read(KtFileRequestRef& r, const std::string& path) {
    // A length of 0 reads to the end of the file, 100 bytes in these tests. The reads share one
    // buffer, so tests check status and byte count but not content.
    manager.readRange(r, ("/" + path).c_str(), {buffer.data(), KtFakeBlockDevice::kBlock}, 0, 0, 0, true);
  }

  std::vector<uint8_t> buffer = std::vector<uint8_t>(KtFakeBlockDevice::kBlock);
  // fake stands above stream and manager so that it is destroyed after them.
  KtFakeBlockDevice fake;
  std::unique_ptr<KtFileStream> stream;
  KtThread thread;
  KtStorageManager manager;
  KtMountPoint* mount = nullptr;
};

TEST_F(StorageDeviceFileStreamPendingTest, MoreTransfersThanOneWaitHoldsAllComplete) {
  constexpr int kCount = 70;
  // Later reads lie nearer the head, so transfers beyond the first 63 pending finish first and
  // must wait for earlier pairs to leave the list.
  for (int i = 0; i < kCount; ++i) fake.add("f" + std::to_string(i), 100, uint32_t(10 * (kCount - i)));
  fake.gated = true;
  mountOver(1);
  std::vector<KtFileRequestRef> requests(kCount);
  for (int i = 0; i < kCount; ++i) read(requests[size_t(i)], "f" + std::to_string(i));
  // The gate is still closed, so nothing can have finished and the count is exact.
  EXPECT_EQ(device()->getPendingCount(), uint32_t(kCount));
  fake.gate.set();
  for (auto& r : requests) {
    EXPECT_EQ(finish(r), 0);
    EXPECT_EQ(r->getBytes(), 100u);
  }
  EXPECT_EQ(device()->getPendingCount(), 0u);
  EXPECT_EQ(fake.attributeQueries, 0);  // no cache root: no attribute query
}

TEST_F(StorageDeviceFileStreamPendingTest, CancelEndsAPendingReadWith85) {
  fake.add("stuck", 100, 0, false, true);
  mountOver(1);
  KtFileRequestRef r;
  read(r, "stuck");
  // Waits until the transfer has really been issued, so the cancel meets a running transfer and
  // not a queued one.
  ASSERT_EQ(fake.issued.wait(kBound), 0);
  // Cancelling is a request, not a result: it answers kPending, and the final status arrives
  // through the request itself.
  EXPECT_EQ(manager.cancel(r.get(), 0), KtErr::kPending);
  EXPECT_EQ(finish(r), KtErr::kCancelled);
  EXPECT_EQ(device()->getPendingCount(), 0u);
}

TEST_F(StorageDeviceFileStreamPendingTest, UnmountCompletesEveryPendingRequestWith85) {
  fake.add("stuck", 100, 0, false, true);
  // These files are ordinary ones; their reads stay pending because the stuck transfer occupies
  // the stream's thread.
  for (int i = 0; i < 3; ++i) fake.add("q" + std::to_string(i), 100, 5);
  mountOver(1);
  std::vector<KtFileRequestRef> requests(4);
  read(requests[0], "stuck");
  ASSERT_EQ(fake.issued.wait(kBound), 0);  // the stream's thread now holds the stuck transfer
  for (int i = 0; i < 3; ++i) read(requests[size_t(i) + 1], "q" + std::to_string(i));
  // One transfer is running and three are queued, so the unmount has to end both kinds.
  EXPECT_EQ(device()->getPendingCount(), 4u);
  ASSERT_EQ(manager.unmount(mount), 0);
  // Keeps the fixture's destructor from unmounting a second time.
  mount = nullptr;
  for (auto& r : requests) {
    EXPECT_TRUE(r->isDone());  // complete when the unmount returns: no waiter hangs
    EXPECT_EQ(r->getStatus(), KtErr::kCancelled);
  }
  // Cancelled requests must not leave files open on the device either.
  EXPECT_EQ(fake.openHandles, 0);
  // The requests outlive their device; releasing them afterwards touches nothing of it.
  for (auto& r : requests) r.reset();
  // The requests count as live until their last reference goes, even though the device is already
  // gone.
  EXPECT_EQ(manager.getLiveRequests(), 0u);
}

} // namespace

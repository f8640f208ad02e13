// The file stream over real temporary files (native device) and over a recording fake device
// for the scheduler's order, cancellation and failure chains.
#include "../kt_test_temp_folder.h"
#include "base/core/memory/kt_memory_system.h"
#include "kt_fake_block_device.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/storage_test_support.h"
#include "storage/stream/kt_file_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using storage_test::kBound;
// Matches the block size handed to the native device below, so whether an offset or length counts
// as aligned in these tests is measured against 65536.
constexpr uint32_t kBlock = 65536;
// Three whole blocks are 196608 bytes, which leaves 3392 bytes in a fourth. A read to the end
// therefore has to finish on a partial block.
constexpr uint32_t kFileSize = 200000;

// Waits for the request and returns its final status. A null request yields -1 instead of being
// dereferenced. If the wait times out, the expectation fails but the status at that moment is
// still returned, so the caller's own check reports as well.
KtErrorCode finish(const KtFileStreamRequestRef& r) {
  EXPECT_TRUE(r);
  if (!r) return -1;
  EXPECT_EQ(r->done.wait(kBound), 0) << "request did not complete";
  return r->getStatus();
}

// The result only points into the vector. The vector must outlive the request and must not be
// resized while a transfer runs.
KtStorageBuffer bufferOf(std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

// Runs the stream over a native device that is rooted in a temporary folder holding one file.
// Members are destroyed in reverse order, so the stream goes before the device it points to and
// the folder goes last.
class FileStreamTest : public ::testing::Test {
protected:
  FileStreamTest() {
    temp.writeFile("f.bin", kFileSize);
    device = std::make_unique<KtNativeFileDevice>(temp.path().c_str(), kBlock, 64, &KtMemorySystem::getDefault(),
                                                  nullptr);
    stream = std::make_unique<KtFileStream>(device.get(), &KtMemorySystem::getDefault(), 0, 2);
  }
  ~FileStreamTest() override {
    // The stream has to end before the handles are counted, because it may still hold some. All 64
    // handles given to the device must then be free, so a test that leaves a kept handle open
    // fails here.
    stream.reset();
    EXPECT_EQ(device->getFreeHandleCount(), 64u);
  }
  // Bytes [from, from + n) of the file match the buffer's first n bytes.
  static bool matches(const std::vector<uint8_t>& buffer, size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (buffer[i] != KtTestTempFolder::expected(from + i)) return false;
    return true;
  }

  KtTestTempFolder temp;
  std::unique_ptr<KtNativeFileDevice> device;
  std::unique_ptr<KtFileStream> stream;
};

TEST_F(FileStreamTest, LengthZeroReadsToTheEndStraightIntoTheBuffer) {
  // 200000 bytes rounded up to whole blocks are 262144, exactly four blocks. The last transfer can
  // therefore be a full block without leaving the buffer, which lets the read go direct.
  std::vector<uint8_t> buffer(4 * kBlock);
  KtFileStreamRequestRef r;
  stream->startRead(r, "f.bin", bufferOf(buffer), 1, 0, 0, true);
  ASSERT_EQ(finish(r), 0);
  EXPECT_TRUE(r->direct);
  EXPECT_EQ(r->transferLength, kFileSize);
  EXPECT_TRUE(matches(buffer, 0, kFileSize));
}

TEST_F(FileStreamTest, UnalignedReadGoesThroughScratchAndSkipsTheLead) {
  std::vector<uint8_t> buffer(150001);
  KtFileStreamRequestRef r;
  // Byte 1000 lies inside block 0 and the range ends at 151001, inside block 2. The device works
  // in whole blocks, so the 1000 leading bytes have to be dropped while copying out of scratch.
  stream->startRead(r, "f.bin", bufferOf(buffer), 0, 1000, 150001, true);
  ASSERT_EQ(finish(r), 0);
  EXPECT_FALSE(r->direct);
  EXPECT_EQ(r->transferLength, 150001u);
  EXPECT_TRUE(matches(buffer, 1000, 150001));
}

TEST_F(FileStreamTest, ReadCutToTheBufferCompletesWith27) {
  std::vector<uint8_t> buffer(1000);
  KtFileStreamRequestRef r;
  stream->startRead(r, "f.bin", bufferOf(buffer), 0, 0, 0, true);
  // Length 0 asks for all 200000 bytes, but only 1000 fit. The status is nonzero and the data is
  // still valid, so a caller must look at transferLength before discarding the buffer.
  ASSERT_EQ(finish(r), KtErr::kWouldGrow);
  EXPECT_EQ(r->transferLength, 1000u);
  EXPECT_TRUE(matches(buffer, 0, 1000));
}

TEST_F(FileStreamTest, ContinuationReadsFollowTheSourceAndStopAtTheEnd) {
  std::vector<uint8_t> first(100), next(50), past(10);
  KtFileStreamRequestRef a, b, c, close;
  // The last argument is false, which keeps the handle open after the read. A continuation needs
  // that handle.
  stream->startRead(a, "f.bin", bufferOf(first), 0, 0, 100, false);
  ASSERT_EQ(finish(a), 0);
  stream->startReadMore(b, a.get(), bufferOf(next), 0, 50, false, false);
  ASSERT_EQ(finish(b), 0);
  // The continuation passed offset 0, which counts from where its source ended: 0 + 100 = 100.
  EXPECT_EQ(b->offset, 100u);
  EXPECT_TRUE(matches(next, 100, 50));
  // Offset 200000 lies beyond the last byte, 199999, so nothing is left to read. That is reported
  // as kOutOfRange and not as a success with zero bytes.
  stream->startReadMore(c, b.get(), bufferOf(past), kFileSize, 0, false, true);
  EXPECT_EQ(finish(c), KtErr::kOutOfRange);
  // The failed continuation did not take the handle away from its finished source, so b can still
  // be closed. Without this close the fixture's handle count would fail.
  stream->startClose(close, b.get());
  EXPECT_EQ(finish(close), 0);
}

TEST_F(FileStreamTest, WritesAndContinuedWritesLandInTheFile) {
  std::vector<uint8_t> data(40000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = KtTestTempFolder::expected(i);
  KtFileStreamRequestRef w, more;
  stream->startWrite(w, "out/w.bin", {data.data(), 32768}, 32768, 0, false);
  ASSERT_EQ(finish(w), 0);
  // Continues right behind the first write without naming an offset: 32768 + 7232 = 40000, the
  // size of the data. The flag true closes the handle, so the file can be read back below.
  stream->startWriteMore(more, w.get(), {data.data() + 32768, 7232}, 7232, true);
  ASSERT_EQ(finish(more), 0);
  std::vector<uint8_t> back(data.size());
  FILE* f = fopen(temp.at("out/w.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fread(back.data(), 1, back.size() + 1, f), data.size());
  fclose(f);
  EXPECT_EQ(back, data);
}

TEST_F(FileStreamTest, StartChecksFailAtOnce) {
  std::vector<uint8_t> buffer(64);
  KtFileStreamRequestRef write, shut;
  // Closes its handle on completion, so later cases can use this request as a source that is
  // already closed.
  stream->startWrite(write, "out/x.bin", bufferOf(buffer), 8, 0, true);
  ASSERT_EQ(finish(write), 0);
  // Each start must fill in a request even when it fails, since the status is read from that
  // request and the start returns no code here.
  struct Case {
    const char* name;
    std::function<void(KtFileStreamRequestRef&)> start;
    KtErrorCode code;
  };
  // Two cases use the same finished write as their source. Continuing it as a write gives
  // kNotAllowed because its handle is closed, while continuing it as a read gives kInvalid, so the
  // wrong kind of source is reported ahead of the closed handle. The unaligned case moves the
  // buffer's start by one byte, and the small one offers 4 bytes for a write of 8.
  const Case cases[] = {
      {"no buffer", [&](auto& r) { stream->startRead(r, "f.bin", {nullptr, 0}, 0, 0, 0, true); }, KtErr::kInvalid},
      {"missing file", [&](auto& r) { stream->startRead(r, "nope.bin", bufferOf(buffer), 0, 0, 0, true); }, KtErr::kNotFound},
      {"unaligned write", [&](auto& r) { stream->startWrite(r, "o.bin", {buffer.data() + 1, 8}, 8, 0, true); }, KtErr::kMissingObject},
      {"small write buffer", [&](auto& r) { stream->startWrite(r, "o.bin", {buffer.data(), 4}, 8, 0, true); }, KtErr::kBufferTooSmall},
      {"source closed", [&](auto& r) { stream->startWriteMore(r, write.get(), bufferOf(buffer), 8, true); }, KtErr::kNotAllowed},
      {"wrong source", [&](auto& r) { stream->startReadMore(r, write.get(), bufferOf(buffer), 0, 0, true, false); },
       KtErr::kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtFileStreamRequestRef r;
    c.start(r);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isDone());  // complete when the start returns
    EXPECT_EQ(r->getStatus(), c.code);
  }
}

TEST_F(FileStreamTest, CancellingAKeptReadClosesItsHandleButAKeptOpenStays) {
  std::vector<uint8_t> buffer(100);
  KtFileStreamRequestRef read, open, close;
  stream->startRead(read, "f.bin", bufferOf(buffer), 0, 0, 100, false);
  ASSERT_EQ(finish(read), 0);
  stream->startOpen(open, "f.bin", false, 0);
  ASSERT_EQ(finish(open), 0);
  EXPECT_EQ(device->getFreeHandleCount(), 62u);
  // The read had already completed, yet cancelling it starts new work because its kept handle has
  // to be closed. kPending means the request must be waited for again, and its status then changes
  // from 0 to kCancelled.
  EXPECT_EQ(stream->cancel(read.get()), KtErr::kPending);
  EXPECT_EQ(finish(read), KtErr::kCancelled);
  // A finished open exists to hold its handle, so cancelling it changes nothing. Of the two
  // handles taken, only the read's has come back: 62 + 1 = 63.
  EXPECT_EQ(stream->cancel(open.get()), 0);
  EXPECT_EQ(device->getFreeHandleCount(), 63u);
  stream->startClose(close, open.get());
  EXPECT_EQ(finish(close), 0);
}

// The fake device holds the first transfer open until the gate is set, so that every other
// request is queued when the thread picks again.
class FileStreamSchedulerTest : public ::testing::Test {
protected:
  // The device is declared before the stream, so it is built first and destroyed last, and the
  // stream's pointer stays valid throughout.
  FileStreamSchedulerTest() : stream(&device, &KtMemorySystem::getDefault(), 0, 4) {}
  // This body runs before the members are destroyed. If an assertion left the test early with a
  // transfer still held at the gate, the stream's thread could not finish while the stream is
  // being torn down.
  ~FileStreamSchedulerTest() override { device.gate.set(); }

  // All requests share this memory, since these tests check order and status and not content.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(16 * KtFakeBlockDevice::kBlock);
  KtFakeBlockDevice device;
  KtFileStream stream;
};

TEST_F(FileStreamSchedulerTest, PicksWritesFirstThenReadsByDistance) {
  // The third argument is the file's position on the device, which the scheduler uses to measure
  // distance.
  device.add("first", 4096, 0);
  device.add("far", 4096, 5000);
  device.add("mid", 4096, 500);
  device.add("near", 4096, 10);
  device.add("w", 0, 9000);
  device.gated = true;
  KtFileStreamRequestRef first, far, mid, near, write;
  stream.startRead(first, "first", {buffer.data(), 4096}, 0, 0, 0, true);
  // Waits until the first transfer has reached the device. Otherwise the thread might make its
  // first pick with several requests queued, and the order would depend on timing.
  ASSERT_EQ(device.issued.wait(kBound), 0);
  // Queued farthest first and with the write last, so serving requests in order of arrival would
  // give a different result from the one expected.
  stream.startRead(far, "far", {buffer.data(), 4096}, 0, 0, 0, true);
  stream.startRead(mid, "mid", {buffer.data(), 4096}, 0, 0, 0, true);
  stream.startRead(near, "near", {buffer.data(), 4096}, 0, 0, 0, true);
  stream.startWrite(write, "w", {buffer.data(), 64}, 64, 0, true);
  device.gate.set();
  for (auto* r : {&first, &far, &mid, &near, &write}) EXPECT_EQ(finish(*r), 0);
  // After "first" the head stands at 1, so the distances are 9, 499 and 4999. The write at 9000
  // goes ahead of the reads despite being farthest away. The reads then follow the distances
  // counted from "first": measured from 9000, "far" would have been the nearest.
  EXPECT_EQ(device.order(), (std::vector<std::string>{"first", "w", "near", "mid", "far"}));
  EXPECT_EQ(device.openHandles, 0);
}

TEST_F(FileStreamSchedulerTest, EqualDistanceBackwardReadWinsOverForward) {
  device.add("first", 4096, 100);
  device.add("ahead", 4096, 111);  // head at 101 after "first": 10 forward
  device.add("behind", 4096, 91);  // 10 backward
  device.gated = true;
  KtFileStreamRequestRef first, ahead, behind;
  stream.startRead(first, "first", {buffer.data(), 4096}, 0, 0, 0, true);
  ASSERT_EQ(device.issued.wait(kBound), 0);
  // The forward read is queued before the backward one, so settling the tie by arrival would put
  // "ahead" first.
  stream.startRead(ahead, "ahead", {buffer.data(), 4096}, 0, 0, 0, true);
  stream.startRead(behind, "behind", {buffer.data(), 4096}, 0, 0, 0, true);
  device.gate.set();
  for (auto* r : {&first, &ahead, &behind}) EXPECT_EQ(finish(*r), 0);
  EXPECT_EQ(device.order(), (std::vector<std::string>{"first", "behind", "ahead"}));
}

TEST_F(FileStreamSchedulerTest, CancelledTransferEndsWith85AndFailedContinuationEndsItsSource) {
  device.add("big", 64 * 4096, 0);
  device.add("stuck", 4096, 50, false, true);
  KtFileStreamRequestRef stuck;
  stream.startRead(stuck, "stuck", {buffer.data(), 4096}, 0, 0, 0, true);
  ASSERT_EQ(device.issued.wait(kBound), 0);
  // kPending says only that the cancellation is under way. The request still has to be waited for,
  // and the buffer stays in use until then.
  EXPECT_EQ(stream.cancel(stuck.get()), KtErr::kPending);
  EXPECT_EQ(finish(stuck), KtErr::kCancelled);
  // A continuation of a pending read that fails takes its source down with it.
  device.gated = true;
  KtFileStreamRequestRef source, more;
  stream.startRead(source, "big", {buffer.data(), buffer.size()}, 0, 0, 0, false);
  ASSERT_EQ(device.issued.wait(kBound), 0);
  // The source is held at the gate, so it is still pending when the continuation is attached. That
  // sets this case apart from a continuation of a finished read, whose source survives the
  // failure.
  stream.startReadMore(more, source.get(), {buffer.data(), buffer.size()}, 0, 0, true, false);
  EXPECT_EQ(stream.cancel(more.get()), KtErr::kPending);
  device.gate.set();
  EXPECT_EQ(finish(more), KtErr::kCancelled);
  EXPECT_EQ(finish(source), KtErr::kCancelled);
  // The source asked to keep its handle, but it ended as cancelled and no close is issued, so the
  // stream itself has to give the handle back.
  EXPECT_EQ(device.openHandles, 0);
}

// The stream polls the device for a while before sleeping on it: a transfer still running when
// polled is waited for, never taken as its result, however long it runs.
TEST(FileStreamPolling, BusyDeviceIsWaitedForAndTheReadCompletes) {
  // Three busy polls end while the stream is still polling. 2^30 of them outlast the polling, so
  // the stream has to go to sleep on the device.
  for (uint32_t busy : {3u, 1u << 30}) {
    SCOPED_TRACE(busy);
    KtFakeBlockDevice device;
    device.busyPolls = busy;
    constexpr uint64_t kSize = 10 * KtFakeBlockDevice::kBlock + 123;
    device.add("f", kSize, 0);
    std::vector<uint8_t> buffer(11 * KtFakeBlockDevice::kBlock);
    {
      // The inner scope ends the stream, and its thread with it, before the device's counters are
      // read.
      KtFileStream stream(&device, &KtMemorySystem::getDefault(), 0, 4);
      KtFileStreamRequestRef r;
      stream.startRead(r, "f", {buffer.data(), buffer.size()}, 0, 0, 0, true);
      ASSERT_EQ(finish(r), 0);
      EXPECT_EQ(r->transferLength, kSize);
    }
    EXPECT_GT(device.polls, 0);
    // Collects the comparison in one flag, so wrong data gives a single failure instead of one for
    // each byte.
    bool same = true;
    for (uint64_t i = 0; i < kSize; ++i) same = same && buffer[i] == KtFakeBlockDevice::plainByte(i);
    EXPECT_TRUE(same);
    EXPECT_EQ(device.openHandles, 0);
  }
}

// Encoded files go through a scratch buffer and the device decodes each chunk from where it put
// the stored data (kLead bytes in) into the caller's buffer, one chunk behind the transfers.
class FileStreamDecodingTest : public ::testing::Test {
protected:
  // The last argument allows one block per chunk, which is what makes the number of decodes equal
  // the request's block count.
  FileStreamDecodingTest() : stream(&device, &KtMemorySystem::getDefault(), 0, 1) {}
  static bool decoded(const std::vector<uint8_t>& buffer, uint64_t from, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (buffer[i] != KtFakeBlockDevice::plainByte(from + i)) return false;
    return true;
  }

  KtFakeBlockDevice device;
  KtFileStream stream;
};

TEST_F(FileStreamDecodingTest, ChunksAreDecodedFromTheScratchDataIntoTheBuffer) {
  constexpr uint32_t kBlock = KtFakeBlockDevice::kBlock;
  struct Case {
    const char* name;
    uint64_t offset, length;
    size_t bufferSize;
    KtErrorCode status;
    uint64_t transferred;
  };
  const uint64_t size = 3 * kBlock + 1000;
  // The file spans four blocks, the last holding 1000 bytes. Starting at the second block leaves 2
  // * kBlock + 1000 bytes. The last case ends 100 bytes into the second block, so a decoded block
  // has to be cut to what the buffer can take.
  const Case cases[] = {
      {"whole file", 0, 0, size, 0, size},
      {"from the second block", kBlock, 0, size, 0, size - kBlock},
      {"cut to the buffer", 0, 0, kBlock + 100, KtErr::kWouldGrow, kBlock + 100},
  };
  device.add("packed", size, 0, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> buffer(c.bufferSize);
    KtFileStreamRequestRef r;
    // The device is shared by all cases and its counter keeps growing, so only the difference
    // belongs to this read.
    const int before = device.decodes;
    stream.startRead(r, "packed", {buffer.data(), buffer.size()}, 0, c.offset, c.length, true);
    EXPECT_EQ(finish(r), c.status);
    // Holds even for the whole file at offset 0: encoded data cannot land in the caller's buffer
    // before it is decoded.
    EXPECT_FALSE(r->direct);
    EXPECT_EQ(r->transferLength, c.transferred);
    EXPECT_EQ(device.decodes - before, int(r->blockCount));  // one decode per one-block chunk
    EXPECT_TRUE(decoded(buffer, c.offset, size_t(c.transferred)));
  }
  EXPECT_EQ(device.openHandles, 0);
}

TEST_F(FileStreamDecodingTest, DecodeErrorEndsTheReadAndClosesItsHandle) {
  device.add("packed", 2 * KtFakeBlockDevice::kBlock, 0, true);
  // The transfer itself succeeds and only the decode step fails. Its code must reach the request
  // unchanged.
  device.decodeError = KtErr::kIoError;
  std::vector<uint8_t> buffer(2 * KtFakeBlockDevice::kBlock);
  KtFileStreamRequestRef r;
  stream.startRead(r, "packed", {buffer.data(), buffer.size()}, 0, 0, 0, true);
  EXPECT_EQ(finish(r), KtErr::kIoError);
  EXPECT_EQ(device.openHandles, 0);
}

TEST_F(FileStreamDecodingTest, UnalignedOffsetOfAnEncodedFileFailsWith14) {
  device.add("packed", 10000, 0, true);
  std::vector<uint8_t> buffer(100);
  KtFileStreamRequestRef r;
  // A plain file can be read from any offset through scratch, but an encoded one must start on a
  // block boundary. Offset 10 is refused within the start call, so the request is checked without
  // waiting.
  stream.startRead(r, "packed", {buffer.data(), buffer.size()}, 0, 10, 0, true);
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->getStatus(), KtErr::kMissingObject);
}

} // namespace

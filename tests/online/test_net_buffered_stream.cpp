// The buffered stream in front of an inner stream that finishes at once or in the background.
#include "online/kt_net_buffered_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An inner stream whose operations finish at once, or (background) only when waited for.
class FakeInner final : public KtStream {
public:
  KtErrorCode wait(uint32_t) override {
    if (!pending) return 0;
    if (holdWaits) return KtErr::kTimedOut;
    pending = false;
    if (pendingRead != nullptr) deliver(pendingRead, pendingLength, *pendingCount);
    pendingRead = nullptr;
    return 0;
  }
  KtErrorCode poll() override { return busy || (pending && holdWaits) ? KtErr::kTimedOut : 0; }
  KtErrorCode writeAsync(const void* data, uint32_t length) override {
    written.push_back(std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length));
    if (!background) return 0;
    pending = true;
    return KtErr::kPending;
  }
  KtErrorCode readAsync(void* data, uint32_t length, uint32_t& count) override {
    ++reads;
    if (!background) {
      deliver(static_cast<uint8_t*>(data), length, count);
      return 0;
    }
    pending = true;
    pendingRead = static_cast<uint8_t*>(data);
    pendingLength = length;
    pendingCount = &count;
    return KtErr::kPending;
  }
  KtErrorCode cancelAsync() override {
    ++cancels;
    pending = false;
    pendingRead = nullptr;
    return 0;
  }
  KtErrorCode flush() override {
    ++flushes;
    return 0;
  }
  KtErrorCode rewind() override {
    ++rewinds;
    return 0;
  }
  KtErrorCode close() override {
    ++closes;
    return 0;
  }
  int isOpen() override { return 1; }
  int isReadable() override { return 1; }
  int isWritable() override { return writable ? 1 : 0; }

  void deliver(uint8_t* data, uint32_t length, uint32_t& count) {
    count = 0;
    while (count < length && source < bytes.size()) data[count++] = bytes[source++];
  }

  std::vector<std::vector<uint8_t>> written;
  std::vector<uint8_t> bytes;  // what reads deliver
  size_t source = 0;
  bool background = false;
  bool holdWaits = false;
  bool busy = false;
  bool writable = true;
  bool pending = false;
  uint8_t* pendingRead = nullptr;
  uint32_t pendingLength = 0;
  uint32_t* pendingCount = nullptr;
  int flushes = 0, rewinds = 0, closes = 0, cancels = 0, reads = 0;
};

class BufferedStream : public ::testing::Test {
protected:
  FakeInner inner;
  uint8_t buffer[256];
  KtNetBufferedStream stream{&inner, buffer, sizeof(buffer)};
};

TEST_F(BufferedStream, SmallWritesAreHeldUntilOneNoLongerFits) {
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(stream.writeAsync(&i, 4), 0);
  EXPECT_TRUE(inner.written.empty());
  EXPECT_EQ(stream.tell(), 256u);
  const uint32_t last = 64;
  ASSERT_EQ(stream.writeAsync(&last, 4), 0);
  ASSERT_EQ(inner.written.size(), 1u) << "the held bytes go first";
  EXPECT_EQ(inner.written[0].size(), 256u);
  EXPECT_EQ(inner.written[0][4], 1);
  EXPECT_EQ(stream.tell(), 4u) << "and the new write is held";
  ASSERT_EQ(stream.flush(), 0);
  ASSERT_EQ(inner.written.size(), 2u);
  EXPECT_EQ(inner.written[1][0], 64);
  EXPECT_EQ(inner.flushes, 1);
}

TEST_F(BufferedStream, AWriteWhileOneIsPendingAnswers16AndHoldsNothing) {
  inner.background = true;
  std::vector<uint8_t> full(256, 7);
  ASSERT_EQ(stream.writeAsync(full.data(), 256), 0);
  const uint32_t more = 0x11223344;
  EXPECT_EQ(stream.writeAsync(&more, 4), KtErr::kPending);
  EXPECT_EQ(stream.tell(), 0u);
  const uint32_t refused = 5;
  EXPECT_EQ(stream.writeAsync(&refused, 4), KtErr::kBusy);
  EXPECT_EQ(stream.tell(), 0u);
  EXPECT_EQ(stream.flush(), KtErr::kBusy);
  ASSERT_EQ(stream.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(stream.tell(), 4u) << "the remembered write is held once the inner one is done";
  EXPECT_EQ(stream.finish(), 0);
  ASSERT_EQ(inner.written.size(), 2u);
  EXPECT_EQ(inner.written[1], std::vector<uint8_t>({0x44, 0x33, 0x22, 0x11}));
}

TEST_F(BufferedStream, ABusyInnerStreamOrAnUnfinishedWaitKeepsTheOperation) {
  inner.busy = true;
  const uint32_t word = 1;
  EXPECT_EQ(stream.writeAsync(&word, 4), KtErr::kBusy);
  inner.busy = false;
  inner.background = true;
  inner.holdWaits = true;
  std::vector<uint8_t> large(300, 1);
  EXPECT_EQ(stream.writeAsync(large.data(), 300), KtErr::kPending) << "larger than the buffer: handed on as it is";
  EXPECT_EQ(inner.written[0].size(), 300u);
  EXPECT_EQ(stream.wait(10), KtErr::kTimedOut);
  EXPECT_EQ(stream.rewind(), KtErr::kPending) << "rewinding cancels the pending write";
  EXPECT_EQ(inner.cancels, 1);
  EXPECT_EQ(stream.rewind(), 0);
  EXPECT_EQ(inner.rewinds, 1);
}

TEST_F(BufferedStream, FlushWithNothingHeldOnlyFlushesTheInnerStream) {
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(inner.flushes, 1);
  EXPECT_TRUE(inner.written.empty());
}

TEST_F(BufferedStream, AnInnerStreamThatIsNotWritableIsNeverFlushed) {
  const uint32_t word = 1;
  ASSERT_EQ(stream.writeAsync(&word, 4), 0);
  inner.writable = false;
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(inner.flushes, 0);
  EXPECT_TRUE(inner.written.empty());
  EXPECT_EQ(stream.tell(), 4u);
}

TEST_F(BufferedStream, ReadsAreServedFromTheBufferAndRefilledAsNeeded) {
  for (int i = 0; i < 600; ++i) inner.bytes.push_back(static_cast<uint8_t>(i));
  uint8_t out[300];
  ASSERT_EQ(stream.readExactAsync(out, 10), 0);
  EXPECT_EQ(out[9], 9);
  EXPECT_EQ(stream.tell(), 246u) << "the rest of one refill is held";
  ASSERT_EQ(stream.readExactAsync(out, 300), 0) << "held bytes, then straight into the caller's memory";
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[299], static_cast<uint8_t>(309));
  uint32_t count = 0;
  ASSERT_EQ(stream.readAsync(out, 300, count), 0);
  EXPECT_EQ(count, 290u) << "the inner stream ended";
  EXPECT_EQ(stream.readExactAsync(out, 4), KtErr::kOverflow);
}

TEST_F(BufferedStream, APendingReadFinishesInWaitWithItsCount) {
  for (int i = 0; i < 20; ++i) inner.bytes.push_back(static_cast<uint8_t>(100 + i));
  inner.background = true;
  uint8_t out[8] = {};
  uint32_t count = 0;
  ASSERT_EQ(stream.readAsync(out, 8, count), KtErr::kPending);
  uint8_t other[4];
  EXPECT_EQ(stream.readExactAsync(other, 4), KtErr::kBusy);
  ASSERT_EQ(stream.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(out[7], 107);
  EXPECT_EQ(stream.tell(), 12u);
}

TEST_F(BufferedStream, BlockingOperationsAreNotOffered) {
  uint8_t byte = 0;
  uint32_t count = 9;
  EXPECT_EQ(stream.readExact(&byte, 1), KtErr::kNotSupported);
  EXPECT_EQ(stream.read(&byte, 1, count), KtErr::kNotSupported);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream.readByte(byte), KtErr::kNotSupported);
  EXPECT_EQ(stream.write(&byte, 1), KtErr::kNotSupported);
  EXPECT_EQ(stream.writeByte(1), KtErr::kNotSupported);
  EXPECT_EQ(stream.skip(1), KtErr::kNotSupported);
  EXPECT_EQ(stream.copyFrom(inner, 1), KtErr::kNotSupported);
  EXPECT_EQ(stream.copyFromAsync(inner, 1), KtErr::kNotSupported);
  EXPECT_EQ(stream.writeAsync(nullptr, 1), KtErr::kInvalid);
  EXPECT_EQ(stream.writeAsync(&byte, 0), KtErr::kInvalid);
  EXPECT_EQ(stream.getSize(), 256u);
  EXPECT_EQ(stream.isSeekable(), 0);
  EXPECT_EQ(stream.close(), 0);
  EXPECT_EQ(inner.closes, 1);
}

} // namespace

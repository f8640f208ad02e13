// The I/O thread with the stdio reader and writer over real files.
#include "../kt_test_temp_folder.h"
#include "base/sync/kt_signal.h"
#include "storage/io/kt_async_file_reader.h"
#include "storage/io/kt_async_file_writer.h"
#include "storage/io/kt_async_io_thread.h"
#include "storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using storage_test::kBound;  // every wait of these tests ends well within this

// The file holds the (i * 7) & 0xFF pattern, so the first and last byte read show which offsets
// were served, not just how many bytes came.
TEST(AsyncFileReader, ReadsRangesAndCutsAtTheEnd) {
  KtTestTempFolder temp;
  temp.writeFile("r.bin", 1000);
  KtAsyncFileReader reader(&KtNoRetryHandler::instance(), 20);
  ASSERT_EQ(reader.open(temp.at("r.bin").c_str(), 0), 0);
  // A second open of an open reader is refused and leaves the first one in use: the size and the
  // reads below still work.
  EXPECT_EQ(reader.open(temp.at("r.bin").c_str(), 0), KtErr::kAlreadyStarted);
  uint64_t size = 0;
  ASSERT_EQ(reader.getSize(&size), 0);
  EXPECT_EQ(size, 1000u);

  // The filler must differ from the bytes checked: expected(100) is 700 & 0xFF = 188 and
  // expected(299) is 2093 & 0xFF = 45, while 0xEE is 238. A read that stored nothing would show.
  std::vector<unsigned char> buffer(2000, 0xEE);
  uint32_t got = 0;
  ASSERT_EQ(reader.readAsync(buffer.data(), 100, 200, &got, nullptr), 0);
  // A 0 from wait says that the read has ended, not that it went well; the outcome is in
  // getStatus. FileThatShrankGives5 has a wait of 0 followed by an error status.
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), 0);
  EXPECT_EQ(got, 200u);
  EXPECT_EQ(buffer[0], KtTestTempFolder::expected(100));
  EXPECT_EQ(buffer[199], KtTestTempFolder::expected(299));

  // Past the end: the bytes up to the end count as the whole read.
  ASSERT_EQ(reader.readAsync(buffer.data(), 900, 1000, &got, nullptr), 0);
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), 0);
  EXPECT_EQ(got, 100u);
  // With no read in flight poll gives 0; PollSeesAReadInFlight has the other answer, kTimedOut.
  EXPECT_EQ(reader.poll(), 0);
  EXPECT_EQ(reader.close(), 0);
  EXPECT_EQ(reader.readAsync(buffer.data(), 0, 10, &got, nullptr), KtErr::kNotAllowed);
  EXPECT_EQ(reader.close(), KtErr::kNotAllowed);
}

TEST(AsyncFileReader, OpenFailuresAreMapped) {
  KtAsyncFileReader reader(nullptr, 20);
  EXPECT_EQ(reader.open("/nonexistent/kt/file.bin", 0), KtErr::kNotFound);
  EXPECT_FALSE(reader.isOpen());
  const std::string tooLong(1100, 'x');
  EXPECT_EQ(reader.open(tooLong.c_str(), 0), KtErr::kNameTooLong);
}

// A read that comes up short of the size the file had at open is an error, unlike a request that
// reaches past the end. The count is still filled in: 1000 of the 4096 bytes asked for.
TEST(AsyncFileReader, FileThatShrankGives5) {
  KtTestTempFolder temp;
  temp.writeFile("s.bin", 4096);
  KtAsyncFileReader reader(nullptr, 20);
  ASSERT_EQ(reader.open(temp.at("s.bin").c_str(), 0), 0);
  // The cut has to follow the open. Done before it, the reader would open a 1000-byte file and the
  // read would be an ordinary one past the end.
  ASSERT_EQ(truncate(temp.at("s.bin").c_str(), 1000), 0);
  std::vector<unsigned char> buffer(4096);
  uint32_t got = 0;
  ASSERT_EQ(reader.readAsync(buffer.data(), 0, 4096, &got, nullptr), 0);
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), KtErr::kIoError);
  EXPECT_EQ(got, 1000u);
}

TEST(AsyncFileReader, ReadsPastFourGiBInASparseFile) {
  KtTestTempFolder temp;
  // This is 5368721465. Its low 32 bits are 1073754169, an offset inside the hole before the
  // marker.
  const uint64_t offset = (5ull << 30) + 12345;  // beyond 32 bits
  const std::string path = temp.at("sparse.bin");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(fseeko(f, static_cast<off_t>(offset), SEEK_SET), 0);
  // The array has 9 bytes with its terminating null, which is written and read back too, so the
  // buffer can be compared as a string.
  const char marker[] = "far away";
  fwrite(marker, 1, sizeof(marker), f);
  // The same offset cut to 32 bits holds zeros: a wrong seek shows.
  fclose(f);
  KtAsyncFileReader reader(nullptr, 20);
  ASSERT_EQ(reader.open(path.c_str(), 0), 0);
  uint64_t size = 0;
  ASSERT_EQ(reader.getSize(&size), 0);
  EXPECT_EQ(size, offset + sizeof(marker));
  char buffer[sizeof(marker)] = {};
  uint32_t got = 0;
  ASSERT_EQ(reader.readAsync(buffer, offset, sizeof(marker), &got, nullptr), 0);
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), 0);
  EXPECT_STREQ(buffer, marker);
}

// Holds the I/O thread inside a callback until released.
struct Blocker {
  // Set from the I/O thread. Once a test has seen it, that thread is known to be busy in the
  // callback and takes no further request.
  KtSignal entered{false, false};
  KtSignal release{false, false};
  // A request carries a plain function pointer and a context, so the callback is static and finds
  // its Blocker through the context. The Blocker has to outlive the request.
  static void callback(int64_t, void*, void* context) {
    auto* self = static_cast<Blocker*>(context);
    self->entered.set();
    (void)self->release.wait(kBound);
  }
};

TEST(AsyncIoThread, SixteenthWaitingRequestIsRefused) {
  KtTestTempFolder temp;
  temp.writeFile("q.bin", 64);
  FILE* f = fopen(temp.at("q.bin").c_str(), "rb");
  Blocker blocker;
  char byte = 0;
  KtAsyncIoRequest hold{f, KtAsyncIoRequest::kRead, &byte, 1, 0, &blocker, &Blocker::callback};
  KtAsyncIoThread& io = KtAsyncIoThread::instance();
  ASSERT_EQ(io.submit(hold), 0);
  // Without this wait the first request might still sit in the ring and take one of the places
  // counted below.
  ASSERT_EQ(blocker.entered.wait(kBound), 0);
  KtAsyncIoRequest dropped;  // kind 0: taken and dropped without a callback
  // The loop queues kMaxWaiting - 1 requests, which leaves one place for the request that signals
  // the drain. With that one the ring is full.
  for (uint32_t i = 0; i + 1 < KtAsyncIoThread::kMaxWaiting; ++i) ASSERT_EQ(io.submit(dropped), 0);
  // The last one tells when the ring has drained.
  KtSignal drained{false, false};
  KtAsyncIoRequest last{f, KtAsyncIoRequest::kRead, &byte, 1, 0, &drained,
                        [](int64_t, void*, void* s) { (void)static_cast<KtSignal*>(s)->set(); }};
  ASSERT_EQ(io.submit(last), 0);
  KtAsyncFileReader reader(nullptr, 20);
  ASSERT_EQ(reader.open(temp.at("q.bin").c_str(), 0), 0);
  char buffer[64];
  uint32_t got = 0;
  // The refusal is both returned and kept as the reader's status, and the reader stays open: the
  // same call succeeds once the ring has drained.
  EXPECT_EQ(reader.readAsync(buffer, 0, 64, &got, nullptr), KtErr::kNoMemory);
  EXPECT_EQ(reader.wait(0), 0);  // nothing queued, nothing to wait for
  EXPECT_EQ(reader.getStatus(), KtErr::kNoMemory);
  blocker.release.set();
  ASSERT_EQ(drained.wait(kBound), 0);
  ASSERT_EQ(reader.readAsync(buffer, 0, 64, &got, nullptr), 0);
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(got, 64u);
  // The queued requests read through f, so it is closed after drained has shown that the last of
  // them ran.
  fclose(f);
}

TEST(AsyncIoThread, PollSeesAReadInFlight) {
  KtTestTempFolder temp;
  temp.writeFile("p.bin", 64);
  FILE* f = fopen(temp.at("p.bin").c_str(), "rb");
  Blocker blocker;
  char byte = 0;
  // Holding the thread here makes the pending state certain: the reader's request has to queue
  // behind this one and cannot finish before release is set.
  ASSERT_EQ(KtAsyncIoThread::instance().submit({f, KtAsyncIoRequest::kRead, &byte, 1, 0, &blocker, &Blocker::callback}), 0);
  ASSERT_EQ(blocker.entered.wait(kBound), 0);
  KtAsyncFileReader reader(nullptr, 20);
  ASSERT_EQ(reader.open(temp.at("p.bin").c_str(), 0), 0);
  char buffer[64];
  uint32_t got = 0;
  ASSERT_EQ(reader.readAsync(buffer, 0, 64, &got, nullptr), 0);
  // An unfinished read is kTimedOut for poll and kPending for getStatus. A reader takes one read
  // at a time, so a second one is refused until the first has ended.
  EXPECT_EQ(reader.poll(), KtErr::kTimedOut);
  EXPECT_EQ(reader.getStatus(), KtErr::kPending);
  EXPECT_EQ(reader.readAsync(buffer, 0, 64, &got, nullptr), KtErr::kAlreadyStarted);
  blocker.release.set();
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), 0);
  fclose(f);
}

// Answers 1 once for a read completion, then accepts; counts what it was asked.
struct RetryOnce : KtIFileRetryHandler {
  // Returning 1 asks for the step to be repeated, 0 accepts the result as it is. The call is
  // recorded before the decision, so repeated steps appear in the list as well.
  int onFileResult(KtErrorCode error, KtFileOperation operation, const char*, uint32_t, KtWaitable* const*,
                   int) override {
    calls.push_back({static_cast<int>(operation), error});
    if (operation == KtFileOperation::kReadCompletion && !retried) {
      retried = true;
      return 1;
    }
    return 0;
  }
  std::vector<std::pair<int, int>> calls;
  // Limits the handler to one repeat. Set to true beforehand, it makes the handler accept
  // everything from the start.
  bool retried = false;
};

TEST(AsyncFileReader, RetryHandlerRepeatsTheRead) {
  KtTestTempFolder temp;
  temp.writeFile("t.bin", 100);
  RetryOnce handler;
  KtAsyncFileReader reader(&handler, 1);
  ASSERT_EQ(reader.open(temp.at("t.bin").c_str(), 0), 0);
  char buffer[100];
  uint32_t got = 0;
  ASSERT_EQ(reader.readAsync(buffer, 0, 100, &got, nullptr), 0);
  // The wait covers the repeated read too: it returns after the second completion, when all five
  // calls are recorded.
  ASSERT_EQ(reader.wait(kBound), 0);
  EXPECT_EQ(reader.getStatus(), 0);
  // open, issue, completion (retry), issue, completion.
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(handler.calls, expected);

  RetryOnce none;
  none.retried = true;
  KtAsyncFileReader once(&none, 1);
  ASSERT_EQ(once.open(temp.at("t.bin").c_str(), 0), 0);
  ASSERT_EQ(once.readAsync(buffer, 0, 100, &got, nullptr), 0);
  ASSERT_EQ(once.wait(kBound), 0);
  EXPECT_EQ(none.calls.size(), 3u);  // each step once
}

// A file that cannot be opened gives the same empty string as an empty one. The int c keeps a 0xFF
// byte apart from EOF.
std::string contents(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  for (int c; f && (c = fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  if (f) fclose(f);
  return text;
}

TEST(AsyncFileWriter, TruncatesOrAppends) {
  KtTestTempFolder temp;
  const std::string path = temp.at("w.txt");
  temp.writeText("w.txt", "old contents");
  uint32_t written = 0;
  {
    KtAsyncFileWriter writer(nullptr, 20);
    // Mode 2 empties an existing file. Without that, five bytes at offset 0 would leave
    // "helloontents".
    ASSERT_EQ(writer.open(path.c_str(), 2), 0);
    ASSERT_EQ(writer.write("hello", 0, 5, &written), 0);
    ASSERT_EQ(writer.wait(kBound), 0);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(writer.close(), 0);
  }
  EXPECT_EQ(contents(path), "hello");
  {
    // This writer is not closed by hand: the check after the block relies on the wait and the
    // destructor for the bytes to be in the file.
    KtAsyncFileWriter writer(nullptr, 20);
    ASSERT_EQ(writer.open(path.c_str(), 1), 0);
    ASSERT_EQ(writer.write(" world", 0, 6, &written), 0);  // offset ignored when appending
    ASSERT_EQ(writer.wait(kBound), 0);
  }
  EXPECT_EQ(contents(path), "hello world");
  KtAsyncFileWriter closed(nullptr, 20);
  EXPECT_EQ(closed.write("x", 0, 1, &written), KtErr::kNotAllowed);
  EXPECT_EQ(closed.close(), KtErr::kNotAllowed);
  // Opening for writing does not create the folders on the way.
  EXPECT_EQ(closed.open((temp.path() + "/no/such/dir/f").c_str(), 2), KtErr::kNotFound);
}

} // namespace

// Files found in the documents folder, then the resources folder; memory streams' bounds.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_file.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/io/kt_temp_folders.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

using FileTest = KtTempFolders;

// The same path is opened twice, once with only the resources copy on disk and once after a
// documents copy is added. The second open must find the documents copy, which shows that this
// folder is searched first.
TEST_F(FileTest, OpensFromDocumentsFirstThenResources) {
  writeFile(resources, "a/b.xml", "resource");
  {
    KtFile file;
    // The leading slash and the backslashes still lead to a/b.xml, so callers may pass either
    // separator.
    ASSERT_EQ(file.open("/\\a\\b.xml", 0), 0);
    char text[16] = {};
    uint32_t count = 0;
    // Asking for 16 bytes of an 8-byte file is a success for read(): it returns 0 and count holds
    // 8. Callers must use count, not the size they asked for.
    EXPECT_EQ(file.read(text, sizeof(text), count), 0);
    EXPECT_EQ(std::string(text, count), "resource");
  }
  writeFile(documents, "a/b.xml", "documents");
  KtFile file;
  ASSERT_EQ(file.open("/\\a\\b.xml", 0), 0);
  // "documents" has 9 letters and "resource" has 8, so the size alone already tells which copy was
  // opened.
  EXPECT_EQ(file.getSize(), 9u);
  char text[16] = {};
  EXPECT_EQ(file.readExact(text, 9), 0);
  EXPECT_STREQ(text, "documents");
  EXPECT_EQ(file.tell(), 9u);
  // readExact() treats the end of the file as an error, where read() would only give a smaller
  // count.
  EXPECT_EQ(file.readExact(text, 1), KtErr::kOverflow) << "short read";
}

TEST_F(FileTest, WriteModeCreatesInDocuments) {
  KtFile file;
  ASSERT_EQ(file.open("out/../new.bin", KtFile::kModeWrite), KtErr::kIoError) << "folders are not created";
  // The failed open leaves the object closed, so the same KtFile can be opened again at once.
  ASSERT_EQ(file.open("new.bin", KtFile::kModeWrite), 0);
  EXPECT_EQ(file.isWritable(), 1);
  EXPECT_EQ(file.getSize(), 0u);
  EXPECT_EQ(file.write("hello", 5), 0);
  // The refused open keeps the current file: the close() that follows still succeeds.
  EXPECT_EQ(file.open("new.bin", 0), KtErr::kIoError) << "already open";
  EXPECT_EQ(file.close(), 0);
  ASSERT_EQ(file.open("new.bin", 0), 0);
  EXPECT_EQ(file.isWritable(), 0);
  EXPECT_EQ(file.getSize(), 5u);
  // Skipping 2 of "hello" leaves the position on the first 'l'. The byte read then moves it to 3,
  // so the rewind has something to undo.
  EXPECT_EQ(file.skip(2), 0);
  uint8_t c = 0;
  EXPECT_EQ(file.readByte(c), 0);
  EXPECT_EQ(c, 'l');
  EXPECT_EQ(file.rewind(), 0);
  EXPECT_EQ(file.tell(), 0u);
}

TEST_F(FileTest, ClosedFileFails) {
  KtFile file;
  KtErrorScope scope;
  // tell() has no separate error result. On a closed file it answers 5, which could also be a real
  // position, so the caller has to look at the error scope to know that it failed.
  EXPECT_EQ(file.tell(), 5u);
  EXPECT_EQ(scope.code, KtErr::kIoError);
  char buffer[4];
  // Starts at 7 so that the later check for 0 proves that read() sets count even when it fails.
  uint32_t count = 7;
  EXPECT_EQ(file.read(buffer, 4, count), KtErr::kIoError);
  EXPECT_EQ(count, 0u);
  // On a closed file readExact() answers kOverflow while read() answers kIoError, so code that
  // tells the two apart must know which call it made.
  EXPECT_EQ(file.readExact(buffer, 4), KtErr::kOverflow);
  EXPECT_EQ(file.write(buffer, 4), KtErr::kIoError);
  EXPECT_EQ(file.close(), KtErr::kIoError);
  EXPECT_EQ(file.open("", 0), KtErr::kIoError);
  EXPECT_EQ(file.open(nullptr, 0), KtErr::kIoError);
  EXPECT_EQ(file.open("missing.txt", 0), KtErr::kIoError);
  EXPECT_EQ(file.open(std::string(1100, 'x').c_str(), 0), KtErr::kIoError) << "a cut path is refused";
}

TEST_F(FileTest, CopyFromStreamsInChunks) {
  std::string data(3000, 0);
  // The values run 0, 7, 14 and so on, and repeat only after 256 bytes, so data shifted by less
  // than that shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  KtMemoryReadStream source(data.data(), static_cast<uint32_t>(data.size()));
  KtFile file;
  ASSERT_EQ(file.open("copy.bin", KtFile::kModeWrite), 0);
  EXPECT_EQ(file.copyFrom(source, 3000), 0);
  EXPECT_EQ(file.tell(), 3000u);
  EXPECT_EQ(file.copyFrom(source, 1), KtErr::kOverflow) << "source exhausted";
  // The file has to be closed first, because open() refuses an object that is already open.
  EXPECT_EQ(file.close(), 0);
  ASSERT_EQ(file.open("copy.bin", 0), 0);
  std::string back(3000, 0);
  EXPECT_EQ(file.readExact(back.data(), 3000), 0);
  EXPECT_EQ(back, data);
}

TEST_F(FileTest, LoadFilePadsWithZeros) {
  writeFile(documents, "ten.txt", "0123456789");
  // Index 0 makes the pool refuse the first allocation, until failAt() changes that below.
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  {
    // The stream lives in an inner block so that its destructor has run before the last count of
    // live blocks.
    KtMemoryBufferStream stream(&pool);
    EXPECT_EQ(stream.loadFile("ten.txt", 1), KtErr::kNoMemory);
    EXPECT_EQ(stream.isOpen(), 0) << "unchanged after a refused allocation";
    EXPECT_EQ(stream.loadFile("none.txt", 1), KtErr::kIoError);
    pool.failAt(KtFailingPool::kNever);
    ASSERT_EQ(stream.loadFile("ten.txt", 1), 0);
    // 10 bytes of text plus 1 byte of padding give 11. The padding counts in getSize(), and the
    // zero at index 10 lets the data be used as a C string.
    EXPECT_EQ(stream.getSize(), 11u);
    EXPECT_EQ(static_cast<const char*>(stream.getData())[10], 0);
    EXPECT_STREQ(static_cast<const char*>(stream.getData()), "0123456789");
    EXPECT_EQ(stream.loadFile("ten.txt", 1), KtErr::kAlreadyExists) << "a held buffer is not lost";
    EXPECT_EQ(pool.liveBlocks(), 1u);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u) << "destruction gives the buffer back";
}

// The defaults of the interface: data operations are not implemented.
TEST(StreamTest, BaseAnswersNotImplemented) {
  KtStream stream;
  char buffer[2];
  // Both count and request start with nonzero values, so the zeros checked later must have been
  // written by the failing calls.
  uint32_t count = 9;
  EXPECT_EQ(stream.read(buffer, 2, count), KtErr::kNotImplemented);
  EXPECT_EQ(count, 0u);
  uint8_t byte = 0;
  uint32_t request = 5;
  // A kind without read answers 78 from every read built on it, even for zero bytes.
  const std::pair<const char*, KtErrorCode> reads[] = {
      {"readExact", stream.readExact(buffer, 2)},
      {"readExact 0", stream.readExact(buffer, 0)},
      {"readByte", stream.readByte(byte)},
      {"readExactAsync", stream.readExactAsync(buffer, 2)},
      {"readAsync", stream.readAsync(buffer, 0, request)},
  };
  // The calls already ran, in order, while the table was built; this loop only compares their
  // results.
  for (const auto& [name, code] : reads) EXPECT_EQ(code, KtErr::kNotImplemented) << name;
  EXPECT_EQ(request, 0u);
  EXPECT_EQ(stream.write(buffer, 2), KtErr::kNotImplemented);
  EXPECT_EQ(stream.copyFrom(stream, 2), KtErr::kNotImplemented);
  EXPECT_EQ(stream.skip(1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.rewind(), KtErr::kNotImplemented);
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(stream.close(), 0);
  // With nothing in progress the wait returns at once, even with no time limit.
  EXPECT_EQ(stream.wait(KtWaitable::kForever), 0);
  KtWaitHandle handle;
  stream.getWaitHandle(handle);
  EXPECT_EQ(handle.kind, KtWaitHandle::kNone);
  EXPECT_EQ(stream.getSize(), 0u);
  EXPECT_EQ(stream.isReadable(), 0);
}

TEST(MemoryStreamTest, ShortReadCopiesWhatIsLeft) {
  const char data[] = "0123456789";
  KtMemoryReadStream stream(data, 10);
  ASSERT_EQ(stream.skip(6), 0);
  char out[10] = {};
  // Only 4 bytes are left after the skip. They are copied and the position moves to the end
  // although the call fails, so a failed readExact() does not leave the buffer or the position as
  // they were.
  EXPECT_EQ(stream.readExact(out, 10), KtErr::kOverflow);
  EXPECT_EQ(std::string(out, 4), "6789");
  EXPECT_EQ(stream.tell(), 10u);
  EXPECT_EQ(stream.getRemaining(), 0u);
}

TEST(MemoryStreamTest, SkipStaysInside) {
  const char data[] = "0123456789";
  KtMemoryReadStream stream(data, 10);
  ASSERT_EQ(stream.skip(5), 0);
  EXPECT_EQ(stream.skip(-2), 0);
  EXPECT_EQ(stream.tell(), 3u);
  // The pointer lies inside the caller's own array: the stream reads in place, so the array must
  // outlive it.
  EXPECT_EQ(static_cast<const char*>(stream.getCurrentPointer()), data + 3);
  EXPECT_EQ(stream.rewind(), 0);
  EXPECT_EQ(stream.skip(-1), KtErr::kIoError);
  EXPECT_EQ(stream.tell(), 0u);
  EXPECT_EQ(stream.skip(11), KtErr::kIoError);
  // The position just past the last byte is valid, so 10 is accepted where 11 was refused.
  EXPECT_EQ(stream.skip(10), 0);
  // INT64_MIN has no positive counterpart in 64 bits, so a bounds check that negates the offset
  // would overflow here.
  EXPECT_EQ(stream.skip(INT64_MIN), KtErr::kIoError);
  EXPECT_EQ(stream.write("x", 1), KtErr::kIoError);
  EXPECT_EQ(stream.close(), 0);
  EXPECT_EQ(stream.isOpen(), 0);
  EXPECT_EQ(stream.getSize(), 0u);
}

TEST(MemoryStreamTest, WriteStreamRefusesWhatDoesNotFit) {
  uint8_t buffer[8] = {};
  KtMemoryWriteStream stream(buffer, sizeof(buffer));
  EXPECT_EQ(stream.write("abcde", 5), 0);
  EXPECT_EQ(stream.write("fgh", 3), 0);
  // 5 and 3 bytes fill the buffer of 8 exactly. One more is refused whole, and the position stays
  // at 8.
  EXPECT_EQ(stream.write("i", 1), KtErr::kOverflow);
  EXPECT_EQ(stream.writeByte('i'), KtErr::kOverflow);
  EXPECT_EQ(stream.tell(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "abcdefgh");
  EXPECT_EQ(stream.isWritable(), 1);
  EXPECT_EQ(stream.getSize(), 8u);
}

// A source whose asynchronous read stays in progress until it is told to finish.
class SlowSource : public KtMemoryReadStream {
public:
  using KtMemoryReadStream::KtMemoryReadStream;
  // The bytes are copied at once but the answer is pending, so the test decides through done when
  // the read counts as finished.
  KtErrorCode readExactAsync(void* buffer, uint32_t length) override {
    (void)readExact(buffer, length);
    return KtErr::kPending;
  }
  KtErrorCode poll() override { return done ? KtErr::kOk : KtErr::kPending; }
  KtErrorCode completeAsync() override { return 0; }
  bool done = false;
};

TEST(MemoryStreamTest, CopyFromAsyncStaysPendingUntilPolled) {
  SlowSource source("wxyz", 4);
  uint8_t buffer[4] = {};
  KtMemoryWriteStream stream(buffer, sizeof(buffer));
  // The refusal must come before the source is read: the next copy still gets all four letters.
  EXPECT_EQ(stream.copyFromAsync(source, 5), KtErr::kOverflow);
  EXPECT_EQ(stream.copyFromAsync(source, 4), KtErr::kPending);
  // The position moves when the copy starts, not when it completes.
  EXPECT_EQ(stream.tell(), 4u);
  // The write stream's poll() follows the source's state, so it stays pending until done is set.
  EXPECT_EQ(stream.poll(), KtErr::kPending);
  source.done = true;
  EXPECT_EQ(stream.poll(), 0);
  EXPECT_EQ(stream.completeAsync(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "wxyz");
}

TEST(MemoryStreamTest, CopyFromFailureLeavesPosition) {
  KtMemoryReadStream source("ab", 2);
  uint8_t buffer[8] = {};
  KtMemoryWriteStream stream(buffer, sizeof(buffer));
  // 3 bytes would fit in the buffer of 8, so the overflow comes from the source, which holds 2.
  // The target's position must not move for a copy that failed.
  EXPECT_EQ(stream.copyFrom(source, 3), KtErr::kOverflow);
  EXPECT_EQ(stream.tell(), 0u);
}

} // namespace

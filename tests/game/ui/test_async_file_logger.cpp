// The asynchronous file logger: what reaches the file once it is closed (the test never sleeps:
// close stops the writer, which writes everything queued), the automation log's name and blocks,
// and the calls that find no file.
#include "ui/utils/async_file_logger.h"

#include "base/core/kt_path.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;

class AsyncFileLoggerTest : public ::testing::Test {
protected:
  AsyncFileLoggerTest() {
    dir = fs::temp_directory_path() / ("kova_async_logger_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~AsyncFileLoggerTest() override { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / name).string(); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  ASyncFileLogger logger;
};

TEST_F(AsyncFileLoggerTest, WhatIsQueuedReachesTheFileInOrderByClose) {
  ASSERT_EQ(logger.open(file("a.txt").c_str()), 0);
  EXPECT_TRUE(logger.isOpen());
  std::string expected;
  // 3000 bytes queued: closing writes all of them, not only the first 1024
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(logger.write("line %02d %s\n", i, std::string(91, 'a' + i % 26).c_str()), 0);
    expected += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " " + std::string(91, 'a' + i % 26) + "\n";
  }
  ASSERT_EQ(expected.size(), 3000u);
  logger.close();
  EXPECT_FALSE(logger.isOpen());
  EXPECT_EQ(read(file("a.txt")), expected);
}

// More than the ring holds: the caller waits for the writer's drains and nothing is lost.
TEST_F(AsyncFileLoggerTest, AWriterPastAFullRingWaitsForRoom) {
  ASSERT_EQ(logger.open(file("full.txt").c_str()), 0);
  std::string expected;
  for (char c : std::string("abcde")) {
    const std::string chunk(1000, c);
    ASSERT_EQ(logger.write("%s", chunk.c_str()), 0);
    expected += chunk;
  }
  logger.close();
  EXPECT_EQ(read(file("full.txt")), expected);
}

TEST_F(AsyncFileLoggerTest, LongMessagesAreCutTo1023AndEmptyOnesWriteNothing) {
  const struct {
    size_t length;
    size_t written;
  } cases[] = {{0, 0}, {1, 1}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
  for (const auto& c : cases) {
    ASSERT_EQ(logger.open(file("cut.txt").c_str()), 0);
    ASSERT_EQ(logger.write("%s", std::string(c.length, 'x').c_str()), 0);
    logger.close();
    EXPECT_EQ(read(file("cut.txt")).size(), c.written) << c.length << " characters";
  }
}

TEST_F(AsyncFileLoggerTest, ASecondOpenClosesTheFirstFile) {
  ASSERT_EQ(logger.open(file("one.txt").c_str()), 0);
  ASSERT_EQ(logger.write("first"), 0);
  ASSERT_EQ(logger.open(file("two.txt").c_str()), 0);
  ASSERT_EQ(logger.write("second"), 0);
  EXPECT_EQ(read(file("one.txt")), "first") << "closed, so complete, before the second opened";
  logger.close();
  EXPECT_EQ(read(file("two.txt")), "second");
}

// A write with no file open would wait forever for a writer: it is refused instead.
TEST_F(AsyncFileLoggerTest, WithoutAnOpenFileWritesAreRefusedAndOpeningCanFail) {
  KtCaptureLog log;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(logger.write("%s", std::string(1000, 'z').c_str()), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("ASyncFileLogger: no file open"));
  EXPECT_NE(logger.open(file("missing/folder/x.txt").c_str()), 0);
  EXPECT_FALSE(logger.isOpen());
  EXPECT_TRUE(log.contains("ASyncFileLogger: cannot open"));
  logger.close();  // nothing to close
}

// The automation log: a file named after the local time under the documents folder's "KovaLogs",
// each entry a block of a rule, the time stamp, the message, a rule and two empty lines.
TEST_F(AsyncFileLoggerTest, TheAutomationLogIsNamedAfterItsTimeAndWritesBlocks) {
  const std::string documents = KtPath::getDocumentsFolder();
  ASSERT_EQ(KtPath::setDocumentsFolder(dir.string().c_str()), 0);
  const std::time_t when = 1765000000;
  ASSERT_EQ(logger.openDated(when), 0);
  ASSERT_EQ(logger.writeEntry("12:00:01", "tap Play"), 0);
  ASSERT_EQ(logger.writeEntry("12:00:02", "page Garage"), 0);
  const std::string path = logger.path();
  logger.close();
  ASSERT_EQ(KtPath::setDocumentsFolder(documents.c_str()), 0);
  std::tm local{};
  (void)localtime_r(&when, &local);
  char name[32];
  (void)std::strftime(name, sizeof(name), "%y-%m-%d %H-%M-%S.txt", &local);
  EXPECT_EQ(path, (dir / "KovaLogs" / name).string());
  const std::string rule(80, '=');
  EXPECT_EQ(read(path), rule + "\n12:00:01:\ntap Play\n" + rule + "\n\n\n" + rule + "\n12:00:02:\npage Garage\n" + rule + "\n\n\n");
}
} // namespace

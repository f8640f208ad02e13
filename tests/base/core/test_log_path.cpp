// The log sink, log writers and the platform folders.
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Log, SinkIsEmptyByDefaultAndCapturesChannels) {
  // Holds only if no earlier test left a sink installed.
  EXPECT_FALSE(KtLog::hasSink());
  KtLog::output("nobody hears %d\n", 1);
  KtCaptureLog capture;
  KtLog::output("plain %d\n", 7);
  KtLog::outputArgs("ENGINE", "Running...\n");
  auto lines = capture.lines();
  // The message sent before the capture existed is lost and not kept for a later sink.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].channel, "");
  EXPECT_EQ(lines[0].text, "plain 7\n");
  EXPECT_EQ(lines[1].channel, "ENGINE");
  EXPECT_EQ(lines[1].text, "Running...\n");
}

TEST(Log, WarningsAreCountedWithOrWithoutASink) {
  // The count is shared by all callers, so it is cleared before the test and again after it.
  KtLog::resetWarningCount();
  // No sink is installed yet, but the warning still counts.
  KtLog::warning("ENGINE", "refused %d\n", 1);
  KtCaptureLog capture;
  KtLog::warning("ENGINE", "refused %d\n", 2);
  KtLog::outputArgs("ENGINE", "not a warning\n");
  EXPECT_EQ(KtLog::warningCount(), 2u);
  EXPECT_TRUE(capture.contains("refused 2\n"));
  KtLog::resetWarningCount();
  EXPECT_EQ(KtLog::warningCount(), 0u);
}

TEST(Log, StandardErrorLinesAlwaysEndWithANewline) {
  ::testing::internal::CaptureStderr();
  // A newline is added only where the text lacks one, so "param 0" does not get a second. A null
  // channel drops the brackets as well.
  KtLog::stderrSink(nullptr, "Value", "no number in \"x\"");
  KtLog::stderrSink(nullptr, "CONSOLE", "param 0\n");
  KtLog::stderrSink(nullptr, nullptr, "plain");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Value] no number in \"x\"\n[CONSOLE] param 0\nplain\n");
}

TEST(Log, WriterOpensClosesAndCutsLongMessages) {
  KtCaptureLog capture;
  KtLog log(false);
  log.open("Console");
  // 3000 characters go in and 1023 come out; the rest is cut, not carried into another line.
  log.print("TRACE", "%s", std::string(3000, 'x').c_str());
  log.close();
  auto lines = capture.lines();
  // Two lines from open, one from print, two from close.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].channel, "TRACE");
  EXPECT_EQ(lines[0].text, "Log Console Started");
  EXPECT_EQ(lines[1].text, "\n");
  EXPECT_EQ(lines[2].text, std::string(1023, 'x'));
  EXPECT_EQ(lines[3].text, "Log Closed");
}

TEST(Log, TimeStampPrefixIsSecondsDotMilliseconds) {
  KtCaptureLog capture;
  KtLog log(true);
  // Moves the creation time back by 61500 ms, so the log appears to be 61.5 seconds old without
  // waiting.
  log.createdAt = KtClock::ticks() - 61500ull * (KtClock::kTicksPerSecond / 1000);
  log.print("TRACE", "hello");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  // Seven characters leave out the last digit of the milliseconds, which allows for up to 9 ms of
  // delay. The full prefix has nine: four digits, a dot, three digits and a space.
  EXPECT_EQ(lines[0].text.substr(0, 7), "0061.50") << lines[0].text;  // a few ms may pass
  EXPECT_EQ(lines[0].text.size(), 9u);
  EXPECT_EQ(lines[0].text.back(), ' ');
  EXPECT_EQ(lines[1].text, "hello");
}

TEST(Log, OutputHookIsNeverInstalled) {
  // The setter returns the same function whether it is given null or a hook, and that function
  // returns 0.
  auto hook = KtLog::setOutputHook(nullptr);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook("ENGINE", "x"), 0);
  EXPECT_EQ(KtLog::setOutputHook(hook), hook);
}

TEST(Path, FoldersAreCachedAndSettable) {
  // The default has to be read before the first set call replaces it.
  const char* docs = KtPath::getDocumentsFolder();
  EXPECT_EQ(KtPath::getDocumentsFolder(), docs) << "the same buffer every call";
  const char* home = getenv("HOME");
  const char* env = getenv("KOVA_DOCUMENTS");
  // A non-empty KOVA_DOCUMENTS takes the place of the default under HOME, so the comparison
  // applies only without it.
  if (!(env && *env) && home && *home) {
    EXPECT_EQ(std::string(docs), std::string(home) + "/Documents");
  }

  EXPECT_EQ(KtPath::setDocumentsFolder("/tmp/kova-docs"), 0);
  EXPECT_STREQ(KtPath::getDocumentsFolder(), "/tmp/kova-docs");
  EXPECT_EQ(KtPath::setDocumentsFolder(std::string(2000, 'a').c_str()), KtErr::kNameTooLong);
  EXPECT_STREQ(KtPath::getDocumentsFolder(), "/tmp/kova-docs") << "a refused path changes nothing";

  EXPECT_EQ(KtPath::setBundleResourcesFolder(KOVA_SOURCE_DIR), 0);
  EXPECT_STREQ(KtPath::getBundleResourcesFolder(), KOVA_SOURCE_DIR);
}

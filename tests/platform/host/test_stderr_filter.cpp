// The process entry's standard-error filter.
#include "platform/host/kt_stderr_filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Puts a recording function in place of the write that the filter forwards to, so tests read what
// passed the filter from g_written and not from the real standard error. One test calls the
// filter's write directly to check the prefix rule, the other installs it and goes through stdio.
// SetUp clears the record and keeps the previous function for TearDown.
std::string g_written;
int g_calls = 0;

// Reports the whole length as written, so a forwarded write looks complete to its caller.
ssize_t record(void*, const char* buffer, size_t length) {
  ++g_calls;
  g_written.append(buffer, length);
  return static_cast<ssize_t>(length);
}

class StderrFilter : public ::testing::Test {
protected:
  void SetUp() override {
    g_written.clear();
    g_calls = 0;
    m_previous = KtStderrFilter::setSavedWrite(&record);
  }
  void TearDown() override {
    // Runs for tests that never installed the filter too. It comes first, so the stream has left
    // the filter before the saved write function changes back.
    KtStderrFilter::uninstall();
    KtStderrFilter::setSavedWrite(m_previous);
  }
  KtStderrFilter::WriteFunction m_previous = nullptr;
};

} // namespace

TEST_F(StderrFilter, DropsOnlyWritesBeginningWithAssertMacrosColon) {
  struct Case {
    const char* text;
    bool dropped;
  };
  const Case cases[] = {
      {"AssertMacros: err == 0 (value = -50), file: x.c, line: 12\n", true},
      {"AssertMacros:", true},
      {"Assert failed\n", false},
      {"AssertMacros without colon\n", false},
      {"assertmacros: lower case\n", false},
      {" AssertMacros: indented\n", false},
      {"AssertMacro", false},
  };
  for (const Case& c : cases) {
    g_written.clear();
    const ssize_t result = KtStderrFilter::write(nullptr, c.text, strlen(c.text));
    if (c.dropped) {
      EXPECT_EQ(result, 0) << c.text;
      EXPECT_EQ(g_written, "") << c.text;
    } else {
      EXPECT_EQ(result, static_cast<ssize_t>(strlen(c.text))) << c.text;
      EXPECT_EQ(g_written, c.text);
    }
  }
}

TEST_F(StderrFilter, InstalledStreamFiltersFormattedWritesAndKeepsWorking) {
  ASSERT_TRUE(KtStderrFilter::install());
  fprintf(stderr, "AssertMacros: %s\n", "noise");
  fprintf(stderr, "kept %d\n", 7);
  fputs("AssertMacros: more noise\n", stderr);
  fputs("also kept\n", stderr);
  EXPECT_EQ(g_written, "kept 7\nalso kept\n");
  // A dropped write answers 0, which stdio could take for a failed write; the clear error flag and
  // the later kept line show that the stream carries on.
  EXPECT_EQ(ferror(stderr), 0);
  KtStderrFilter::uninstall();
  g_written.clear();
  fputs("", stderr);
  EXPECT_EQ(g_written, "");
}

// The application's console commands, run as typed lines against a started application;
// "ddenable" is acknowledged whether or not a graphics area keeps the groups.
#include "base/app/kt_application.h"
#include "base/debug/kt_debug_console.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AppConsole = KtAppFixture;

} // namespace

TEST_F(AppConsole, StartUpSetsTheConsoleUpAndShutdownGivesItBack) {
  {
    KtApplication app;
    ASSERT_EQ(start(app), 0);
    EXPECT_TRUE(KtDebugConsole::instance().isInitialised());
  }
  // Its pool belonged to the application's memory maps.
  EXPECT_FALSE(KtDebugConsole::instance().isInitialised());
}

TEST_F(AppConsole, PauseCommandPausesFromTheNextTick) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtDebugConsole& console = KtDebugConsole::instance();
  ASSERT_EQ(console.submitLine("pause 1"), 0);
  (void)app.tick(1);
  EXPECT_EQ(app.isPaused(), 1);
  ASSERT_EQ(console.submitLine("pause 0"), 0);
  (void)app.tick(1);
  EXPECT_EQ(app.isPaused(), 0);
  // The signature only takes 1 or 0: nothing is posted for another value.
  KtCaptureLog log;
  ASSERT_EQ(console.submitLine("pause 7"), 0);
  (void)app.tick(1);
  EXPECT_EQ(app.isPaused(), 0);
  EXPECT_FALSE(log.lines().empty());
}

TEST_F(AppConsole, CommandRepliesReachTheLog) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  struct Case {
    const char* line;
    const char* reply;
  };
  const Case cases[] = {
      {"ddenable physics 0", "[KtDebugDraw] Disable group physics"},
      {"ddenable physics 1", "[KtDebugDraw] Enable group physics"},
      // No screen: the alert logs its text and answers with its last button.
      {"testerror \"bad thing\" 3", "You pressed Cancel"},
      {"testerror oops 2", "You pressed Retry"},
      {"testerror oops", "You pressed OK"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    ASSERT_EQ(KtDebugConsole::instance().submitLine(c.line), 0) << c.line;
    EXPECT_TRUE(log.contains(c.reply)) << c.line << " -> " << log.text();
  }
  for (const char* quiet : {"assert something", "warn something", "exit"}) {
    KtCaptureLog log;
    ASSERT_EQ(KtDebugConsole::instance().submitLine(quiet), 0);
    EXPECT_TRUE(log.contains(std::string("[CMD] ") + quiet)) << log.text();
  }
}


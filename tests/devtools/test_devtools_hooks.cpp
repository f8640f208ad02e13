// The developer tools' part of start-up: the allocation tracker only when the configuration
// turns it on outside the disc configuration.
#include "base/app/kt_application.h"
#include "devtools/kt_memory_tracker.h"
#include "support/kt_app_fixture.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(KtAppFixture, TheTrackerIsMadeWhenActiveAndNotOnDisc) {
  const struct {
    const char* active;
    const char* disc;
    bool expected;
  } cases[] = {{"false", "false", false}, {"true", "false", true}, {"true", "true", false}};
  for (const auto& c : cases) {
    write("data/system/config_user.xml",
          std::string("<config><configset name=\"MemoryTracker\"><property name=\"active\" value=\"") + c.active +
              "\"/><property name=\"stackMax\" value=\"4\"/></configset><configset name=\"Storage\">"
              "<configset name=\"StorageManager\"><property name=\"discConfig\" value=\"" + c.disc +
              "\"/></configset></configset></config>");
    KtUpdateTask update;
    KtRenderTask render;
    KtApplication app;
    ASSERT_EQ(start(app, &update, &render), 0) << c.active << c.disc;
    EXPECT_EQ(app.memoryTracker() != nullptr, c.expected) << c.active << c.disc;
    if (app.memoryTracker() != nullptr) {
      EXPECT_GE(static_cast<KtMemoryTracker*>(app.memoryTracker())->getEventCount(), 0u);
    }
    (void)app.tick(1);  // the trace output's poll runs without a host link
  }
}

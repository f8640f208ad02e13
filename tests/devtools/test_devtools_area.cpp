// The developer tools' part of start-up: the allocation tracker only when the developer tools'
// area is installed and the configuration turns it on outside the disc configuration.
#include "base/app/kt_application.h"
#include "devtools/kt_devtools_area.h"
#include "devtools/kt_memory_tracker.h"
#include "support/kt_app_fixture.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(KtAppFixture, TheTrackerIsMadeWhenActiveAndNotOnDisc) {
  const struct {
    bool installed;
    const char* active;
    const char* disc;
    bool expected;
  } cases[] = {{true, "false", "false", false}, {true, "true", "false", true}, {true, "true", "true", false},
               {false, "true", "false", false}};
  for (const auto& c : cases) {
    KtEngineAreas areas;
    if (c.installed) areas.devtools = &KtDevtoolsArea::get();
    KtApplication::installAreas(areas);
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
      EXPECT_GE(app.memoryTracker()->getEventCount(), 0u);
    }
    (void)app.tick(1);  // the trace output's poll runs without a host link
  }
}

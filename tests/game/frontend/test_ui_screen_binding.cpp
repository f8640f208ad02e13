// Screens loaded from a package bind to the game's menu and overlay pages the UI system built, and
// the menu's page changes open and close them.
#include "ui/framework/ui_page.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value_package.h"
#include "framework/menu_page_history.h"
#include "game_page_slots.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_test_node_records.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_node_record.h"
#include "ui/system/ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {
class UiScreenBinding : public ::testing::Test {
protected:
  UiScreenBinding() {
    KtSharedString::setAllocator(&strings);
    ui.allocator = &pool;
  }
  ~UiScreenBinding() override { KtSharedString::setAllocator(nullptr); }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFailingPool strings{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  GamePageSlots slots;
  UiSystem ui;
};
}  // namespace

// The menu and overlay stand-ins' pages: a loaded screen binds to the page its id names, and the
// menu's page changes open and close the pages, which log their states.
TEST_F(UiScreenBinding, LoadedScreensBindToTheMenuPagesThatTheMenuOpensAndCloses) {
  ASSERT_EQ(ui.initialise(), 0);
  KtTestNodeRecords records;
  UiScreen boot(&services), transitions(&services), unknown(&services), none(&services);
  const struct {
    UiScreen* screen;
    uint32_t pageId;
    const char* page;
  } cases[] = {{&boot, KtHash::djb2("mp_boot"), "mp_boot"},
               {&transitions, KtHash::djb2("op_transitions"), "op_transitions"},
               {&unknown, KtHash::djb2("mp_nowhere"), nullptr},
               {&none, 0, nullptr}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.screen->loadProperties(records.make("SNBS", {{"id", 10}, {"pageId", c.pageId}})), 0);
    (void)c.screen->onLoaded();
    if (c.page == nullptr) {
      EXPECT_EQ(c.screen->getPage(), nullptr) << c.pageId;
      continue;
    }
    ASSERT_NE(c.screen->getPage(), nullptr) << c.page;
    EXPECT_STREQ(c.screen->getPage()->getPageName(), c.page);
    EXPECT_EQ(c.screen->getPage()->getScreen(), c.screen);
  }

  KtCaptureLog log;
  UiPage* bootPage = boot.getPage();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kBoot);
  EXPECT_EQ(bootPage->getState(), UiPage::kOn);
  ASSERT_EQ(ui.update(0.0f), 0);
  EXPECT_EQ(bootPage->getState(), UiPage::kActive);
  MenuPageHistory::instance().pushPage(MenuPageHistory::kLoading);
  EXPECT_EQ(bootPage->getState(), UiPage::kOff);
  EXPECT_EQ(bootPage->getNextPage(), MenuPageHistory::kLoading);
  ASSERT_EQ(ui.update(0.5f), 0);  // the boot page leaves for the loading page after half a second
  EXPECT_EQ(bootPage->getState(), UiPage::kIdle);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kBoot) << "the push waits for the idle page";
  ASSERT_EQ(ui.update(0.0f), 0);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kLoading);
  EXPECT_EQ(MenuPageHistory::instance().getPreviousPageIndex(), MenuPageHistory::kBoot);
  EXPECT_TRUE(log.contains("Menu: page 2 (mp_boot) over none"));
  EXPECT_TRUE(log.contains("Menu: page 3 (mp_loading) over mp_boot, queued"));
  EXPECT_EQ(ui.shutdown(), 0);
}

// The UI system's page slots: an unfilled slot leaves the UI without those pages, a screen binds
// to the first filled slot that knows its page, and a slot whose manager cannot be made fails
// initialise with nothing left behind.
#include "ui/system/ui_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_services.h"
#include "game/ui/ui_page_slots.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/system/ui_flow_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A manager that knows one page id (and, in the HUD's slot, one player page) and logs its calls.
class FakeSlot final : public UiPageSlot {
public:
  explicit FakeSlot(uint32_t pageId) : m_pageId(pageId) {}
  KtErrorCode createPages() override { return log("createPages"), 0; }
  void onUiInit() override { log("onUiInit"); }
  void setControlsDrawEnabled(bool) override { log("setControlsDrawEnabled"); }
  void loadTweakables() override { log("loadTweakables"); }
  void update(float, GameModule*, UiInput* input) override { log(input != nullptr ? "update" : "update without input"); }
  void onUiShutdown() override { log("onUiShutdown"); }
  void destroyPages() override { log("destroyPages"); }
  int32_t bindScreen(uint32_t pageId, const void*) override { return pageId == m_pageId ? 4 : -1; }
  int32_t bindPlayerScreen(uint32_t pageId, int32_t instance, const void*) override {
    return pageId == m_pageId + 1 && instance == 0 ? 5 : -1;
  }
  UiPage* getPage(int32_t) const override { return nullptr; }

  static inline std::vector<std::string> s_calls;

private:
  void log(const char* call) { s_calls.push_back(std::to_string(m_pageId) + " " + call); }
  uint32_t m_pageId;
};

template <uint32_t PageId>
UiPageSlot* makeFake(UiSystem&, KtUIModule*, KtIAllocPool* pool) {
  return ktPoolNew<FakeSlot>(pool, PageId);
}

class UiPageSlots : public ::testing::Test {
protected:
  void SetUp() override {
    FakeSlot::s_calls.clear();
    ui.allocator = &pool;
  }
  void TearDown() override {
    (void)ui.shutdown();
    UiEvents::reset();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "shutdown frees every slot";
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  UiSystem ui;
};
} // namespace

TEST_F(UiPageSlots, WithoutMakersTheUiRunsWithNoPages) {
  // no area fills a slot in the UI's own tests
  ASSERT_EQ(ui.initialise(), 0);
  ui.activate();
  ASSERT_EQ(ui.update(0.1f), 0);
  int screen = 0;
  EXPECT_FALSE(ui.findPage(10, &screen).isBound());
  EXPECT_FALSE(ui.findPlayerPage(11, 0, &screen).isBound());
  EXPECT_EQ(ui.getBoundPage(UiPageBinding{UiPageSlot::kHud, 0}), nullptr);
  ui.startBoot();  // no overlays to show, no menu to open: nothing happens
  EXPECT_EQ(ui.shutdown(), 0);
  EXPECT_EQ(UiFlowManager::instance(), nullptr);
}

TEST_F(UiPageSlots, AScreenBindsToTheFirstFilledSlotThatKnowsItsPage) {
  UiPageSlotsFilled filled({{UiPageSlot::kMenu, &makeFake<10>}, {UiPageSlot::kHud, &makeFake<20>}});
  ASSERT_EQ(ui.initialise(), 0);
  int screen = 0;
  struct Case {
    uint32_t pageId;
    int32_t instance;  // -1: a page, not a player's
    int32_t manager, page;
  } cases[] = {{10, -1, UiPageSlot::kMenu, 4}, {20, -1, UiPageSlot::kHud, 4}, {30, -1, -1, -1},
               {21, 0, UiPageSlot::kHud, 5}, {21, 1, -1, -1}, {11, 0, -1, -1}};
  for (const Case& c : cases) {
    const UiPageBinding bound = c.instance < 0 ? ui.findPage(c.pageId, &screen) : ui.findPlayerPage(c.pageId, c.instance, &screen);
    EXPECT_EQ(bound.manager, c.manager) << c.pageId << " " << c.instance;
    EXPECT_EQ(bound.page, c.page) << c.pageId << " " << c.instance;
  }
  ASSERT_EQ(ui.update(0.1f), 0);
  ASSERT_EQ(ui.shutdown(), 0);
  // the HUD steps first and goes first, each gets the UI's input, the menu makes its pages last
  EXPECT_EQ(FakeSlot::s_calls,
            (std::vector<std::string>{"10 createPages", "10 onUiInit", "20 onUiInit", "20 setControlsDrawEnabled",
                                      "10 setControlsDrawEnabled", "20 update", "10 update", "20 onUiShutdown",
                                      "10 onUiShutdown", "20 destroyPages", "10 destroyPages", "10 destroyPages"}));
}

TEST_F(UiPageSlots, ASlotWhoseManagerCannotBeMadeFailsInitialiseWithNothingLeft) {
  UiPageSlotsFilled filled({{UiPageSlot::kMenu, &makeFake<10>}, {UiPageSlot::kOverlays, &makeFake<30>}, {UiPageSlot::kHud, &makeFake<20>}});
  // allocation 0 is the flow manager's, 1 to 3 the slots'
  for (int64_t n = 1; n <= 3; ++n) {
    KtCaptureLog log;
    pool.failAt(n);
    EXPECT_EQ(ui.initialise(), KtErr::kNoMemory) << "allocation " << n;
    EXPECT_TRUE(log.contains("UiSystem: no memory for the page managers")) << n;
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(ui.initialise(), 0);
}

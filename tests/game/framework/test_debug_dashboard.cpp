// The debug dashboard: one panel per id, the layout of a panel without a callback, and the
// trigger of the game values that shows and hides a panel.
#include "game_value_fixture.h"

#include "framework/debug_dashboard.h"
#include "framework/gamevalues/game_value_collection.h"

#include <map>
#include <string>

namespace {

class DebugDashboardTest : public GameValueFixture {
public:
  void SetUp() override {
    GameValueFixture::SetUp();
    DebugDashboard::get().clear();
  }
  void TearDown() override {
    DebugDashboard::get().clear();
    GameValueFixture::TearDown();
  }
  void set(const std::string& name, uint8_t code, const std::string& text) {
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  // The instance "PanelProperties_<slot>" of the dashboard's collection, named id.
  void instance(int slot, const char* id) {
    const std::string at = "debug_dashboard.PanelProperties_" + std::to_string(slot) + ".";
    set("debug_dashboard._PanelProperties_instancebitmask0_", GameValueCode::kUnsigned, std::to_string((2 << slot) - 1));
    set(at + "_metadata_", GameValueCode::kString, id);
    set(at + "toggleVisible", GameValueCode::kTrigger, "");
    set(at + "panelHeader", GameValueCode::kString, std::string("Panel ") + id);
    set(at + "xposition", GameValueCode::kFloat, "0.5");
  }
  void fire(int slot) {
    const GameValueEntry* trigger = db->lookup(("debug_dashboard.PanelProperties_" + std::to_string(slot) + ".toggleVisible").c_str());
    ASSERT_NE(trigger->value, nullptr);
    static_cast<GameValueTrigger*>(trigger->value)->flag = 1;
  }
  void count(DebugDashboardPanel* panel) { ++calls[panel->id]; }

  std::map<std::string, int> calls;
};

TEST_F(DebugDashboardTest, TheSameIdTwiceKeepsTheFirstCallback) {
  DebugDashboard& d = DebugDashboard::get();
  d.loadTweakables();
  ASSERT_EQ(d.addPanel("camera", DebugDashboard::PanelCallback::fromMember(static_cast<DebugDashboardTest*>(this), &DebugDashboardTest::count), 1), 0);
  ASSERT_EQ(d.addPanel("camera", DebugDashboard::PanelCallback(), 2), 0);
  DebugDashboardPanel* panel = d.findPanel("camera");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->userValue, 1);
  d.update();
  EXPECT_EQ(calls["camera"], 1);
  for (uint32_t i = 1; i < DebugDashboard::kMaxPanels; ++i)
    ASSERT_EQ(d.addPanel(("p" + std::to_string(i)).c_str(), DebugDashboard::PanelCallback(), 0), 0);
  EXPECT_EQ(d.addPanel("seventeenth", DebugDashboard::PanelCallback(), 0), KtErr::kNoRoom);
}

// Without a callback the panel lays out its header (the id without a "panelHeader" handle) and a
// second line saying so.
TEST_F(DebugDashboardTest, APanelWithoutACallbackLaysOutItsHeaderAndANote) {
  DebugDashboard& d = DebugDashboard::get();
  d.loadTweakables();
  ASSERT_EQ(d.addPanel("gen1", DebugDashboard::PanelCallback(), 0), 0);
  d.update();
  DebugDashboardPanel* panel = d.findPanel("gen1");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(panel->lineCount, 2);
  EXPECT_GE(panel->widestLine, 43);
  EXPECT_EQ(std::string(DebugDashboard::kNoCallback).size(), 43u);
  EXPECT_FLOAT_EQ(panel->cursor.x, 0.01f) << "xposition's default";
}

// A panel with an instance in the game values starts hidden; its trigger shows it, and fired
// again hides it. The header is the instance's "panelHeader".
TEST_F(DebugDashboardTest, ThePanelsTriggerShowsItAndFiredAgainHidesIt) {
  instance(0, "kartdrift");
  DebugDashboard& d = DebugDashboard::get();
  ASSERT_EQ(d.addPanel("kartdrift", DebugDashboard::PanelCallback::fromMember(static_cast<DebugDashboardTest*>(this), &DebugDashboardTest::count), 0), 0);
  d.loadTweakables();
  ASSERT_TRUE(d.isEnabled());
  DebugDashboardPanel* panel = d.findPanel("kartdrift");
  ASSERT_NE(panel->toggleVisible, nullptr);
  d.update();
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(calls["kartdrift"], 0);
  fire(0);
  d.update();
  d.update();
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(calls["kartdrift"], 2) << "every frame while shown";
  EXPECT_EQ(panel->lineCount, 1) << "the header; the callback printed nothing";
  EXPECT_EQ(panel->widestLine, static_cast<int32_t>(std::string("Panel kartdrift").size()));
  EXPECT_FLOAT_EQ(panel->cursor.x, 0.5f);
  fire(0);
  d.update();
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(calls["kartdrift"], 2);
}
} // namespace

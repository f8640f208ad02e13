// The soak-test walk: off it does nothing, the weighted draws among what the pages offered, who
// takes a drawn step and when, and the log under KovaLogs.
#include "ui/system/ui_automation.h"

#include "base/core/kt_path.h"
#include "framework/game_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Every test gets a documents folder of its own, so what the walk logs lands where the test can
// inspect it and TearDown can delete it. The page history is a singleton, so it is reset at both
// ends of a test; a page left behind would otherwise be current in the next test and decide which
// steps can be taken there.
class UiAutomationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Read before setDocumentsFolder replaces it, so that TearDown can put it back.
    m_previousDocuments = KtPath::getDocumentsFolder();
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the name, which is why the folder is emptied before it is made.
    m_folder = std::filesystem::temp_directory_path() / ("kova_automation_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    // A fatal failure in SetUp skips the test body, so no test runs with its log going to the real
    // documents folder.
    ASSERT_EQ(KtPath::setDocumentsFolder(m_folder.c_str()), 0);
    MenuPageHistory::instance().reset();
  }
  void TearDown() override {
    (void)KtPath::setDocumentsFolder(m_previousDocuments.c_str());
    MenuPageHistory::instance().reset();
    std::filesystem::remove_all(m_folder);
  }
  // The page current and active, or current but not yet turned on.
  void showPage(int32_t page) {
    // The reset comes first so that the pushed page is the whole history, whatever the test showed
    // before.
    MenuPageHistory::instance().reset();
    (void)MenuPageHistory::instance().pushPage(page);
  }
  void showIdlePage(int32_t page) {
    MenuPageHistory::instance().reset();
    (void)MenuPageHistory::instance().replaceStack(&page, 1);
  }
  // A documents folder in which KovaLogs cannot be made.
  void blockLogFolder() {
    // A plain file takes the name the directory needs, so creating the directory fails. The
    // temporary stream closes at the end of the statement, which puts the file on disk before the
    // automation is built.
    std::ofstream(m_folder / "KovaLogs") << "not a folder";
  }
  // A step can be taken in state from, with page up, when a poll gives the same name and button;
  // taking it moves the state to to.
  static void setStep(UiAutomationStep& step, int32_t from, int32_t page, const char* name, int32_t button, float weight, int32_t to) {
    step.fromState = from, step.menuPage = page, step.buttonId = button, step.weight = weight, step.toState = to;
    step.pageName.assign(name);
  }
  // getline strips the newline, so a blank line comes back as an empty string. A file that cannot
  // be opened gives an empty list.
  std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string m_previousDocuments;
  std::filesystem::path m_folder;
};

TEST_F(UiAutomationTest, OffItPressesNothingAndLogsNothing) {
  UiAutomation automation(false);
  // The constructor registers the object even when the walk is off, so instance() and isRunning()
  // answer different questions.
  EXPECT_EQ(UiAutomation::instance(), &automation);
  EXPECT_FALSE(UiAutomation::isRunning());
  showPage(7);
  EXPECT_EQ(UiAutomation::isPressed("mp_fe_main_menu", 0), 0);
  EXPECT_EQ(automation.candidateCount, 0u) << "nothing collected";
  UiAutomation::log("Race Finished");
  // 7.5 s in all, three times the 2.5 s step that brings a draw in the tests below.
  for (int i = 0; i < 5; ++i) automation.update(1.5f);
  EXPECT_FALSE(automation.pending);
  EXPECT_EQ(automation.state, 0);
  EXPECT_STREQ(automation.getLogPath(), "");
  EXPECT_FALSE(std::filesystem::exists(m_folder / "KovaLogs"));
}

TEST_F(UiAutomationTest, TheScriptHoldsItsSeventyThreeSteps) {
  UiAutomation automation(false);
  ASSERT_EQ(automation.getStepCount(), 73u);
  // A sample of the table, with rows counted from 1.
  struct Row {
    uint32_t row;
    int32_t from, page;
    const char* name;
    int32_t button;
    float weight;
    int32_t to;
  } rows[] = {{1, 0, 7, "mp_fe_main_menu", 0, 1.0f, 0},      {2, 0, 10, "op_help_buttons", 3, 1.0f, 1},
              {9, 9, 15, "op_driver_panel", 7, 0.3f, 9},      {28, 10, 10, "mp_fe_event_select", 18, 0.1f, 10},
              {39, 10, 10, "mp_fe_event_select", 10, 0.1f, 11}, {48, 11, 10, "", 0, 0.0001f, 10},
              {61, 12, 12, "mp_fe_buy_modifiers", 8, 0.1f, 12}, {68, 14, 4, "op_hud", 0, 0.0152853f, 15},
              {73, 14, 3, "", 0, 0.01f, 0}};
  for (const Row& r : rows) {
    // getStep counts from 0, so row 73 is read as getStep(72), the last one.
    const UiAutomationStep& step = automation.getStep(r.row - 1);
    EXPECT_EQ(step.fromState, r.from) << r.row;
    EXPECT_EQ(step.menuPage, r.page) << r.row;
    EXPECT_STREQ(step.pageName.c_str(), r.name) << r.row;
    EXPECT_EQ(step.buttonId, r.button) << r.row;
    EXPECT_NEAR(step.weight, r.weight, 1e-6f) << r.row;
    EXPECT_EQ(step.toState, r.to) << r.row;
  }
}

TEST_F(UiAutomationTest, DrawsFollowTheWeights) {
  blockLogFolder();
  UiAutomation automation(true);
  // Cutting the count to 2 leaves the rest of the built-in script out of the draw; steps 0 and 1
  // are overwritten below.
  automation.stepCount = 2;
  setStep(automation.steps[0], 0, 7, "page_a", 1, 1.0f, 0);
  setStep(automation.steps[1], 0, 7, "page_b", 2, 0.3f, 0);
  // A fixed seed makes the 10000 draws the same on each run, so the tolerance below cannot fail by
  // chance.
  automation.random.seed(1234);
  showPage(7);
  int heavy = 0, light = 0;
  for (int i = 0; i < 10000; ++i) {
    // Both buttons are offered again in each round, because a draw picks among what was polled
    // since the last one.
    UiAutomation::isPressed("page_a", 1);
    UiAutomation::isPressed("page_b", 2);
    automation.update(2.5f);
    ASSERT_TRUE(automation.pending);
    (automation.chosen == &automation.steps[0] ? heavy : light) += 1;
    // Drops the drawn step without taking it. Left pending, it would answer the next round's poll
    // as a press instead of leaving that poll to be an offer.
    automation.pending = false;
  }
  // The weights add up to 1.3, so the shares are 1.0 / 1.3 = 0.769 and 0.3 / 1.3 = 0.231. The
  // standard deviation over 10000 draws is about 0.004, well inside 0.015.
  EXPECT_NEAR(heavy / 10000.0, 1.0 / 1.3, 0.015);
  EXPECT_NEAR(light / 10000.0, 0.3 / 1.3, 0.015);
}

TEST_F(UiAutomationTest, ADrawWithoutOffersKeepsTheEarlierStep) {
  blockLogFolder();
  UiAutomation automation(true);
  showPage(7);
  UiAutomation::isPressed("mp_fe_main_menu", 0);
  automation.update(2.5f);
  ASSERT_TRUE(automation.pending);
  const UiAutomationStep* drawn = automation.chosen;
  // 1.0 s and then 1.5 s make up the same 2.5 s that brought the first draw.
  automation.update(1.0f);
  automation.update(1.5f);  // a draw, and nothing polled
  EXPECT_TRUE(automation.pending);
  EXPECT_EQ(automation.chosen, drawn);
  // The step outlives the empty draw and goes to the next matching poll, which also clears
  // pending.
  EXPECT_EQ(UiAutomation::isPressed("mp_fe_main_menu", 0), 1);
  EXPECT_FALSE(automation.pending);
}

TEST_F(UiAutomationTest, WhoTakesAStepAndWhen) {
  blockLogFolder();
  UiAutomation automation(true);
  EXPECT_TRUE(UiAutomation::isRunning());
  // a list step: only the list's poll takes it
  automation.state = 1;
  showPage(14);
  // This poll is the offer; without it the draw would have no list step to choose.
  UiAutomation::isPressedNoButton("mp_fe_driver_select");
  automation.update(2.5f);
  ASSERT_TRUE(automation.pending);
  // Neither button 0 nor button 1 of the same page takes the step, so a list step is not mistaken
  // for a press of button 0.
  EXPECT_EQ(UiAutomation::isPressed("mp_fe_driver_select", 0), 0);
  EXPECT_EQ(UiAutomation::isPressed("mp_fe_driver_select", 1), 0);
  EXPECT_TRUE(automation.pending);
  // a page that is not active holds the step
  showIdlePage(14);
  EXPECT_EQ(UiAutomation::isPressedNoButton("mp_fe_driver_select"), 0);
  // Zero seconds are enough: the history turns the page on in its update, and the same poll that
  // got 0 now gets 1.
  MenuPageHistory::instance().update(0.0f);  // the page comes on
  EXPECT_EQ(UiAutomation::isPressedNoButton("mp_fe_driver_select"), 1);
  EXPECT_EQ(automation.state, 9);
  // the steps without a button go with the update that draws them, on an active page
  struct Case {
    int32_t from, page, to;
  } cases[] = {{11, 12, 12}, {6, 12, 12}, {8, 12, 12}, {10, 12, 12}, {13, 4, 14}};
  // Nothing is polled in this loop, so the state can move only through update itself. From state
  // 13 on page 4, for example, one update of 2.5 s ends in state 14 with nothing pending.
  for (const Case& c : cases) {
    automation.state = c.from;
    showPage(c.page);
    automation.update(2.5f);
    EXPECT_FALSE(automation.pending) << c.from;
    EXPECT_EQ(automation.state, c.to) << c.from;
  }
  automation.state = 13;
  // The same state and page as the last case above; the inactive page is the one difference.
  showIdlePage(4);
  automation.update(2.5f);
  EXPECT_EQ(automation.state, 13) << "not while the page is inactive";
}

TEST_F(UiAutomationTest, ATakenStepIsLoggedOnThreeLinesBetweenStampAndRule) {
  std::string path;
  {
    // The inner scope destroys the automation before the file is read, so the test does not depend
    // on when the log is flushed. The path is copied out beforehand for the same reason.
    UiAutomation automation(true);
    path = automation.getLogPath();
    ASSERT_NE(path, "");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), m_folder / "KovaLogs");
    showPage(10);
    UiAutomation::isPressed("op_help_buttons", 3);
    automation.update(2.5f);
    EXPECT_EQ(UiAutomation::isPressed("op_help_buttons", 3), 1);
    EXPECT_EQ(automation.state, 1);
  }
  const std::vector<std::string> lines = logLines(path);
  // The opening rule, the stamp, three lines of text, the closing rule and two blank lines.
  ASSERT_EQ(lines.size(), 8u);
  const std::string rule(80, '=');
  EXPECT_EQ(lines[0], rule);
  EXPECT_EQ(lines[1].back(), ':');
  // asctime gives 24 characters before its newline, and the colon makes 25.
  EXPECT_EQ(lines[1].size(), 25u) << "the asctime stamp and its colon: " << lines[1];
  EXPECT_EQ(lines[2], "Automated UI Input: op_help_buttons - 3");
  EXPECT_EQ(lines[3], "Active UI Screen: 10");
  EXPECT_EQ(lines[4], "Automation state transition: 0 -> 1");
  EXPECT_EQ(lines[5], rule);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "");
}

TEST_F(UiAutomationTest, WithoutALogFolderItRunsWithoutALog) {
  blockLogFolder();
  UiAutomation automation(true);
  EXPECT_STREQ(automation.getLogPath(), "");
  // Logging without an open file must do nothing, and the walk below must still draw and take its
  // step.
  UiAutomation::log("Race Finished");
  showPage(7);
  UiAutomation::isPressed("mp_fe_main_menu", 0);
  automation.update(2.5f);
  EXPECT_EQ(UiAutomation::isPressed("mp_fe_main_menu", 0), 1);
  // intermediate folders are made
  ASSERT_EQ(KtPath::setDocumentsFolder((m_folder / "a" / "b").c_str()), 0);
  // Neither a nor b existed before, yet the whole chain down to KovaLogs is there once this object
  // is built. The blocking file lies one level up, in m_folder, and does not get in the way.
  UiAutomation nested(true);
  EXPECT_TRUE(std::filesystem::is_directory(m_folder / "a" / "b" / "KovaLogs"));
  EXPECT_STRNE(nested.getLogPath(), "");
}

} // namespace

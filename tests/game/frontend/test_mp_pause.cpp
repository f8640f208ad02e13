// The pause page over scripted services: pushing it pauses the race and popping it always
// resumes, restart is off with a multiplayer link, and a restart without energy is paid in Gems
// (all of the price, or only the not-enough-gems pop-up when they fall short). The event's goals,
// the title alone or a practice race's rules show in its box; a goal whose skip is taken holds
// the buttons until it has exchanged its goal.
#include "frontend/mp_pause.h"
#include "menu_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_failing_pool.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_goal_pill.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// Stands in for the race, the wallet and the pop-ups. A question is only stored with its callback;
// nothing is decided until the test calls confirm(), which plays the player's yes.
class ScriptedPause : public PauseServices {
public:
  bool hasMultiplayerLink() const override { return link; }
  bool restartNeedsEnergy() const override { return noEnergy; }
  int32_t gems() const override { return wallet; }
  int32_t restartPrice() const override { return price; }
  // Takes the amount without looking at the balance. Comparing it with the price is left to the
  // page, and spent shows each payment made.
  void spendGems(int32_t amount) override { wallet -= amount, spent.push_back(amount); }
  void rechargeAndConsumeEnergy() override { ++recharged; }
  void consumeRestartEnergy() override { ++energyUsed; }
  void saveGame() override { ++saves; }
  void requestRestart() override { ++restarts; }
  void showNotEnoughGems(int32_t shortfall) override { shortfalls.push_back(shortfall); }
  // Keeps the latest question only. The name in asked tells which of the three pop-ups was raised.
  void askRestart(Answer a, void* p) override { answer = a, page = p, asked = "restart"; }
  void askRestartWithoutEnergy(Answer a, void* p) override { answer = a, page = p, asked = "out of energy"; }
  void askQuit(Answer a, void* p) override { answer = a, page = p, asked = "quit"; }
  bool countsForProgression() const override { return counts; }
  bool isFirstTutorialDone() const override { return tutorialDone; }
  bool isChallengeRace() const override { return challenge; }
  void markGoalsSeen() override { ++goalsSeen; }
  // The assertion leaves only this function when no question was asked; the calling test goes on.
  // The answer is kept, so a second call would run it again.
  void confirm() {
    ASSERT_NE(answer, nullptr);
    answer(page);
  }

  // By default the race counts but the first tutorial is not done, which is the case where the box
  // shows the title alone.
  bool link = false, noEnergy = false, counts = true, tutorialDone = false, challenge = false;
  int32_t goalsSeen = 0;
  int32_t wallet = 0, price = 30, recharged = 0, energyUsed = 0, saves = 0, restarts = 0;
  std::vector<int32_t> spent, shortfalls;
  std::string asked;
  Answer answer = nullptr;
  void* page = nullptr;
};

class PausePage : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    PauseServices::set(&pause);
    setNumber("ui.tutorial.boxTransitionTime", "0.25");
    // The events are counted from the UI's own dispatch, so the tests see what the race would
    // receive. The handlers point at this fixture and must be removed before it goes.
    UiEvents::addHandler("RacePause", UiEvents::Handler::fromMember(this, &PausePage::onPause));
    UiEvents::addHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &PausePage::onUnpause));
  }
  void TearDown() override {
    // Removal takes a handler built from the same object and method as the one added.
    UiEvents::removeHandler("RacePause", UiEvents::Handler::fromMember(this, &PausePage::onPause));
    UiEvents::removeHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &PausePage::onUnpause));
    PauseServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  void onPause() { ++pauses; }
  void onUnpause() { ++unpauses; }
  // The race page current, then the pause page pushed over it and on.
  void pauseRace() {
    // Tests that bind controls start the UI themselves beforehand; a second start is avoided for
    // them and for tables of cases.
    if (!started) start();
    pages().reset();
    for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) pages().getPage(i)->reset();
    // The race page is on top at index 2, so popping the pause page leads back to it.
    const int32_t history[3] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
    ASSERT_EQ(pages().replaceStack(history, 3), 2);
    ASSERT_EQ(pages().pushPage(MenuPageHistory::kPause), MenuPageHistory::kPause);
    frames(10, 0.05f);
    ASSERT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kPause);
    ASSERT_EQ(pages().getCurrentPageState(), MenuPageHistory::kActive);
  }
  // Half a second in ten steps, time for a page change to run to its end.
  void settle() { frames(10, 0.05f); }

  ScriptedPause pause;
  int32_t pauses = 0, unpauses = 0;
};

TEST_F(PausePage, PushingPausesAndPoppingAlwaysResumes) {
  pauseRace();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(unpauses, 0);
  EXPECT_EQ(cuesPlayed(300), 1u) << "the pause cue";
  // the in-race settings keep the race paused
  page<MP_Pause>(MenuPageHistory::kPause)->onRow(MP_Pause::kSettings);
  settle();
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kControls);
  // The settings page covers the pause page without popping it, and the race stays paused until
  // the pause page itself goes.
  EXPECT_EQ(unpauses, 0);
  ASSERT_NE(pages().popPage(), -1);
  settle();
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kPause);
  EXPECT_EQ(pauses, 1) << "coming back is no new pause";
  page<MP_Pause>(MenuPageHistory::kPause)->onRow(MP_Pause::kResume);
  settle();
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kGame);
  EXPECT_EQ(unpauses, 1);
  EXPECT_EQ(cuesPlayed(301), 1u) << "the unpause cue";
}

TEST_F(PausePage, RestartIsOffWithAMultiplayerLink) {
  pause.link = true;
  pauseRace();
  EXPECT_FALSE(page<MP_Pause>(MenuPageHistory::kPause)->getButton(MP_Pause::kRestart).isEnabled());
  // Calls the row directly, past the disabled button, so the page has to refuse the restart on its
  // own.
  page<MP_Pause>(MenuPageHistory::kPause)->onRow(MP_Pause::kRestart);
  EXPECT_TRUE(pause.asked.empty()) << "no pop-up";
  EXPECT_EQ(pause.restarts, 0);
}

TEST_F(PausePage, ARestartWithoutEnergyIsPaidInGemsOrOnlyRaisesTheShortfall) {
  const struct {
    const char* what;
    bool noEnergy;
    int32_t wallet;
    // The price is 30. A wallet of 29 spends nothing and reports a shortfall of 30 - 29 = 1, while
    // exactly 30 is enough.
    std::vector<int32_t> spent, shortfalls;
    // A paid restart saves once and recharges once without using restart energy. With energy left
    // it is the other way round: one energy used, no save, no recharge.
    int32_t restarts, saves, energyUsed, recharged;
  } cases[] = {
      {"energy left: the plain confirmation", false, 0, {}, {}, 1, 0, 1, 0},
      {"enough gems", true, 50, {30}, {}, 1, 1, 0, 1},
      {"exactly the price", true, 30, {30}, {}, 1, 1, 0, 1},
      {"too few gems", true, 29, {}, {1}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset in place, so the registered pointer holds and nothing carries over from the case
    // before.
    pause = ScriptedPause();
    pause.noEnergy = c.noEnergy, pause.wallet = c.wallet;
    pauseRace();
    page<MP_Pause>(MenuPageHistory::kPause)->onRow(MP_Pause::kRestart);
    EXPECT_EQ(pause.asked, c.noEnergy ? "out of energy" : "restart");
    pause.confirm();
    settle();
    EXPECT_EQ(pause.spent, c.spent) << "all of the price or nothing";
    EXPECT_EQ(pause.shortfalls, c.shortfalls);
    EXPECT_EQ(pause.restarts, c.restarts);
    EXPECT_EQ(pause.saves, c.saves);
    EXPECT_EQ(pause.energyUsed, c.energyUsed);
    EXPECT_EQ(pause.recharged, c.recharged);
    // When the gems fall short the page stays on pause, with the race still waiting.
    EXPECT_EQ(pages().getCurrentPageIndex(), c.restarts != 0 ? MenuPageHistory::kGame : MenuPageHistory::kPause);
  }
}
TEST_F(PausePage, TheBoxShowsTheGoalsTheTitleAloneOrAPracticeRacesRules) {
  // Started here because the controls have to be bound to the pause screen before pauseRace()
  // brings the page on.
  start();
  RecordingControl& title = bindMenu(MenuPageHistory::kPause, "title");
  RecordingControl& goal = bindMenu(MenuPageHistory::kPause, "goal_1");
  RecordingControl& practice = bindMenu(MenuPageHistory::kPause, "practice_root");
  RecordingControl& rules = bindMenu(MenuPageHistory::kPause, "practice_body");
  RecordingControl& panel = bindMenu(MenuPageHistory::kPause, "practice_panel_mid");
  const struct {
    const char* what;
    // Not counting gives the practice rules. Counting gives the goals if the tutorial is done and
    // it is no challenge, and the title alone otherwise.
    bool counts, tutorialDone, challenge;
    bool title, goals, practice;
  } cases[] = {{"a career event", true, true, false, false, true, false},
               {"the first run", true, false, false, true, false, false},
               {"a daily challenge", true, true, true, true, false, false},
               {"a practice race", false, true, false, false, false, true}};
  // The same controls serve all cases, so each entry also has to hide what the case before showed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pause = ScriptedPause();
    pause.counts = c.counts, pause.tutorialDone = c.tutorialDone, pause.challenge = c.challenge;
    pauseRace();
    EXPECT_EQ(title.getShown() != 0, c.title);
    EXPECT_EQ(goal.getShown() != 0, c.goals);
    // The goals are marked as seen once, and only when the box really shows them.
    EXPECT_EQ(pause.goalsSeen, c.goals ? 1 : 0) << "the goals shown here are seen";
    EXPECT_EQ(practice.getShown() != 0, c.practice);
    EXPECT_EQ(rules.getShown() != 0, c.practice);
    EXPECT_EQ(panel.getShown() != 0, c.practice);
    if (c.title) {
      EXPECT_EQ(title.text, "lng_pausemenu_title");
    }
    if (c.practice) {
      EXPECT_EQ(rules.text, "lng_practice_rules");
      EXPECT_EQ(rules.layer, 5);
      EXPECT_EQ(panel.layer, 4) << "the panels under the texts";
    }
  }
}

// A pill whose skip press the test decides.
class TappedPill : public UiControlGoalPill {
public:
  using UiControlGoalPill::UiControlGoalPill;
  // Hands the press over once and clears it, so the many frames stepped afterwards do not take the
  // skip again.
  bool updateSkip() override { return std::exchange(tapped, false); }
  bool tapped = false;
};

TEST_F(PausePage, AGoalWhoseSkipIsTakenHoldsTheButtonsUntilItHasExchangedItsGoal) {
  // Needed for the box to show goals at all, as the default is the title alone.
  pause.tutorialDone = true;
  start();
  TappedPill pill(&services);
  // The control id is the hash of the name goal_2, by which the page finds the pill and gives it
  // slot 2.
  ASSERT_EQ(pill.loadProperties(records.make("CGLP", {{"id", 4900u}, {"controlId", KtHash::djb2("goal_2")}})), 0);
  // Linked to the pause screen before it is loaded and before the page comes on, so that the page
  // can find it on entry.
  pill.setParentLink(&menuScreenOf(MenuPageHistory::kPause));
  (void)pill.onLoaded();
  pauseRace();
  auto* pausePage = page<MP_Pause>(MenuPageHistory::kPause);
  EXPECT_EQ(pill.goalSlot, 2) << "reset with its slot";
  pill.tapped = true;
  frame(0.05f);
  EXPECT_TRUE(pausePage->isGoalAnimating());
  EXPECT_EQ(pausePage->getGoalIndex(), 2);
  // Half a second more changes nothing: the hold ends with the pill's state, not after a time.
  settle();
  EXPECT_TRUE(pausePage->isGoalAnimating()) << "until the pill has exchanged its goal";
  pill.state = UiControlGoalPill::kExchangedIdle;
  frame(0.05f);
  EXPECT_FALSE(pausePage->isGoalAnimating());
  EXPECT_EQ(pill.goalSlot, 2);
  EXPECT_NE(pill.state, UiControlGoalPill::kExchangedIdle) << "started again from its slot";
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kPause);
}

// A button of the pause screen, touched inside its box.
class BoxedButton : public UiControlButton {
public:
  using UiControlButton::UiControlButton;
  // A box 0.2 wide with its edges included, so neighbouring buttons touch at the border and the
  // taps below stay clear of it.
  bool hitTest(float x, float y) const override { return x >= x0 && x <= x0 + 0.2f && y >= 0.6f && y <= 0.7f; }
  float x0 = 0.0f;
};

TEST_F(PausePage, TheScreensButtonsAreItsRowsAndATapOnResumeResumesTheRace) {
  setNumber("ui.input.trans_to_held", "0.45");
  setNumber("ui.input.trans_to_pan", "0.1");
  setNumber("ui.input.wait_to_double_tap", "0.25");
  start();
  // the screen's four buttons side by side, each row its button id; a named child is no row
  std::vector<std::unique_ptr<BoxedButton>> buttons;
  for (uint32_t row = 0; row < MP_Pause::kRows; ++row) {
    // Each button is allocated on its own, so its address stays the same when the vector grows;
    // the page is checked against these pointers.
    buttons.push_back(std::make_unique<BoxedButton>(&services));
    BoxedButton& button = *buttons.back();
    // All rows share one control id and differ in the button id, which is what ties a button to
    // its row.
    ASSERT_EQ(button.loadProperties(records.make("CBTB", {{"id", 4910u + row}, {"controlId", KtHash::djb2("row")}, {"buttonId", row}})), 0);
    // The boxes start at 0, 0.2, 0.4 and 0.6 and end at 0.8 together.
    button.x0 = 0.2f * static_cast<float>(row);
    button.setParentLink(&menuScreenOf(MenuPageHistory::kPause));
    (void)button.onLoaded();
  }
  BoxedButton container(&services);
  // Has the button id of row 2 but another control id. If the page went by the button id alone,
  // this control could take that row's place.
  ASSERT_EQ(container.loadProperties(records.make("CBTB", {{"id", 4920u}, {"controlId", KtHash::djb2("container")}, {"buttonId", 2u}})), 0);
  container.setParentLink(&menuScreenOf(MenuPageHistory::kPause));
  (void)container.onLoaded();

  // the UI's input reads this test's fingers
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  // The touch buffer is shared by the whole process, so it is emptied before the test and again at
  // its end.
  KtTouchEventBuffer::instance().reset();
  KtTouchEventBuffer::instance().setEnabled(true);
  ui.getInput().attach(nullptr, &inputSystem);
  ui.getInput().loadTweakables();
  const auto touch = [](uint32_t phase, float x, float y) {
    KtTouchEvent event;
    // One identity for every event, so the end of a touch belongs to the finger that began it.
    event.x = x, event.y = y, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  };
  const auto step = [this]() {
    // The swap comes before the frame, so that the touch just appended is the one this frame
    // reads.
    KtTouchEventBuffer::instance().swapFrame();
    frame(0.02f);
  };

  pauseRace();
  auto* pausePage = page<MP_Pause>(MenuPageHistory::kPause);
  for (int32_t row = 0; row < MP_Pause::kRows; ++row) {
    // The row's button must hold exactly the control made for it, which also shows that the
    // container did not replace row 2.
    EXPECT_EQ(pausePage->getButton(row).getControl(), buttons[static_cast<size_t>(row)].get()) << "row " << row;
    EXPECT_NE(buttons[static_cast<size_t>(row)]->getShown(), 0) << "row " << row;
  }
  EXPECT_EQ(container.getButton(), nullptr) << "the container is a child, not a row";

  // a tap beside the buttons does nothing; one on resume pops the page and the race goes on
  for (const float x : {0.9f, 0.5f}) {
    touch(KtTouchEvent::kBegan, x, 0.65f);
    step();
    touch(KtTouchEvent::kEnded, x, 0.65f);
    step();
    // Half a second is longer than the 0.25 s double-tap wait, so the second tap is not joined to
    // the first.
    settle();
  }
  // 0.9 is beyond the last box, which ends at 0.8. 0.5 falls between 0.4 and 0.6, in row 2, and
  // resumes.
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kGame);
  EXPECT_EQ(unpauses, 1);
  // Once the page has left, its rows keep no pointers to the controls, which are destroyed when
  // this test returns.
  for (int32_t row = 0; row < MP_Pause::kRows; ++row) EXPECT_EQ(pausePage->getButton(row).getControl(), nullptr) << "unbound";
  KtTouchEventBuffer::instance().reset();
}
} // namespace

// The my-goals page in the real UI system with whole goal pills: the pills appear at 0, S and
// 2 S and leave in the same order, a tapped pill holds the page's input until its animation
// ends, and leaving for the main menu waits for the screen wipe instead.
#include "menu_page_world.h"

#include "frontend/mp_my_goals.h"
#include "overlays/op_help_buttons.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_progress_bar.h"

#include <string>

namespace {
// Names of the child controls a goal pill is given. SetUp binds one of each under every pill, so
// the pill runs with its full set of children.
const char* const kPillChildren[] = {
    "enter_anim",          "old_goal_outro_anim", "old_background",   "previous_text",    "previous_text_locked",
    "progress_bar",        "old_lock",            "old_licence",      "old_tick_anim",    "old_skip_button",
    "old_skip_background", "old_skip_text",       "old_skip_cost",    "new_goal_intro_anim", "new_background",
    "new_text",            "new_text_locked",     "new_progress_bar", "new_lock",         "new_licence",
    "new_tick_anim",       "new_skip_button",     "new_skip_background", "new_skip_text", "new_skip_cost"};

// A pill whose tap the test decides.
class TappablePill : public UiControlGoalPill {
public:
  using UiControlGoalPill::UiControlGoalPill;
  // Stays true for as long as the test leaves it set, so the test has to clear it after the frame
  // that takes the tap.
  bool updateSkip() override { return tapped; }
  bool tapped = false;
};

class MpMyGoals : public MenuPageWorld {
protected:
  void SetUp() override {
    MenuPageWorld::SetUp();
    // This is S: the pills start at 0, 0.5 and 1 s.
    setNumber("ui.mp_goals.pill_stagger_time", "0.5");
    setNumber("ui.root_transitions.screenWipeFlagTime", "1");
    start();
    for (int i = 0; i < 3; ++i) {
      pills[i] = &bindPage<TappablePill>(kPage, ("goal_" + std::to_string(i)).c_str());
      for (const char* name : kPillChildren) {
        const std::string child = name;
        // The two bars need the progress bar type; the other children are bound with the default
        // control.
        if (child == "progress_bar" || child == "new_progress_bar") bindUnder<UiProgressBar>(*pills[i], name);
        else bindUnder(*pills[i], name);
      }
    }
  }
  MP_MyGoals& goals() { return *pageAs<MP_MyGoals>(kPage); }
  // The pills' own animation reaching its end.
  void finishPill(int i, int32_t state) { pills[i]->state = state; }

  static constexpr int32_t kPage = MenuPageHistory::kMyGoals;
  TappablePill* pills[3] = {};
};

TEST_F(MpMyGoals, PillsAppearAtZeroSAndTwoSAndLeaveInTheSameOrder) {
  pushAll({MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu});
  (void)MenuPageHistory::instance().pushPage(kPage);
  // the main menu goes off first, once the screen wipe covers it
  for (int i = 0; i < 100 && stateOf(kPage) == UiPage::kIdle; ++i) frame(1.0f / 30.0f);
  // The steps below count from the moment the page comes on, so it must be just on and not
  // further.
  ASSERT_EQ(stateOf(kPage), UiPage::kOn);
  // The steps add up to 0, 0.4, 0.6 and 1.1 s. Each pill is checked before and after its start; 12
  // is a pill appearing and 0 one not started.
  const struct {
    float dt;
    int32_t states[3];
  } appear[] = {{0.0f, {12, 0, 0}}, {0.4f, {12, 0, 0}}, {0.2f, {12, 12, 0}}, {0.5f, {12, 12, 12}}};
  for (const auto& step : appear) {
    frame(step.dt);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pills[i]->state, step.states[i]) << "pill " << i << " after " << step.dt;
  }
  EXPECT_EQ(stateOf(kPage), UiPage::kOn) << "while a pill appears";
  // The pills' end state is set by hand. The page becomes active only when all three have reached
  // it.
  for (int i = 0; i < 3; ++i) finishPill(i, UiControlGoalPill::kReady);
  frame(0.0f);
  EXPECT_EQ(stateOf(kPage), UiPage::kActive);

  (void)MenuPageHistory::instance().pushPage(MenuPageHistory::kShop);
  EXPECT_EQ(pills[0]->state, 13) << "the first pill leaves at once";
  // Counted from the push: 0.4, 0.6 and 1.1 s, again either side of 0.5 and 1. A pill still
  // waiting keeps 1, the ready state, and 13 is a pill leaving.
  const struct {
    float dt;
    int32_t states[3];
  } leave[] = {{0.4f, {13, 1, 1}}, {0.2f, {13, 13, 1}}, {0.5f, {13, 13, 13}}};
  for (const auto& step : leave) {
    frame(step.dt);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pills[i]->state, step.states[i]) << "pill " << i << " after " << step.dt;
  }
  // 14 is a pill that has left. With two of three gone the page hides them but stays off until the
  // third follows.
  finishPill(0, 14), finishPill(1, 14);
  frame(0.0f);
  EXPECT_EQ(stateOf(kPage), UiPage::kOff) << "until the last pill has gone";
  EXPECT_EQ(pills[0]->getShown(), 0);
  finishPill(2, 14);
  frame(0.0f);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
}

TEST_F(MpMyGoals, ATappedPillHoldsTheInputUntilItsAnimationEnds) {
  openPage(kPage);
  // 1.5 s in all, with the last pill starting at 1 s.
  frames(3, 0.5f);  // past the last pill's start
  for (int i = 0; i < 3; ++i) finishPill(i, UiControlGoalPill::kReady);
  frame(0.0f);
  ASSERT_EQ(stateOf(kPage), UiPage::kActive);
  pills[1]->tapped = true;
  frame(0.1f);
  EXPECT_TRUE(goals().isGoalAnimating());
  EXPECT_EQ(goals().getGoalIndex(), 1);
  // Cleared before the animation ends, or the pill would report a new tap as soon as the page
  // takes input again.
  pills[1]->tapped = false;
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(1);
  frame(0.1f);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), kPage) << "back waits for the animation";
  // The page watches for this state. On it the page drops the goal index to -1, resets the pill
  // and reads input again.
  finishPill(1, MP_MyGoals::kTapFinished);
  frame(0.1f);
  EXPECT_FALSE(goals().isGoalAnimating());
  EXPECT_EQ(goals().getGoalIndex(), -1);
  EXPECT_NE(pills[1]->state, MP_MyGoals::kTapFinished) << "the pill is reset";
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(1);
  frame(0.1f);
  EXPECT_EQ(stateOf(kPage), UiPage::kOff) << "input is taken again";
}

TEST_F(MpMyGoals, LeavingForTheMainMenuWaitsForTheWipeNotThePills) {
  openPage(kPage);
  frames(3, 0.5f);  // past the last pill's start
  for (int i = 0; i < 3; ++i) finishPill(i, UiControlGoalPill::kReady);
  frame(0.0f);
  (void)MenuPageHistory::instance().popPage();
  EXPECT_NE(pills[0]->state, 13) << "no leave animation";
  // 0.4 s is still short of the covering wipe and 0.6 s is past it. The pills stay ready
  // throughout, so they cannot be what ends the wait.
  frames(2, 0.2f);
  EXPECT_EQ(stateOf(kPage), UiPage::kOff);
  frame(0.2f);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
}
} // namespace

// op_help_buttons in the real UI system: the positions' tabs closing and opening as the kinds
// asked for change, presses on open tabs only, the tab timing, and the countdown tab of a
// multiplayer set-up.
#include "framework/menu_page_history.h"
#include "framework/network/network_messaging.h"
#include "overlay_test_world.h"
#include "overlays/op_help_buttons.h"
#include "ui/system/ui_flow_manager.h"

#include <memory>
#include <utility>
#include <vector>

namespace {
// Drives the help button row frame by frame and reads back each position's tab state and kind.
// begin() sets the tab timing and starts the UI, show() passes a list of kinds through the overlay
// manager, and the frames that follow move the tabs. A press is put on the page itself and read
// through the manager after the next frame. The countdown test also builds a timer control by
// hand, steps it after each frame, and steers it through shared state: the messaging instance, the
// UI phase, the event kind and the page stack.
class OpHelpButtonsTest : public OverlayTestWorld {
protected:
  // Tabs turn from frame 0 to frame 30 (half a second) at speed 1.
  void begin() {
    setNumber("ui.root_transitions.tabIntroStartFrame", "0");
    setNumber("ui.root_transitions.tabIntroEndFrame", "30");
    setNumber("ui.root_transitions.tabIntroSpeed", "1");
    start();
  }
  OP_HelpButtons& buttons() { return *overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons); }
  void show(std::initializer_list<int32_t> kinds) {
    // The array lives only until this helper returns, so a row that kept the pointer instead of
    // the kinds would read freed memory in the frames that follow.
    const std::vector<int32_t> list(kinds);
    overlays().showHelpButtons(list.data(), static_cast<int32_t>(list.size()));
  }
  // (tab state, kind) of a position.
  std::pair<int32_t, int32_t> tab(int32_t slot) { return {buttons().getTabState(slot), buttons().getButtonId(slot)}; }
  // Frames of 1/8 s until the position's tab is open (or limit frames).
  void openAll(int limit = 40) {
    // Runs the full count with no early exit. The default is 40 * 0.125 = 5 s, which leaves ample
    // room for a half-second close followed by a half-second open.
    for (int i = 0; i < limit; ++i) frame(0.125f);
  }

  // Fixture members rather than locals, so both controls outlive the test body that links them to
  // the page and are destroyed before the base world.
  std::unique_ptr<UiControlHelpTimer> timer;
  std::unique_ptr<RecordingControl> timerText;
};

using Tab = std::pair<int32_t, int32_t>;

TEST_F(OpHelpButtonsTest, AChangedKindClosesItsTabAndOpensItAgainWhileTheOthersStay) {
  begin();
  show({1, 2});
  openAll();
  ASSERT_EQ(tab(0), Tab(OP_HelpButtons::kOpen, 1));
  ASSERT_EQ(tab(1), Tab(OP_HelpButtons::kOpen, 2));
  show({1, 3});
  std::vector<Tab> second;
  // Twelve frames are 1.5 s, longer than one close and one open together (0.5 s each).
  for (int i = 0; i < 12; ++i) {
    // Records a reading only when it differs from the last one, so the frames collapse into the
    // sequence of states passed through.
    if (second.empty() || second.back() != tab(1)) second.push_back(tab(1));
    EXPECT_EQ(tab(0), Tab(OP_HelpButtons::kOpen, 1)) << "position 0 keeps the back button, frame " << i;
    EXPECT_FLOAT_EQ(buttons().getTabFrame(0), 0.5f);
    frame(0.125f);
  }
  // The old kind 2 stays on the tab until it has closed; kind 3 appears together with the opening
  // state, never on a closing tab.
  EXPECT_EQ(second, (std::vector<Tab>{{OP_HelpButtons::kClosing, 2}, {OP_HelpButtons::kOpening, 3}, {OP_HelpButtons::kOpen, 3}}));
  for (int32_t slot = 2; slot < OP_HelpButtons::kMaxButtons; ++slot) EXPECT_EQ(tab(slot), Tab(OP_HelpButtons::kClosed, 0));
}

TEST_F(OpHelpButtonsTest, AnEmptyListClosesEveryTabAndALaterListOpensThemAgain) {
  begin();
  show({1, 2, 5});
  openAll();
  // A null list is valid with a count of 0 and means that no position has a kind.
  overlays().showHelpButtons(nullptr, 0);
  openAll();
  for (int32_t slot = 0; slot < OP_HelpButtons::kMaxButtons; ++slot) EXPECT_EQ(tab(slot), Tab(OP_HelpButtons::kClosed, 0)) << slot;
  show({5});
  frame(0.125f);
  // Kind 5 was in position 2 before and now takes position 0. All tabs are closed, so opening
  // starts on the first frame with no closing phase in between.
  EXPECT_EQ(tab(0), Tab(OP_HelpButtons::kOpening, 5));
  openAll();
  EXPECT_EQ(tab(0), Tab(OP_HelpButtons::kOpen, 5));
}

TEST_F(OpHelpButtonsTest, APressCountsOnlyOnAnOpenEnabledTab) {
  begin();
  show({1, 2});
  // The rows run in order on one row of buttons: the first press comes while the tabs are still
  // opening, the second row opens them, and the later rows rely on them staying open.
  struct Case {
    const char* name;
    int32_t press;
    bool enabled;
    int32_t seen;
  } const cases[] = {{"while opening", 1, true, -1}, {"open", 1, true, 1}, {"open, shop", 2, true, 2},
                     {"disabled", 2, false, -1},     {"not shown", 4, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.press == 1 && c.seen == 1) openAll();
    // Set afresh in each row, because the flag of a kind would otherwise carry over to a later
    // row.
    overlays().setHelpButtonEnabled(c.press, c.enabled);
    buttons().press(c.press);
    frame(0.125f);
    EXPECT_EQ(overlays().getPressedHelpButton(), c.seen);
    frame(0.125f);
    EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "one frame only";
  }
}

TEST_F(OpHelpButtonsTest, APressSeenJustBeforeTheRowLeavesIsNotReported) {
  begin();
  show({1});
  openAll();
  buttons().press(1);
  frame(0.125f);
  // No frame runs between the press being seen and this call, so the answer of -1 must come from
  // hiding the row and not from the press running out.
  overlays().hideHelpButtons();
  ASSERT_EQ(buttons().getState(), UiPage::kOff);
  EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "a page reading after the row began to leave";
}

TEST_F(OpHelpButtonsTest, TheLastKindAskedForWhileATabClosesIsTheOneThatOpens) {
  begin();
  show({2});
  openAll();
  show({3});
  // One frame is 0.125 s of a 0.5 s close, so the tab is still closing when kind 4 replaces the
  // waiting kind 3.
  frame(0.125f);
  show({4});
  EXPECT_EQ(buttons().getPendingKind(0), 4);
  openAll();
  EXPECT_EQ(tab(0), Tab(OP_HelpButtons::kOpen, 4));
}

TEST_F(OpHelpButtonsTest, FromFrame0To30AtSpeed1ATabOpensInHalfASecond) {
  begin();
  show({1});
  const float expected[] = {0.125f, 0.25f, 0.375f, 0.5f};
  for (float f : expected) {
    frame(0.125f);
    EXPECT_FLOAT_EQ(buttons().getTabFrame(0), f);
    // The state changes in the same frame in which the tab reaches its end at 0.5, not one frame
    // later.
    EXPECT_EQ(buttons().getTabState(0), f < 0.5f ? OP_HelpButtons::kOpening : OP_HelpButtons::kOpen) << f;
  }
}

TEST_F(OpHelpButtonsTest, TheCountdownTabOpensOnEventSelectDuringASetUpAndClosesOnTheLobby) {
  begin();
  timer = std::make_unique<UiControlHelpTimer>(&services);
  ASSERT_EQ(timer->loadProperties(records.make("CHBT", {{"id", 3100u}, {"controlId", KtHash::djb2("tab_timer")}})), 0);
  timer->setParentLink(&screenOf(OverlayPageManager::kHelpButtons));
  (void)timer->onLoaded();
  timerText = std::make_unique<RecordingControl>(&services);
  // The timer finds its text by this id; the "0" expected below is written into this control.
  timer->registerChild(KtHash::djb2("tab_text"), timerText.get());
  // one frame, the tab's own step as the UI would run it
  const auto tick = [&](float dt) {
    // The page runs before the timer, so the timer's step answers what the page decided in the
    // same tick.
    frame(dt);
    timer->step(dt);
  };
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  // Installs a pointer to a local object, which is why it is set back to null before the test
  // ends.
  NetworkMessaging::install(&local);
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  UiFlowManager::instance()->eventKind = UiFlowManager::kMultiplayer;
  const int32_t eventSelect[4] = {2, 7, 9, 10};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(eventSelect, 4), 3);
  show({1});
  tick(0.1f);
  EXPECT_EQ(buttons().getTimerState(), UiControlHelpTimer::kOpening);
  tick(0.1f);
  EXPECT_EQ(buttons().getTimerState(), UiControlHelpTimer::kOpen);
  EXPECT_EQ(timerText->text, "0") << "no stage runs";
  // Differs from the event select stack in its last page only (13 instead of 10), so the top page
  // alone makes the tab close.
  const int32_t lobby[4] = {2, 7, 9, 13};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(lobby, 4), 3);
  tick(0.1f);
  EXPECT_EQ(buttons().getTimerState(), UiControlHelpTimer::kClosing);
  tick(0.1f);
  EXPECT_EQ(buttons().getTimerState(), UiControlHelpTimer::kClosed);
  // back on event select, but the game is not a multiplayer one: no countdown
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(eventSelect, 4), 3);
  // The stack is the one that opened the tab earlier; with just the event kind changed, the tab
  // has to stay closed.
  UiFlowManager::instance()->eventKind = UiFlowManager::kCareer;
  tick(0.1f);
  EXPECT_EQ(buttons().getTimerState(), UiControlHelpTimer::kClosed);
  NetworkMessaging::install(nullptr);
  UiFlow::instance().phase = UiFlow::kBoot;
}
} // namespace

// The main menu over scripted services: each button leads to its page, the buttons animate in
// when coming back from settings or credits and are there at once from elsewhere, a busy
// unlock system leaves the single-player button with its analytics only, and the multiplayer,
// social and game-centre buttons wait for their flows before taking input again.
#include "frontend/mp_main_menu.h"
#include "menu_test_world.h"
#include "overlays/op_help_buttons.h"
#include "ui/system/ui_flow_manager.h"

#include <string>
#include <vector>

namespace {
// Answers the menu's questions from plain fields and logs its requests. A flow that is started
// stays busy until the test clears its flag, so the test decides how long the page waits and with
// what result.
class ScriptedMainMenu : public MainMenuServices {
public:
  bool isUnlockSystemBusy() const override { return unlockBusy; }
  // Prompt 0 follows firstCareer and prompt 1 follows eventSelect; any other id is never due.
  // Since marking a prompt done does nothing here, a due prompt stays due for the whole case.
  bool isPromptDue(int32_t id) override { return (id == 0 && firstCareer) || (id == 1 && eventSelect); }
  void markPromptDone(int32_t) override {}
  bool isBackgroundReady() const override { return true; }
  void reportButton(const char* marker) override { reports.push_back(marker); }
  void ensureSelectedDriver() override {}
  void launchEvent() override { ++launches; }
  void setPlayMode(int32_t mode) override { playMode = mode; }
  void chooseCareer() override { ++careerChoices; }
  void requestConnectionChoice() override { ++connectionChoices; }
  void requestRemoveEnergyUpsell() override {}
  bool hasPlayerName() override { return playerName; }
  // Logs the call and turns busy in one step, so the page already finds the flow running when it
  // next asks.
  void startSignInFlow() override { calls.push_back("sign-in flow"), socialBusy = true; }
  void startConnectFlow() override { calls.push_back("connect flow"), socialBusy = true; }
  bool isSocialFlowBusy() override { return socialBusy; }
  int32_t getSocialFlowResult() override { return socialResult; }
  bool isDemoMode() override { return demoMode; }
  bool isSocialLinked() override { return false; }
  void logAchievementsOpened() override { calls.push_back("achievements analytics"); }
  bool isGameCentreSignedIn() override { return gcSignedIn; }
  bool isGameCentreSigningIn() override { return gcSigningIn; }
  // Only marks the sign-in as running. Whether it succeeded is read from gcSignedIn, which the
  // test sets when it ends the wait.
  void signInGameCentre() override { calls.push_back("game-centre sign-in"), gcSigningIn = true; }
  void showGameCenterAchievements() override { calls.push_back("achievements view"); }
  void requestGameCentreError() override { calls.push_back("game-centre error"); }
  void markGameCentreLinked() override { calls.push_back("game-centre linked"); }

  bool playerName = true, socialBusy = false, demoMode = false, gcSignedIn = false, gcSigningIn = false;
  int32_t socialResult = 0;
  // Requests in the order they were made; the tests compare the whole list, so an extra or swapped
  // call fails.
  std::vector<std::string> calls;
  bool unlockBusy = false, firstCareer = false, eventSelect = false;
  // Button analytics are kept apart from calls, so they do not disturb the order checked there.
  std::vector<std::string> reports;
  int32_t launches = 0, playMode = -1, connectionChoices = 0, careerChoices = 0;
};

// Puts the main menu on a known page stack and lets the test choose which page it is entered from,
// as often as a table of cases needs.
class MainMenu : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    // The services hold a pointer to this member. It is registered before the UI starts and taken
    // out in TearDown before the member is destroyed.
    MainMenuServices::set(&menu);
    setNumber("ui.mp_main_menu.transitionTime", "0.5");
  }
  void TearDown() override {
    MainMenuServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  // The main menu on top of boot, come from page from.
  void enterFrom(int32_t from) {
    // The UI starts on the first entry only. Later entries reuse it, so singleAnim stays bound
    // from one case to the next.
    if (!started) {
      start();
      singleAnim = &bindMenu(MenuPageHistory::kFrontEndMainMenu, "single_player_button_anim");
    }
    // History and every page are reset, because a case may have left the menu for another page or
    // half way through an animation.
    pages().reset();
    for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) pages().getPage(i)->reset();
    const int32_t history[2] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu};
    // The return value is the index of the top entry, 1 for a stack of two.
    ASSERT_EQ(pages().replaceStack(history, 2), 1);
    // Entered by a direct call because replacing the stack gives no page to come from. The second
    // argument is 1 only from boot.
    menuPage()->transitionOn(from, from == MenuPageHistory::kBoot ? 1 : 0);
  }
  MP_MainMenu* menuPage() { return page<MP_MainMenu>(MenuPageHistory::kFrontEndMainMenu); }
  // Being active is not enough: the sub-state has other values while the buttons animate out or a
  // flow is waited for.
  bool idle() { return menuPage()->getState() == UiPage::kActive && menuPage()->getSubState() == MP_MainMenu::kIdleInput; }

  ScriptedMainMenu menu;
  RecordingControl* singleAnim = nullptr;
};

TEST_F(MainMenu, ButtonsAnimateInOverTheirTimeOnlyBackFromSettingsCreditsOrBoot) {
  const struct {
    int32_t from;
    // The frame runs from 0 to 1 over the 0.5 s transition, so a quarter second gives 0.5. Where
    // the buttons do not animate it is 1 from the start.
    float frameAfterAQuarter;  // the buttons' frame a quarter second after coming on
  } cases[] = {{MenuPageHistory::kMyStuff, 0.5f}, {MenuPageHistory::kCredits, 0.5f}, {MenuPageHistory::kBoot, 0.5f},
               {MenuPageHistory::kCupSelect, 1.0f}, {MenuPageHistory::kLoading, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    enterFrom(c.from);  // the first entry starts the UI and its flow manager
    ASSERT_NE(UiFlowManager::instance(), nullptr);
    // Set to 1 by hand so that the 0 found afterwards can only come from the second entry.
    UiFlowManager::instance()->fantasyCups = 1;
    enterFrom(c.from);
    EXPECT_EQ(UiFlowManager::instance()->fantasyCups, 0) << "the fantasy switch is off again";
    // A frame without length lets the page come on without moving the animation, so the next
    // quarter second is counted from 0.
    frame(0.0f);  // on
    frame(0.25f);
    EXPECT_FLOAT_EQ(singleAnim->frame, c.frameAfterAQuarter);
    // The last argument limits the wait to 20 frames, so a page that never gets there fails
    // instead of hanging the test.
    EXPECT_TRUE(runUntil([&] { return idle(); }, 0.25f, 20));
    EXPECT_EQ(singleAnim->frame, 1.0f);
  }
}

TEST_F(MainMenu, EachButtonReachesItsPage) {
  const struct {
    const char* what;
    int32_t button;
    bool firstCareer, eventSelect;
    // Page indices from the bottom of the stack. 2 and 7 are boot and the main menu as enterFrom
    // puts them; what follows is what the button added. With event select due two pages are added,
    // not one.
    std::vector<int32_t> history;
  } cases[] = {
      {"settings", MP_MainMenu::kSettings, false, false, {2, 7, 8}},
      {"credits", MP_MainMenu::kCredits, false, false, {2, 7, 22}},
      {"debug", MP_MainMenu::kDebug, false, false, {2, 7, 0}},
      {"single player", MP_MainMenu::kSinglePlayer, false, false, {2, 7, 9}},
      {"single player, event select due", MP_MainMenu::kSinglePlayer, false, true, {2, 7, 9, 10}},
      {"single player, first career race", MP_MainMenu::kSinglePlayer, true, false, {2, 7, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place: counters and logs start afresh while the address registered in SetUp
    // stays valid.
    menu = ScriptedMainMenu();
    menu.firstCareer = c.firstCareer, menu.eventSelect = c.eventSelect;
    enterFrom(MenuPageHistory::kCupSelect);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 0.25f, 20));
    menuPage()->onButton(c.button);
    // Both conditions are needed. The menu can have finished leaving while the page change is
    // still pending, and the history would then be read too early.
    ASSERT_TRUE(runUntil([&] { return menuPage()->getState() == UiPage::kIdle && !pages().isPageChangePending(); }, 0.1f, 60));
    std::vector<int32_t> history;
    // The top is an index, not a count, so the loop includes it.
    for (int32_t i = 0; i <= pages().getTop(); ++i) history.push_back(pages().getHistoryEntry(i));
    EXPECT_EQ(history, c.history);
    // Only the first career race starts an event straight from the menu; the other buttons just
    // change the page.
    EXPECT_EQ(menu.launches, c.firstCareer ? 1 : 0);
    // whatever page follows, what it launches is a career event
    EXPECT_EQ(menu.careerChoices, c.button == MP_MainMenu::kSinglePlayer ? 1 : 0);
  }
}

TEST_F(MainMenu, WithTheUnlockSystemBusySinglePlayerOnlyReportsAnalytics) {
  menu.unlockBusy = true;
  enterFrom(MenuPageHistory::kCupSelect);
  ASSERT_TRUE(runUntil([&] { return idle(); }, 0.25f, 20));
  menuPage()->onButton(MP_MainMenu::kSinglePlayer);
  // One second is twice the button transition, enough for a page change to show if one had been
  // started.
  frames(10, 0.1f);
  // The exact list also shows that the press was reported once and not on each frame.
  EXPECT_EQ(menu.reports, (std::vector<std::string>{"Career"}));
  EXPECT_EQ(menu.careerChoices, 0);
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  EXPECT_TRUE(idle()) << "still taking input";
}
// Each case presses one button, checks the sub-state during the wait, then ends the flow with its
// outcome and expects input back one frame later.
TEST_F(MainMenu, TheSocialAndGameCentreButtonsWaitForTheirFlowsThenTakeInputAgain) {
  using Calls = std::vector<std::string>;
  const struct {
    const char* what;
    int32_t button;
    bool playerName, demoMode, gcSignedIn;
    int32_t waitState;     // the sub-state while the flow runs, 1 for none
    bool signedInAtEnd;    // the game-centre sign-in's outcome
    int32_t socialResult;  // the social flow's outcome
    Calls calls;           // what the services were asked, in order, once input is back
    // Both multiplayer cases end in one connection choice. With the default name it comes after
    // the sign-in flow.
    int32_t connectionChoices;
    // The social button disappears only when the flow ends with result 4; result 2 and demo mode
    // leave it on screen.
    bool socialShown;
  } cases[] = {
      {"multiplayer, own name", MP_MainMenu::kMultiplayer, true, false, false, 1, false, 0, {}, 1, true},
      {"multiplayer, default name", MP_MainMenu::kMultiplayer, false, false, false, 2, false, 0, {"sign-in flow"}, 1, true},
      {"social, connected", MP_MainMenu::kSocial, true, false, false, 5, false, 4, {"connect flow"}, 0, false},
      {"social, not connected", MP_MainMenu::kSocial, true, false, false, 5, false, 2, {"connect flow"}, 0, true},
      {"social, demo mode", MP_MainMenu::kSocial, true, true, false, 1, false, 0, {}, 0, true},
      {"game centre, signed in", MP_MainMenu::kGameCentre, true, false, true, 1, false, 0,
       {"achievements analytics", "achievements view"}, 0, true},
      {"game centre, signs in", MP_MainMenu::kGameCentre, true, false, false, 6, true, 0,
       {"achievements analytics", "game-centre sign-in", "game-centre linked", "achievements view"}, 0, true},
      {"game centre, sign-in fails", MP_MainMenu::kGameCentre, true, false, false, 6, false, 0,
       {"achievements analytics", "game-centre sign-in", "game-centre error"}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    menu = ScriptedMainMenu();
    menu.playerName = c.playerName, menu.demoMode = c.demoMode, menu.gcSignedIn = c.gcSignedIn;
    enterFrom(MenuPageHistory::kCupSelect);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 0.25f, 20));
    menuPage()->onButton(c.button);
    // Several frames, so that a wait which gives up after the first frame is noticed.
    frames(3, 0.1f);
    EXPECT_EQ(menuPage()->getSubState(), c.waitState) << "waiting while the flow runs";
    // Result and busy flag change between two frames, so the page never sees an ended flow with an
    // old result.
    menu.socialResult = c.socialResult, menu.socialBusy = false;
    // A player signed in from the start stays so; otherwise the case's outcome decides. The page
    // picks between the achievements view and the error from this.
    menu.gcSignedIn = c.gcSignedIn || c.signedInAtEnd, menu.gcSigningIn = false;
    frame(0.1f);
    EXPECT_TRUE(idle()) << "taking input again";
    EXPECT_EQ(menu.calls, c.calls);
    EXPECT_EQ(menu.connectionChoices, c.connectionChoices);
    EXPECT_EQ(menuPage()->getButton(MP_MainMenu::kSocial).isShown(), c.socialShown);
    EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  }
}
TEST_F(MainMenu, TheSystemHelpButtonLeadsToTheSystemPageOnceTheButtonsAreOut) {
  enterFrom(MenuPageHistory::kCupSelect);
  ASSERT_TRUE(runUntil([&] { return idle(); }, 0.25f, 20));
  // Help button 6 has to be on screen before it can be pressed, so the test shows it itself and
  // gives it two frames.
  const int32_t ids[] = {6};
  overlays().showHelpButtons(ids, 1);
  frames(2, 0.1f);
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(6);
  frame(0.1f);
  EXPECT_EQ(menuPage()->getSubState(), MP_MainMenu::kAnimatingOut) << "the buttons animate out first";
  // The target is stored at the press, but the current page changes only after the buttons are
  // out.
  EXPECT_EQ(menuPage()->getChosenPage(), MenuPageHistory::kSystem);
  ASSERT_TRUE(runUntil([&] { return menuPage()->getState() == UiPage::kIdle && !pages().isPageChangePending(); }, 0.1f, 60));
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kSystem);
}
} // namespace

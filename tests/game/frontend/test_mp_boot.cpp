// The boot page in the real UI system over scripted boot services: each wait holds the sequence,
// the legal text stays its minimum time, the first page chosen for a first run, a notification
// and a skipped front end, the history under it, the stall report and a save that cannot load.
#include "frontend/boot_services.h"
#include "frontend/mp_boot.h"
#include "menu_test_world.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Everything ready unless a test holds it back; calls are recorded.
class ScriptedBoot : public BootServices {
public:
  // Not the opposite of isGroupUnloaded: a busy group, state 2, answers false to both.
  bool isGroupLoaded(int32_t group) const override { return groupState[group] == 1; }
  bool isGroupUnloaded(int32_t group) const override { return groupState[group] == 0; }
  // A request is recorded even when held. Without holdGroups the group is loaded before the call
  // returns, so a wait on it ends the next time the page asks.
  void requestGroup(int32_t group) override {
    requested.push_back(group);
    if (!holdGroups) groupState[group] = 1;
  }
  void releaseGroup(int32_t group) override {
    released.push_back(group);
    groupState[group] = 0;
  }
  void requestFrontEndBanks() override { ++bankRequests; }
  bool isBackgroundReady() const override { return backgroundReady; }
  bool areBankLoadsPending() const override { return banksPending; }
  bool stepPerkLoad() override { return perksDone; }
  bool areGameValuesReady() const override { return valuesReady; }
  void createLeadPlayer() override { ++leadPlayers; }
  bool isAutomationRunning() const override { return false; }
  void loadSave() override { ++saveLoads; }
  bool isSaveLoading() const override { return saveLoading; }
  bool hasSaveFailed() const override { return saveFailed; }
  void saveGame() override { ++saves; }
  bool isUnlockSystemBusy() const override { return unlockBusy; }
  void primeProfile() override { ++primed; }
  // Only flag 0 is scripted, and it decides whether the boot treats this as a first run; other
  // flags count as done.
  bool isTutorialDone(int32_t flag) const override { return flag == 0 ? firstTutorialDone : true; }
  // Answers true for id 27 as long as giftPromptDue is set; asking does not clear it here.
  bool takePrompt(int32_t id, bool) override { return id == 27 && giftPromptDue; }
  int32_t gemsGift() const override { return gift; }
  // Nothing is shown: the callback and its argument are kept so that the test can press the button
  // itself by calling giftDone with giftUser.
  void showGemsGift(int32_t amount, void (*done)(void*), void* user) override {
    giftShown = amount, giftDone = done, giftUser = user;
  }
  void showSaveFailed() override { ++saveFailedPopups; }
  // Null, not an empty string, tells the page that no notification is waiting.
  const char* pendingPayload() const override { return payload.empty() ? nullptr : payload.c_str(); }
  bool isSelectedDriverLocked() const override { return driverLocked; }
  void rememberSelectedDriver() override { ++driverRemembered; }
  void ensureSelectedDriver() override { ++driverEnsured; }
  void launchEvent() override { ++launches; }
  void launchFirstEvent() override { ++firstLaunches; }
  bool isSkipFrontEnd() const override { return skipFrontEnd; }
  bool isSkipFrontEndNetworked() const override { return false; }
  void startSkippedFrontEndNetwork() override {}
  bool isSessionGathering() const override { return gathering; }
  void setPlayMode(int32_t mode) override { playMode = mode; }
  void reportStall(int32_t step) override { stalls.push_back(step); }
  void reportNotificationOpened(const char*) override { ++notificationsReported; }
  void reportCareerMarker() override { ++careerMarkers; }
  void reportBootLeft() override { ++bootLeft; }
  uint32_t appState() const override { return state; }
  bool isWatermarkOn() const override { return watermark; }
  bool isBootCompletedElsewhere() const override { return false; }

  int32_t groupState[5] = {};  // 0 unloaded, 1 loaded, 2 busy
  bool holdGroups = false, banksPending = false, perksDone = true, valuesReady = true;
  bool saveLoading = false, saveFailed = false, unlockBusy = false, firstTutorialDone = true;
  bool giftPromptDue = false, driverLocked = false, skipFrontEnd = false, watermark = false, backgroundReady = true;
  bool gathering = false;
  int32_t gift = 0;
  std::string payload;
  // 2 while a race loads and 3 while it runs; the tests use 0 and 1 for the time that belongs to
  // the boot.
  uint32_t state = 0;
  std::vector<int32_t> requested, released, stalls;
  int32_t bankRequests = 0, leadPlayers = 0, saveLoads = 0, saves = 0, primed = 0, saveFailedPopups = 0;
  int32_t driverRemembered = 0, driverEnsured = 0, launches = 0, firstLaunches = 0, playMode = 0, notificationsReported = 0;
  int32_t careerMarkers = 0, bootLeft = 0, giftShown = 0;
  void (*giftDone)(void*) = nullptr;
  void* giftUser = nullptr;
};

// A test sets the script in boot, calls begin() to start the world and push the boot page, then
// steps frames and reads the page, the bound controls and the recorded calls. The script can also
// be changed between frames to end a wait or start a race.
class BootPage : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    // The page reaches its services through this global, so they are in place before begin()
    // starts the world.
    BootServices::set(&boot);
    // The frame counts in the tests rest on these two numbers: two seconds of legal text are eight
    // frames of 0.25 s, and the fade of half a second is two.
    setNumber("ui.mp_boot.minimumTimeOnLegal", "2");
    setNumber("ui.mp_boot.transitionOffTime", "0.5");
  }
  void TearDown() override {
    // The scripted services are a member of the fixture, so the global must let go of them before
    // the fixture is destroyed.
    BootServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  // Kept apart from SetUp so that a test can change the script before the first frame. The
  // controls are bound before the push, so the page has them from its first activation.
  void begin() {
    start();
    spinner = &bindMenu(MenuPageHistory::kBoot, "spinner");
    legal = &bindMenu(MenuPageHistory::kBoot, "legal_text");
    logoAnim = &bindMenu(MenuPageHistory::kBoot, "logo_kova_anim");
    (void)pages().pushPage(MenuPageHistory::kBoot);
  }
  MP_Boot* bootPage() { return page<MP_Boot>(MenuPageHistory::kBoot); }
  // Oldest entry first: {2, 7} is the main menu on top of boot.
  std::vector<int32_t> history() {
    std::vector<int32_t> entries;
    for (int32_t i = 0; i <= pages().getTop(); ++i) entries.push_back(pages().getHistoryEntry(i));
    return entries;
  }
  // Runs until the boot page has left and the next page is on.
  bool runToNextPage() {
    // Idle alone is not enough, since a page that has gone off is idle for a moment before the
    // queued move lands. The limit of 400 frames at 0.05 s is 20 s; a boot that is still held then
    // gives false.
    const bool left = runUntil([&] { return bootPage()->getState() == UiPage::kIdle && !pages().isPageChangePending(); },
                               0.05f, 400);
    settlePages();
    return left;
  }

  ScriptedBoot boot;
  RecordingControl* spinner = nullptr;
  RecordingControl* legal = nullptr;
  RecordingControl* logoAnim = nullptr;
};

TEST_F(BootPage, EachWaitHoldsTheSequenceAndShowsItsStepOnTheSpinner) {
  struct Case {
    const char* wait;
    void (*hold)(ScriptedBoot&);
    int32_t subState;
    int32_t stepCode;
  };
  // The step code is finer than the sub state: sub state 1 alone covers codes 0, 3, 5 and 6. The
  // case for group 3 marks groups 0 to 2 as loaded before holding, so that group 3 is the first
  // one missing.
  const Case cases[] = {
      {"file group 0", [](ScriptedBoot& b) { b.holdGroups = true; }, 0, 0},
      {"perk data", [](ScriptedBoot& b) { b.perksDone = false; }, 1, 0},
      {"file group 3", [](ScriptedBoot& b) { b.groupState[0] = b.groupState[1] = b.groupState[2] = 1, b.holdGroups = true; }, 1, 3},
      {"sound banks", [](ScriptedBoot& b) { b.banksPending = true; }, 1, 5},
      {"game values", [](ScriptedBoot& b) { b.valuesReady = false; }, 1, 6},
      {"save loading", [](ScriptedBoot& b) { b.saveLoading = true; }, 2, 7},
      {"unlock system", [](ScriptedBoot& b) { b.unlockBusy = true; }, 2, 9},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // Assigning in place resets every flag, group and record while the address given to
    // BootServices::set stays the same. The page is then activated afresh, and the hold is applied
    // before any frame can pass the wait.
    boot = ScriptedBoot();
    bootPage()->activate(-1, 1);
    c.hold(boot);
    frames(200, 0.05f);  // ten seconds, far past the legal time
    EXPECT_EQ(bootPage()->getSubState(), c.subState);
    EXPECT_EQ(bootPage()->getStepCode(), c.stepCode);
    // Multiplying by 0x10101 copies one byte into all three colour channels. Step 0 is white; step
    // 7 gives 255 - 70 = 185, so the word is 0xFFB9B9B9.
    EXPECT_EQ(spinner->colourWord(), 0xFF000000u | 0x10101u * uint32_t(255 - 10 * c.stepCode)) << "grey by step";
    EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kBoot);
  }
}

TEST_F(BootPage, TheLegalTextStaysItsMinimumTimeThoughAllIsReadyAtOnce) {
  begin();
  // Frames of zero length move the sequence on without using up any legal time, so the two seconds
  // are still whole when the longer frames begin.
  ASSERT_TRUE(runUntil([&] { return bootPage()->getSubState() == 1; }, 0.0f, 5)) << "shown as soon as group 0 is in";
  EXPECT_TRUE(legal->getShown());
  EXPECT_FALSE(legal->text.empty());
  EXPECT_EQ(boot.requested.front(), 0);
  EXPECT_EQ(boot.bankRequests, 1) << "with group 0, once";
  // Two more empty frames pass the remaining loads and the save, and the page then waits in sub
  // state 3 for the legal time alone.
  frame(0.0f);
  frame(0.0f);
  EXPECT_EQ(bootPage()->getSubState(), 3);
  EXPECT_EQ(boot.leadPlayers, 1);
  EXPECT_EQ(boot.saveLoads, 1);
  EXPECT_EQ(boot.primed, 1);
  // Seven frames make 1.75 s, just short; the eighth makes 2 s. Multiples of 0.25 are exact in
  // floating point, so the change falls on that very frame. Sub state 4, the gems gift, is passed
  // over because no prompt is due.
  frames(7, 0.25f);
  EXPECT_EQ(bootPage()->getSubState(), 3);
  frame(0.25f);
  EXPECT_EQ(bootPage()->getSubState(), 5) << "two seconds on the legal screen";
  // The animation frame runs from 1 down to 0: 0.25 s of the 0.5 s leaves 0.5, and the next frame
  // ends the fade and moves on to sub state 6.
  frame(0.25f);
  EXPECT_NEAR(logoAnim->frame, 0.5f, 1e-5f) << "the logos fade over transitionOffTime";
  frame(0.25f);
  EXPECT_EQ(logoAnim->frame, 0.0f);
  EXPECT_EQ(bootPage()->getSubState(), 6);
  ASSERT_TRUE(runToNextPage());
  EXPECT_EQ(history(), (std::vector<int32_t>{2, 7}));
  EXPECT_EQ(boot.saves, 1);
  EXPECT_EQ(boot.bootLeft, 1);
}

TEST_F(BootPage, AFirstRunFadesToWhiteAndLoadsTheFirstRace) {
  boot.firstTutorialDone = false;
  begin();
  ASSERT_TRUE(runToNextPage());
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kLoading);
  EXPECT_EQ(boot.playMode, 1);
  EXPECT_EQ(boot.firstLaunches, 1) << "the career's first event";
  EXPECT_EQ(boot.launches, 0);
  EXPECT_EQ(boot.driverEnsured, 1);
  EXPECT_EQ(boot.careerMarkers, 1);
  // The loading page stands directly on boot, with no main menu entry between them as there is
  // when the front end is skipped.
  EXPECT_EQ(history(), (std::vector<int32_t>{2, 3}));
}

// The first race's loading begins at once (the application's state turns to loading) while the
// boot page is still going off: the page ends its leave all the same, so its screen (the title)
// does not stay over the loading page and the race.
TEST_F(BootPage, AFirstRunsLoadingOvertakingTheLeaveStillEndsIt) {
  boot.firstTutorialDone = false;
  begin();
  // Stops while the page is still going off, so that the state changes in the middle of the leave
  // and not before or after it.
  ASSERT_TRUE(runUntil([&] { return bootPage()->getState() == UiPage::kOff; }, 0.05f, 400));
  boot.state = 2;
  // Forty frames are two seconds, four times the transition's half second, so running out of them
  // means that the leave has stopped.
  ASSERT_TRUE(runUntil([&] { return bootPage()->getState() == UiPage::kIdle; }, 0.05f, 40)) << "stuck going off";
  EXPECT_EQ(boot.bootLeft, 1);
}

// The payload and the driver's lock go in; page is where the boot must land, and is also the last
// entry of the expected history.
struct NotificationCase {
  const char* payload;
  bool locked;
  int32_t page;
  std::vector<int32_t> history;
};

class BootNotification : public BootPage, public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(BootNotification, ToSinglePlayerLandsOnEventsOrDriversAndBackNeverReachesBoot) {
  const NotificationCase& c = GetParam();
  boot.payload = c.payload;
  boot.driverLocked = c.locked;
  begin();
  ASSERT_TRUE(runToNextPage());
  EXPECT_EQ(pages().getCurrentPageIndex(), c.page);
  EXPECT_EQ(history(), c.history);
  // The payload to_main_menu ends in the same history as a boot without a notification, so this
  // count is what shows that the payload was read.
  EXPECT_EQ(boot.notificationsReported, 1);
  // The selected driver is remembered only when locked, the case in which page 14 is put on top of
  // event select.
  EXPECT_EQ(boot.driverRemembered, c.locked ? 1 : 0);
  // Steps back until two entries are left: from {2, 7, 9, 10, 14} that takes three pops. The limit
  // of eight keeps a history that does not shrink from looping for ever.
  for (int back = 0; back < 8 && pages().getTop() > 1; ++back) {
    ASSERT_NE(pages().popPage(), -1);
    settlePages();
  }
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  EXPECT_EQ(pages().popPage(), -1) << "the main menu is never popped to boot";
}

INSTANTIATE_TEST_SUITE_P(Payloads, BootNotification,
                         ::testing::Values(NotificationCase{"to_single_player", false, 10, {2, 7, 9, 10}},
                                           NotificationCase{"to_single_player", true, 14, {2, 7, 9, 10, 14}},
                                           NotificationCase{"to_main_menu", false, 7, {2, 7}}));

// A LAN session open from the start gathers its players on the lobby, not under the main menu.
TEST_F(BootPage, ASessionGatheringFromTheStartLeavesForTheLobby) {
  boot.gathering = true;
  begin();
  ASSERT_TRUE(runToNextPage());
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kLobby);
  EXPECT_EQ(history(), (std::vector<int32_t>{2, 13}));
}

TEST_F(BootPage, SkippingTheFrontEndReleasesGroupTwoAndLeavesBootAndMainMenuUnderLoading) {
  boot.skipFrontEnd = true;
  // Already loaded when the boot starts, so that there is something to release.
  boot.groupState[2] = 1;
  begin();
  ASSERT_TRUE(runUntil([&] { return bootPage()->getSubState() >= 2; }, 0.0f, 10));
  EXPECT_EQ(boot.released, (std::vector<int32_t>{2}));
  EXPECT_EQ(std::count(boot.requested.begin(), boot.requested.end(), 2), 0) << "never loaded again";
  ASSERT_TRUE(runToNextPage());
  EXPECT_EQ(boot.launches, 1);
  EXPECT_EQ(history(), (std::vector<int32_t>{2, 7, 3}));
}

TEST_F(BootPage, AStallOfSixtySecondsIsReportedOnceWithItsStep) {
  boot.valuesReady = false;
  begin();
  // The two runs stand on either side of the limit: 59.5 s reports nothing, and one second more
  // makes 60.5 s.
  frames(1190, 0.05f);  // 59.5 s
  EXPECT_TRUE(boot.stalls.empty());
  frames(20, 0.05f);
  // The step reported is not getStepCode(), which is 6 during this same wait for the game values.
  EXPECT_EQ(boot.stalls, (std::vector<int32_t>{2}));
  // Another 100 s would be enough for a second report if the watch started over after the first.
  frames(2000, 0.05f);
  EXPECT_EQ(boot.stalls.size(), 1u);
  boot.valuesReady = true;
  EXPECT_TRUE(runToNextPage()) << "the boot still goes on when its wait ends";
}

// A race launched before the boot got far (the command line's) holds the sequence while it loads
// (app state 2) and runs (3): that time is not the boot's, and the watch goes on counting after.
class BootUnderARace : public BootPage, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BootUnderARace, TimeInTheRaceIsNoStall) {
  KtCaptureLog log;
  boot.valuesReady = false;
  begin();
  frames(600, 0.05f);  // 30 s of boot
  boot.state = GetParam();
  frames(2400, 0.05f);  // 120 s of race
  EXPECT_TRUE(boot.stalls.empty());
  EXPECT_FALSE(log.contains("stalled"));
  boot.state = 1;
  // 30 s before the race and 29.5 s after it make 59.5 s. A watch that counted the race would have
  // reported long ago, and one that began again after it would stay silent through the next 20
  // frames too.
  frames(590, 0.05f);  // 59.5 s of boot in all
  EXPECT_TRUE(boot.stalls.empty());
  frames(20, 0.05f);
  EXPECT_EQ(boot.stalls, (std::vector<int32_t>{2}));
  EXPECT_TRUE(log.contains("mp_boot: the boot has stalled at step 2 for 60 s"));
}

INSTANTIATE_TEST_SUITE_P(LoadingAndRunning, BootUnderARace, ::testing::Values(2u, 3u));

TEST_F(BootPage, ASaveThatFailsToLoadNoLongerHoldsTheBoot) {
  KtCaptureLog log;
  boot.saveFailed = true;
  begin();
  ASSERT_TRUE(runToNextPage());
  // The first tutorial is scripted as done, so after the failed load the boot takes its ordinary
  // way to the main menu and not to the first race.
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  EXPECT_EQ(boot.saveFailedPopups, 1) << "the player is told once";
  EXPECT_TRUE(log.contains("the save could not be loaded"));
}

TEST_F(BootPage, ABackdropThatNeverLoadsHoldsTheLegalScreenAQuarterSecondOnly) {
  KtCaptureLog log;
  boot.backgroundReady = false;
  begin();
  frames(3, 0.125f);  // the first frames bring group 0 in, then 0.125 s of waiting
  EXPECT_EQ(bootPage()->getSubState(), 0);
  EXPECT_FALSE(legal->getShown());
  // This second 0.125 s of waiting completes the quarter second, so the page gives up on the
  // backdrop in exactly this frame.
  frame(0.125f);
  EXPECT_EQ(bootPage()->getSubState(), 1) << "shown without its backdrop";
  EXPECT_TRUE(legal->getShown());
  EXPECT_TRUE(log.contains("backdrop is not ready"));
}

TEST_F(BootPage, TheGemsGiftHoldsTheBootUntilItsButton) {
  boot.giftPromptDue = true;
  boot.gift = 50;
  begin();
  // Five seconds are well past the legal time, so only the open gift can still be holding the page
  // in sub state 4.
  frames(100, 0.05f);
  EXPECT_EQ(bootPage()->getSubState(), 4);
  EXPECT_EQ(boot.giftShown, 50);
  ASSERT_NE(boot.giftDone, nullptr);
  boot.giftDone(boot.giftUser);
  // The callback moves the page on by itself: no frame runs between the call and this check.
  EXPECT_EQ(bootPage()->getSubState(), 5);
  EXPECT_TRUE(runToNextPage());
}

TEST_F(BootPage, OverARaceTheLogosStayAsAWatermarkOnlyWhenAskedFor) {
  begin();
  RecordingControl& logo = bindMenu(MenuPageHistory::kBoot, "logo_kova");
  // The boot has to be over first: the watermark is the idle page coming back by itself during a
  // race, with no push.
  ASSERT_TRUE(runToNextPage());
  boot.state = 3;
  frames(3, 0.05f);
  EXPECT_EQ(bootPage()->getState(), UiPage::kIdle) << "no watermark: the page does nothing in a race";
  boot.watermark = true;
  frames(3, 0.05f);
  EXPECT_NE(bootPage()->getState(), UiPage::kIdle);
  EXPECT_TRUE(logo.getShown());
  EXPECT_EQ(logo.image, "logo_kova.tga") << "from the splash folder, not fetched as an address";
  EXPECT_EQ(logo.overrideName, "DefaultDummy");
  // The fade left this at 0 when the boot ended, so the page has to set it back to 1 or the logos
  // would stay faded out.
  EXPECT_EQ(logoAnim->frame, 1.0f);
  EXPECT_FALSE(legal->getShown());
}
// kova's sample race loads beside the boot page while its legal screen is up: the race is no
// front end, so the legal screen, the logos (no watermark asked for) and the main-menu backdrop go.
TEST_F(BootPage, ARaceLoadedUnderTheLegalScreenTakesItAndTheBackdropDown) {
  begin();
  RecordingControl& logo = bindMenu(MenuPageHistory::kBoot, "logo_kova");
  ASSERT_TRUE(runUntil([&] { return legal->getShown() != 0; }, 0.05f, 100));
  // Checked while they are up, so that the same checks failing to find them below prove that the
  // race took them down.
  EXPECT_TRUE(logo.getShown());
  EXPECT_TRUE(OverlayPageManager::get().isOverlayOnScreen(OverlayPageManager::kMainMenuBackground));
  boot.state = 3;
  // Three frames are 0.15 s, far less than the two seconds of legal time, so it is the race and
  // not the clock that ends the legal screen.
  frames(3, 0.05f);
  settlePages();
  EXPECT_FALSE(legal->getShown());
  EXPECT_FALSE(spinner->getShown());
  EXPECT_FALSE(logo.getShown()) << "no watermark asked for";
  EXPECT_FALSE(OverlayPageManager::get().isOverlayOnScreen(OverlayPageManager::kMainMenuBackground));
}
} // namespace

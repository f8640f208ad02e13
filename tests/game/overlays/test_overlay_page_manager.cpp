// The overlay-page manager: the thirty-one overlays by index, name and class, the order they are
// built in, screens attached by page id, show and hide from every state, an overlay that could
// not be built, and the pool back at zero after shutdown.
#include "overlay_test_world.h"

#include "overlays/op_fade.h"
#include "ui/framework/ui_requests.h"

#include <cstring>
#include <vector>

namespace {

// Exercises the overlay page manager through its calls by index and by page id, and compares what
// it answers with the state held by the overlays themselves. Tests that need the live manager call
// start() first. One instead builds its own manager over a pool that refuses a chosen allocation,
// and another questions the stand-by manager before start(). No frame is run after most show and
// hide calls, so the states read back are the direct effect of the call.
class OverlayManager : public OverlayTestWorld {};

TEST_F(OverlayManager, EachIndexHoldsItsNamedOverlayOfItsClass) {
  start();
  // The position in this table is the overlay index, so the order has to follow the manager's
  // index constants. A name too few would leave a null entry at the end and fail the comparison
  // below.
  const char* const kClasses[OverlayPageManager::kPages] = {
      "OP_Fade", "OP_Popup", "OP_Achievements", "OP_Help", "OP_Results", "OP_ResultsXP", "OP_ResultsListMultiplayer",
      "OP_ResultsScoreMultiplayer", "OP_ResultsDaily", "OP_ResultsLevel", "OP_ResultsGoals", "OP_ResultsReels",
      "OP_ResultsWaiting", "OP_Unlocks", "OP_FE_Background", "OP_MainMenu_Background", "OP_Globe", "OP_HelpButtons",
      "OP_Title", "OP_Currency", "OP_DriverPanel", "OP_Transitions", "OP_Timer", "OP_ImageTutorial", "OP_BackingFade",
      "OP_DriverPortrait", "OP_ScreenWipe", "OP_Effects", "OP_PerkInfo", "OP_PowerupsList", "OP_Grid"};
  for (int32_t i = 0; i < OverlayPageManager::kPages; ++i) {
    const OverlayPage* page = overlay(i);
    ASSERT_NE(page, nullptr) << i;
    EXPECT_STREQ(page->getType()->fullName, kClasses[i]) << i;
    // strncmp stops at 15 characters or at the end of the name, so short names are compared whole,
    // while OP_ResultsListMultiplayer is matched as "OP_ResultsListM".
    EXPECT_EQ(std::strncmp(page->getType()->shortName, kClasses[i], 15), 0) << i;
    EXPECT_EQ(page->getType()->parent, &OverlayPage::s_typeInfo) << i;
    EXPECT_TRUE(KtObjectTypeInfo::isA(page->getType(), &UiPage::s_typeInfo)) << i;
    EXPECT_EQ(page->getOverlayManager(), &overlays()) << i;
    // This hash is the id that attachScreen takes, so the name a page reports and its table entry
    // have to agree.
    EXPECT_EQ(KtHash::djb2(page->getPageName()), OverlayPageManager::kPageNames[i].hash) << i;
    EXPECT_EQ(std::strncmp(page->getPageName(), "op_", 3), 0) << i;
  }
  EXPECT_STREQ(overlay(30)->getPageName(), "op_grid");
  // Valid indices run from 0 to 30, and these two calls try the values just outside each end.
  EXPECT_EQ(overlays().getOverlay(-1), nullptr);
  EXPECT_EQ(overlays().getOverlay(31), nullptr);
}

TEST_F(OverlayManager, ScreensAttachByPageIdAndAnUnknownIdRecordsNothing) {
  start();
  UiScreen timerScreen(&services), strayScreen(&services);
  UiScreen* known = &timerScreen;
  EXPECT_EQ(overlays().attachScreen(KtHash::djb2("op_timer"), known), overlay(OverlayPageManager::kTimer));
  EXPECT_EQ(overlay(OverlayPageManager::kTimer)->getScreen(), known);
  EXPECT_EQ(overlays().getScreen(OverlayPageManager::kTimer), known);
  EXPECT_EQ(overlays().attachScreen(KtHash::djb2("op_nowhere"), &strayScreen), nullptr);
  // The loop covers all slots, so it would also notice the stray screen being stored under some
  // other overlay.
  for (int32_t i = 0; i < OverlayPageManager::kPages; ++i)
    EXPECT_EQ(overlays().getScreen(i) != nullptr, i == OverlayPageManager::kTimer) << i;
  EXPECT_EQ(overlays().attachPlayerScreen(KtHash::djb2("op_timer"), 0, known), nullptr) << "no per-player overlays";
}

TEST_F(OverlayManager, ShowAndHideChangeOnlyWhatTheStateAllows) {
  start();
  // The two cases that start from kOff and kOn matter most: a show reverses an overlay that is
  // going off, and a hide turns one off before it has become active. Showing an active overlay
  // does not restart it.
  struct Case {
    const char* name;
    int32_t from;
    bool show;
    int32_t expected;
  } cases[] = {
      {"show idle", UiPage::kIdle, true, UiPage::kOn},
      {"show while on", UiPage::kOn, true, UiPage::kOn},
      {"show while active", UiPage::kActive, true, UiPage::kActive},
      {"show while going off", UiPage::kOff, true, UiPage::kOn},
      {"hide idle", UiPage::kIdle, false, UiPage::kIdle},
      {"hide while on", UiPage::kOn, false, UiPage::kOff},
      {"hide while active", UiPage::kActive, false, UiPage::kOff},
      {"hide while going off", UiPage::kOff, false, UiPage::kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayPage* globe = overlay(OverlayPageManager::kGlobe);
    // Forcing the state makes each case independent of what the case before it left behind.
    globe->setState(c.from);
    if (c.show) {
      overlays().showOverlay(OverlayPageManager::kGlobe);
    } else {
      overlays().hideOverlay(OverlayPageManager::kGlobe);
    }
    EXPECT_EQ(globe->getState(), c.expected);
    // An overlay that is going off still counts as on screen; kIdle alone reads as gone.
    EXPECT_EQ(overlays().isOverlayOnScreen(OverlayPageManager::kGlobe), c.expected != UiPage::kIdle);
  }
}

TEST_F(OverlayManager, TheWaitingScreenStaysUntilTheRaceStateHidesIt) {
  start();
  overlays().showOverlay(OverlayPageManager::kResultsWaiting);
  EXPECT_EQ(overlay(OverlayPageManager::kResultsWaiting)->getState(), UiPage::kOn) << "waiting stays until the race state hides it";
}

// Allocation n of the manager's pool refused: the overlay built n-th stays null (op_results_goals
// is built sixth, before op_results_xp), and everything the manager offers skips it.
TEST_F(OverlayManager, AnOverlayThatCannotBeBuiltIsSkippedEverywhere) {
  // Entry n is the index of the overlay that allocation n, counted from 0, is for. With n = 5
  // index 10 is missing, and with n = 6 it is index 5.
  const int32_t kBuildOrder[OverlayPageManager::kPages] = {0,  1,  2,  3,  4,  10, 5,  6,  7,  8,  9,  11, 12, 13, 14, 15,
                                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  for (int32_t n = 0; n < OverlayPageManager::kPages; ++n) {
    SCOPED_TRACE(n);
    KtCaptureLog log;
    // The pool is declared outside the inner block so that it outlives the manager and can still
    // be asked for its live blocks afterwards.
    KtFailingPool overlayPool{KtMemorySystem::getDefault()};
    overlayPool.failAt(n);
    {
      OverlayPageManager manager(nullptr, nullptr, &overlayPool);
      manager.createOverlays();
      const int32_t missing = kBuildOrder[n];
      for (int32_t i = 0; i < OverlayPageManager::kPages; ++i) EXPECT_EQ(manager.getOverlay(i) == nullptr, i == missing) << i;
      EXPECT_TRUE(log.contains(std::string("no memory for ") + OverlayPageManager::kPageNames[missing].text));
      UiScreen screen(&services);
      EXPECT_EQ(manager.attachScreen(OverlayPageManager::kPageNames[missing].hash, &screen), nullptr);
      // A null return from attachScreen therefore has two meanings: an unknown id, which records
      // nothing, or a known id whose overlay is missing, which still records the screen.
      EXPECT_NE(manager.getScreen(missing), nullptr) << "the screen is recorded for when the overlay is missing";
      // Most calls from here on have no expectation of their own. They are made so that each one
      // meets the missing overlay in one of the runs, where using the null pointer would end the
      // test.
      manager.onUiInit();
      manager.loadTweakables();
      manager.setControlsDrawEnabled(true);
      manager.showBaseOverlays();
      for (int32_t i = 0; i < OverlayPageManager::kPages; ++i) manager.showOverlay(i);
      manager.update(0.1f);
      for (int32_t i = 0; i < OverlayPageManager::kPages; ++i) manager.hideOverlay(i);
      manager.showMainMenuBackground(1, 2);
      manager.setMainMenuBackgroundState(1);
      (void)manager.isMainMenuBackgroundReady();
      KtMatrix4 pinAt;
      EXPECT_EQ(manager.getGlobeNodeMatrix(1, pinAt, nullptr), 0) << "no pins on this globe";
      EXPECT_EQ(manager.getGlobeNodeTransform(1, pinAt, nullptr), 0);
      (void)manager.getGlobeExtent();
      manager.setGlobeRoadShown(1);
      manager.setGlobeKartState(0, 1, 1, 0, 0.5f, KtColourRgba{});
      EXPECT_EQ(manager.getGlobeMatrix0() == nullptr, missing == OverlayPageManager::kGlobe);
      manager.showTitle("lng_title");
      manager.showBackingFade(9);
      manager.hideBackingFade();
      manager.hideHelpButtons();
      manager.showScreenWipe(true);
      (void)manager.isScreenWipeCovered();
      manager.startRootIntro(2);
      manager.startRootOutro(3);
      (void)manager.getRootIntroNode();
      (void)manager.getRootOutroNode();
      (void)manager.isRootIntroRunning();
      UiFadeRequest fade(0.5f, 0, 255, -1, 0, -1.0f);
      bus.post(&fade, UiFadeRequest::kMessage, sizeof(fade));
      (void)manager.isScreenFadeActive();
      (void)manager.getFadeProgress();
      // A further update after the requests above lets whatever they started run before the
      // manager is torn down.
      manager.update(0.1f);
      manager.onUiShutdown();
      manager.destroyOverlays();
    }
    EXPECT_EQ(overlayPool.liveBlocks(), 0u);
  }
}

TEST_F(OverlayManager, WithoutAUiSystemEveryRequestIsHarmless) {
  // no manager: the stand-by one answers
  OverlayPageManager& idle = OverlayPageManager::get();
  EXPECT_EQ(idle.getOverlay(0), nullptr);
  idle.showOverlay(OverlayPageManager::kGrid);
  EXPECT_FALSE(idle.isOverlayOnScreen(OverlayPageManager::kGrid));
  EXPECT_FALSE(idle.isScreenFadeActive());
  // The stand-by answers are not all zero or false: the fade reads finished and the wipe reads
  // covered, while the menu background reads not ready.
  EXPECT_EQ(idle.getFadeProgress(), 1.0f);
  EXPECT_TRUE(idle.isScreenWipeCovered());
  EXPECT_EQ(idle.getGlobeMatrix1(), nullptr);
  EXPECT_EQ(idle.getGlobeExtent(), 0.0f);
  EXPECT_FALSE(idle.isMainMenuBackgroundReady());
  // Unlike OverlayPageManager::get(), this returns null until the UI system has started, so its
  // callers have to check the result.
  EXPECT_EQ(OverlayQueries::get(), nullptr);
  start();
  EXPECT_EQ(OverlayQueries::get(), &overlays());
}

TEST_F(OverlayManager, ShutdownGivesEveryOverlayBackAndUnsubscribes) {
  start();
  // Without proof that the pool was in use, the zero after shutdown would say nothing.
  EXPECT_GT(pool.liveBlocks(), 31u);
  ASSERT_EQ(ui.shutdown(), 0);
  started = false;
  EXPECT_EQ(pool.liveBlocks(), 0u);
  // A subscription left behind would now deliver this request to an overlay whose memory has been
  // given back.
  UiFadeRequest fade(0.0f, 0, 255, -1, 0, -1.0f);
  bus.post(&fade, UiFadeRequest::kMessage, sizeof(fade));  // nobody listens any more
  EXPECT_EQ(OverlayQueries::get(), nullptr);
}
} // namespace

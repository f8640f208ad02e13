// The press-start page: the title's animation cycles every 4/3 s and the logos' just above every
// 5 s; "Menu Select" opens the debug page, "Menu Button3" makes the lead player and opens the
// main menu over the front end's backdrop.
#include "frontend/mp_splash.h"
#include "menu_test_world.h"

#include "framework/players_system.h"
#include "overlays/overlay_page_manager.h"

namespace {
class SplashPage : public MenuTestWorld {
protected:
  // Pushed from an empty history; frames of no time until it is on.
  MP_Splash* showSplash() {
    (void)pages().pushPage(MenuPageHistory::kSplash, 0);
    for (int i = 0; i < 4 && pages().getCurrentPageState() != MenuPageHistory::kActive; ++i) frame(0.0f);
    EXPECT_EQ(pages().getCurrentPageState(), MenuPageHistory::kActive);
    return page<MP_Splash>(MenuPageHistory::kSplash);
  }
  // The game pad's buttons pressed for a frame, then let go.
  void pressPad(uint32_t buttons) {
    ui.getInput().setGamePad(&pad);
    for (uint32_t held : {buttons, 0u}) {
      GamePadState state;
      state.connected = 1;
      state.buttons = held;
      pad.live().store(state);
      (void)pad.update(0.0f);
      frame(0.0f);
    }
    ui.getInput().setGamePad(nullptr);
  }

  PlayersSystem players;
};

TEST_F(SplashPage, TheTitleAndTheLogosCycleTheirAnimations) {
  start();
  RecordingControl& title = bindMenu(MenuPageHistory::kSplash, "title");
  RecordingControl& titleAnim = bindMenu(MenuPageHistory::kSplash, "title_anim");
  RecordingControl& firstLogo = bindMenu(MenuPageHistory::kSplash, "logo_anim_01");
  RecordingControl& lastLogo = bindMenu(MenuPageHistory::kSplash, "logo_anim_12");
  MP_Splash* splash = showSplash();
  EXPECT_EQ(title.text, "lng_splash_pressstart");
  EXPECT_TRUE(title.localised);
  for (RecordingControl* shown : {&title, &titleAnim, &firstLogo, &lastLogo}) EXPECT_NE(shown->getShown(), 0);
  // 0.25 s frames: exact sums, so the wrap points are the page's own
  const struct {
    int frames;
    float title, logos;
  } steps[] = {{5, 1.25f, 1.25f},  // the title holds below 4/3 s
               {1, 0.0f, 1.5f},    // and starts again at 1.5
               {14, 0.5f, 5.0f},   // 5 s is still below the logos' cycle
               {1, 0.75f, 0.0f}};  // one step later they start again
  for (const auto& s : steps) {
    frames(s.frames, 0.25f);
    EXPECT_FLOAT_EQ(splash->getTitleTime(), s.title);
    EXPECT_FLOAT_EQ(splash->getLogoTime(), s.logos);
    EXPECT_FLOAT_EQ(titleAnim.frame, s.title);
    EXPECT_FLOAT_EQ(firstLogo.frame, s.logos);
    EXPECT_FLOAT_EQ(lastLogo.frame, s.logos);
  }
}

TEST_F(SplashPage, SelectOpensTheDebugPageAndTheThirdButtonTheMainMenu) {
  start();
  const struct {
    uint32_t button;
    int32_t page;
    bool leadPlayer, backdrop;
  } cases[] = {{GamePadState::kButtonA, MenuPageHistory::kDebug, false, false},
               {GamePadState::kButtonY, MenuPageHistory::kFrontEndMainMenu, true, true},
               {GamePadState::kButtonB, MenuPageHistory::kSplash, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    pages().reset();
    players.removeAllPlayers();
    OverlayPageManager::get().hideFeBackground();
    settlePages();
    (void)showSplash();
    pressPad(c.button);
    settlePages();
    EXPECT_EQ(pages().getCurrentPageIndex(), c.page);
    EXPECT_EQ(players.getLeadPlayer() != nullptr, c.leadPlayer);
    EXPECT_EQ(OverlayPageManager::get().isOverlayOnScreen(OverlayPageManager::kFeBackground), c.backdrop);
  }
}
} // namespace

// op_main_menu_background: the options each showing brings, the backdrop loading and readiness,
// the logo's sub-states, the crowds' bounce and change of country, and the sampler state's life.
#include "game/overlays/main_menu_test_world.h"

#include "gfx/ios/kt_gfx_objects_ios.h"

namespace {
// Runs the overlay behind the main menu through loading, its logo moves and its crowd animation,
// one eighth of a second at a time. A test sets its tweakables, calls startWithPictures(), usually
// puts a page on the history, and then shows the overlay with two options. The page matters: under
// the boot page the crowds stand still, under the main menu they bounce. load() waits until the
// backdrop is ready, which the logo needs but the crowds do not. Results are read from the
// sub-state, the timers and the recorded controls.
constexpr float kStep = 0.125f;  // exact in binary: timers reach their lengths on the frame

class OverlayMainMenu : public MainMenuTestWorld {
protected:
  // Frames until the backdrop is in place (at most a second).
  void load() {
    for (int i = 0; i < 60 && !overlays().isMainMenuBackgroundReady(); ++i) frame(kStep);
    // A failed assertion here leaves only load(); the calling test goes on with its next line.
    ASSERT_TRUE(overlays().isMainMenuBackgroundReady());
  }
  float logoFrame() { return control(OP_MainMenu_Background::kLogoAnim).frame; }
  float crowdFrame(int32_t i) { return control(OP_MainMenu_Background::kCrowdAnim + i).frame; }
};
} // namespace

TEST_F(OverlayMainMenu, EachShowingsOptionsReachItsActivation) {
  startWithPictures();
  struct Case {
    uint8_t first, second;
    // Either option alone brings the background, and none leaves it hidden.
    uint8_t backgroundShown;
  };
  // the options are stored before the page turns on, never those of the showing before
  const Case cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {0, 0, 0}};
  // Showings with an option alternate with showings without one, so an option kept from the time
  // before would be noticed.
  for (const Case& c : cases) {
    // Cleared by hand, so a 1 below must have been written by this showing.
    control(OP_MainMenu_Background::kBackground).setShown(0);
    overlays().showMainMenuBackground(c.first, c.second);
    EXPECT_EQ(control(OP_MainMenu_Background::kBackground).getShown(), c.backgroundShown)
        << int(c.first) << int(c.second);
    EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLoading);
    overlays().hideMainMenuBackground();
    frame(kStep);
  }
  EXPECT_EQ(control(OP_MainMenu_Background::kBackground).overrideName, "Default");
}

TEST_F(OverlayMainMenu, FromTheBootPageTheLogoComesAtOnceAndTheCrowdsStandStill) {
  setNumber("ui.mp_main_menu.crowdSwayTime", "0.5");
  setNumber("ui.mp_main_menu.crowdDelayTime", "0.5");
  startWithPictures();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kBoot);
  settlePages();
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kNew);
  overlays().showMainMenuBackground(1, 0);
  load();
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLogoShown);
  EXPECT_FLOAT_EQ(logoFrame(), 1.0f);
  for (int32_t index : {0, 1, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(control(index).getShown(), 1) << index;
  EXPECT_EQ(control(OP_MainMenu_Background::kLogo).image, "logo_kova.tga");
  EXPECT_EQ(control(OP_MainMenu_Background::kLogo).imageFolder, "splash//");
  EXPECT_EQ(control(OP_MainMenu_Background::kForeground).overrideName, "DefaultDummy");
  // The expected board is looked up from the crowd the overlay picked, so the test does not depend
  // on which country that is.
  const std::string board = OP_MainMenu_Background::kCrowdBoards[background()->getCrowdIndex()];
  EXPECT_EQ(control(OP_MainMenu_Background::kCrowdBoard).overrideName, board);
  ASSERT_NE(background()->getSamplerState(), nullptr);
  for (int32_t board : {0, 1})
    EXPECT_EQ(control(OP_MainMenu_Background::kCrowdBoard + board).handleObject, background()->getSamplerState())
        << "the boards draw with the whole sampler state pointer";
  // Two and a half seconds, enough for two whole bounces of half a second's sway and half a
  // second's delay if the crowds were moving.
  frames(20, kStep);
  EXPECT_EQ(crowdFrame(0), 0.0f);
  EXPECT_EQ(background()->getCrowdTimer(), 0.0f);
  EXPECT_EQ(control(MainMenuBalloons::kBalloonControls).getShown(), 0) << "nothing drifts on the boot page";
  MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  settlePages();
  frames(2, kStep);
  EXPECT_FLOAT_EQ(crowdFrame(1), 0.5f) << "a quarter of a second into a half-second bounce";
}

TEST_F(OverlayMainMenu, FromTheMainMenuTheLogoWaitsAndThenMovesInAndOut) {
  setNumber("ui.mp_main_menu.transitionTime", "0.5");
  startWithPictures();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  settlePages();
  overlays().showMainMenuBackground(0, 1);
  load();
  // A full second, twice the transition time, shows that the logo does not come in by itself and
  // waits for kLogoIn.
  frames(8, kStep);
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLogoAway);
  EXPECT_EQ(logoFrame(), 0.0f);
  overlays().setMainMenuBackgroundState(OP_MainMenu_Background::kLogoIn);
  // Two steps make 0.25 s of the 0.5 s transition, hence frame 0.5. On the way out one step takes
  // off 0.125 / 0.5, which leaves 0.75.
  frames(2, kStep);
  EXPECT_FLOAT_EQ(logoFrame(), 0.5f);
  frames(2, kStep);
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLogoShown);
  EXPECT_EQ(logoFrame(), 1.0f);
  overlays().setMainMenuBackgroundState(OP_MainMenu_Background::kLogoOut);
  frames(1, kStep);
  EXPECT_FLOAT_EQ(logoFrame(), 0.75f);
  frames(3, kStep);
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLogoAway);
  EXPECT_EQ(logoFrame(), 0.0f);
  overlays().setMainMenuBackgroundState(OP_MainMenu_Background::kLogoShown);
  // No frame runs between the two calls and the check, so the logo's position has to be set by the
  // change of sub-state itself.
  overlays().setMainMenuBackgroundState(OP_MainMenu_Background::kLogoAway);
  EXPECT_EQ(logoFrame(), 0.0f) << "sub-state 0 takes the logo away at once";
}

TEST_F(OverlayMainMenu, WithoutATransitionTimeTheLogoStepsEndOnTheNextUpdate) {
  startWithPictures();
  overlays().showMainMenuBackground(0, 1);
  load();
  struct Case {
    int32_t from, to;
    float frame;
  };
  // The transition time is left unset in this test. The end frames are compared exactly, so an
  // infinite or undefined quotient would fail as well.
  const Case cases[] = {{OP_MainMenu_Background::kLogoIn, OP_MainMenu_Background::kLogoShown, 1.0f},
                        {OP_MainMenu_Background::kLogoOut, OP_MainMenu_Background::kLogoAway, 0.0f}};
  for (const Case& c : cases) {
    overlays().setMainMenuBackgroundState(c.from);
    frame(kStep);
    EXPECT_EQ(background()->getSubState(), c.to) << c.from;
    EXPECT_EQ(logoFrame(), c.frame) << "never a frame of a division by zero";
  }
}

TEST_F(OverlayMainMenu, TheCrowdsChangeCountryAfterTheirBouncesNeverToTheSameOne) {
  struct Case {
    const char* bounces;
    uint32_t changesIn12;  // over twelve bounces
  };
  // Both 0 and 1 change the crowd at each bounce; with 3 it changes at every third, 12 / 3 = 4
  // times.
  const Case cases[] = {{"0", 12}, {"1", 12}, {"3", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounces);
    setNumber("ui.mp_main_menu.crowdSwayTime", "0.25");
    setNumber("ui.mp_main_menu.crowdDelayTime", "0.25");
    setInt("ui.mp_main_menu.bouncesTillChangeCrowd", c.bounces);
    if (!started) startWithPictures();
    // The UI starts only once, in the first case, so later cases need the reload to bring in their
    // new bounce count.
    reloadTweakables();
    MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  settlePages();
    overlays().showMainMenuBackground(0, 1);
    uint32_t changes = 0;
    int32_t country = background()->getCrowdIndex();
    for (int bounce = 0; bounce < 12; ++bounce) {
      // Four steps of 0.125 s equal the 0.25 s sway plus the 0.25 s delay, so the index is read
      // once per bounce.
      frames(4, kStep);  // one bounce of half a second
      const int32_t now = background()->getCrowdIndex();
      ASSERT_GE(now, 0);
      ASSERT_LT(now, OP_MainMenu_Background::kCrowds);
      // Picking the same country again would not be counted, so reaching the exact total below
      // also proves that each change went to a different one.
      if (now != country) ++changes;
      country = now;
    }
    EXPECT_EQ(changes, c.changesIn12);
    overlays().hideMainMenuBackground();
    frame(kStep);
    EXPECT_EQ(background()->getBounceCount(), 0u) << "going off forgets the bounces";
  }
}

TEST_F(OverlayMainMenu, WhileAnImageIsMissingTheBackgroundIsNotReadyButTheCrowdsRun) {
  setNumber("ui.mp_main_menu.crowdSwayTime", "0.5");
  // Names the one picture that is held back, which keeps the overlay in kLoading for the whole
  // test.
  startWithPictures({"main_foreground.vyr"});
  MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  settlePages();
  overlays().showMainMenuBackground(0, 1);
  // Twenty steps would be 2.5 s, exactly five half-second sways. The extra step puts the timer
  // past zero for the last check.
  frames(21, kStep);  // a frame past a whole bounce
  EXPECT_FALSE(overlays().isMainMenuBackgroundReady());
  EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLoading);
  EXPECT_EQ(control(OP_MainMenu_Background::kLogo).getShown(), 0);
  EXPECT_GT(background()->getCrowdTimer(), 0.0f);
}

TEST_F(OverlayMainMenu, InitMakesTheSamplerStateOnceAndShutdownGivesItBack) {
  startWithPictures();
  const KtGfxSamplerState* first = background()->getSamplerState();
  ASSERT_NE(first, nullptr);
  const auto* state = static_cast<const KtGfxSamplerStateIOS*>(first);
  EXPECT_EQ(state->desc.filter, 1u);
  EXPECT_EQ(state->desc.addressW, 3u);
  EXPECT_EQ(state->desc.words[1], 1u);
  background()->init();
  EXPECT_EQ(background()->getSamplerState(), first) << "a second init keeps the first";
  // Neither first nor state may be read from here on, as the object they point to has been given
  // back.
  background()->shutdown();
  EXPECT_EQ(background()->getSamplerState(), nullptr);
  background()->init();
  // Checked only against null: a new object may get the old address, so comparing it with first
  // would prove nothing.
  EXPECT_NE(background()->getSamplerState(), nullptr) << "init after shutdown makes a new one";
}

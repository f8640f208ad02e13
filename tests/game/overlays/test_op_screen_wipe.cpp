// op_screen_wipe: the flags' frames over F seconds, the cover rising in the T seconds before the
// middle and falling after it (or, on the main menu, held until the menu background is ready),
// covered from the first update past the middle, off once the flags are done, and menu input
// blocked from the first update to the last, once per wipe.
#include "overlay_test_world.h"

#include "overlays/op_screen_wipe.h"

#include <vector>

namespace {

class OverlayWipe : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    setNumber("ui.root_transitions.screenWipeFlagTime", "1.0");  // F
    setNumber("ui.root_transitions.screenWipeFadeTime", "0.25");  // T
    start();
    for (int i = 0; i < 17; ++i) flags.push_back(&bind(OverlayPageManager::kScreenWipe, ("flag_anim[" + std::to_string(i) + "]").c_str()));
    cover = &bind(OverlayPageManager::kScreenWipe, "screen_fade");
  }
  static constexpr float kStep = 0.125f;  // exact in binary, so the ramps' ends fall on updates
  OP_ScreenWipe* wipe() { return overlay<OP_ScreenWipe>(OverlayPageManager::kScreenWipe); }
  int32_t state() { return wipe()->getState(); }
  std::vector<RecordingControl*> flags;
  RecordingControl* cover = nullptr;
};

TEST_F(OverlayWipe, AWipeWithFadeBackCoversPastTheMiddleAndEndsWithItsFlags) {
  overlays().showScreenWipe(true);
  EXPECT_EQ(cuesPlayed(299), 0u) << "a wipe that fades back by itself makes no sound";
  EXPECT_FALSE(MenuPageHistory::instance().isInputBlocked()) << "blocked from the first update";
  struct Step {
    bool shown;  // the cover
    float alpha;
    bool covered;
    int32_t state;
  };
  // 0.125 s a frame: w = 0.125 ... 1.0; the cover rises over 0.25..0.5 and falls over 0.5..0.75
  const Step steps[] = {{false, 0.0f, false, 2}, {true, 0.0f, false, 2}, {true, 0.5f, false, 2}, {true, 0.5f, false, 2},
                        {true, 0.5f, true, 2},   {true, 0.0f, true, 2},  {false, 0.0f, true, 2}, {false, 0.0f, true, 3}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    frame(kStep);
    EXPECT_TRUE(MenuPageHistory::instance().isInputBlocked());
    EXPECT_EQ(state(), steps[i].state);
    EXPECT_EQ(overlays().isScreenWipeCovered(), steps[i].covered);
    EXPECT_EQ(cover->getShown() != 0, steps[i].shown);
    EXPECT_EQ(cover->alpha, steps[i].alpha);
    if (i < 7) {
      EXPECT_NEAR(flags[16]->frame, kStep * float(i + 1) * 100.0f / 60.0f, 1e-5f) << "the flags' 100 frames over F";
    }
  }
  EXPECT_EQ(flags[0]->getShown(), 0) << "the flags are done";
  frame(kStep);
  EXPECT_EQ(state(), UiPage::kIdle);
  EXPECT_FALSE(MenuPageHistory::instance().isInputBlocked()) << "released on the last update";
  EXPECT_EQ(MenuPageHistory::instance().getInputBlock(), 0);
  EXPECT_TRUE(overlays().isScreenWipeCovered()) << "idle reads covered";
  EXPECT_FALSE(wipe()->getFadeBack()) << "deactivation clears fade back";
}

TEST_F(OverlayWipe, WithoutFadeBackOnTheMainMenuTheCoverWaitsForTheBackground) {
  MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  overlays().showMainMenuBackground(0, 0);
  overlays().setMainMenuBackgroundState(1);  // still preparing
  overlays().showScreenWipe(false);
  EXPECT_EQ(cuesPlayed(299), 1u);
  frames(12, kStep);
  EXPECT_EQ(state(), UiPage::kActive) << "the flags are done but the cover stays";
  EXPECT_EQ(cover->getShown(), 1);
  EXPECT_EQ(cover->alpha, 1.0f);
  overlays().setMainMenuBackgroundState(2);
  frame(kStep);
  EXPECT_EQ(cover->alpha, 0.5f) << "then it fades over T";
  frame(kStep);
  EXPECT_EQ(cover->getShown(), 0);
  EXPECT_EQ(state(), UiPage::kActive);
  frame(kStep);
  EXPECT_EQ(state(), UiPage::kOff) << "off at the next update with the flags done and the cover gone";
  frame(kStep);
  EXPECT_EQ(state(), UiPage::kIdle);
  EXPECT_EQ(MenuPageHistory::instance().getInputBlock(), 0);
}

TEST_F(OverlayWipe, WithoutFadeBackElsewhereTheCoverFadesOnItsOwn) {
  overlays().showScreenWipe(false);
  frames(5, kStep);
  EXPECT_TRUE(overlays().isScreenWipeCovered());
  EXPECT_EQ(cover->alpha, 0.5f) << "half of T after the middle";
  frame(kStep);
  EXPECT_EQ(cover->getShown(), 0);
  frames(2, kStep);
  EXPECT_EQ(state(), UiPage::kOff);
}

// A wipe shown again on the update it turned itself off keeps the one block it holds: the menu
// gets its input back when the second wipe ends.
TEST_F(OverlayWipe, MenuInputIsReleasedOncePerWipeEvenWhenShownAgainWhileGoingOff) {
  overlays().showScreenWipe(true);
  frames(8, kStep);
  ASSERT_EQ(state(), UiPage::kOff);
  overlays().showScreenWipe(true);
  EXPECT_EQ(state(), UiPage::kOn);
  frame(kStep);
  EXPECT_EQ(MenuPageHistory::instance().getInputBlock(), 1);
  frames(9, kStep);
  EXPECT_EQ(state(), UiPage::kIdle);
  EXPECT_EQ(MenuPageHistory::instance().getInputBlock(), 0);
}

TEST_F(OverlayWipe, MissingTimesEndTheWipeOnItsFirstUpdates) {
  values.reset();
  values = std::make_unique<GameValueDatabase>(&valuePool, nullptr);
  reloadTweakables();
  overlays().showScreenWipe(true);
  frame(kStep);
  EXPECT_EQ(state(), UiPage::kOff) << "F = 0: the flags are done at once";
  EXPECT_EQ(cover->getShown(), 0) << "T = 0: the cover is never drawn";
  frame(kStep);
  EXPECT_EQ(state(), UiPage::kIdle);
  EXPECT_EQ(MenuPageHistory::instance().getInputBlock(), 0);
}
} // namespace

// The overlays the driver pages drive: the panel's layouts per page and their animations, its
// presses refused while busy, the help buttons' presses and enabled states, and the portrait's
// transitions.
#include "driver_pages_world.h"

namespace {
// Steps the overlays frame by frame and reads back the mode, state or pressed button they report.
// SetUp puts two drivers in place before start(), so index 0 is "Default" and index 1 is "Locked"
// when a test picks the viewed driver. Waits are given in seconds to frames(), long enough for an
// animation to finish, while a check made before such a wait sees the opening state.
class DriverOverlaysTest : public DriverPagesWorld {
protected:
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}, {"Locked", 2}});
    start();
  }
  OP_HelpButtons& buttons() { return *static_cast<OP_HelpButtons*>(overlays.getOverlay(OverlayPageManager::kHelpButtons)); }
};

TEST_F(DriverOverlaysTest, ThePanelLaysItselfOutPerPageAndAnimatesIntoItsRestingLayout) {
  const struct {
    int32_t page;
    int32_t viewed;
    int32_t first, resting;
  } cases[] = {{14, 0, OP_DriverPanel::kSelectOpening, OP_DriverPanel::kSelect},
               {15, 0, OP_DriverPanel::kSummaryOpening, OP_DriverPanel::kSummary},
               {15, 1, OP_DriverPanel::kLockedOpening, OP_DriverPanel::kDetails},
               {16, 0, OP_DriverPanel::kLiveryFoldedOpening, OP_DriverPanel::kLiveryFolded},
               {17, 0, OP_DriverPanel::kLiveryFoldedOpening, OP_DriverPanel::kLiveryFolded}};
  for (const auto& c : cases) {
    // Set before show(), because the viewed driver picks the layout on page 15: driver 0 settles
    // in kSummary, driver 1 in kDetails.
    common.selectedDriver = c.viewed;
    panel().show(c.page, 0);
    // No frame has run since show(), so the opening mode has to be set by show() itself.
    EXPECT_EQ(panel().getMode(), c.first) << c.page;
    frames(0.5f);
    EXPECT_EQ(panel().getMode(), c.resting) << c.page;
    EXPECT_FALSE(panel().isBusy());
  }
  // The argument is the page that comes next: 16 keeps the panel active, 7 lets it go idle.
  panel().close(16);
  frames(0.5f);
  EXPECT_EQ(panel().getState(), UiPage::kActive) << "a driver page follows: the pill stays";
  panel().close(7);
  frames(0.5f);
  EXPECT_EQ(panel().getState(), UiPage::kIdle);
}

TEST_F(DriverOverlaysTest, APanelPressWaitsWhileItIsBusyAndIsAnsweredOnce) {
  panel().show(15, 0);
  // The press is kept, not dropped: neither the busy poll nor the poll for page 14 uses it up, and
  // the first idle poll for page 15 takes it.
  panel().press(OP_DriverPanel::kMainButton);
  EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kNothing) << "busy coming on";
  frames(0.5f);
  EXPECT_EQ(panel().pollInput(14), OP_DriverPanel::kNothing) << "another page's poll";
  EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kMainButton);
  EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kNothing);
}

TEST_F(DriverOverlaysTest, HelpButtonsTakePressesOnlyWhenShownAndEnabled) {
  frames(0.5f);  // event select, under the history's top, has come on and shown its own buttons
  const int32_t ids[2] = {1, 2};
  overlays.showHelpButtons(ids, 2);
  frame();
  struct Case {
    int32_t press;
    bool allEnabled, backEnabled;
    int32_t seen;
  } const cases[] = {{1, true, true, 1}, {2, true, true, 2}, {3, true, true, -1}, {2, false, true, -1}, {1, false, true, 1},
                     {1, false, false, -1}};
  for (const Case& c : cases) {
    overlays.setHelpButtonsEnabled(c.allEnabled);
    // Runs after the switch for all buttons and overrides it for button 1: with {1, false, true}
    // button 1 still answers, while button 2 in {2, false, true} gives -1.
    overlays.setHelpButtonEnabled(1, c.backEnabled);
    buttons().press(c.press);
    frame();
    EXPECT_EQ(overlays.getPressedHelpButton(), c.seen) << c.press;
    frame();
    EXPECT_EQ(overlays.getPressedHelpButton(), -1) << "one frame only";
  }
}

TEST_F(DriverOverlaysTest, ThePortraitComesAtOnceOrSlidesAsThePageAsks) {
  setNumber("ui.mp_driver_summary.driverPortraitTransitionTime", "0.25");
  // Rereads the number set above; at 0.25 seconds the slide fits within the 0.3 second waits
  // below.
  overlays.loadTweakables();
  for (const bool animate : {false, true}) {
    SCOPED_TRACE(animate);
    portrait().animate = animate ? 1 : 0;
    overlays.showOverlay(OverlayPageManager::kDriverPortrait);
    frame();
    EXPECT_EQ(portrait().getState(), animate ? UiPage::kOn : UiPage::kActive);
    frames(0.3f);
    EXPECT_EQ(portrait().getState(), UiPage::kActive);
    EXPECT_FALSE(portrait().isTapped()) << "no touch";
    overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
    frames(0.3f);
    EXPECT_EQ(portrait().getState(), UiPage::kIdle);
  }
}
} // namespace

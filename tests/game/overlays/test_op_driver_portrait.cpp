// op_driver_portrait: shown at once or sliding over its transition time, hidden the same way,
// its picture following the selection while the tick is decided once, its layers in front of or
// behind the pages, and a tap that begins and ends on the picture.
#include "driver_overlays_world.h"

#include "overlays/op_driver_portrait.h"

namespace {
// The page id passed to every bind, show and hide below, so the controls and the page under test
// stay the same one.
constexpr int32_t kPortrait = OverlayPageManager::kDriverPortrait;
// The transition frame at which the picture is fully off screen. Frame 0 is its place on screen,
// so a slide in runs from kOff to 0 and a slide out from 0 to kOff.
constexpr float kOff = OP_DriverPortrait::kOffScreenFrame;

class OpDriverPortraitTest : public DriverOverlaysWorld {
protected:
  // Must run first in a test: anim, image and tick are null until it binds them. The time is
  // passed as setting text, so "0.5" means half a second. The drivers are added in index order,
  // which makes 0 Default, 1 Rex and 2 Juno wherever a test sets selectedDriver.
  void begin(const char* transitionTime) {
    setNumber("ui.mp_driver_summary.driverPortraitTransitionTime", transitionTime);
    addDrivers({"Default", "Rex", "Juno"});
    startDrivers();
    anim = &bind(kPortrait, "transition_anim");
    // The picture covers x 0.2 to 0.5 and y 0.2 to 0.8; the tap cases further down rely on these
    // edges.
    image = &bindMarkerTo(kPortrait, "driver_image", {0.2f, 0.2f, 0.5f, 0.8f});
    tick = &bind(kPortrait, "icon_tick");
  }
  OP_DriverPortrait& portrait() { return *overlay<OP_DriverPortrait>(kPortrait); }
  // Sets animate on each call because the page clears it when a slide ends, so a value from an
  // earlier show would not last.
  void show(bool animate) {
    portrait().animate = animate ? 1 : 0;
    overlays().showOverlay(kPortrait);
  }
  void hide(bool animate) {
    portrait().animate = animate ? 1 : 0;
    overlays().hideOverlay(kPortrait);
  }

  RecordingControl* anim = nullptr;
  MarkerControl* image = nullptr;
  RecordingControl* tick = nullptr;
};

TEST_F(OpDriverPortraitTest, ShownWithoutAnimationItIsActiveOnTheFirstUpdateInPlace) {
  begin("0.5");
  show(false);
  EXPECT_EQ(portrait().getState(), UiPage::kOn);
  EXPECT_FLOAT_EQ(anim->frame, 0.0f);
  frame(0.0f);
  EXPECT_EQ(portrait().getState(), UiPage::kActive);
  EXPECT_FLOAT_EQ(anim->frame, 0.0f);
  EXPECT_NE(image->getShown(), 0);
  EXPECT_EQ(image->overrideName, "DefaultDummy");
}

// The slide is linear in time: 0.25 s of 0.5 s leaves the frame at half of kOff, and the second
// 0.25 s brings it to 0 and makes the page active.
TEST_F(OpDriverPortraitTest, AnAnimatedShowAndHideSlideOverTheTransitionTime) {
  begin("0.5");
  show(true);
  EXPECT_FLOAT_EQ(anim->frame, kOff) << "starts off screen";
  frame(0.25f);
  EXPECT_EQ(portrait().getState(), UiPage::kOn);
  EXPECT_NEAR(anim->frame, 0.5f * kOff, 1e-5f);
  frame(0.25f);
  EXPECT_EQ(portrait().getState(), UiPage::kActive);
  EXPECT_FLOAT_EQ(anim->frame, 0.0f);
  EXPECT_EQ(portrait().animate, 0) << "cleared when the slide ends";

  hide(true);
  frame(0.2f);
  // Sliding out counts up from 0: 0.2 s of 0.5 s gives 0.4 of kOff.
  EXPECT_NEAR(anim->frame, 0.4f * kOff, 1e-5f);
  const float timer = portrait().getStateTime();
  hide(true);  // a second hide during the slide
  EXPECT_EQ(portrait().getState(), UiPage::kOff);
  EXPECT_FLOAT_EQ(portrait().getStateTime(), timer) << "the slide goes on undisturbed";
  // The time since the first hide is now 0.4 s, hence 0.8 of kOff. Had the second hide restarted
  // the timer, this would read 0.4 again.
  frame(0.2f);
  EXPECT_NEAR(anim->frame, 0.8f * kOff, 1e-5f);
  frame(0.1f);
  EXPECT_EQ(portrait().getState(), UiPage::kIdle);
  EXPECT_FLOAT_EQ(anim->frame, kOff);
  EXPECT_EQ(portrait().animate, 0);
  EXPECT_EQ(image->getShown(), 0) << "every control hidden once off";
}

// A zero transition time must count as a finished slide. Even an update of 0 s has to end it, with
// the frame exactly at 0 or kOff.
TEST_F(OpDriverPortraitTest, WithNoTransitionTimeAnAnimatedShowOrHideEndsOnItsFirstUpdate) {
  begin("0");
  show(true);
  frame(0.0f);
  EXPECT_EQ(portrait().getState(), UiPage::kActive);
  EXPECT_FLOAT_EQ(anim->frame, 0.0f);
  hide(true);
  frame(0.0f);
  EXPECT_EQ(portrait().getState(), UiPage::kIdle);
  EXPECT_FLOAT_EQ(anim->frame, kOff);
}

TEST_F(OpDriverPortraitTest, TheImageFollowsTheSelectionWhileTheTickIsDecidedOnActivation) {
  begin("0");
  common().selectedDriver = 0;  // the profile's driver
  show(false);
  frame(0.0f);
  EXPECT_NE(tick->getShown(), 0);
  const std::string first = image->textures;
  common().selectedDriver = 1;
  EXPECT_EQ(image->textures, first) << "nothing before the next update";
  frame(0.0f);
  EXPECT_NE(image->textures, first) << "the new selection's outfit";
  EXPECT_NE(tick->getShown(), 0) << "the tick stays as activation left it";
  hide(false);
  frame(0.0f);
  show(false);
  EXPECT_EQ(tick->getShown(), 0) << "decided again on the next activation";
}

TEST_F(OpDriverPortraitTest, LayersAndTaps) {
  begin("0");
  RecordingControl& gem = bind(kPortrait, "icon_gem");
  RecordingControl& cost = bind(kPortrait, "text_cost");
  // The icon column is checked for both the tick and the gem, which share a layer. Picture, icons
  // and cost take three consecutive layers, so the cost stays one number past the icons on either
  // side of the pages.
  const struct {
    bool front;
    int32_t image, icon, cost;
  } layers[] = {{true, 4, 5, 6}, {false, 12, 13, 14}};
  for (const auto& c : layers) {
    portrait().setLayer(c.front);
    EXPECT_EQ(image->layer, c.image);
    EXPECT_EQ(tick->layer, c.icon);
    EXPECT_EQ(gem.layer, c.icon);
    EXPECT_EQ(cost.layer, c.cost);
    EXPECT_EQ(anim->layer, -1) << "the transition keeps its layer";
  }
  show(false);
  settle();
  // Both ends of a tap have to lie on the picture. x = 0.3 is inside its 0.2 to 0.5 and 0.7 is
  // outside, so the two middle rows each miss with one end only.
  const struct {
    const char* name;
    float x, y, toX, toY;
    bool tapped;
  } taps[] = {{"on the picture", 0.3f, 0.5f, -1.0f, -1.0f, true},
              {"begun beside it", 0.7f, 0.5f, 0.3f, 0.5f, false},
              {"ended beside it", 0.3f, 0.5f, 0.7f, 0.5f, false},
              {"beside it", 0.7f, 0.5f, -1.0f, -1.0f, false}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.name);
    tap(t.x, t.y, t.toX, t.toY);
    EXPECT_EQ(portrait().isTapped(), t.tapped);
    step();
    EXPECT_FALSE(portrait().isTapped()) << "the next frame has no touch";
  }
}

// A profile driver of -1 means none was chosen and compares as index 0, Default. That is why
// selecting 0 shows the tick in the first case and selecting 1 does not in the second.
TEST_F(OpDriverPortraitTest, TheTickMarksTheDriverInUseAndAProfileThatNeverChoseOneUsesDefault) {
  begin("0");
  const struct {
    const char* name;
    int32_t profileDriver, selected;
    bool tick;
  } cases[] = {{"none chosen, Default selected", -1, 0, true},
               {"none chosen, another selected", -1, 1, false},
               {"Rex chosen and selected", 1, 1, true},
               {"Rex chosen, Default selected", 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile.driver.driver = c.profileDriver;
    common().selectedDriver = c.selected;
    show(false);
    frame(0.0f);
    EXPECT_EQ(tick->getShown() != 0, c.tick);
    // The page has to go off between cases: the tick is decided on activation, so without a fresh
    // one the next case would see this case's tick.
    hide(false);
    frame(0.0f);
  }
}
} // namespace

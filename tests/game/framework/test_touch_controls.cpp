// The on-screen touch buttons driven by replayed touches: liveness by page, press, slide and
// release rules, flicks, take-over, layouts per device, flip and second display, the frame limit.
#include "device_input_fixture.h"

#include <string>

namespace {

using TouchControls = DeviceInputFixture;

// The boost is held in frame 0, then the page changes. The weapon touch of frame 2 falls on a page
// that is not live and is ignored, while the touch of frame 4 arrives on the tutorial page and
// presses left.
TEST_F(TouchControls, OutsideTheRaceHudAndTutorialEverythingIsReleased) {
  makeHandler();
  replay("0 0.875 0.75 1 1 1\n"
         "2 0.75 0.5 1 2 1\n"
         "4 0.125 0.75 1 3 1\n");
  frame();
  EXPECT_TRUE(boost().isPressed());
  context.setCurrentPageIndex(10);
  frame();
  // wasPressed() is false as well, so leaving the race page does not look like a release to
  // whoever reads the buttons.
  for (uint32_t i = 0; i < TouchControlsHandler::kControlCount; ++i) {
    EXPECT_FALSE(handler->getControl(i)->isPressed()) << i;
    EXPECT_FALSE(handler->getControl(i)->wasPressed()) << i;
    EXPECT_EQ(handler->getControl(i)->getOwner(), -1) << i;
  }
  frame();
  EXPECT_FALSE(weapon().isPressed()) << "touches change nothing off the race pages";
  context.setCurrentPageIndex(DeviceInputContext::kIngameTutorialPage);
  frames(2);
  EXPECT_TRUE(left().isPressed()) << "the in-game tutorial page is live";
}

// Both fingers slide to the same point outside their buttons in frame 1. The boost needs its
// finger on it, whereas the weapon stays with its finger until the lift in frame 2.
TEST_F(TouchControls, BoostReleasesOnSlideOutWeaponHoldsUntilLift) {
  makeHandler();
  replay("0 0.875 0.75 1 1 1\n"
         "0 0.75 0.5 1 2 1\n"
         "1 0.5 0.25 2 1 1\n"
         "1 0.5 0.25 2 2 1\n"
         "2 0.5 0.25 4 2 1\n");
  frame();
  EXPECT_TRUE(boost().isPressed());
  EXPECT_TRUE(weapon().isPressed());
  frame();
  EXPECT_FALSE(boost().isPressed()) << "sliding out releases the boost in that move";
  EXPECT_TRUE(boost().wasPressed()) << "a release the kart input sees this frame";
  EXPECT_TRUE(weapon().isPressed()) << "the finger keeps the weapon";
  frame();
  EXPECT_FALSE(weapon().isPressed());
  EXPECT_TRUE(weapon().wasPressed());
}

// The finger goes down at y 0.5. Ending at 0.625 or 0.375 is a distance of 0.125, which is not
// enough; 0.1875 is. A larger y counts as backward, a smaller one as forward.
TEST_F(TouchControls, AFlickOfExactlyTheFlickDistanceFiresNeither) {
  struct Case {
    const char* endY;
    bool forward;
    bool backward;
  };
  const Case cases[] = {{"0.625", false, false}, {"0.375", false, false}, {"0.6875", false, true},
                        {"0.3125", true, false}, {"0.5", false, false}};
  for (const Case& c : cases) {
    makeHandler();
    // The script of each case begins at frame 0 and the handler is new, so the frame counter is
    // reset to match.
    frameNumber = 0;
    const std::string text = std::string("0 0.75 0.5 1 7 1\n1 0.75 ") + c.endY + " 4 7 1\n";
    replay(text.c_str());
    frames(2);
    EXPECT_EQ(weapon().isFlickForward(), c.forward) << c.endY;
    EXPECT_EQ(weapon().isFlickBackward(), c.backward) << c.endY;
    frame();
    EXPECT_FALSE(weapon().isFlickForward() || weapon().isFlickBackward()) << "the flags last one frame";
  }
}

// The second finger becomes the owner when it presses in frame 1, so the lift of frame 2 concerns
// a finger the button no longer follows. Only the owner's lift in frame 3 releases it.
TEST_F(TouchControls, ASecondFingerTakesOverAHeldSteeringButton) {
  makeHandler();
  replay("0 0.125 0.75 1 1 1\n"
         "1 0.13 0.76 1 2 1\n"
         "2 0.125 0.75 4 1 1\n"
         "3 0.13 0.76 4 2 1\n");
  frames(2);
  EXPECT_TRUE(left().isPressed());
  frame();
  EXPECT_TRUE(left().isPressed()) << "the first finger lifting no longer releases it";
  frame();
  EXPECT_FALSE(left().isPressed());
}

// The finger moves from the left button at x 0.125 to the right one at 0.375 in a single step,
// releasing one and pressing the other without a new press event.
TEST_F(TouchControls, SteeringReleasesWhenItsFingerSlidesOff) {
  makeHandler();
  replay("0 0.125 0.75 1 1 1\n"
         "1 0.375 0.75 2 1 1\n");
  frames(2);
  EXPECT_FALSE(left().isPressed());
  EXPECT_TRUE(right().isPressed()) << "a moving finger presses the button it reaches";
}

// The two sets differ in height, 0.5 against 0.5625 for the weapon and the stick, which shows
// which set was read.
TEST_F(TouchControls, ATabletUsesTheIPadSetsAPhoneTheIPhoneSets) {
  makeHandler(false);
  frame();
  EXPECT_FLOAT_EQ(weapon().getPosition().y, 0.5f);
  EXPECT_FLOAT_EQ(stick().getCentre().y, 0.5f);
  makeHandler(true);
  frame();
  EXPECT_FLOAT_EQ(weapon().getPosition().y, 0.5625f);
  EXPECT_FLOAT_EQ(left().getPosition().y, 0.8125f);
  EXPECT_FLOAT_EQ(stick().getCentre().y, 0.5625f);
}

TEST_F(TouchControls, AFlippedLayoutMirrorsAndKeepsLeftOnTheLeft) {
  DeviceInputContext::LeadPlayer lead;
  lead.controlType = DeviceInputContext::kTouchDigital;
  lead.flip[DeviceInputContext::kTouchDigital] = 1;
  context.setLeadPlayer(&lead);
  makeHandler();
  frame();
  EXPECT_TRUE(weapon().isFlipped());
  EXPECT_FLOAT_EQ(weapon().getPosition().x, 0.25f);
  EXPECT_FLOAT_EQ(left().getPosition().x, 0.625f);
  EXPECT_FLOAT_EQ(right().getPosition().x, 0.875f);
  lead.flip[DeviceInputContext::kTouchDigital] = 0;
  lead.flip[DeviceInputContext::kTilt] = 1;
  context.setLeadPlayer(&lead);
  frame();
  EXPECT_FALSE(weapon().isFlipped()) << "only the stored type's flip option counts";
}

// The flip option is set for the control type in use, yet the weapon stays at 0.625. Changing only
// secondDisplayControlType switches to the tilt set, although controlType is still digital.
TEST_F(TouchControls, ASecondDisplayNeverFlipsAndUsesItsOwnSets) {
  DeviceInputContext::LeadPlayer lead;
  lead.controlType = DeviceInputContext::kTouchDigital;
  lead.flip[DeviceInputContext::kTouchDigital] = 1;
  context.setLeadPlayer(&lead);
  context.setSecondDisplayConnected(true);
  makeHandler();
  frame();
  EXPECT_FALSE(weapon().isFlipped());
  EXPECT_FLOAT_EQ(weapon().getPosition().x, 0.625f) << "the digital set";
  EXPECT_FLOAT_EQ(boost().getPosition().x, 0.625f);
  EXPECT_FLOAT_EQ(left().getHalfSize().x, 0.125f);
  EXPECT_FLOAT_EQ(left().getPosition().x, 0.25f);
  lead.secondDisplayControlType = DeviceInputContext::kTilt;
  context.setLeadPlayer(&lead);
  frame();
  EXPECT_FLOAT_EQ(weapon().getPosition().x, 0.5f) << "the tilt set";
  EXPECT_FLOAT_EQ(boost().getPosition().y, 0.5f) << "not mirrored with a second display";
  EXPECT_FLOAT_EQ(weapon().getSets().sets[TouchButtonSets::kPhoneTv].posY(), 0.0625f) << "TV sets loaded";
}

// The boost takes the weapon's height of 0.5625 and the mirrored x, 1 - 0.875 = 0.125. Flipping
// mirrors it again, back to 0.875.
TEST_F(TouchControls, WithTiltOnAPhoneTheBoostStandsMirroredAtTheWeaponsHeight) {
  DeviceInputContext::LeadPlayer lead;
  lead.controlType = DeviceInputContext::kTilt;
  context.setLeadPlayer(&lead);
  makeHandler(true);
  frame();
  EXPECT_FLOAT_EQ(boost().getPosition().x, 0.125f);
  EXPECT_FLOAT_EQ(boost().getPosition().y, 0.5625f);
  lead.flip[DeviceInputContext::kTilt] = 1;
  context.setLeadPlayer(&lead);
  frame();
  EXPECT_FLOAT_EQ(boost().getPosition().x, 0.875f) << "the flip mirrors it once more";
}

// The same two touches press both buttons in the slide-out test above, so only the hidden state
// can stop them here.
TEST_F(TouchControls, HiddenHudButtonsIgnoreTouches) {
  makeHandler();
  context.setBoostControlShown(false);
  context.setPowerupControlShown(false);
  replay("0 0.875 0.75 1 1 1\n0 0.75 0.5 1 2 1\n");
  frame();
  EXPECT_FALSE(boost().isPressed());
  EXPECT_FALSE(weapon().isPressed());
}

TEST_F(TouchControls, AThirtyThirdEventInAFrameIsDropped) {
  makeHandler();
  std::string text;
  // These 32 presses have fingers of their own and lie away from the boost button, so they fill
  // the frame's buffer without pressing it.
  for (int i = 0; i < 32; ++i) text += "0 0.5 0.0625 1 " + std::to_string(100 + i) + " 1\n";
  text += "0 0.875 0.75 1 1 1\n";
  replay(text.c_str());
  frame();
  EXPECT_EQ(KtTouchEventBuffer::instance().count(), 32);
  EXPECT_FALSE(boost().isPressed()) << "the 33rd touch never arrives";
  frame();
  EXPECT_EQ(KtTouchEventBuffer::instance().count(), 0) << "a frame without touches";
}

TEST_F(TouchControls, NothingIsReadWhileTheBufferIsDisabled) {
  makeHandler();
  replay("0 0.875 0.75 1 1 1\n");
  (void)touches.feed(0, *responder);
  // The steps of a frame are done by hand here, so that the buffer can be disabled after the touch
  // was fed and before the handler reads it.
  device.update();
  KtTouchEventBuffer::instance().setEnabled(false);
  ASSERT_EQ(handler->update(0.0f), 0);
  EXPECT_FALSE(boost().isPressed());
}

} // namespace

// The touch stick: fixed and floating centres, the inward push at the region's edges, the dead
// zone, saturation beyond the travel box, release and a second finger.
#include "device_input_fixture.h"

namespace {

// Replays touches and checks the stick's centre, knob and steering after each frame. A replayed
// line starts with the frame, x and y, followed by 1 for a press, 2 for a move or 4 for a lift,
// and then the finger. The horizontal offset from the centre is divided by the travel of 0.125,
// the dead zone of 0.25 is taken off, and the rest goes through the curve. With the touch-analogue
// lead player the centre stays at its default; without a lead player it floats to the grab point.
class TouchStick : public DeviceInputFixture {
public:
  DeviceInputContext::LeadPlayer lead;  // the context keeps a pointer to it
  void fixed() {
    lead.controlType = DeviceInputContext::kTouchAnalogue;
    context.setLeadPlayer(&lead);
  }
};

// The offset 0.05 over 0.125 gives 0.4, and (0.4 - 0.25) / 0.75 asks the curve at 0.2. The touch's
// height of 0.45 plays no part in the steering.
TEST_F(TouchStick, AFixedStickSteersFromItsDefaultCentre) {
  fixed();
  makeHandler();
  replay("0 0.3 0.45 1 1 1\n");
  frame();
  EXPECT_FALSE(stick().isFloating());
  EXPECT_FLOAT_EQ(stick().getCentre().x, 0.25f);
  EXPECT_FLOAT_EQ(stick().getKnob().x, 0.3f);
  const float v = (0.3f - 0.25f) / 0.125f;
  EXPECT_FLOAT_EQ(stick().getSteering(), curveAt((v - 0.25f) / 0.75f));
  EXPECT_FLOAT_EQ(stick().getKnobPosition().x, 0.3f) << "inside the display box too";
}

// The centre keeps one travel width of 0.125 from the sides: a grab at 0.0 moves it to 0.125, one
// at 0.5 to 0.375, and one at 0.25 leaves it there.
TEST_F(TouchStick, AFloatingStickGrabbedAtAnEdgeMovesItsCentreIn) {
  struct Case {
    const char* line;
    float centreX;
    float centreY;
  };
  const Case cases[] = {{"0 0.0 0.7 1 1 1\n", 0.125f, 0.7f},   // left edge of region and view
                        {"0 0.5 0.3 1 1 1\n", 0.375f, 0.3f},   // right edge of the region
                        {"0 0.25 0.5 1 1 1\n", 0.25f, 0.5f}};  // room on both sides
  for (const Case& c : cases) {
    makeHandler();
    // Each case's script starts at frame 0 again, so the counter has to go back with it.
    frameNumber = 0;
    replay(c.line);
    frame();
    EXPECT_TRUE(stick().isFloating()) << "no lead player floats";
    EXPECT_FLOAT_EQ(stick().getCentre().x, c.centreX) << c.line;
    EXPECT_FLOAT_EQ(stick().getCentre().y, c.centreY) << "the vertical is not adjusted";
  }
}

// 0.28125 is 0.03125 from the centre, exactly a quarter of the travel, and has an exact binary
// form, so the edge can be tested. 0.28 gives only 0.24. 0.21875 is the same edge on the left.
TEST_F(TouchStick, TheDeadZoneEdgeGivesTheCurveAtZero) {
  fixed();
  makeHandler();
  replay("0 0.28125 0.5 1 1 1\n1 0.28 0.5 2 1 1\n2 0.21875 0.5 2 1 1\n");
  frame();
  EXPECT_FLOAT_EQ(stick().getSteering(), curveAt(0.0f));
  EXPECT_GT(stick().getSteering(), 0.0f);
  frame();
  EXPECT_EQ(stick().getSteering(), 0.0f) << "just inside the dead zone";
  frame();
  EXPECT_FLOAT_EQ(stick().getSteering(), -curveAt(0.0f)) << "to the left, negative";
}

// The knob is cut to 0.25 + 0.125 across and 0.5 + 0.125 down, while the drawn knob stops at
// 0.0625 from the centre. The last move, to x 0.0, saturates the other way.
TEST_F(TouchStick, BeyondTheTravelBoxSaturates) {
  fixed();
  makeHandler();
  replay("0 0.3 0.5 1 1 1\n1 0.95 0.95 2 1 1\n2 0.0 0.5 2 1 1\n");
  frames(2);
  EXPECT_FLOAT_EQ(stick().getKnob().x, 0.375f);
  EXPECT_FLOAT_EQ(stick().getKnob().y, 0.625f);
  EXPECT_FLOAT_EQ(stick().getKnobPosition().x, 0.3125f) << "the display box is tighter";
  EXPECT_FLOAT_EQ(stick().getSteering(), curveAt(1.0f));
  frame();
  EXPECT_FLOAT_EQ(stick().getSteering(), -curveAt(1.0f));
}

TEST_F(TouchStick, LiftingGivesZeroInTheSameFrame) {
  fixed();
  makeHandler();
  replay("0 0.35 0.5 1 1 1\n1 0.35 0.5 4 1 1\n");
  frame();
  EXPECT_NE(stick().getSteering(), 0.0f);
  frame();
  EXPECT_EQ(stick().getSteering(), 0.0f);
  EXPECT_FLOAT_EQ(stick().getKnobPosition().x, stick().getCentre().x);
  EXPECT_EQ(stick().getOwner(), -1);
}

// The second finger presses inside the stick's area, moves and lifts, and the first finger's knob
// position and press survive all three.
TEST_F(TouchStick, ASecondFingerIsIgnored) {
  fixed();
  makeHandler();
  replay("0 0.3 0.5 1 1 1\n1 0.2 0.5 1 2 1\n2 0.1 0.5 2 2 1\n3 0.1 0.5 4 2 1\n");
  frames(4);
  EXPECT_TRUE(stick().isPressed());
  EXPECT_FLOAT_EQ(stick().getKnob().x, 0.3f);
}

// The centre stays at the grab point 0.2, neither following the finger to 0.3 nor going back to
// the default 0.25, even in a later frame without touches.
TEST_F(TouchStick, AReleasedFloatingStickRestsWhereItWasGrabbed) {
  makeHandler();
  replay("0 0.2 0.4 1 1 1\n1 0.3 0.4 4 1 1\n");
  frames(3);
  EXPECT_FLOAT_EQ(stick().getCentre().x, 0.2f);
  EXPECT_FLOAT_EQ(stick().getKnobPosition().x, 0.2f);
}

} // namespace

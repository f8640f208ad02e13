// op_transitions: which pair a kind plays, time running from the start frame to the end frame at
// the given speed, the end frame held for the update that reached it, pages of kinds 2 to 4 held
// on and off until it ends, and a speed that is missing or not positive ending it at once.
#include "overlay_test_world.h"

#include "overlays/op_transitions.h"

#include <array>

namespace {

class OverlayTransitions : public OverlayTestWorld {
protected:
  // Frames 6 to 18 (0.1 s to 0.3 s) at speed 2 both ways unless a test says otherwise.
  void startWith(const char* speed) {
    setInt("ui.root_transitions.introStartFrame", "6");
    setInt("ui.root_transitions.introEndFrame", "18");
    setInt("ui.root_transitions.outroStartFrame", "6");
    setInt("ui.root_transitions.outroEndFrame", "18");
    if (speed != nullptr) {
      setNumber("ui.root_transitions.introSpeed", speed);
      setNumber("ui.root_transitions.outroSpeed", speed);
    }
    start();
    static const char* const kNames[OP_Transitions::kControls] = {
        "horizontal_intro_anim", "horizontal_intro_node", "horizontal_outro_anim", "horizontal_outro_node",
        "vertical_intro_anim",   "vertical_intro_node",   "vertical_outro_anim",   "vertical_outro_node",
        "bounce_intro_anim",     "bounce_intro_node",     "bounce_outro_anim",     "bounce_outro_node"};
    for (uint32_t i = 0; i < OP_Transitions::kControls; ++i) controlsBound[i] = &bind(OverlayPageManager::kTransitions, kNames[i]);
    overlays().showBaseOverlays();
    frame(0.0f);
  }
  OP_Transitions* transitions() { return overlay<OP_Transitions>(OverlayPageManager::kTransitions); }
  std::array<RecordingControl*, OP_Transitions::kControls> controlsBound{};
};

TEST_F(OverlayTransitions, EachKindPlaysItsPair) {
  startWith("2");
  struct Case {
    int32_t kind;
    uint32_t introAnimation, outroAnimation;
  } cases[] = {{2, 0, 2}, {0, 0, 2}, {1, 0, 2}, {5, 0, 2}, {3, 4, 6}, {4, 8, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (RecordingControl* control : controlsBound) control->setShown(0);
    overlays().startRootIntro(c.kind);
    overlays().startRootOutro(c.kind);
    for (uint32_t i = 0; i < OP_Transitions::kControls; ++i)
      EXPECT_EQ(controlsBound[i]->getShown() != 0, i == c.introAnimation || i == c.introAnimation + 1 ||
                                                       i == c.outroAnimation || i == c.outroAnimation + 1)
          << i;
    EXPECT_FLOAT_EQ(controlsBound[c.introAnimation]->frame, 0.1f) << "the start frame";
  }
}

TEST_F(OverlayTransitions, TheIntroRunsToItsEndFrameHoldsItOneUpdateThenRests) {
  startWith("2");
  overlays().startRootIntro(2);
  RecordingControl& animation = *controlsBound[0];
  const float expected[] = {0.2f, 0.3f, 0.0f};  // 0.05 s a frame at speed 2: 0.1 further each
  const bool running[] = {true, false, false};
  for (int i = 0; i < 3; ++i) {
    frame(0.05f);
    EXPECT_NEAR(animation.frame, expected[i], 1e-6f) << i;
    EXPECT_EQ(overlays().isRootIntroRunning(), running[i]) << i;
  }
  EXPECT_EQ(controlsBound[4]->frame, 0.0f) << "the idle pairs rest at frame 0";
  EXPECT_EQ(animation.getShown(), 1) << "never hidden again";
}

TEST_F(OverlayTransitions, AnIntroAndAnOutroRunTogether) {
  startWith("2");
  overlays().startRootIntro(3);
  frame(0.05f);
  overlays().startRootOutro(4);
  EXPECT_TRUE(overlays().isRootIntroRunning());
  EXPECT_TRUE(overlays().isRootOutroRunning());
  frame(0.05f);
  EXPECT_FALSE(overlays().isRootIntroRunning());
  EXPECT_NEAR(controlsBound[10]->frame, 0.2f, 1e-6f);
}

// A page that slides waits for op_transitions: on until the intro ends, off until the outro ends.
TEST_F(OverlayTransitions, AnotherOverlayOfKindTwoFollowsTheTransition) {
  startWith("2");
  OverlayPage* globe = overlay(OverlayPageManager::kGlobe);
  globe->setTransition(2, 0);
  overlays().showGlobe();
  EXPECT_TRUE(overlays().isRootIntroRunning());
  frame(0.05f);
  EXPECT_EQ(globe->getState(), UiPage::kOn);
  frame(0.05f);  // the intro ends on this update; the globe sees it on its own update after
  frame(0.05f);
  EXPECT_EQ(globe->getState(), UiPage::kActive);
  overlays().hideGlobe();
  frame(0.05f);
  EXPECT_EQ(globe->getState(), UiPage::kOff);
  frames(2, 0.05f);
  EXPECT_EQ(globe->getState(), UiPage::kIdle);
}

// A transition that never reaches its end frame would leave every page using it in its
// transition state: without a positive speed it ends at once, and says why.
TEST_F(OverlayTransitions, ASpeedThatIsMissingOrNotPositiveEndsTheTransitionAtOnce) {
  for (const char* speed : {static_cast<const char*>(nullptr), "0", "-1"}) {
    SCOPED_TRACE(speed != nullptr ? speed : "missing");
    values.reset();
    values = std::make_unique<GameValueDatabase>(&valuePool, nullptr);
    forgetLoaded();
    startWith(speed);
    KtCaptureLog log;
    overlays().startRootIntro(2);
    EXPECT_FALSE(overlays().isRootIntroRunning());
    EXPECT_FLOAT_EQ(controlsBound[0]->frame, 0.3f) << "at the end frame";
    EXPECT_TRUE(log.contains(std::string("intro speed ") + (speed != nullptr ? speed : "0") + " is not positive")) << log.text();
    OverlayPage* globe = overlay(OverlayPageManager::kGlobe);
    globe->setTransition(3, 0);
    overlays().showGlobe();
    frames(2, 0.05f);
    EXPECT_EQ(globe->getState(), UiPage::kActive) << "the page is not stranded";
    overlays().hideGlobe();
    frames(2, 0.05f);
    EXPECT_EQ(globe->getState(), UiPage::kIdle);
    EXPECT_EQ(ui.shutdown(), 0);
    ui.allocator = &pool;
    started = false;
  }
}
} // namespace

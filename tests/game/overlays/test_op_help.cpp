// The tutorial hint: its marked-up text, the anchor points where the UI camera draws them, the
// bubble each style shows and where its pointer tip is put, the centre decoration, and the fade
// with its cues.
#include "overlay_composite_world.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/math/kt_vector4.h"
#include "overlays/op_help.h"
#include "support/kt_stub_gfx_system.h"
#include "ui/kt_ui_resolution.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
constexpr int32_t kHelp = OverlayPageManager::kHelp;

// Runs the hint against recording controls and a display of a chosen size, so that placement,
// visibility, text and alpha can be read back without drawing.
class OpHelp : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    // KtUIResolution holds state shared between tests, so each test starts from a cleared one.
    KtUIResolution::reset();
    // With half a second per fade, a frame of 0.25 s is exactly half a fade.
    setNumber("ui.tutorial.boxTransitionTime", "0.5");
  }
  void TearDown() override {
    // Must come before the fixture's members are destroyed, because startHelp() gives
    // KtUIResolution the address of application.
    KtUIResolution::reset();
    OverlayCompositeWorld::TearDown();
  }
  // The UI with the hint's controls: every slot a recording control but the bubbles, which are
  // hint controls with a recording "text".
  void startHelp(int32_t width = 1280, int32_t height = 720) {
    start();
    // The size has to be in place before detect() below, and the display must be attached to the
    // application that KtUIResolution is given.
    display.width = width, display.height = height;
    application.setGfxDevice(&display);
    KtUIResolution::setApplication(&application);
    KtUIResolution::detect();
    // The order must match the control indices of OP_Help, since the same i picks the name here
    // and the slot in controls_. A list shorter than kControls would compile and leave null names
    // at the end.
    static const char* const kNames[OP_Help::kControls] = {
        "container", "left_pointer_container", "right_pointer_container", "centre_container", "tutorial_centre_marshal",
        "tutorial_centre_special_flag", "tutorial_centre_special_flag_override", "tutorial_centre_special_flag_sparkles",
        "tutorial_centre_special_flag_ring", "bottom_pointer_container", "bottom_right_pointer_container",
        "bottom_pointer_large", "bottom_pointer_small", "up_container", "small_container", "left_point", "right_point",
        "centre", "bottom_point", "bottom_point_small", "top_point"};
    for (int32_t i = 0; i < OP_Help::kControls; ++i) {
      if (isBubble(i)) {
        // The bubbles are the real hint control type, so passing the text on to the "text" child
        // is tested too; that child is what records it.
        auto& bubble = bindAs<UiControlHelpTutorialHint>(kHelp, kNames[i]);
        controls_[i] = &bubble;
        texts[i] = &bindChild(bubble, "text");
      } else {
        controls_[i] = &bindChild(screenOf(kHelp), kNames[i]);
      }
    }
  }
  // Has to name exactly the slots bound as hint controls, because startHelp() uses it to choose
  // the type and to fill texts. For other slots texts stays null.
  static bool isBubble(int32_t i) {
    return i == OP_Help::kLeftPointer || i == OP_Help::kRightPointer || i == OP_Help::kCentreContainer ||
           i == OP_Help::kBottomPointer || i == OP_Help::kBottomRightPointer || i == OP_Help::kUpContainer ||
           i == OP_Help::kSmallContainer;
  }
  // Valid only after startHelp() and only for slots that are not bubbles: a bubble is not a
  // ChildControl, so this unchecked cast would be undefined for it. Use shown() or texts for
  // bubbles.
  ChildControl& child(int32_t i) { return *static_cast<ChildControl*>(controls_[i]); }
  bool shown(int32_t i) { return controls_[i]->getShown() != 0; }
  OP_Help& help() { return *overlay<OP_Help>(kHelp); }
  // The hint goes on reading the anchor through this pointer on later updates, so the caller's
  // vector must live as long as the hint is up.
  void show(const char* text, const KtVector4* anchor, uint8_t screenSpace, int32_t style, int32_t number = -1,
            int32_t centreMode = 0, int32_t flagIndex = 0) {
    // The last argument, 10, is the base layer: the marshal is expected at 11 and the bubbles'
    // text at 12.
    overlays().showHelpHint(text, anchor, nullptr, screenSpace, style, 1, number, centreMode, flagIndex, 10);
  }

  KtSizedDisplayGfxSystem display;
  KtApplicationModule application;
  UiControl* controls_[OP_Help::kControls] = {};
  ChildControl* texts[OP_Help::kControls] = {};
};

TEST_F(OpHelp, TextTakesTheMarkupAndTheNumber) {
  startHelp();
  // A number of -1 means no count was given, and the placeholder then stays in the text as it is.
  const struct Case {
    int32_t number;
    std::string expected;
  } cases[] = {
      {50, "Use {s:tutorial_highlight_text}boost{s:tutorial_text} to pass 50 karts"},
      {-1, "Use {s:tutorial_highlight_text}boost{s:tutorial_text} to pass [COUNT] karts"},
  };
  for (const Case& c : cases) {
    // Sets the text without showing a hint, so the text must reach the bubbles whether or not a
    // style has been chosen.
    help().setHintText("Use [b]boost[/b] to pass [COUNT] karts", c.number);
    EXPECT_EQ(help().getHintText(), c.expected);
    EXPECT_EQ(texts[OP_Help::kUpContainer]->text, c.expected) << "every bubble";
    // The string is already finished text with style marks, so it must not be looked up as a
    // localisation key.
    EXPECT_FALSE(texts[OP_Help::kUpContainer]->localised);
  }
}

// An anchor is a node's screen position (0..1, y down); the hint goes to the layout point the UI
// camera draws there: from the screen's centre, 720 units high and 1280 x the aspect wide.
TEST_F(OpHelp, AnchorsBecomeTheLayoutPointsDrawnThere) {
  startHelp();
  // x is (x - 0.5) x 1280 x aspect and y is (0.5 - y) x 720. At 1280 x 720 the aspect is 1.7778,
  // so 0.25 gives -0.25 x 2275.56 = -568.89 and 0.25 x 720 = 180. At 1024 x 768 the width is
  // 1706.67, so the corner (1, 1) lands at 853.33, -360.
  const struct Case {
    int32_t width, height;
    float x, y, cx, cy;
  } cases[] = {
      {1280, 720, 0.5f, 0.5f, 0.0f, 0.0f},
      {1280, 720, 0.25f, 0.25f, -568.88889f, 180.0f},
      {1024, 768, 0.25f, 0.25f, -426.66667f, 180.0f},
      {1024, 768, 1.0f, 1.0f, 853.33333f, -360.0f},
  };
  for (const Case& c : cases) {
    display.width = c.width, display.height = c.height;
    // startHelp() has already detected a size, so each case clears it and repeats the whole setup
    // for its own display.
    KtUIResolution::reset();
    KtUIResolution::setApplication(&application);
    KtUIResolution::detect();
    float x = 0.0f, y = 0.0f;
    OP_Help::anchorPoint(c.x, c.y, 0, x, y);
    EXPECT_NEAR(x, c.cx, 1e-2f) << c.width << " x " << c.height << " at " << c.x;
    EXPECT_NEAR(y, c.cy, 1e-2f);
  }
}

TEST_F(OpHelp, TheTipSitsOnTheCallersMovingAnchor) {
  startHelp(1024, 768);
  // Style 0 points with the left tip. The tip lies at (10, 20) within the layout, so the container
  // has to move by the anchor's point minus that for the tip to land on the anchor.
  child(OP_Help::kLeftPoint).layout.col[3] = {10.0f, 20.0f, 0.0f, 1.0f};
  child(OP_Help::kLeftPoint).hasLayout = true;
  KtVector4 anchor{0.25f, 0.25f, 0.0f, 0.0f};
  show("lng_hint", &anchor, 0, 0);
  ChildControl& container = child(OP_Help::kContainer);
  ASSERT_TRUE(container.hasMatrix);
  EXPECT_NEAR(container.matrix.col[3].x, -426.66667f - 10.0f, 1e-2f) << "a quarter of 1280 x 4/3 left of the centre";
  // The anchor's y of 180 less the tip's 20.
  EXPECT_NEAR(container.matrix.col[3].y, 160.0f, 1e-3f);
  EXPECT_EQ(container.overrideName, "DefaultPosition");
  anchor.x = 0.5f;  // the caller moves its point: the next update follows it
  frame(0.1f);
  // The centre of the screen is x = 0 in layout units, which leaves only the tip's own -10.
  EXPECT_NEAR(container.matrix.col[3].x, -10.0f, 1e-3f);
  EXPECT_FALSE(container.hasOverride) << "no second display";
  show("lng_hint", nullptr, 0, 0);  // without an anchor the container keeps its place
  frame(0.1f);
  EXPECT_NEAR(container.matrix.col[3].x, -10.0f, 1e-3f);
}

TEST_F(OpHelp, EachStyleShowsItsBubble) {
  startHelp();
  KtVector4 anchor{0.5f, 0.5f, 0.0f, 0.0f};
  // The styles are shown one after another with no hide between them, so each case also proves
  // that the previous style's bubble was taken down.
  const struct Case {
    int32_t style;
    std::vector<int32_t> shownControls;
  } cases[] = {
      {0, {OP_Help::kLeftPointer}},
      {1, {OP_Help::kSmallContainer}},
      {2, {OP_Help::kRightPointer}},
      {3, {OP_Help::kCentreContainer}},
      {4, {OP_Help::kBottomPointer, OP_Help::kBottomPointerLarge}},
      {5, {OP_Help::kBottomRightPointer}},
      {6, {OP_Help::kBottomPointer, OP_Help::kBottomPointerSmall}},  // 4 to 6 swaps the pointers
      {7, {OP_Help::kUpContainer}},
      {8, {OP_Help::kCentreContainer}},  // no hint: shown, never placed
  };
  // the large and small pointers only count inside their shared container (styles 4 and 6)
  const int32_t bubbles[] = {OP_Help::kLeftPointer,   OP_Help::kSmallContainer,     OP_Help::kRightPointer,
                             OP_Help::kCentreContainer, OP_Help::kBottomPointer,    OP_Help::kBottomRightPointer,
                             OP_Help::kUpContainer};
  const int32_t pointers[] = {OP_Help::kBottomPointerLarge, OP_Help::kBottomPointerSmall};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Cleared for each case, otherwise the placement made by an earlier style would count for this
    // one.
    child(OP_Help::kContainer).hasMatrix = false;
    show("lng_hint", &anchor, 1, c.style);
    auto expected = [&](int32_t i) { return std::find(c.shownControls.begin(), c.shownControls.end(), i) != c.shownControls.end(); };
    for (int32_t i : bubbles) EXPECT_EQ(shown(i), expected(i)) << i;
    if (c.style == 4 || c.style == 6) {
      for (int32_t i : pointers) EXPECT_EQ(shown(i), expected(i)) << i;
    }
    // Styles 0 to 7 place the container; style 8 shows the centre bubble but leaves the position
    // alone.
    EXPECT_EQ(child(OP_Help::kContainer).hasMatrix, c.style < 8);
  }
  EXPECT_EQ(texts[OP_Help::kLeftPointer]->layer, 12) << "the bubbles' text two above the layer";
}

TEST_F(OpHelp, FadesInOnceAndEveryHideOfAShownHintPlaysTheCloseCue) {
  startHelp();
  KtVector4 anchor{0.5f, 0.5f, 0.0f, 0.0f};
  // Called before any hint has been shown, so there is nothing to fade and no cue to play.
  overlays().hideHelp();
  EXPECT_EQ(cuesPlayed(290), 0u) << "an idle hint plays nothing";
  show("lng_hint", &anchor, 1, 3);
  EXPECT_EQ(cuesPlayed(289), 1u);
  ChildControl& container = child(OP_Help::kContainer);
  frame(0.25f);
  EXPECT_FLOAT_EQ(container.alpha, 0.5f);
  // Comes halfway through the fade in. The alpha must carry on from 0.5 and reach 1 a quarter
  // second later, where a restarted fade would only be back at 0.5.
  show("lng_other", &anchor, 1, 2);  // replaces text and style at once, without a new fade
  EXPECT_EQ(cuesPlayed(289), 1u);
  frame(0.25f);
  EXPECT_FLOAT_EQ(container.alpha, 1.0f);
  EXPECT_EQ(help().getState(), UiPage::kActive);
  EXPECT_TRUE(shown(OP_Help::kRightPointer));
  overlays().hideHelp();
  frame(0.25f);
  EXPECT_FLOAT_EQ(container.alpha, 0.5f);
  overlays().hideHelp();
  EXPECT_EQ(cuesPlayed(290), 2u) << "hiding during the fade-out plays the cue again";
  // Completes the half second counted from the first hide. Had the second hide begun a new fade,
  // the page would still be fading here.
  frame(0.25f);
  EXPECT_EQ(help().getState(), UiPage::kIdle) << "the second hide did not restart the fade";
  EXPECT_EQ(help().getStyle(), OP_Help::kNoHint);
  EXPECT_FALSE(shown(OP_Help::kContainer));
}

TEST_F(OpHelp, CentreShowsTheMarshalOrAFlag) {
  startHelp();
  KtVector4 anchor{0.5f, 0.5f, 0.0f, 0.0f};
  // Centre mode 0 picks the marshal and mode 1 a flag; both are asked for with style 3, the centre
  // bubble.
  show("lng_hint", &anchor, 1, 3, -1, 0, 0);
  EXPECT_TRUE(shown(OP_Help::kCentreMarshal));
  EXPECT_EQ(child(OP_Help::kCentreMarshal).layer, 11);
  EXPECT_FALSE(shown(OP_Help::kSpecialFlag));
  show("lng_hint", &anchor, 1, 3, -1, 1, -1);  // the daily event's flag
  EXPECT_FALSE(shown(OP_Help::kCentreMarshal));
  EXPECT_TRUE(shown(OP_Help::kSpecialFlag));
  EXPECT_EQ(child(OP_Help::kSpecialFlagOverride).overrideName, "LocationFlagOff.Daily");
  // Opaque black, with alpha in the top byte.
  EXPECT_EQ(child(OP_Help::kSpecialFlagOverride).colourWord(), 0xFF000000u);
  EXPECT_TRUE(shown(OP_Help::kSpecialFlagSparkles));
  EXPECT_FALSE(shown(OP_Help::kSpecialFlagRing));
  KtCaptureLog log;
  // The call before left the flag visible, so finding it hidden afterwards shows that a bad index
  // takes it down rather than leaving the old one up.
  show("lng_hint", &anchor, 1, 3, -1, 1, 400);  // no track 400: no flag rather than a read past the table
  EXPECT_FALSE(shown(OP_Help::kSpecialFlag));
  EXPECT_TRUE(log.contains("flag index 400")) << log.text();
}
} // namespace

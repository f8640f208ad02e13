// The progress bar's travel (read back), pulse and colours, and the scroll bar's nub and list id.
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_progress_bar.h"

#include "support/kt_capture_log.h"
#include "ui_gl_screen.h"
#include "ui_test_parts.h"

#include <cmath>

namespace {

// As a package lays a bar out: in one group, the bar (element 1) and its glow (2) span the empty
// marker (3), 320 canvas units left of the centre, to the full one (4), 320 right of it. The
// pieces' matrices are in the group's units (a thousand canvas units each).
class UiProgressBarFrames : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    loadElements(w.elementPackage(kUiGlGeneric, {group(9, {innerQuad(1), innerQuad(2), innerQuad(3, -320), innerQuad(4, 320)})},
                                  {overrideOf("DefaultPosition")}));
    UiControl* parts[4] = {&control<UiControlMatrix>(1), &control<UiControlMatrix>(2), &control<UiControlNode>(3),
                           &control<UiControlNode>(4)};
    parts[2]->setShown(0), parts[3]->setShown(0);  // markers only
    barPiece = parts[0], glowPiece = parts[1];
    for (int i = 0; i < 4; ++i) bar.registerChild(KtHash::djb2(kProgressBarPartNames[size_t(i)].c_str()), parts[i]);
    others = bindTestParts(bar, {"", "", "", "", kProgressBarPartNames[4], kProgressBarPartNames[5], kProgressBarPartNames[6], kProgressBarPartNames[7], kProgressBarPartNames[8], kProgressBarPartNames[9]});
    bar.setShown(1);
  }
  // Whether the bar covers screen x (half way down).
  bool lit(float x) { return colourAt(x, 0.5f).r > 200; }
  // The first and one past the last pixel column the bar covers, half way down.
  std::pair<int32_t, int32_t> span() {
    int32_t first = -1, end = -1;
    for (int32_t x = 0; x < kWidth; ++x)
      if (pixel(x, kHeight / 2).r > 200) {
        if (first < 0) first = x;
        end = x + 1;
      }
    return {first, end};
  }

  UiProgressBar bar{nullptr};
  UiControl* barPiece = nullptr;
  UiControl* glowPiece = nullptr;
  UiTestParts others;
};
} // namespace

// Read back: the bar's right end stands the progress's share of the way from the empty marker to
// the full one (at 1 it spans them exactly); 0 hides bar and glow, and the next value shows them
// again.
TEST_P(UiProgressBarFrames, TheBarsLengthIsItsShareOfTheMarkerDistance) {
  bar.setProgress(1.0f);
  frame();
  const auto [empty, full] = span();
  ASSERT_GT(full - empty, 15) << "the markers' distance on screen (640 of the 2276 units across)";
  for (float progress : {0.3f, 0.7f, 1.25f}) {
    bar.setProgress(progress);
    frame();
    for (UiControl* piece : {barPiece, glowPiece}) {
      EXPECT_STREQ(piece->getOverrideName(), "DefaultPosition");
      EXPECT_NEAR(piece->getMatrix()->col[3].x, (progress - 1.0f) * 0.64f, 1e-5f) << progress;
    }
    const float length = float(span().second - empty) / float(full - empty);
    EXPECT_NEAR(length, progress, 0.06f) << progress;
  }
  bar.setProgress(0.0f);
  frame();
  EXPECT_FALSE(lit(0.5f)) << "0 hides bar and glow";
  EXPECT_FALSE(lit(0.3f));
  bar.setProgress(0.5f);
  frame();
  EXPECT_TRUE(lit(0.4f)) << "shown again";
  EXPECT_NEAR(float(span().second - empty) / float(full - empty), 0.5f, 0.06f);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiProgressBarFrames, ::testing::Values(3), ktGfxEsName);

// Without marker elements the value is kept, and the same value twice does the work once.
TEST(UiProgressBar, TheSameProgressTwiceMovesOnce) {
  UiProgressBar bar(nullptr);
  auto p = bindTestParts(bar, kProgressBarPartNames);
  bar.setProgress(0.4f);
  EXPECT_EQ(bar.getProgress(), 0.4f);
  p["bar_move"].setOverrideMatrix(KtMatrix4());
  bar.setProgress(0.4f);
  EXPECT_TRUE(p["bar_move"].hasSecond) << "nothing done for an unchanged value";
  bar.setProgress(0.6f);
  EXPECT_FALSE(p["bar_move"].hasSecond) << "a new value clears the second transform first";
  bar.setProgress(0.0f);
  EXPECT_FALSE(p["bar_move"].shown());
  EXPECT_FALSE(p["glow_move"].shown());
  EXPECT_EQ(bar.getProgress(), 0.0f);
}

// Steps of 0.05 s rise to the top of the pulse (1/6 s), reflect, fall and reflect off 0.
TEST(UiProgressBar, ThePulseRunsBackAndForthOverTenFrames) {
  UiProgressBar bar(nullptr);
  auto p = bindTestParts(bar, kProgressBarPartNames);
  bar.startPulse();
  EXPECT_TRUE(bar.isPulsing());
  const float expected[] = {0.05f, 0.1f, 0.15f, 1.0f / 3.0f - 0.2f, 1.0f / 3.0f - 0.25f, 1.0f / 3.0f - 0.3f, 0.35f - 1.0f / 3.0f, 0.4f - 1.0f / 3.0f};
  EXPECT_EQ(p["glow_main_pulse_anim"].frame, 0.0f);
  for (float want : expected) {
    bar.stepPulse(0.05f);
    for (const char* glow : {"glow_main_pulse_anim", "glow_end_pulse_anim", "glow_start_pulse_anim"}) {
      EXPECT_NEAR(p[glow].frame, want, 1e-5f) << glow;
      EXPECT_TRUE(p[glow].shown());
    }
  }
  bar.setGlowHeld(true);
  EXPECT_FALSE(bar.isPulsing());
  EXPECT_NEAR(p["glow_end_pulse_anim"].frame, 1.0f / 6.0f, 1e-6f);
  bar.stepPulse(0.05f);
  EXPECT_NEAR(p["glow_end_pulse_anim"].frame, 1.0f / 6.0f, 1e-6f) << "held, not pulsing";
  bar.setGlowHeld(false);
  EXPECT_FALSE(p["glow_start_pulse_anim"].shown());
  bar.startPulse();
  bar.stopPulse();
  EXPECT_EQ(p["glow_main_pulse_anim"].frame, 0.0f);
  EXPECT_FALSE(p["glow_main_pulse_anim"].shown());
}

TEST(UiProgressBar, TiersChooseTheColourOverrides) {
  UiProgressBar bar(nullptr);
  auto p = bindTestParts(bar, kProgressBarPartNames);
  const struct {
    int32_t tier;
    const char *bar, *glow;
  } cases[] = {{0, "XpBarColours.Silver", "XpBarColours.SilverGlow"}, {8, "XpBarColours.Silver", "XpBarColours.SilverGlow"},
               {1, "XpBarColours.Green", "XpBarColours.GreenGlow"},   {4, "XpBarColours.Yellow", "XpBarColours.YellowGlow"},
               {7, "XpBarColours.Gold", "XpBarColours.GoldGlow"},     {-1, "XpBarColours.Silver", "XpBarColours.SilverGlow"}};
  for (const auto& c : cases) {
    bar.setColourForTier(c.tier);
    EXPECT_EQ(p["bar_main_material_override"].overrideName, c.bar) << c.tier;
    EXPECT_EQ(p["glow_main_pulse_anim"].overrideName, c.glow) << c.tier;
  }
}

// A package lacking a child: the bar stays hidden and says so once, whatever is asked of it.
TEST(UiProgressBar, ATrimmedBarStaysHiddenAndLogsOnce) {
  KtCaptureLog log;
  UiProgressBar bar(nullptr);
  std::vector<std::string> names = kProgressBarPartNames;
  names[8] = "";
  auto p = bindTestParts(bar, names);
  bar.setShown(1);
  bar.setProgress(0.5f);
  bar.startPulse();
  bar.stepPulse(0.05f);
  bar.setColourCode(9);
  EXPECT_EQ(bar.getShown(), 0);
  EXPECT_FALSE(bar.isPulsing());
  EXPECT_EQ(p["bar_main_material_override"].overrides, 0);
  EXPECT_NE(log.text().find("glow_end_pulse_anim"), std::string::npos);
  EXPECT_EQ(log.text().find("glow_end_pulse_anim"), log.text().rfind("glow_end_pulse_anim")) << log.text();
}

namespace {
// The nub's markers 200 canvas units apart; the scroller's end further right.
class UiScrollNub : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    loadElements(w.elementPackage(kUiGlGeneric, {quad(1, -100), quad(2, 100), quad(3, 900)}));
    scroll = &control<UiControlScroll>(9);
    parts = bindTestParts(*scroll, {"nub_left", "nub_middle", "nub_right"});
    const char* markers[3] = {"null_nub_left", "null_nub_right", "null_scroller_right"};
    for (uint32_t i = 0; i < 3; ++i) scroll->registerChild(KtHash::djb2(markers[i]), &control<UiControlNode>(i + 1));
  }
  UiControlScroll* scroll = nullptr;
  UiTestParts parts;
};
} // namespace

TEST_P(UiScrollNub, TheNubStretchesItsMiddleAndMovesItsRightCap) {
  EXPECT_EQ(scroll->getListId(), 0u) << "no \"listId\" in the package";
  EXPECT_FALSE(scroll->isVertical());
  // the canvas layout stretches x a little for the back buffer's shape
  const float span = scroll->getNubSpan();
  EXPECT_NEAR(span, 200.0f, 1.0f);
  EXPECT_GT(scroll->getScrollerLength(), 900.0f);
  EXPECT_FLOAT_EQ(scroll->getTrackLength(), scroll->getScrollerLength() - span);
  const struct {
    float size;
    bool middle;
    float middleScale, rightX;  // rightX in spans
  } cases[] = {{1.0f, true, 1.0f, 0.0f}, {0.0f, false, 1.0f, -1.0f}, {2.5f, true, 2.5f, 1.5f}, {-1.0f, false, 2.5f, -1.0f}};
  for (const auto& c : cases) {
    scroll->setNubSize(c.size);
    EXPECT_EQ(parts["nub_middle"].shown(), c.middle) << c.size;
    if (c.middle) {
      EXPECT_EQ(parts["nub_middle"].overrideName, "DefaultPosition");
    }
    EXPECT_NEAR(parts["nub_middle"].matrix.col[0].x, c.middleScale, 1e-6f) << c.size;
    EXPECT_NEAR(parts["nub_right"].matrix.col[3].x, c.rightX * span, 1e-3f) << c.size;
    EXPECT_EQ(parts["nub_right"].overrideName, "DefaultPosition");
  }
  scroll->setShown(0);
  EXPECT_FALSE(parts["nub_left"].shown());
  scroll->setDrawLayer(4);
  EXPECT_EQ(parts["nub_right"].layer, 4);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiScrollNub, ::testing::Values(3), ktGfxEsName);

// "listId" and "vertical" come from the node's record.
TEST_P(UiScrollNub, ItsListIdAndAxisComeFromThePackage) {
  KtValuePackageWriter record;
  const uint32_t type = UiControlScroll::kTypeCode, id = 990, listId = 7;
  const uint8_t vertical = 1;
  std::vector<uint8_t> image = record.finish(record.dict({{"type", record.value("uint32", &type)},
                                                          {"id", record.value("uint32", &id)},
                                                          {"listId", record.value("uint32", &listId)},
                                                          {"vertical", record.value("uint8", &vertical)}}));
  KtValuePackage package;
  ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
  UiControlScroll listed(&services);
  listed.init(ui->getSignalRouter(), ui->getNodeFactories(), ui->getDataRegistry());
  ASSERT_EQ(listed.loadProperties(KtUINodeRecord(package.root())), 0);
  EXPECT_EQ(listed.getListId(), 7u);
  EXPECT_TRUE(listed.isVertical());
}

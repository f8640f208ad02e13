// Mask and scaler elements: clip rectangles pushed for their children (custom, nested, clamped,
// from a 2D geometry item, off screen), and a background stretched round its content.
#include "ui/kt_ui_mask_element.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_test_ui_services.h"
#include "ui/kt_ui_simple_elements.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
// Draws and matrices are appended together, so index i of one belongs to index i of the other.
// Pushes and pops are only counted and stored, not tied to the draws between them.
struct ClipSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet&, uint8_t,
                      uint8_t) override {
    // Only the address is kept, so an item has to outlive every check that looks at it.
    draws.push_back(&item);
    matrices.push_back(matrix);
  }
  void pushClip(uint32_t display, const float (&rect)[4]) override {
    // The display goes into slot 0 as a float, so a whole push compares with one array: display,
    // low x, low y, high x, high y.
    pushes.push_back({float(display), rect[0], rect[1], rect[2], rect[3]});
  }
  void popClip(uint32_t) override { ++pops; }
  std::vector<std::array<float, 5>> pushes;
  std::vector<const KtUIGeometryItem*> draws;
  std::vector<KtMatrix4> matrices;
  int pops = 0;
};

class UIMaskElement : public ::testing::Test {
protected:
  KtUIGeometryItem box(float x0, float y0, float x1, float y1) {
    KtUIGeometryItem item;
    item.box = KtBox{{x0, y0, 0, 1}, {x1, y1, 0, 1}};
    return item;
  }
  void draw(KtUIElementBase& root) {
    KtUIDrawContext context;
    context.sink = &sink;
    root.draw(context);
  }
  KtTestUIServices services{&KtMemorySystem::getDefault()};
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  ClipSink sink;
};

TEST_F(UIMaskElement, CustomClipsNestAndClampToTheScreen) {
  // The first row is a plain intersection: the larger of the lows (0.25, 0.25) and the smaller of
  // the highs (min(0.5, 0.75), min(1, 0.5)) give 0.25 to 0.5 each way. In the second the inner
  // clip reaches past the screen on all sides and is cut to 0..1.
  const struct {
    std::array<float, 4> outer, inner, expected;
  } cases[] = {
      {{0, 0, 0.5f, 1}, {0.25f, 0.25f, 0.75f, 0.5f}, {0.25f, 0.25f, 0.5f, 0.5f}},
      {{0, 0, 1, 1}, {-1, -1, 2, 2}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    KtUIMaskElement outer(&services), inner(&services);
    KtUIGenericElement leaf(&services);
    const KtUIGeometryItem item = box(0, 0, 1, 1);
    const KtUIGeometryItem* items[1] = {&item};
    leaf.setGeometry(items, 1);
    ASSERT_TRUE(outer.addChild(&inner, pool));
    ASSERT_TRUE(inner.addChild(&leaf, pool));
    outer.setCustomClip(true, {c.outer[0], c.outer[1], c.outer[2], c.outer[3]});
    inner.setCustomClip(true, {c.inner[0], c.inner[1], c.inner[2], c.inner[3]});
    // The fixture's sink is shared by both rows; without the reset the second row would count four
    // pushes.
    sink = ClipSink{};
    draw(outer);
    ASSERT_EQ(sink.pushes.size(), 2u) << "display 0 only";
    const std::array<float, 5> want{0, c.expected[0], c.expected[1], c.expected[2], c.expected[3]};
    // The outer mask pushes before its child draws, so index 1 is the inner clip, already cut by
    // the outer one.
    EXPECT_EQ(sink.pushes[1], want);
    EXPECT_EQ(sink.draws.size(), 1u);
    // One pop for each push leaves the sink's clip stack balanced after the draw.
    EXPECT_EQ(sink.pops, 2);
  }
}

TEST_F(UIMaskElement, A2DGeometryMaskClipsToItsItemAndOneOffScreenHidesItsChildren) {
  KtUIMaskElement mask(&services);
  mask.setPass(true, false);
  // the middle half each way of what the UI camera draws: layout space from the screen's centre,
  // 720 units high and 1280 x 16/9 wide
  const KtUIGeometryItem half = box(-320.0f * 1.7777778f, -180, 320.0f * 1.7777778f, 180);
  const KtUIGeometryItem* items[1] = {&half};
  mask.setGeometry(items, 1);
  KtUIGenericElement leaf(&services);
  const KtUIGeometryItem item = box(0, 0, 1, 1);
  const KtUIGeometryItem* leafItems[1] = {&item};
  leaf.setGeometry(leafItems, 1);
  ASSERT_TRUE(mask.addChild(&leaf, pool));
  draw(mask);
  ASSERT_EQ(sink.pushes.size(), 1u);
  const std::array<float, 5> want{0, 0.25f, 0.25f, 0.75f, 0.75f};
  // A tolerance is needed because 1.7777778 is only a rounded 16/9.
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(sink.pushes[0][k], want[k], 1e-5f) << k << ": not from the bottom left";
  EXPECT_EQ(sink.draws.size(), 1u) << "the mask's own item is not drawn";

  // The box starts at x 2000, beyond the right edge at about 1137.8, so nothing of it is left on
  // the screen whatever its height.
  const KtUIGeometryItem away = box(2000, 0, 3000, 720);
  const KtUIGeometryItem* awayItems[1] = {&away};
  mask.setGeometry(awayItems, 1);
  sink = ClipSink{};
  draw(mask);
  EXPECT_TRUE(sink.pushes.empty());
  EXPECT_TRUE(sink.draws.empty()) << "no clip on any display: the children are not drawn";
  EXPECT_FALSE(mask.isClipActive(0));
}

TEST_F(UIMaskElement, AScalerStretchesItsScaleeRoundItsContent) {
  KtUIScalerElement scaler(&services);
  KtUIGenericElement text(&services), background(&services), third(&services);
  EXPECT_TRUE(scaler.isScalerElement());
  EXPECT_FALSE(text.isScalerElement());
  const KtUIGeometryItem textBox = box(0, 0, 100, 30), backBox = box(0, 0, 10, 10), thirdBox = box(0, 0, 5, 5);
  const KtUIGeometryItem* t[1] = {&textBox};
  const KtUIGeometryItem* b[1] = {&backBox};
  const KtUIGeometryItem* h[1] = {&thirdBox};
  text.setGeometry(t, 1);
  background.setGeometry(b, 1);
  third.setGeometry(h, 1);
  background.setScalee(true);
  ASSERT_TRUE(scaler.addChild(&text, pool));
  // The unmarked third element takes the second place and the marked background the last, so the
  // two ways of choosing a scalee give different answers. At 5 x 5 it also lies inside the text's
  // box and adds nothing to the content's size.
  ASSERT_TRUE(scaler.addChild(&third, pool));
  ASSERT_TRUE(scaler.addChild(&background, pool));
  // The margins add up in pairs: 100 + 10 + 10 = 120 wide and 30 + 5 + 5 = 40 high.
  scaler.setMargins(10, 10, 5, 5);
  scaler.setAxes(true, true, false);
  ASSERT_EQ(scaler.onLoaded(), 0);
  EXPECT_EQ(scaler.getScalee(), &background) << "the one marked \"eScalee\"";
  KtBox all;
  ASSERT_TRUE(scaler.computeBounds(KtMatrix4{}, all, 1));
  draw(scaler);
  ASSERT_EQ(sink.draws.size(), 3u);
  // The background was added last and is drawn third. Its own box is 10 x 10, so a scale of 12 by
  // 4 gives the 120 x 40 wanted; z is switched off in setAxes and keeps a scale of 1.
  const KtMatrix4& m = sink.matrices[2];
  EXPECT_FLOAT_EQ(m.col[0].x * 10, 120.0f) << "the text's width + 20";
  EXPECT_FLOAT_EQ(m.col[1].y * 10, 40.0f) << "the text's height + 10";
  EXPECT_FLOAT_EQ(m.col[2].z, 1.0f);
  KtBox grown;
  // The text alone would end at 100 and 30, so these bounds take in the stretched background.
  scaler.getBounds(grown);
  EXPECT_FLOAT_EQ(grown.max.x, 120.0f);
  EXPECT_FLOAT_EQ(grown.max.y, 40.0f);

  background.setScalee(false);
  // The scalee is chosen while loading, so onLoaded has to run again before the cleared mark
  // counts.
  ASSERT_EQ(scaler.onLoaded(), 0);
  EXPECT_EQ(scaler.getScalee(), &third) << "without a mark the second child";
}

// The scaler's subtree is set up like any other: a 2D child gets its canvas layouts.
TEST_F(UIMaskElement, AScalersOnLoadedRunsTheBasesFirst) {
  KtUIScalerElement scaler(&services);
  KtUIGenericElement a(&services), b(&services);
  a.setPass(true, true);
  ASSERT_TRUE(scaler.addChild(&a, pool));
  ASSERT_TRUE(scaler.addChild(&b, pool));
  ASSERT_EQ(scaler.onLoaded(), 0);
  // The layouts show that the base's loading went over the children, the scalee that the scaler's
  // own step still followed.
  EXPECT_TRUE(a.hasLayouts());
  EXPECT_EQ(scaler.getScalee(), &b);
}
} // namespace

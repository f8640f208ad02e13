// Scroller and stacker elements: the viewport box, the slide of one step a fifth at a time, the
// frame that skips sliding, the translation counted once; children flowing along the stacking
// axis as they hide and grow, and the box following on the stacking side.
#include "ui/kt_ui_scroller_element.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_test_ui_services.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_simple_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {
using Entry = KtValuePackageWriter::Entry;

// Records what a draw submits: items[i] and matrices[i] belong together and stand in drawing
// order. The matrix is copied, while the item is kept as a pointer and must outlive the sink's
// use.
struct MatrixSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet&, uint8_t,
                      uint8_t) override {
    items.push_back(&item);
    matrices.push_back(matrix);
  }
  std::vector<const KtUIGeometryItem*> items;
  std::vector<KtMatrix4> matrices;
};

class UIScrollerElements : public ::testing::Test {
protected:
  // A description with a transform translated by (x, y, 0), an element id and more keys.
  KtUINodeRecord describe(float x, float y, std::vector<Entry> entries) {
    // The last four floats are the translation, the same place as col[3] of a KtMatrix4.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    const uint32_t id = 7;
    entries.push_back({"transform", w.value("matrix4", m)});
    entries.push_back({"elementId", w.value("uint32", &id)});
    images.push_back(w.finish(w.dict(entries)));
    // Starts a new image for the next description. Values made with f32() or text() belong to the
    // image just finished, so each call of describe() needs new ones.
    w = KtValuePackageWriter();
    packages.emplace_back();
    EXPECT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    return KtUINodeRecord(packages.back().root());
  }
  uint32_t f32(float v) { return w.value("float", &v); }
  uint32_t text(const char* t) { return w.text(t); }

  // A plain child of width by height at (x, 0, 0), its box captured by a full bounds pass.
  KtUIGenericElement* child(KtUIElementBase& parent, float x, float width, float height) {
    // Box, list entry and child all live in the fixture, in containers that keep their addresses
    // as more are added. The parent is a local of the test and is destroyed before them.
    boxes.push_back(std::make_unique<KtUIGeometryItem>());
    boxes.back()->box = KtBox{{0, 0, 0, 1}, {width, height, 0, 1}};
    itemLists.push_back(boxes.back().get());
    children.push_back(std::make_unique<KtUIGenericElement>(&services));
    KtUIGenericElement* made = children.back().get();
    // The geometry is an array of item pointers, here of length one, so the address of the list
    // entry is passed and must stay fixed.
    made->setGeometry(&itemLists.back(), 1);
    KtMatrix4 at;
    at.col[3] = {x, 0, 0, 1};
    made->setLocalMatrix(at);
    EXPECT_TRUE(parent.addChild(made, pool));
    return made;
  }
  void draw(KtUIElementBase& root) {
    // Emptied before each draw, so the counts and indices in a test refer to the latest draw
    // alone.
    sink = MatrixSink{};
    KtUIDrawContext context;
    context.sink = &sink;
    root.draw(context);
  }
  // The bounds must be computed before onBoundsCaptured() is called. Stacker tests do this while
  // the children stand in their authored places, so later changes are measured against that
  // layout.
  void capture(KtUIElementBase& root) {
    KtBox box;
    (void)root.computeBounds(KtMatrix4{}, box, 1);
    root.onBoundsCaptured();
  }

  KtTestUIServices services{&KtMemorySystem::getDefault()};
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  MatrixSink sink;
  KtValuePackageWriter w;
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
  std::deque<std::unique_ptr<KtUIGeometryItem>> boxes;
  std::deque<const KtUIGeometryItem*> itemLists;
  std::vector<std::unique_ptr<KtUIGenericElement>> children;
};

// Compares x, y and z only; w is left out.
void expectNear(const KtVector4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}
} // namespace

TEST_F(UIScrollerElements, AScrollersBoxIsItsViewportWhateverItsChildren) {
  KtUIScrollerElement plain(&services);
  // Placed at x = 50, far outside the viewport, so a box that took in its children would show it
  // at once.
  child(plain, 50, 10, 10);
  KtBox box;
  EXPECT_TRUE(plain.computeBounds(KtMatrix4{}, box, 1));
  // The box is centred on the origin: half of 7.47 is 3.735 and half of 4.47 is 2.235.
  expectNear(box.min, -3.735f, -2.235f, 0, "default min");
  expectNear(box.max, 3.735f, 2.235f, 0, "default max");
  expectNear(plain.getDesignSize(), 7.47f, 4.47f, 0, "design size");

  KtUIScrollerElement loaded(&services);
  // Width runs along x and length along y even for a horizontal scroller. Half sizes of 3 and 1
  // around (1, 2) give x from -2 to 4 and y from 1 to 3.
  ASSERT_EQ(loaded.load(describe(1, 2, {{"scrollerType", text("horizontal")}, {"length", f32(2)}, {"width", f32(6)}})), 0);
  EXPECT_EQ(loaded.getScrollerType(), 1);
  expectNear(loaded.getAxis(), 1, 0, 0, "horizontal axis");
  expectNear(loaded.getRest(), 1, 2, 0, "rest is the loaded translation");
  KtBox placed;
  EXPECT_TRUE(loaded.computeBounds(KtMatrix4{}, placed, 1));
  expectNear(placed.min, -2, 1, 0, "placed by its transform");
  expectNear(placed.max, 4, 3, 0, "placed by its transform");

  KtUIScrollerElement vertical(&services);
  // The single letter is enough to select the type, and the missing width leaves the default.
  ASSERT_EQ(vertical.load(describe(0, 0, {{"scrollerType", text("v")}})), 0);
  EXPECT_EQ(vertical.getScrollerType(), 0);
  expectNear(vertical.getAxis(), 0, 1, 0, "vertical axis");
  EXPECT_FLOAT_EQ(vertical.getWidth(), 7.47f);
}

TEST_F(UIScrollerElements, OneStepJumpsToTheStartThenSlidesAFifthOfTheWayUntilWithinAHundredth) {
  KtUIScrollerElement scroller(&services);
  ASSERT_EQ(scroller.load(describe(0.5f, 2, {})), 0);
  scroller.setStep({0, 1, 0, 0});
  EXPECT_EQ(scroller.scrollForward(), 1);
  EXPECT_TRUE(scroller.isForward());
  expectNear(scroller.getTarget(), 0.5f, 1, 0, "target = rest - step");
  // This draw takes up the pending step and sets the start only; sliding begins with the next one.
  draw(scroller);
  EXPECT_TRUE(scroller.isMoving());
  expectNear(scroller.getTranslation(), 0.5f, 2, 0, "the first draw jumps to the start (rest)");
  // The distance left to the target. With a step of 1 it goes 1, 0.8, 0.64, so y goes 2, 1.8,
  // 1.64.
  float remaining = 1;
  int frames = 0;
  // The limit of 100 ends the test with a failure instead of a hang if the slide never settles.
  while (scroller.isMoving() && frames < 100) {
    draw(scroller);
    ++frames;
    remaining *= 0.8f;
    // The last frame is left out because it snaps to the target and no longer follows the power of
    // 0.8.
    if (scroller.isMoving()) {
      EXPECT_NEAR(scroller.getTranslation().y, 1 + remaining, 1e-4f) << "frame " << frames;
    }
  }
  // 0.8^20 is about 0.0115 and 0.8^21 about 0.0092.
  EXPECT_EQ(frames, 21) << "0.8^21 is the first power below 0.01";
  expectNear(scroller.getTranslation(), 0.5f, 1, 0, "snapped onto the target");

  EXPECT_EQ(scroller.scrollBack(), 1);
  EXPECT_FALSE(scroller.isForward());
  expectNear(scroller.getTarget(), 0.5f, 2, 0, "back to rest");
  draw(scroller);
  expectNear(scroller.getTranslation(), 0.5f, 1, 0, "starts from rest - step");
}

TEST_F(UIScrollerElements, TwoStepsInOneFrameDoNotSlideThatFrameAndTheSlideStartsLater) {
  KtUIScrollerElement scroller(&services);
  scroller.setStep({0, 1, 0, 0});
  (void)scroller.scrollForward();
  (void)scroller.scrollForward();
  EXPECT_EQ(scroller.getStepCount(), 2);
  // Two pending steps are cleared together without starting a slide, though the target has been
  // set.
  draw(scroller);
  EXPECT_EQ(scroller.getStepCount(), 0);
  EXPECT_FALSE(scroller.isMoving()) << "no slide in the frame of two steps";
  draw(scroller);
  EXPECT_TRUE(scroller.isMoving()) << "the next frame jumps to the start";
  expectNear(scroller.getTranslation(), 0, 0, 0, "start");
  draw(scroller);
  // Nothing was loaded, so rest is 0 and the target is -1; a fifth of the way is -0.2.
  expectNear(scroller.getTranslation(), 0, -0.2f, 0, "then slides");
}

TEST_F(UIScrollerElements, ASlidingScrollerMovesItsContentByItsTranslationOnce) {
  KtUIScrollerElement scroller(&services);
  ASSERT_EQ(scroller.load(describe(0, 2, {})), 0);
  child(scroller, 0, 1, 1);
  scroller.setStep({0, 1, 0, 0});
  (void)scroller.scrollForward();
  draw(scroller);
  // The first draw jumps to rest at y = 2, the second slides a fifth of the step to 1.8.
  draw(scroller);
  ASSERT_EQ(sink.matrices.size(), 1u);
  EXPECT_NEAR(scroller.getTranslation().y, 1.8f, 1e-5f);
  EXPECT_NEAR(sink.matrices[0].col[3].y, 1.8f, 1e-5f) << "not 3.6: the layout already holds the slide";
}

TEST_F(UIScrollerElements, StackerTypesChooseAxisDirectionAndSideByTheirFirstCharacter) {
  const struct {
    const char* type;
    int32_t axis;
    bool reverse;
    KtVector4 direction;
  } cases[] = {{"b", 1, false, {0, 1, 0, 0}},      {"top", 1, true, {0, -1, 0, 0}}, {"l", 0, false, {1, 0, 0, 0}},
               {"none", 0, false, {1, 0, 0, 0}},   {"r", 0, true, {-1, 0, 0, 0}},   {"i", 2, false, {0, 0, 1, 0}},
               {"o", 2, true, {0, 0, -1, 0}},      {"x", 0, false, {1, 0, 0, 0}},   {"", 0, false, {1, 0, 0, 0}}};
  for (const auto& c : cases) {
    KtUIStackerElement stacker(&services);
    // Starts from "t", axis 1 and reversed, so a type that failed to set the axis or the direction
    // would keep these values and be noticed. Unknown and empty types must also overwrite them,
    // giving the same result as "l".
    stacker.setStackerType("t");
    stacker.setStackerType(c.type);
    EXPECT_EQ(stacker.getStackAxis(), c.axis) << c.type;
    EXPECT_EQ(stacker.isReverse(), c.reverse) << c.type;
    expectNear(stacker.getDirection(), c.direction.x, c.direction.y, c.direction.z, c.type);
  }
  KtUIStackerElement loaded(&services);
  ASSERT_EQ(loaded.load(describe(0, 0, {{"stackerType", text("none")}, {"gap", f32(5)}})), 0);
  EXPECT_EQ(loaded.getStackAxis(), 0);
  EXPECT_FALSE(loaded.isReverse());
}

TEST_F(UIScrollerElements, HidingAStackedChildMovesTheOnesAfterItAndShrinksTheBox) {
  KtUIStackerElement stacker(&services);
  stacker.setStackerType("l");
  stacker.setGap(5);
  // The authored places 0, 15 and 30 already match a width of 10 plus the gap of 5, so the first
  // draw moves nothing.
  child(stacker, 0, 10, 10);
  KtUIGenericElement* middle = child(stacker, 15, 10, 10);
  child(stacker, 30, 10, 10);
  // Taken while all three are shown; this is the layout that the shifts below are measured from.
  capture(stacker);
  stacker.measure();
  // 3 * 10 + 2 * 5 = 40 along the stacking axis; across it the tallest child counts, 10.
  expectNear(stacker.getTotal(), 40, 10, 0, "three shown children and two gaps");
  draw(stacker);
  ASSERT_EQ(sink.matrices.size(), 3u);
  EXPECT_FLOAT_EQ(sink.matrices[2].col[3].x, 30) << "authored place";

  // A hidden child gives up its width and one gap, 10 + 5, so the third goes from 30 to 15 and the
  // total from 40 to 25.
  middle->setShown(false);
  draw(stacker);
  ASSERT_EQ(sink.matrices.size(), 2u);
  EXPECT_FLOAT_EQ(sink.matrices[1].col[3].x, 15) << "the third moved by -15";
  expectNear(stacker.getTotal(), 25, 10, 0, "a row of children never grows taller");
  EXPECT_TRUE(stacker.isBoundsDirty());
  KtBox box;
  stacker.getBounds(box);
  expectNear(box.min, 0, 0, 0, "min");
  expectNear(box.max, 25, 10, 0, "max");

  middle->setShown(true);
  // Showing it again restores the authored places exactly, so the shifts do not add up from draw
  // to draw.
  draw(stacker);
  EXPECT_FLOAT_EQ(sink.matrices[2].col[3].x, 30) << "back in place";
  expectNear(stacker.getTotal(), 40, 10, 0, "total");
}

TEST_F(UIScrollerElements, AReverseStackerGrowsTowardMinusX) {
  KtUIStackerElement stacker(&services);
  stacker.setStackerType("r");
  // The children touch without a gap: the first covers -10 to 0, the second -20 to -10.
  KtUIGenericElement* first = child(stacker, -10, 10, 10);
  child(stacker, -20, 10, 10);
  capture(stacker);
  KtBox before;
  stacker.getBounds(before);
  expectNear(before.min, -20, 0, 0, "design min");
  KtMatrix4 wide;
  // Scaled by 2 and moved to -20, the first child covers -20 to 0, so its right edge stays where
  // it was.
  wide.col[0].x = 2;
  wide.col[3] = {-20, 0, 0, 1};
  first->setLocalMatrix(wide);
  KtBox box;
  (void)stacker.computeBounds(KtMatrix4{}, box, 0);
  // 20 + 10 = 30, where the authored row was 20 wide.
  expectNear(stacker.getTotal(), 30, 10, 0, "the first child is 20 wide now");
  KtBox after;
  stacker.getBounds(after);
  // The growth of 10 is added on the stacking side only: -20 - 10 = -30.
  expectNear(after.min, -30, 0, 0, "min lowered by the growth");
  expectNear(after.max, before.max.x, 10, 0, "max stays");
}

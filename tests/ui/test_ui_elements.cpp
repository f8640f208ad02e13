/*
 * Builds small element trees and checks what they compute: canvas layouts, pass and layer keys,
 * display masks, drawing, hiding, bounds, hit tests and picks. The fixture's make() creates an
 * element, keeps ownership of it and can hang it under a parent, whose child list takes its memory
 * from a counting pool. Drawing tests fill a draw context with a parent matrix, a resolution
 * record and a recording sink, then read back the submissions. Hit and pick tests call
 * computeBounds first, since those queries work on the boxes it leaves in the elements. Box
 * transforms and the ray and box intersection are also tested without a tree.
 */
#include "ui/kt_ui_element_base.h"

#include "kt_test_ui_services.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_text_element.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// A default KtMatrix4 is the identity, so setting the fourth column alone gives a pure
// translation.
KtMatrix4 translation(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

// The scales are compared within 0.01 because the expected values are rounded decimals. The offset
// must match closely: 640 and 360 are the centre of a 1280 x 720 canvas.
void expectDiagonal(const KtMatrix4& m, float sx, float sy, float sz, const char* what) {
  EXPECT_NEAR(m.col[0].x, sx, 0.01f) << what;
  EXPECT_NEAR(m.col[1].y, sy, 0.01f) << what;
  EXPECT_NEAR(m.col[2].z, sz, 0.01f) << what;
  EXPECT_FLOAT_EQ(m.col[3].x, 640.0f) << what;
  EXPECT_FLOAT_EQ(m.col[3].y, 360.0f) << what;
  EXPECT_FLOAT_EQ(m.col[3].z, 0.0f) << what;
}

// The item is kept by address, so a test can tell which geometry was drawn, while the matrix is
// copied and stays readable after the walk.
struct Submission {
  const KtUIGeometryItem* item;
  KtMatrix4 matrix;
  float alpha;
  uint8_t passLayer;
  uint8_t displays;
};

// Stands in for the UI renderer's mesh queue.
struct ElementRecorder final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet& colours,
                      uint8_t passLayer, uint8_t displays) override {
    submissions.push_back({&item, matrix, colours.tint.w, passLayer, displays});
  }
  std::vector<Submission> submissions;
};

class UIElements : public ::testing::Test {
protected:
  // The resolution state is static and shared between tests, so it is reset to let every test
  // start from the default display.
  UIElements() { KtUIResolution::reset(); }
  ~UIElements() override {
    // The elements must go before the count is read. As members they would otherwise be destroyed
    // after this body, with their child lists still allocated.
    elements.clear();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "children vectors freed";
  }
  template <class T = KtUIGenericElement>
  T* make(KtUIElementBase* parent = nullptr) {
    // The vector owns children as well as roots; a parent receives a plain pointer. That is why a
    // raw pointer can be returned and stays valid until the fixture ends.
    auto owned = std::make_unique<T>(&services);
    T* e = owned.get();
    elements.push_back(std::move(owned));
    if (parent != nullptr) {
      // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
      // returns a value.
      EXPECT_TRUE(parent->addChild(e, &pool));
    }
    return e;
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  std::vector<std::unique_ptr<KtUIElementBase>> elements;
  ElementRecorder recorder;
  // Flat, with no depth in z: a ray along z enters and leaves it at the same distance.
  KtUIGeometryItem square{{}, KtBox{{0, 0, 0, 1}, {10, 10, 0, 1}}};
  const KtUIGeometryItem* squareList[1] = {&square};
};

TEST_F(UIElements, A2DRootGetsOneCanvasLayoutPerDisplayClass) {
  KtUIElementBase* root = make();
  root->setPass(true, true);
  ASSERT_EQ(root->onLoaded(), 0);
  ASSERT_TRUE(root->hasLayouts());
  KtMatrix4 m;
  // The layouts live per class; ask through a display whose class the record names.
  KtMatrix4 expected[3];
  // Resolution ids are one above the class index, as id 0 stands for no particular class: class 2
  // has id 3.
  for (int c = 0; c < 3; ++c) KtUIElementBase::makeCanvasMatrix(expected[c], KtUIResolution::getAspectForResolutionId(c + 1));
  expectDiagonal(expected[0], 1111.111f, 833.3333f, 1000.0f, "class 0");
  expectDiagonal(expected[1], 1185.185f, 1000.0f, 1000.0f, "class 1");
  expectDiagonal(expected[2], 1001.565f, 1000.0f, 1000.0f, "class 2");
  root->getLayoutMatrix(m, 0);  // a 16:9 display is class 2
  expectDiagonal(m, 1001.565f, 1000.0f, 1000.0f, "16:9 display");
}

TEST_F(UIElements, PassLayerAndCanvasRules) {
  KtUIElementBase* root = make();
  root->setPass(true, true);
  root->setLayer(3, true);
  // The key is 127 - 3 = 124, and the byte holds it above the 2D bit: 124 x 2 + 1 = 249. A higher
  // layer thus gets a smaller key.
  EXPECT_EQ(root->getPassLayer(), (124 << 1) | 1) << "layer 3 is key 124, 2D";
  KtUIElementBase* plain = make(root);
  const KtMatrix4 t = translation(1, 2, 3);
  plain->setLocalMatrix(t);
  // The pass has to come down before onLoaded, which decides from it which elements get canvas
  // layouts.
  root->propagatePass();
  ASSERT_EQ(root->onLoaded(), 0);
  EXPECT_EQ(plain->getPassLayer(), root->getPassLayer()) << "pass and layer come down";
  EXPECT_FALSE(plain->hasLayouts()) << "no authored pass: the canvas applies once, at the root";
  // The local x of 1 comes back unscaled, as the canvas scale is already in the root's layout and
  // would otherwise apply twice.
  EXPECT_EQ(plain->getOwnLayoutMatrix(0).col[3].x, 1.0f);
}

// A text element without a layer of its own draws one layer above its parent, and passes that on;
// one with its own layer keeps it, and under a parent of key 0 there is no layer above.
TEST_F(UIElements, AnUnlayeredTextDrawsOneLayerAboveItsParent) {
  KtUIElementBase* root = make();
  root->setPass(true, true);
  root->setLayer(3, true);
  KtUIElementBase* text = make<KtUITextElement>(root);
  KtUIElementBase* inner = make<KtUITextElement>(text);
  KtUIElementBase* own = make<KtUITextElement>(root);
  own->setLayer(5, true);
  KtUIElementBase* plain = make(root);
  root->propagatePass();
  // Text takes its key from its parent's, so this step needs the keys that propagatePass has just
  // handed down. Going parents first, 124 gives 123 for text and 122 for inner. own reaches 122 by
  // another way: 127 - 5.
  root->inheritTextLayers();
  EXPECT_EQ(text->getPassLayer(), (123 << 1) | 1) << "layer key 124 gives 123, still 2D";
  EXPECT_EQ(inner->getPassLayer(), (122 << 1) | 1) << "parents first";
  EXPECT_EQ(own->getPassLayer(), (122 << 1) | 1) << "its own layer 5";
  EXPECT_EQ(plain->getPassLayer(), root->getPassLayer()) << "only text moves up";

  KtUIElementBase* top = make();
  // Layer 127 is key 127 - 127 = 0. Taking one more from it would run below the range, so the text
  // stays on 0.
  top->setLayer(127, true);
  KtUIElementBase* under = make<KtUITextElement>(top);
  top->propagatePass();
  top->inheritTextLayers();
  EXPECT_EQ(under->getPassLayer() >> 1, 0) << "nothing above key 0";
}

TEST_F(UIElements, ADeviceSpecificElementDrawsOnlyOnItsClass) {
  KtUIElementBase* root = make();
  KtUIElementBase* phone = make(root);
  KtUIElementBase* below = make(phone);
  // Id 2 is class 1. It is set on phone alone, after below was attached, and below has it once the
  // root is loaded.
  phone->setResolutionId(2);
  phone->setGeometry(squareList, 1);
  below->setGeometry(squareList, 1);
  ASSERT_EQ(root->onLoaded(), 0);
  EXPECT_EQ(below->getResolutionId(), 2u) << "inherited";
  // In the flags, bit 1 means class 1 on the first display and bit 4 class 1 on the second; in the
  // mask, bit 0 is the first display and bit 1 the second. So (1 << 2) | (1 << 4), class 2 and
  // then class 1, gives 2: the element draws on the second display.
  const struct {
    uint8_t flags;
    uint8_t mask;
  } cases[] = {{1 << 2, 0}, {1 << 1, 1}, {(1 << 2) | (1 << 4), 2}, {(1 << 1) | (1 << 4), 3}, {1, 0}};
  for (const auto& c : cases) EXPECT_EQ(phone->getDisplayMaskFor(c.flags), c.mask) << int(c.flags);
  // The root has no resolution id of its own, so it draws on whatever class is present.
  EXPECT_EQ(root->getDisplayMaskFor(1 << 2), 1);
  KtUIResolutionRecord wide;  // one 16:9 display
  KtUIDrawContext context;
  KtMatrix4 identity;
  context.parentMatrix = &identity;
  context.resolution = &wide;
  context.sink = &recorder;
  root->draw(context);
  EXPECT_TRUE(recorder.submissions.empty()) << "nothing of the iPhone4 subtree on a wide display";
  KtUIResolutionRecord phoneDisplay;
  // The flag bit and the slot's class describe the same display and have to agree: class 1 sets
  // bit 1.
  phoneDisplay.flags = 1 << 1;
  phoneDisplay.classOfSlot0 = 1;
  context.resolution = &phoneDisplay;
  root->draw(context);
  EXPECT_EQ(recorder.submissions.size(), 2u);
}

TEST_F(UIElements, DrawPassesMatricesAlphaAndDisplaysDown) {
  KtUIElementBase* root = make();
  KtUIElementBase* child = make(root);
  root->setLocalMatrix(translation(100, 0, 0));
  child->setLocalMatrix(translation(0, 5, 0));
  child->setGeometry(squareList, 1);
  // All bits are set, yet the submission shows 1: the mask is cut down to the displays that the
  // record has, here one.
  child->setDisplayMask(0xFFFFFFFFu);
  KtUIResolutionRecord wide;
  KtMatrix4 identity;
  KtUIDrawContext context;
  context.parentMatrix = &identity;
  context.resolution = &wide;
  context.sink = &recorder;
  root->draw(context);
  ASSERT_EQ(recorder.submissions.size(), 1u);
  const Submission& s = recorder.submissions[0];
  EXPECT_EQ(s.item, &square);
  // x comes from the root's translation and y from the child's, which shows that the two matrices
  // were multiplied on the way down.
  EXPECT_EQ(s.matrix.col[3].x, 100.0f);
  EXPECT_EQ(s.matrix.col[3].y, 5.0f);
  EXPECT_EQ(s.displays, 1);
  EXPECT_EQ(s.alpha, 1.0f);
  EXPECT_EQ(s.passLayer, KtUIElementBase::kInitialPassLayer);
  // The draw alpha is static state that the walk changes as it goes down. Left unrestored, it
  // would tint the next tree drawn.
  EXPECT_EQ(KtUIElementBase::getDrawAlpha(), 1.0f) << "restored after the walk";

  recorder.submissions.clear();
  child->setShown(false);
  root->draw(context);
  EXPECT_TRUE(recorder.submissions.empty()) << "a hidden element draws nothing";
}

TEST_F(UIElements, ContainersHideWithTheirChildrenAndComeBack) {
  KtUIElementBase* top = make();
  KtUIElementBase* box = make(top);
  KtUIElementBase* a = make(box);
  KtUIElementBase* b = make(box);
  // Only the two leaves have geometry, so box and top count as hidden as soon as nothing below
  // them is visible.
  for (KtUIElementBase* e : {a, b}) e->setGeometry(squareList, 1);
  a->setShown(false);
  EXPECT_FALSE(box->isHidden()) << "one child still visible";
  b->setShown(false);
  EXPECT_TRUE(box->isHidden());
  EXPECT_TRUE(top->isHidden()) << "its only child is hidden and it has no geometry";
  b->setShown(true);
  EXPECT_FALSE(box->isHidden());
  EXPECT_FALSE(top->isHidden()) << "up the chain as long as shown";
}

TEST_F(UIElements, BoundsLiveInOwnSpaceAndReachTheParentThroughItsLayout) {
  KtUIElementBase* root = make();
  KtUIElementBase* child = make(root);
  child->setLocalMatrix(translation(5, 0, 0));
  child->setGeometry(squareList, 1);
  KtBox box;
  // Mode 1 computes the boxes afresh. The child's 0 to 10 reaches the root moved by 5, as 5 to 15,
  // so the design width is 10.
  ASSERT_TRUE(root->computeBounds(KtMatrix4{}, box, 1));
  EXPECT_EQ(box.min.x, 5.0f);
  EXPECT_EQ(box.max.x, 15.0f);
  EXPECT_EQ(root->getDesignSize().x, 10.0f);

  KtUIElementBase* empty = make();
  KtBox untouched;
  // False means that nothing below had a box; the output is then not written, and callers must
  // check the result before using it.
  EXPECT_FALSE(empty->computeBounds(KtMatrix4{}, untouched, 1));
  EXPECT_TRUE(untouched.isEmpty()) << "left as it was";

  // Mode 0 refreshes a dirty tree from the moved child's cached box.
  child->setLocalMatrix(translation(20, 0, 0));
  // The mark climbs from the child to the root, so a later mode 0 call on the root knows it must
  // refresh. The child's own box, 0 to 10, is unaffected by the move and only its placement
  // changes: 0 + 20 to 10 + 20.
  child->markBoundsDirty();
  EXPECT_TRUE(root->isBoundsDirty());
  KtBox again;
  ASSERT_TRUE(root->computeBounds(KtMatrix4{}, again, 0));
  EXPECT_EQ(again.min.x, 20.0f);
  EXPECT_EQ(again.max.x, 30.0f);
}

// The touch is measured in layout space as the UI camera draws it: its origin at the screen's
// centre, 720 units high and, on the default 16:9 display, 1280 x 16/9 units wide.
TEST_F(UIElements, HitTestIn2DCountsTheEdgeAndHasTheTopAtYZero) {
  KtUIElementBase* e = make();
  e->setPass(true, true);
  e->setGeometry(squareList, 1);
  e->setLocalMatrix(translation(0, 350, 0));  // the square spans x 0 to 10 and y 350 to 360
  KtBox box;
  ASSERT_TRUE(e->computeBounds(KtMatrix4{}, box, 1));
  constexpr float kUnit = 1.0f / (1280.0f * 1.7777778f);  // one layout unit across the screen
  // The top of the screen is y 360 in layout space, so a touch at 5/720 lands on 355, inside, and
  // one at 11/720 on 349, below the square. Across, the offset from 0.5 is divided by kUnit: the
  // last case lands near -1129.
  const struct {
    float x, y;
    bool hit;
  } cases[] = {{0.5f, 0, true},                     // the top left corner, exactly
               {0.5f + 5 * kUnit, 5.0f / 720.0f, true},
               {0.5f + 9.9f * kUnit, 9.9f / 720.0f, true},
               {0.5f - kUnit, 0, false},          // left of the screen's centre
               {0.5f + 11 * kUnit, 0, false},
               {0.5f + 5 * kUnit, 11.0f / 720.0f, false},
               {5.0f / 1280.0f, 0, false}};       // where the canvas's bottom-left measure put it
  for (const auto& c : cases) EXPECT_EQ(e->hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(UIElements, HitTestIn3DFollowsTheCamerasRayThroughThePoint) {
  KtUICamera camera{};
  // 90 degrees in radians: at distance d the view reaches d units above and below the axis.
  camera.fovY = 1.5707964f;
  camera.aspect = 1.0f;
  camera.nearZ = 1.0f;
  camera.farZ = 100.0f;
  camera.position = {0, 0, 0, 1};
  camera.orientation = {0, 0, 0, 1};
  // Must follow the field assignments, because it derives the camera's matrices from them.
  KtUICameraTable::compute(camera);  // looks along -z
  KtUIGeometryItem cube{{}, KtBox{{-1, -1, -11, 1}, {1, 1, -9, 1}}};
  const KtUIGeometryItem* cubeList[1] = {&cube};
  KtUIElementBase* e = make();
  e->setGeometry(cubeList, 1);
  KtBox box;
  ASSERT_TRUE(e->computeBounds(KtMatrix4{}, box, 1));
  EXPECT_TRUE(e->hitTest(0.5f, 0.5f, &camera)) << "straight ahead";
  // A point at 0.9 is 0.8 of the half width from the centre. With an aspect of 1, that is 0.8 x 9
  // = 7.2 units aside at the cube's front face, which ends at 1.
  EXPECT_FALSE(e->hitTest(0.9f, 0.5f, &camera)) << "off to the side at any display aspect";
  EXPECT_FALSE(e->hitTest(0.5f, 0.5f)) << "no camera, no ray";
  // The cube now spans z 9 to 11. Its box is kept in its own space, so the move needs no new
  // computeBounds.
  e->setLocalMatrix(translation(0, 0, 20));  // now behind the camera
  EXPECT_FALSE(e->hitTest(0.5f, 0.5f, &camera));
}

TEST_F(UIElements, IntersectRayBoxSlabCases) {
  const KtBox box{{-1, -1, -1, 1}, {1, 1, 1, 1}};
  // Worked for the second case: the z slab is entered after (-1 + 5) / 1 = 4 units, at z = -1. x
  // and y have no direction, so they limit nothing while the origin lies within their slabs and
  // rule out a hit when it lies outside, as at x = 2. In the last case the box ends at 1 - 5 = -4,
  // behind the origin.
  const struct {
    KtVector4 origin, direction;
    bool hit;
    KtVector4 point;
  } cases[] = {
      {{0, 0, 0, 1}, {0, 0, 1, 0}, true, {0, 0, 0, 1}},    // inside: the origin
      {{0, 0, -5, 1}, {0, 0, 1, 0}, true, {0, 0, -1, 1}},  // entry face
      {{0, 0, 5, 1}, {0, 0, -1, 0}, true, {0, 0, 1, 1}},
      {{2, 0, -5, 1}, {0, 0, 1, 0}, false, {}},  // parallel to the x slab, outside it
      {{0, 0, 5, 1}, {0, 0, 1, 0}, false, {}},   // pointing away
  };
  for (const auto& c : cases) {
    KtVector4 p;
    ASSERT_EQ(KtUIElementBase::intersectRayBox(box, p, c.origin, c.direction), c.hit) << c.origin.z;
    // On a miss the point has no meaning and is not compared.
    if (!c.hit) continue;
    EXPECT_EQ(p.x, c.point.x);
    EXPECT_EQ(p.y, c.point.y);
    EXPECT_EQ(p.z, c.point.z);
  }
}

TEST_F(UIElements, PickTakesTheNearestAndKeepsTheEarlierOnTies) {
  KtUIElementBase* root = make();  // no geometry: never the answer itself
  KtUIElementBase* far = make(root);
  KtUIElementBase* near = make(root);
  KtUIElementBase* twin = make(root);
  for (KtUIElementBase* e : {far, near, twin}) e->setGeometry(squareList, 1);
  // From z = 10 the ray reaches near and twin after 10 units and far after 15. As far is the first
  // child, near has to replace it, while twin, at an equal distance, must not replace near.
  far->setLocalMatrix(translation(0, 0, -5));
  KtBox box;
  ASSERT_TRUE(root->computeBounds(KtMatrix4{}, box, 1));
  KtUIElementBase* picked = nullptr;
  KtVector4 point;
  ASSERT_TRUE(root->pick({5, 5, 10, 1}, {0, 0, -1, 0}, picked, point));
  EXPECT_EQ(picked, near) << "nearer than far, earlier than its twin";
  EXPECT_EQ(point.z, 0.0f);
  EXPECT_FALSE(root->pick({50, 50, 10, 1}, {0, 0, -1, 0}, picked, point));
}

TEST_F(UIElements, PointAndBoundlessElementsInTheParentsBox) {
  KtUIElementBase* parent = make();
  KtUIPointElement* point = make<KtUIPointElement>(parent);
  // The point contributes just its origin (5, 7), though the square below it would stretch the box
  // to 15 and 17.
  point->setLocalMatrix(translation(5, 7, 0));
  KtUIElementBase* wide = make(point);
  wide->setGeometry(squareList, 1);
  KtBox box;
  ASSERT_TRUE(parent->computeBounds(KtMatrix4{}, box, 1));
  EXPECT_EQ(box.min.x, 5.0f);
  EXPECT_EQ(box.max.x, 5.0f);
  EXPECT_EQ(box.min.y, 7.0f);
  EXPECT_EQ(box.max.y, 7.0f) << "the point's children do not widen it";

  KtUIElementBase* other = make();
  KtUIBoundlessElement* boundless = make<KtUIBoundlessElement>(other);
  // Even with geometry, a boundless element gives its parent nothing, so the parent reports that
  // it has no box.
  boundless->setGeometry(squareList, 1);
  KtBox untouched;
  EXPECT_FALSE(other->computeBounds(KtMatrix4{}, untouched, 1));
  EXPECT_TRUE(untouched.isEmpty());
  KtBox own;
  boundless->getBounds(own);
  EXPECT_TRUE(own.isEmpty());
}

TEST_F(UIElements, SimpleKindsAnswerTheirNamesAndKeys) {
  const struct {
    // Held through the base class, so the name and key have to come from the object and not from
    // the pointer's type.
    std::unique_ptr<KtUIElementBase> element;
    const char* name;
    uint32_t key;
  } cases[] = {{std::make_unique<KtUIGenericElement>(&services), "KtUIGenericElement", 0x0F4F70A5u},
               {std::make_unique<KtUISceneElement>(&services), "KtUISceneElement", 0x0E14F7B3u},
               {std::make_unique<KtUIPointElement>(&services), "KtUIPointElement", 0xF95E5FF4u},
               {std::make_unique<KtUIBoundlessElement>(&services), "KtUIBoundlessElement", 0x7CBD52B9u},
               {std::make_unique<KtUIXrefElement>(&services), "KtUIXrefElement", 0x0F54569Fu}};
  for (const auto& c : cases) {
    EXPECT_STREQ(c.element->getClassName(), c.name);
    EXPECT_EQ(c.element->getTypeKey(), c.key) << c.name;
  }
}

TEST(UIBox, TransformTakesEightCornersAndEmptyStaysEmpty) {
  // This maps (x, y) to (-y, x). Turning just the corners (0, 0) and (2, 1) would give an inverted
  // x range from 0 to -1; taking all eight and their extremes gives -1 to 0 in x and 0 to 2 in y.
  KtMatrix4 rotate;  // 90 degrees about z
  rotate.col[0] = {0, 1, 0, 0};
  rotate.col[1] = {-1, 0, 0, 0};
  KtBox out;
  KtBox::transform(out, KtBox{{0, 0, 0, 1}, {2, 1, 0, 1}}, rotate);
  EXPECT_EQ(out.min.x, -1.0f);
  EXPECT_EQ(out.max.y, 2.0f);
  KtBox::transform(out, KtBox{}, rotate);
  EXPECT_TRUE(out.isEmpty());
  // An empty box is marked by finite values, and a transform must not push them to infinity.
  EXPECT_FALSE(std::isinf(out.min.x));
}
} // namespace

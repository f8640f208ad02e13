// A list's marker nodes over drawn elements: the kind their package names, and the position they
// cache while the list is laid out.
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_list.h"

#include "ui_gl_screen.h"

namespace {
class UiListMarkers : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    loadElements(w.elementPackage(kUiGlGeneric, {quad(1, -320), quad(2, 320), quad(3)}));
    list = std::make_unique<UiList>(&pool);
  }
  // The list lets go of its markers before they go.
  void TearDown() override {
    list.reset();
    UiGlScreen::TearDown();
  }
  static uint32_t kindHash(const char* name) { return KtHash::djb2(name); }
  std::unique_ptr<UiList> list;
};
} // namespace

// The kind is the hash of its name; an unknown hash keeps -1 and the list leaves the node alone.
TEST_P(UiListMarkers, TheirKindComesFromTheHashOfItsName) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {{"scroller_top", UiControlButtonNode::kScrollerTop},
               {"scroller_bottom", UiControlButtonNode::kScrollerBottom},
               {"scroller_middle", UiControlButtonNode::kNone}};
  uint32_t element = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& node = control<UiControlButtonNode>(element++, {{"nodeTypeId", "uint32", kindHash(c.name)}, {"listId", "uint32", 7}});
    EXPECT_EQ(node.getNodeKind(), c.kind);
    EXPECT_EQ(node.getListId(), 7u);
    list->addControl(&node, nullptr);
    EXPECT_EQ(node.getList(), c.kind == UiControlButtonNode::kNone ? nullptr : list.get());
  }
}

// While the list stays laid out a marker keeps what it measured, even a stale position; with
// "updateForce" it measures every frame; when the list is reset the position is dropped.
TEST_P(UiListMarkers, TheCachedPositionFollowsTheListsLayout) {
  auto& kept = control<UiControlButtonNode>(1, {{"nodeTypeId", "uint32", kindHash("top")}});
  auto& forced = control<UiControlButtonNode>(2, {{"nodeTypeId", "uint32", kindHash("bottom")}, {"updateForce", "bool", 1}});
  EXPECT_FALSE(kept.isUpdateForced());
  EXPECT_TRUE(forced.isUpdateForced()) << "a bool attribute";
  list->addControl(&kept, nullptr);
  list->addControl(&forced, nullptr);
  KtMatrix4 unused;
  frame();
  EXPECT_FALSE(kept.getCachedMatrix(unused)) << "nothing cached before the rows are laid out";
  list->layoutRows(-1);
  frame();
  KtVector4 measured[2];
  ASSERT_TRUE(kept.getScreenPosition(measured[0]));
  ASSERT_TRUE(forced.getScreenPosition(measured[1]));
  EXPECT_LT(measured[0].x, measured[1].x) << "each its own marker's";
  KtMatrix4 stale;
  stale.col[3].x = 0.0f, stale.col[3].y = 0.0f;  // layout space's origin, drawn at the screen's centre
  for (UiControlButtonNode* node : {&kept, &forced}) node->setCachedMatrix(stale);
  frame();
  KtVector4 now;
  ASSERT_TRUE(kept.getScreenPosition(now));
  EXPECT_EQ(now.x, 0.5f) << "kept while the list stays laid out";
  ASSERT_TRUE(forced.getScreenPosition(now));
  EXPECT_EQ(now.x, measured[1].x) << "measured again every frame";
  list->reset();
  frame();
  for (UiControlButtonNode* node : {&kept, &forced}) EXPECT_FALSE(node->getCachedMatrix(unused)) << "dropped on reset";
  ASSERT_TRUE(kept.getScreenPosition(now));
  EXPECT_EQ(now.x, measured[0].x) << "measured afresh when asked";
}

INSTANTIATE_TEST_SUITE_P(Es3, UiListMarkers, ::testing::Values(3), ktGfxEsName);

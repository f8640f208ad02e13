// Element sets: the first element of a resolution wins, the first drawing node owns the set,
// lookups with and without fallback, a set living as long as any user, and the visibility,
// opacity and display mask that nodes push to their elements.
#include "kt_test_ui_tree.h"

#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_resolution.h"

namespace {
struct TestElement : KtUIElementBase {
  // The id is set at construction because a set files an element under its resolution, so it has
  // to be known before addElement.
  explicit TestElement(uint32_t resolutionId) { setResolutionId(resolutionId); }
};

class UIElementSets : public KtTestUITree {
protected:
  // The elements leave the router here, while both still exist. Tests add some of the four and
  // take some out again themselves, so this loop also passes removeElement elements that are in no
  // set. extra is left out because the test that adds it also removes it.
  ~UIElementSets() override {
    for (TestElement& e : elements) router->removeElement(&e);
  }
  // The index equals the resolution id: elements[2] answers for id 2, and elements[0] is the
  // generic one.
  TestElement elements[4] = {TestElement(0), TestElement(1), TestElement(2), TestElement(3)};
  TestElement extra{0};
};
} // namespace

TEST_F(UIElementSets, ANewSetIsVisibleAndOpaqueAndASecondElementOfOneResolutionIsNotStored) {
  KtUIElementSet* set = router->addElement(&elements[0], 9);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->isVisible());
  EXPECT_EQ(set->getAlpha(), 65535);
  EXPECT_EQ(set->getElementId(), 9u);
  EXPECT_EQ(router->addElement(&extra, 9), set);
  EXPECT_EQ(set->getUseCount(), 1u) << "the second generic element does not count";
  EXPECT_EQ(set->getElement(0, false), &elements[0]);
  EXPECT_EQ(extra.getElementSet(), nullptr);
  router->removeElement(&extra);
  EXPECT_EQ(set->getElement(0, false), &elements[0]) << "removing the refused one changes nothing";
  // 0.5 x 65535 is 32767.5 and the fraction is dropped; rounding would give 32768.
  set->setAlpha(0.5f);
  EXPECT_EQ(set->getAlpha(), 32767) << "truncated";
}

TEST_F(UIElementSets, LookupsFallBackToTheGenericElementOnlyWhenAsked) {
  KtUIElementSet* set = router->addElement(&elements[0], 9);
  EXPECT_EQ(set->getElement(2, false), nullptr);
  EXPECT_EQ(set->getElement(2, true), &elements[0]);
  ASSERT_EQ(router->addElement(&elements[2], 9), set);
  EXPECT_EQ(set->getElement(2, false), &elements[2]);
  EXPECT_EQ(set->getUseCount(), 2u);
  ASSERT_EQ(router->addElement(&elements[3], 9), set);
  router->removeElement(&elements[0]);
  // Without a generic element, fallback takes the current display's resolution.
  const int32_t current = KtUIResolution::getResolutionId();
  // The result depends on the display in use: ids 2 and 3 have an element in the set at this
  // point, while with another current id there is nothing left to fall back on.
  const TestElement* expected = current == 2 ? &elements[2] : current == 3 ? &elements[3] : nullptr;
  EXPECT_EQ(set->getElement(1, true), expected) << "resolution id " << current;
  EXPECT_EQ(set->getElement(1, false), nullptr);
}

TEST_F(UIElementSets, TheFirstDrawingNodeOwnsTheSetAndPushesItsShownState) {
  router->addElement(&elements[1], 5);
  KtTestUINode* invisible = root("I", 1, {{"elementId", u32(5)}, {"invisToElem", flag(true)}, {"visible", flag(false)}});
  // The element created set 5 before the node loaded, so the node joins an existing set and the
  // count goes from 1 to 2.
  KtUIElementSet* set = router->findElementSet(5);
  EXPECT_EQ(invisible->getElementSet(), set);
  EXPECT_EQ(set->getUseCount(), 2u) << "it counts";
  EXPECT_EQ(set->getNode(), nullptr) << "but never owns the set";
  EXPECT_TRUE(elements[1].isShown()) << "nor pushes its state";
  invisible->setVisible(true);
  // The last change is to false, so a push from this node would leave the set invisible.
  invisible->setVisible(false);
  EXPECT_TRUE(set->isVisible());

  // This node loads hidden while the element is still shown, so the change seen below can come
  // only from the push at loading.
  KtTestUINode* owner = root("O", 2, {{"elementId", u32(5)}, {"visible", flag(false)}});
  EXPECT_EQ(set->getNode(), owner);
  EXPECT_FALSE(elements[1].isShown()) << "loading pushes the owner's state";
  KtTestUINode* late = root("L", 3, {{"elementId", u32(5)}});
  EXPECT_EQ(set->getNode(), owner) << "the first qualifying node wins";
  EXPECT_FALSE(elements[1].isShown()) << "only the owner pushes after loading";
  owner->setVisible(true);
  EXPECT_TRUE(elements[1].isShown());
  // One element and three nodes: the invisible one, the owner and the late one each hold a use.
  EXPECT_EQ(set->getUseCount(), 4u);
  (void)late;
}

TEST_F(UIElementSets, ASetOutlivesItsNodeWhileElementsHoldItAndGoesWithTheLast) {
  // Here the node comes first and the elements join its set: one node and two elements make three
  // uses.
  KtTestUINode* n = node("N", 1, {{"elementId", u32(7)}});
  router->addElement(&elements[0], 7);
  router->addElement(&elements[3], 7);
  KtUIElementSet* set = router->findElementSet(7);
  EXPECT_EQ(set->getUseCount(), 3u);
  // The node gives up its use and its ownership of the set on the way out, so the two elements are
  // left holding a set whose node is null.
  n->shutdown();
  factories->findFactory(KtTestUINode::kCode)->destroy(n);
  ASSERT_EQ(router->findElementSet(7), set);
  EXPECT_EQ(set->getNode(), nullptr);
  router->removeElement(&elements[0]);
  EXPECT_EQ(router->findElementSet(7), set);
  router->removeElement(&elements[3]);
  EXPECT_EQ(router->findElementSet(7), nullptr);
  EXPECT_EQ(router->getElementSetCount(), 0u);
}

TEST_F(UIElementSets, TheUseCountHoldsMoreThan127Users) {
  // A null node takes a use without becoming the owner, which lets the count be tested without
  // building 200 nodes.
  for (int i = 0; i < 200; ++i) ASSERT_NE(router->acquireElementSet(4, nullptr), nullptr);
  KtUIElementSet* set = router->findElementSet(4);
  EXPECT_EQ(set->getUseCount(), 200u);
  for (int i = 0; i < 199; ++i) router->releaseElementSet(4);
  EXPECT_EQ(router->findElementSet(4), set) << "a 7-bit count would have freed it at 128";
  router->releaseElementSet(4);
  EXPECT_EQ(router->findElementSet(4), nullptr);
}

TEST_F(UIElementSets, DisplayMasksNarrowDownTheTreeToEveryElement) {
  KtTestUINode* p = root("P", 1, {{"elementId", u32(10)}});
  KtTestUINode* c = child(p, "C", 2, {{"elementId", u32(11)}});
  router->addElement(&elements[0], 10);
  router->addElement(&elements[1], 11);
  // The child's mask is set before the parent's, so the narrowing has to come down from the
  // parent's setter.
  c->setDisplayMask(3);
  p->setDisplayMask(1);
  EXPECT_EQ(p->getEffectiveDisplayMask(), 1);
  EXPECT_EQ(c->getEffectiveDisplayMask(), 1);
  EXPECT_EQ(elements[0].getDisplayMask(), 1u);
  EXPECT_EQ(elements[1].getDisplayMask(), 1u);
  // The effective mask is worked out from the child's own mask: 3 & 1 was 1 and 3 & 2 is now 2.
  // Had the child stored the narrowed 1, this step would give 1 & 2 = 0.
  p->setDisplayMask(2);
  EXPECT_EQ(c->getEffectiveDisplayMask(), 2) << "the child's own mask stays 3";
  EXPECT_EQ(elements[1].getDisplayMask(), 2u);
}

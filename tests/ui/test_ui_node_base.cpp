// The UI node base: flags and identity from its record, the states pushed after loading, the
// navigation chain, focus along the tree, highlight rules, input and update passes, and a
// child list that cannot grow.
#include "kt_test_ui_tree.h"

#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include "base/debug/kt_input_actions.h"

namespace {
using Node = KtUINodeBase;

// One player whose named menu actions are pressed this frame.
class Pressed final : public KtInputActionSource {
public:
  float getActionValue(int32_t, const KtInternedName&) override { return 0; }
  bool hasPlayer(uint32_t id) override { return id == 0; }
  // Every action is answered as present, whatever the player id, and only the chosen one reads as
  // down.
  bool readAction(uint32_t, const KtInternedName& action, KtInputActionReading& out) override {
    out = {};
    // The addresses are compared, not the texts, which works because equal interned names share
    // one string. No state is kept between reads: as long as the name stays set, each read is a
    // new press, so a test has to clear it to end the press.
    out.pressed = out.down = action.c_str() == pressed.c_str();
    out.value = out.down ? 1.0f : 0.0f;
    return true;
  }
  KtInternedName pressed;
};

class UINode : public KtTestUITree {
protected:
  // Calls the node's signal handler directly instead of queueing through the router, so the pin
  // has taken effect when this returns. Signals the node emits in answer still wait for a
  // dispatch.
  void send(KtUINodeBase* to, const char* pin, const char* cause = "go") {
    KtUIConnection connection;
    connection.setTarget(to->getId(), KtHash::djb2(pin));
    to->handleSignal(connection, nullptr, nullptr, KtHash::djb2(cause));
  }
  // Delivers the queued signals first, then empties the log, so entries not taken before are
  // returned too. In the log "C<hide" would be a pin that C received and "C>hidden" a signal that
  // C sent.
  std::string dispatched() {
    router->dispatch();
    return takeLog();
  }
};
} // namespace

TEST_F(UINode, FlagsAndIdentityComeFromTheRecordAndMissingKeysKeepTheDefaults) {
  // Each value is the opposite of that flag's default: the flags on by default are given false,
  // those off by default true.
  const struct {
    const char* key;
    bool value;
    uint32_t flag;
  } cases[] = {{"enabled", false, Node::kEnabled},          {"visible", false, Node::kVisible},
               {"focusable", false, Node::kFocusable},      {"consumeInput", true, Node::kConsumeInput},
               {"invisToElem", true, Node::kInvisToElem},   {"autoNavigation", false, Node::kAutoNavigation},
               {"highlightable", false, Node::kHighlightable}, {"autoHLOnFocus", true, Node::kAutoHLOnFocus},
               {"autoHLChildren", true, Node::kAutoHLChildren}, {"allowAutoHL", false, Node::kAllowAutoHL},
               {"InputOnActPrt", true, Node::kInputOnActPrt}, {"debugRender", false, Node::kDebugRender},
               {"forceUpdate", true, Node::kForceUpdate}};
  uint32_t id = 100;
  for (const auto& c : cases) {
    KtTestUINode* n = root(c.key, ++id, {{c.key, flag(c.value)}});
    // The exclusive or flips one flag and keeps the rest, so the check also fails if a key
    // disturbs a flag that is not its own.
    EXPECT_EQ(n->getFlags(), Node::kDefaultFlags ^ c.flag) << c.key;
  }
  KtTestUINode* plain = root("plain", 7, {{"nameId", u32(0xBEEF)}, {"instanceNumber", u32(0x1234)}});
  // The loop above compares with kDefaultFlags and would follow a change of that constant; the
  // literal pins the value itself.
  EXPECT_EQ(plain->getFlags(), 0xA93Bu);
  EXPECT_EQ(plain->getId(), 7u);
  EXPECT_EQ(plain->getNameId(), 0xBEEFu);
  EXPECT_EQ(plain->getInstanceNumber(), 0x34) << "the low 8 bits";
  EXPECT_EQ(plain->getElementId(), 0u);
  EXPECT_EQ(plain->getElementSet(), nullptr);
  EXPECT_EQ(plain->getDisplayMask(), 255);
}

TEST_F(UINode, ARecordOfAnotherTypeIsRefusedWithNothingRead) {
  // Created by hand, so that the failing load can be called directly and its error code checked.
  auto* n = static_cast<KtTestUINode*>(factories->findFactory(KtTestUINode::kCode)->create());
  n->init(router.get(), factories.get());
  // The record carries an id and a visible key that would both leave a trace. That the id stays 0
  // and the node visible shows that the type is tested before any value is applied.
  KtUINodeRecord other = record(9, {{"visible", flag(false)}});
  other.typeCode = 0x58585858u;  // "XXXX"
  EXPECT_EQ(n->loadProperties(other), KtErr::kIoError);
  EXPECT_EQ(n->getId(), 0u);
  EXPECT_TRUE(n->hasFlag(Node::kVisible));
  // The fixture's list takes the node over, though its load failed, so it is still destroyed at
  // the end.
  roots.push_back(n);
}

TEST_F(UINode, LoadedHiddenOrDisabledStatesAreAnnouncedAndPassedToTheChildren) {
  KtTestUINode* hidden = root("P", 1, {{"visible", flag(false)}});
  KtTestUINode* c = child(hidden, "C", 2);
  EXPECT_EQ(hidden->onLoaded(), 0);
  EXPECT_EQ(takeLog(), "C<parentHide") << "children hear it at once";
  // The child's signal is delivered before the parent's, the reverse of the order for focus.
  EXPECT_EQ(dispatched(), "C>hidden P>hidden") << "signals wait for the dispatch";
  EXPECT_FALSE(hidden->hasFlag(Node::kVisible));
  EXPECT_FALSE(c->isShown());

  KtTestUINode* off = root("Q", 3, {{"enabled", flag(false)}});
  KtTestUINode* d = child(off, "D", 4);
  EXPECT_EQ(off->onLoaded(), 0);
  EXPECT_EQ(takeLog(), "D<parentDisable");
  EXPECT_EQ(dispatched(), "D>disabled Q>disabled");
  EXPECT_FALSE(d->isActive());
}

// The tree's walks: a child by index (none past the end), the nearest node of a type from a node up
// (a node without a parent is never tested), and children detached without being destroyed.
TEST_F(UINode, ChildrenAndAncestorsAreFoundAndDetachedWithoutBeingDestroyed) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* a = child(p, "A", 2);
  KtTestUINode* b = child(a, "B", 3);
  EXPECT_EQ(p->getChildAt(0), a);
  EXPECT_EQ(p->getChildAt(1), nullptr);
  const uint32_t type = p->getTypeCode();
  // All three nodes share one type code, so the nearest match going up from B is B itself.
  EXPECT_EQ(b->findAncestorOfType(type), b) << "the node itself first";
  EXPECT_EQ(p->findAncestorOfType(type), nullptr) << "a node without a parent is never tested";
  EXPECT_EQ(b->findAncestorOfType(type + 1), nullptr);
  EXPECT_NE(p->getServiceAllocator(), nullptr);
  // Detaching cuts both directions, the list of A and the parent pointer of B, while the link
  // between P and A stays.
  a->detachChildren();
  roots.push_back(b);  // no longer destroyed with its former parent
  EXPECT_EQ(a->getChildCount(), 0u);
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(p->getChildAt(0), a) << "only the detached node's own list empties";
}

// A node's light blocks reach the renderer's light set of its camera: "rigCameraId", or the
// element id without one; the normal UI's blocks in group 0, the overlay's in group 1. A rig with
// none of its vectors is ignored; a light always arrives, its mask naming what it gave.
TEST_F(UINode, LightBlocksFillTheLightSetsOfTheirCamera) {
  KtUIRenderer renderer(&KtMemorySystem::getDefault());
  KtUISystem system(&services, &KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  system.setGeometrySink(&renderer);
  // The system has to be in place before the records are loaded, because loading alone sends the
  // light blocks on; no onLoaded is called in this test. It is a local object, so the pointer is
  // cleared at the end rather than left dangling in the fixture.
  services.system = &system;
  const auto v4 = [this](float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    return writer().value("vector4", v);
  };
  (void)root("rigged", 1,
             {{"elementId", u32(40)},
              {"lightrig", writer().dict({{"position", v4(1, 2, 3, 9)}, {"absolutevalues", flag(true)}})},
              {"light1", writer().dict({{"direction", v4(0, -1, 0, 9)}, {"cone", v4(0.5f, 0.25f, 0, 0)}})},
              {"osdlightrig", writer().dict({{"absolutevalues", flag(true)}})}});
  const KtUILightSet* set = renderer.findLightSet(40, 0);
  ASSERT_NE(set, nullptr) << "the element id stands for the camera";
  EXPECT_EQ(set->position.x, 1.0f);
  // The w of a vector carries the absolute or relative switch, 0 or 1, not the w from the record:
  // the 9 given for the position is replaced by 0. The rotation, which was not given, gets the
  // same 0.
  EXPECT_EQ(set->position.w, 0.0f) << "absolute values";
  EXPECT_EQ(set->rotation.w, 0.0f);
  EXPECT_EQ(set->ambient.w, 1.0f) << "the block's default colour";
  // The mask is 0x2 for the direction plus 0x10 for the cone; the checks below show 0x4 for a
  // colour and 0x10 for a cone on their own.
  EXPECT_EQ(set->lights[1].kind, 0x12u) << "direction and cone given";
  EXPECT_EQ(set->lights[1].direction.y, -1.0f);
  EXPECT_EQ(set->lights[1].direction.w, 1.0f) << "relative values";
  // The third component was given as 0 and is replaced by 1; a cone given with 2 there keeps it,
  // as the last rig shows.
  EXPECT_EQ(set->lights[1].cone.z, 1.0f) << "a cone without its third component";
  EXPECT_EQ(set->lights[0].kind, 0u) << "no block";
  // The overlay's rig held only the absolutevalues switch, so not even an empty set is made for
  // group 1.
  EXPECT_EQ(renderer.findLightSet(40, 1), nullptr) << "a rig without vectors is ignored";

  (void)root("camera", 2, {{"elementId", u32(41)}, {"rigCameraId", u32(7)},
                           {"osdlight2", writer().dict({{"colour", v4(1, 0.5f, 0, 1)}})}});
  // The rig camera id 7 wins over the element id 41, so the set is found under 7 only. One overlay
  // light is enough to create it, and the digit in its key is the index in lights.
  ASSERT_NE(renderer.findLightSet(7, 1), nullptr);
  EXPECT_EQ(renderer.findLightSet(7, 1)->lights[2].colour.y, 0.5f);
  EXPECT_EQ(renderer.findLightSet(7, 1)->lights[2].kind, 0x4u);
  EXPECT_EQ(renderer.findLightSet(41, 1), nullptr);

  // Values of the wrong kind count as absent; a rig camera that is no number falls back to the element.
  (void)root("odd", 3, {{"elementId", u32(42)}, {"rigCameraId", flag(true)},
                        {"lightrig", writer().dict({{"position", u32(5)}})},
                        {"light0", writer().dict({{"colour", u32(5)}, {"cone", v4(0, 0, 2, 0)}})}});
  // The set exists because the light arrived; the rig, whose position is a number, adds nothing. A
  // flag is no camera id, so element id 42 is used.
  ASSERT_NE(renderer.findLightSet(42, 0), nullptr);
  EXPECT_EQ(renderer.findLightSet(42, 0)->lights[0].kind, 0x10u) << "only the cone";
  EXPECT_EQ(renderer.findLightSet(42, 0)->lights[0].cone.z, 2.0f);
  EXPECT_EQ(renderer.findLightSet(42, 0)->position.w, 1.0f) << "the rig gave no vector: ignored";
  services.system = nullptr;
}

TEST_F(UINode, NavigationFollowsTheChainAndPassesOverNodesThatCannotTakeFocus) {
  // The chain does not wrap: down from C and up from A leave the focus where it was. With B
  // disabled the step passes over it in both directions.
  const struct {
    const char* from;
    const char* signal;
    bool bDisabled;
    const char* focused;
  } cases[] = {{"A", "nav_down", false, "B"}, {"B", "nav_down", false, "C"}, {"C", "nav_down", false, "C"},
               {"C", "nav_up", false, "B"},   {"A", "nav_up", false, "A"},   {"A", "nav_down", true, "C"},
               {"C", "nav_up", true, "A"}};
  // The trees of earlier rows stay in the fixture, so the ids run on and no two nodes share one.
  uint32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.signal + (c.bDisabled ? ", B disabled" : ""));
    KtTestUINode* p = root("P", ++id);
    std::map<std::string, KtTestUINode*> kids;
    for (const char* name : {"A", "B", "C"}) kids[name] = child(p, name, ++id);
    ASSERT_EQ(p->onLoaded(), 0);
    // Disabled only after onLoaded has wired the chain, so B is still a link in it and has to be
    // passed over when the signal arrives.
    if (c.bDisabled) kids["B"]->setEnabled(false);
    kids[c.from]->setFocused(true);
    // Clears out the signals from setting up the focus, so the next dispatch carries just the
    // navigation.
    router->dispatch();
    ASSERT_EQ(router->emit(kids[c.from], KtHash::djb2(c.signal)), 0);
    router->dispatch();
    takeLog();
    // All three children are checked, so a step that focused the new one but forgot to release the
    // old one would fail.
    for (auto& [name, n] : kids) EXPECT_EQ(n->isFocused(), name == c.focused) << name;
    EXPECT_TRUE(p->isFocused());
  }
}

TEST_F(UINode, NavigationChainSkipsChildrenThatCouldNotFocusWhenLoaded) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* a = child(p, "A", 2);
  // Unlike a node disabled later, X cannot take focus at loading time, so the chain is built
  // straight from A to B.
  child(p, "X", 3, {{"focusable", flag(false)}});
  KtTestUINode* b = child(p, "B", 4);
  KtTestUINode* lone = root("L", 5);
  child(lone, "Y", 6, {{"focusable", flag(false)}});
  // With Y ruled out Z is the only candidate, and a chain needs at least two.
  child(lone, "Z", 7);
  ASSERT_EQ(p->onLoaded(), 0);
  ASSERT_EQ(lone->onLoaded(), 0);
  a->setFocused(true);
  router->dispatch();
  ASSERT_EQ(router->emit(a, KtHash::djb2("nav_down")), 0);
  router->dispatch();
  EXPECT_TRUE(b->isFocused()) << "X was never wired";
  EXPECT_EQ(lone->getChild(1)->events(), nullptr) << "one focusable child: no chain";
}

TEST_F(UINode, FocusMovesFromTheSiblingsSubtreeAndReachesEveryActiveShownAncestor) {
  KtTestUINode* r = root("R", 1);
  KtTestUINode* a = child(r, "A", 2);
  KtTestUINode* a1 = child(a, "A1", 3);
  KtTestUINode* b = child(r, "B", 4);
  KtTestUINode* b1 = child(b, "B1", 5);
  ASSERT_EQ(r->onLoaded(), 0);
  a1->setFocused(true);
  EXPECT_TRUE(a1->isFocused() && a->isFocused() && r->isFocused());
  EXPECT_EQ(dispatched(), "R>focused A>focused A1>focused") << "ancestors first";
  // Only the branches that differ change. R is above both leaves, so it stays focused and sends
  // nothing; the old path lets go from the leaf up, then the new one takes focus from the top
  // down.
  b1->setFocused(true);
  EXPECT_FALSE(a->isFocused());
  EXPECT_FALSE(a1->isFocused());
  EXPECT_TRUE(b1->isFocused() && b->isFocused() && r->isFocused());
  EXPECT_EQ(dispatched(), "A1>unfocused A>unfocused B>focused B1>focused");

  b->setVisible(false);  // hides B1 too: neither can take focus now
  a1->setFocused(true);
  router->dispatch();
  takeLog();
  // The request is refused before anything is released, so the focus stays on A1 instead of being
  // lost.
  b1->setFocused(true);
  EXPECT_FALSE(b1->isFocused());
  EXPECT_TRUE(a1->isFocused());
}

TEST_F(UINode, FocusFirstAvailableTakesTheNextActiveShownSibling) {
  KtTestUINode* r = root("R", 1);
  KtTestUINode* a = child(r, "A", 2);
  KtTestUINode* b = child(r, "B", 3, {{"visible", flag(false)}});
  KtTestUINode* c = child(r, "C", 4, {{"enabled", flag(false)}});
  ASSERT_EQ(r->onLoaded(), 0);
  // B is asked although it is hidden and cannot take the focus itself; the search begins with the
  // sibling behind it.
  send(b, "focusFirstAvailable");
  EXPECT_FALSE(c->isFocused());
  EXPECT_TRUE(a->isFocused()) << "C is disabled: the walk wraps round to A";
}

TEST_F(UINode, HighlightRules) {
  // The two auto pins act only with allowAutoHL clear, while the plain pins ignore the flag. The
  // plain pins are not symmetric: highlighting a highlighted node is silent, but unhighlighting
  // one that is not highlighted still signals.
  const struct {
    bool allowAutoHL;
    bool startHighlighted;
    const char* pin;
    bool highlighted;
    const char* log;
  } cases[] = {{true, false, "autoHighlight", false, ""},
               {false, false, "autoHighlight", true, "N>highlighted"},
               {false, true, "autoUnhighlight", false, "N>unhighlighted"},
               {true, false, "highlight", true, "N>highlighted"},
               {true, true, "highlight", true, ""},
               {true, false, "unhighlight", false, "N>unhighlighted"}};
  uint32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pin) + (c.allowAutoHL ? "" : ", allowAutoHL clear"));
    KtTestUINode* n = root("N", ++id, {{"allowAutoHL", flag(c.allowAutoHL)}});
    if (c.startHighlighted) n->setHighlighted(true);
    // A node that starts highlighted has already signalled it; this is delivered and dropped so
    // that the log holds only the effect of the pin.
    router->dispatch();
    takeLog();
    send(n, c.pin);
    EXPECT_EQ(n->isHighlighted(), c.highlighted);
    // The pin comes first, then the signal if there is one, as in "N<highlight N>highlighted"; the
    // space is left out when nothing follows.
    EXPECT_EQ(dispatched(), std::string("N<") + c.pin + (*c.log ? " " : "") + c.log);
  }
}

TEST_F(UINode, HighlightReachesTheChildrenWithAutoHLChildrenAndFollowsFocusWithAutoHLOnFocus) {
  KtTestUINode* p = root("P", 1, {{"autoHLChildren", flag(true)}, {"autoHLOnFocus", flag(true)}});
  KtTestUINode* c = child(p, "C", 2);
  ASSERT_EQ(p->onLoaded(), 0);
  // One call sets off a chain: focus highlights P through autoHLOnFocus, and that highlight
  // reaches C through autoHLChildren. Taking the focus away runs the same chain backwards.
  p->setFocused(true);
  EXPECT_TRUE(p->isHighlighted());
  EXPECT_TRUE(c->isHighlighted());
  p->setFocused(false);
  EXPECT_FALSE(c->isHighlighted());
  // The child hears its pins during the calls, before any dispatch. Its signals come after those
  // of the parent, unlike with hiding and disabling.
  EXPECT_EQ(takeLog(), "C<highlight C<unhighlight");
  EXPECT_EQ(dispatched(), "P>focused P>highlighted C>highlighted P>unfocused P>unhighlighted C>unhighlighted");
}

TEST_F(UINode, AChildWithInputOnActPrtHearsInputOnlyWhileItsParentIsFocused) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* x = child(p, "X", 2, {{"InputOnActPrt", flag(true)}});
  KtTestUINode* y = child(p, "Y", 3);
  ASSERT_EQ(p->onLoaded(), 0);
  const KtUIFrameRecord frame;
  // No node takes the input, so the walk goes on to both children, and the counts differ by X's
  // flag alone.
  EXPECT_FALSE(p->handleInput(frame));
  EXPECT_EQ(x->inputs, 0);
  EXPECT_EQ(y->inputs, 1);
  p->setFocused(true);
  EXPECT_FALSE(p->handleInput(frame));
  EXPECT_EQ(x->inputs, 1);
}

TEST_F(UINode, InputStopsAtTheFirstTakerAndHiddenNodesAnswerConsumeInput) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* a = child(p, "A", 2);
  KtTestUINode* b = child(p, "B", 3, {{"consumeInput", flag(true)}});
  KtTestUINode* c = child(p, "C", 4);
  ASSERT_EQ(p->onLoaded(), 0);
  const KtUIFrameRecord frame;
  c->setFocused(true);
  // C stands behind B, which consumes, so its count of 1 can only come from the focused child
  // being asked ahead of the list order. The walk then asks A and stops at B.
  EXPECT_TRUE(p->handleInput(frame));
  EXPECT_EQ(c->inputs, 1) << "the focused child first";
  EXPECT_EQ(a->inputs, 1);
  EXPECT_EQ(b->inputs, 1);
  b->setVisible(false);
  EXPECT_TRUE(b->handleInput(frame)) << "hidden, it still consumes";
  // Being disabled outweighs consumeInput, whereas being hidden does not.
  b->setEnabled(false);
  EXPECT_FALSE(b->handleInput(frame)) << "inactive nodes take nothing";
}

TEST_F(UINode, ForceUpdateOnALeafKeepsEveryAncestorUpdatingWhileHidden) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forceUpdate" : "plain");
    KtTestUINode* r = root("R", force ? 1 : 11);
    KtTestUINode* m = child(r, "M", force ? 2 : 12);
    KtTestUINode* leaf = child(m, "L", force ? 3 : 13, {{"forceUpdate", flag(force)}});
    ASSERT_EQ(r->onLoaded(), 0);
    // The root's onLoaded carries the leaf's flag up through M to R; without it the passes would
    // already stop at the hidden root.
    EXPECT_EQ(m->hasFlag(Node::kForceUpdate), force);
    EXPECT_EQ(r->hasFlag(Node::kForceUpdate), force);
    // Hidden after loading, so each round differs only in the flag: the plain leaf gets neither
    // pass, the forced one gets both once.
    r->setVisible(false);
    const KtUIFrameRecord frame;
    r->update(frame);
    (void)r->handleInput(frame);
    EXPECT_EQ(leaf->updates, force ? 1 : 0);
    EXPECT_EQ(leaf->inputs, force ? 1 : 0);
  }
}

TEST_F(UINode, AChildListThatCannotGrowLeavesTheChildWithoutAParent) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* c = node("C", 2);
  // Both failure points are tried on the same two nodes, so the second round also shows that the
  // first left nothing behind.
  for (int64_t failing : {0, 1}) {
    SCOPED_TRACE(failing);
    gate.failAt(failing);
    EXPECT_EQ(p->addChild(c), KtErr::kNoMemory);
    // The failure is switched off before the checks, so it cannot leak into the add that has to
    // succeed at the end.
    gate.failAt(KtFailingPool::kNever);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(p->getChildCount(), 0u);
  }
  ASSERT_EQ(p->addChild(c), 0);
  EXPECT_EQ(c->getParent(), p);
}

TEST_F(UINode, DisableUnfocusesAndEnableSignalsTheChildren) {
  KtTestUINode* p = root("P", 1);
  KtTestUINode* c = child(p, "C", 2);
  ASSERT_EQ(p->onLoaded(), 0);
  c->setFocused(true);
  router->dispatch();
  takeLog();
  send(c, "disable");
  EXPECT_FALSE(c->isFocused());
  EXPECT_FALSE(c->isActive());
  EXPECT_TRUE(p->isFocused()) << "only the path below C lets go";
  // P is still focused here, so it loses the focus too. C is already disabled, yet it receives
  // parentDisable and signals disabled a second time.
  send(p, "disable");
  // C was disabled through its own pin, but enabling the parent has it signal enabled all the
  // same. Disabling is announced by the child before the parent, enabling by the parent before the
  // child.
  send(p, "enable");
  EXPECT_EQ(takeLog(), "C<disable P<disable C<parentDisable P<enable C<parentEnable");
  EXPECT_EQ(dispatched(), "C>unfocused C>disabled P>unfocused C>disabled P>disabled P>enabled C>enabled");
}

TEST_F(UINode, MenuUpAndDownMoveTheFocusAlongTheChainOnlyWhenTheFrameNavigates) {
  // Declared before the action set, which keeps a pointer to it, so it is destroyed after the set.
  Pressed input;
  KtUIMenuActionSet actions(&KtMemorySystem::getDefault(), &input);
  ASSERT_EQ(actions.inputIds().append(0), 0);
  KtTestUINode* p = root("P", 1);
  KtTestUINode* a = child(p, "A", 2);
  KtTestUINode* b = child(p, "B", 3);
  ASSERT_EQ(p->onLoaded(), 0);
  a->setFocused(true);
  router->dispatch();
  // The steps build on each other, each starting from the focus the last one left. In the third
  // the chain ends at B, yet the press still counts as taken; Menu Select is no navigation and is
  // left for others.
  const struct {
    const char* action;
    uint8_t navigation;
    bool taken;
    KtTestUINode* focused;
  } steps[] = {{"Menu Down", 0, false, a}, {"Menu Down", 1, true, b}, {"Menu Down", 1, true, b},
               {"Menu Up", 1, true, a},    {"Menu Select", 1, false, a}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.action) + (step.navigation ? "" : " without navigation"));
    input.pressed = KtInternedName::intern(step.action);
    // The set reads its source only in update, so the name has to be chosen before this call and
    // may be cleared after it.
    actions.update(0.01f);
    input.pressed = KtInternedName();  // released before the next frame, so each step is a new press
    KtUIFrameRecord frame;
    frame.actions = &actions;
    frame.navigation = step.navigation;
    EXPECT_EQ(p->handleInput(frame), step.taken) << "the focused leaf turns the press into navigation";
    // Handling the input only emits a navigation signal; the focus moves when that is delivered.
    router->dispatch();
    EXPECT_TRUE(step.focused->isFocused());
    // Reads a frame with nothing pressed, so the action is released before the next step presses
    // it again.
    actions.update(0.01f);
  }
}

TEST_F(UINode, KeysOfTheWrongKindAreMissingValuesAndWiringThatIsNoListMakesNoTable) {
  const float one = 1.0f;
  const uint16_t small = 3;
  KtTestUINode* n = root("N", 0, {{"nameId", writer().text("title")},
                                  {"visible", writer().value("uint16", &small)},
                                  {"elementId", writer().value("float", &one)},
                                  {"events", u32(5)},
                                  {"commands", writer().dict({{"command", u32(1)}})}});
  EXPECT_EQ(n->getNameId(), 0u) << "a text is no id";
  EXPECT_TRUE(n->hasFlag(Node::kVisible)) << "a 2-byte number is no flag";
  EXPECT_EQ(n->getElementSet(), nullptr) << "a float's bits are no id";
  // The events value is a number and the commands value a dictionary; neither is a list, so
  // neither makes a table.
  EXPECT_EQ(n->events(), nullptr);
  EXPECT_EQ(n->commands(), nullptr);

  // A key that is absent and one that holds the wrong kind give different codes, so a caller can
  // tell them apart.
  const struct {
    const char* key;
    KtErrorCode code;
  } reads[] = {{"missing", KtErr::kNoSuchEntry},
               {"text", KtErr::kMissingObject},
               {"list", KtErr::kMissingObject},
               {"real", KtErr::kMissingObject}};
  KtUINodeRecord r = record(1, {{"text", writer().text("x")},
                                {"list", writer().list({u32(1)})},
                                {"real", writer().value("float", &one)}});
  for (const auto& c : reads) {
    uint32_t value = 77;
    EXPECT_EQ(r.readU32(c.key, value), c.code) << c.key;
    // A failed read leaves the output untouched, so a default put there beforehand survives; 77 is
    // just a value that none of the entries holds.
    EXPECT_EQ(value, 77u) << c.key;
  }
  KtValuePackageSection list;
  KtUINodeRecord item;
  EXPECT_EQ(r.openList("text", list), KtErr::kMissingObject);
  // The item checks below need an open list, so a failure here ends the test.
  ASSERT_EQ(r.openList("list", list), 0);
  EXPECT_EQ(KtUINodeRecord::itemOf(list, 0, item), KtErr::kMissingObject) << "a number is no record";
  // The list has a single entry, so index 1 is already past its end; index 0 exists and fails for
  // its kind instead.
  EXPECT_EQ(KtUINodeRecord::itemOf(list, 1, item), KtErr::kOutOfRange);
}

// The flow state machine: the state_machine document's parse cases, the frame timing of
// entering, running and exiting, exits by "_exit", links that lead nowhere, and reloads.
#include "flow_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// The rows share one machine and nothing is reset between them. Each load therefore has to discard
// the tree of the row before it, and the registered names have to survive failed loads, because
// later rows still build Root.
TEST_F(FlowTest, DocumentsParseAsTheirCasesSay) {
  struct Case {
    const char* name;
    const char* text;
    // 0 means success. A failing row can still name a root, since states built before the fault
    // stay in place.
    KtErrorCode code;
    const char* root;         // the root's name, "" for none
    const char* firstChild;   // the root's first child, "" for none
    int32_t link;             // a link of the root to check (0: none)
    // An unfilled link reads "StateNone"; an id of "_exit" stores "StateExit" whatever target the
    // element names.
    const char* target;       // its target
  };
  const Case cases[] = {
      {"one state", "<state_machine><state name=\"Root\"/></state_machine>", 0, "Root", "", 0, ""},
      {"second top-level state is a child", "<state_machine><state name=\"Root\"/><state name=\"A\"/></state_machine>",
       0, "Root", "A", 0, ""},
      {"hexadecimal id", "<state_machine><state name=\"Root\"><link id=\"0x2\" target=\"A\"/></state></state_machine>",
       0, "Root", "", 2, "A"},
      {"id 0 changes nothing", "<state_machine><state name=\"Root\"><link id=\"0\" target=\"A\"/></state></state_machine>",
       0, "Root", "", 1, "StateNone"},
      {"negative id changes nothing",
       "<state_machine><state name=\"Root\"><link id=\"-1\" target=\"A\"/></state></state_machine>", 0, "Root", "", 1,
       "StateNone"},
      {"a later link replaces", "<state_machine><state name=\"Root\"><link id=\"1\" target=\"A\"/><link id=\"1\" "
       "target=\"B\"/></state></state_machine>", 0, "Root", "", 1, "B"},
      {"_exit fills link 4", "<state_machine><state name=\"Root\"><link id=\"_exit\" target=\"A\"/></state></state_machine>",
       0, "Root", "", 4, "StateExit"},
      {"other elements are skipped", "<state_machine><note><state name=\"B\"/></note><state name=\"Root\"><state "
       "name=\"A\"/></state></state_machine>", 0, "Root", "A", 0, ""},
      {"no state at all", "<state_machine/>", 0, "", "", 0, ""},
      {"id 4", "<state_machine><state name=\"Root\"><link id=\"4\" target=\"A\"/></state></state_machine>",
       KtErr::kOutOfRange, "Root", "", 0, ""},
      {"a link before any state", "<state_machine><link id=\"1\" target=\"A\"/></state_machine>", KtErr::kNotFound, "",
       "", 0, ""},
      {"a state without a name", "<state_machine><state/></state_machine>", KtErr::kBadNumber, "", "", 0, ""},
      {"a link without an id", "<state_machine><state name=\"Root\"><link target=\"A\"/></state></state_machine>",
       KtErr::kBadNumber, "Root", "", 0, ""},
      {"a state nobody registered", "<state_machine><state name=\"Root\"><state name=\"Nobody\"/></state></state_machine>",
       KtErr::kNotFound, "Root", "", 0, ""},
      {"another root", "<flow><state name=\"Root\"/></flow>", KtErr::kNoItemLeft, "", "", 0, ""},
      {"unclosed", "<state_machine><state name=\"Root\">", KtErr::kMalformed, "Root", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row, so text logged by an earlier failure can't satisfy the check
    // below.
    KtCaptureLog log;
    EXPECT_EQ(load(c.text), c.code);
    if (c.code != 0) {
      EXPECT_FALSE(log.text().empty()) << "a failed load says why";
    }
    KtFlowState* root = machine.getRoot();
    EXPECT_STREQ(root != nullptr ? root->getName().c_str() : "", c.root);
    if (root == nullptr) continue;
    EXPECT_EQ(root->getPhase(), c.code == 0 ? kFlowEntering : kFlowInactive) << "only a whole document starts";
    // A root without children also compares as "", as in the "Nobody" row, where the child that
    // failed is not counted.
    EXPECT_STREQ(root->getChildCount() > 0 ? root->getChild(0)->getName().c_str() : "", c.firstChild);
    if (c.link != 0) {
      EXPECT_STREQ(root->getLink(c.link).c_str(), c.target);
    }
  }
}

TEST_F(FlowTest, AResolveFailureFailsTheLoadWithItsCode) {
  FlowScript::get().resolveCode = KtErr::kInvalid;
  KtCaptureLog log;
  EXPECT_EQ(load("<state_machine><state name=\"Root\"/></state_machine>"), KtErr::kInvalid);
  EXPECT_EQ(machine.getRoot(), nullptr);
  // The state already existed when its resolve failed, so it has to be destroyed. Unlike the "id
  // 4" row above, no partly built root remains.
  EXPECT_EQ(FlowScript::get().destroyed, 1);
}

// Within a frame the child's call comes before its parent's. Root enters in frame 1, A enters in
// 2, updates in 3 and 4 and exits in 5, then B enters in 6 and updates in 7.
TEST_F(FlowTest, ExitRunsTheFrameAfterUpdateChoseALinkAndTheTargetEntersTheFrameAfter) {
  ASSERT_EQ(load("<state_machine><state name=\"Root\"><state name=\"A\"><link id=\"1\" target=\"B\"/></state><state "
                 "name=\"B\"/></state></state_machine>"),
            0);
  // Each update returns the next value: 0 in frame 3 keeps A running, 1 in frame 4 picks the link
  // to B.
  FlowScript::get().updates["A"] = {0, 1};
  EXPECT_EQ(frame(), (Calls{"Root:enter"}));
  EXPECT_EQ(frame(), (Calls{"A:enter", "Root:update"})) << "the first child enters the frame after its parent";
  EXPECT_EQ(frame(), (Calls{"A:update", "Root:update"}));
  EXPECT_EQ(frame(), (Calls{"A:update", "Root:update"})) << "A chose link 1";
  // Choosing a link only changes the phase; the exit call waits for the next frame.
  EXPECT_EQ(machine.getRoot()->getChild(0)->getPhase(), kFlowExiting);
  EXPECT_EQ(frame(), (Calls{"A:exit", "Root:update"}));
  // B is already the leaf in the frame that ran A's exit, though its enter call comes a frame
  // later.
  EXPECT_EQ(leaf(), "B");
  EXPECT_EQ(frame(), (Calls{"B:enter", "Root:update"}));
  EXPECT_EQ(frame(), (Calls{"B:update", "Root:update"}));
}

TEST_F(FlowTest, AChildLeavingByExitLeavesItsParentRunning) {
  ASSERT_EQ(load("<state_machine><state name=\"Root\"><state name=\"A\"><link id=\"_exit\"/></state></state>"
                 "</state_machine>"),
            0);
  FlowScript::get().updates["A"] = {4};
  // The four frames are Root's enter, A's enter, A's update returning 4 (the link "_exit" fills)
  // and A's exit.
  for (int i = 0; i < 4; ++i) (void)frame();
  EXPECT_EQ(machine.getRoot()->getActiveChild(), nullptr);
  EXPECT_EQ(frame(), (Calls{"Root:update"}));
  EXPECT_EQ(machine.getRoot()->getPhase(), kFlowRunning);
}

TEST_F(FlowTest, TheRootLeavingByExitEndsTheTreeAndForgetsTheFactories) {
  ASSERT_EQ(load("<state_machine><state name=\"Root\"><link id=\"_exit\"/></state></state_machine>"), 0);
  // Root enters in the first frame, returns 4 in the second and exits in the third.
  FlowScript::get().updates["Root"] = {4};
  KtCaptureLog log;
  (void)frame();
  (void)frame();
  EXPECT_EQ(frame(), (Calls{"Root:exit"}));
  EXPECT_EQ(machine.getRoot(), nullptr);
  EXPECT_TRUE(log.contains("left by \"_exit\"")) << log.text();
  EXPECT_EQ(machine.getRegisteredCount(), 0u);
  EXPECT_EQ(machine.findFactory(KtInternedName::intern("A")), nullptr);
  // The root's exit emptied the registry, and a state nobody registered fails a load with
  // kNotFound, so the names must be put back first.
  registerAll(machine);
  ASSERT_EQ(load("<state_machine><state name=\"A\"/></state_machine>"), 0) << "a second document loads once registered again";
  EXPECT_EQ(frame(), (Calls{"A:enter"}));
}

TEST_F(FlowTest, AnUnfilledLinkOrAnIdPastFourKeepsTheStateRunning) {
  ASSERT_EQ(load("<state_machine><state name=\"Root\"><link id=\"2\"/></state></state_machine>"), 0);
  // Link 1 is never declared, link 2 has no target, and 5 and -3 lie outside 1 to 4. The five
  // frames below are one to enter and four to use up these values.
  FlowScript::get().updates["Root"] = {1, 2, 5, -3};
  for (int i = 0; i < 5; ++i) (void)frame();
  EXPECT_EQ(machine.getRoot()->getPhase(), kFlowRunning);
  EXPECT_STREQ(machine.getRoot()->getPending().c_str(), "StateNone");
}

TEST_F(FlowTest, ReloadingWhileRunningDestroysTheTreeWithoutExits) {
  ASSERT_EQ(load("<state_machine><state name=\"Root\"><state name=\"A\"/><state name=\"B\"/></state></state_machine>"),
            0);
  (void)frame();
  (void)frame();
  // Drops the enter calls of the first two frames, so anything recorded afterwards comes from the
  // reload.
  FlowScript::get().calls.clear();
  // C loads without being registered again: a reload keeps the factories, while reset() below
  // drops them.
  ASSERT_EQ(load("<state_machine><state name=\"C\"/></state_machine>"), 0);
  EXPECT_TRUE(FlowScript::get().calls.empty());
  // Root, A and B; B is destroyed too, although it never entered. C becomes the fourth at the
  // reset.
  EXPECT_EQ(FlowScript::get().destroyed, 3);
  EXPECT_EQ(leaf(), "C");
  machine.reset();
  EXPECT_EQ(machine.getRegisteredCount(), 0u);
  EXPECT_EQ(FlowScript::get().destroyed, 4);
}

TEST_F(FlowTest, RegisteringANameTwiceKeepsTheFirstFactory) {
  // Saved before the second attempt, so the lookup afterwards can show that the entry was not
  // replaced.
  const KtFlowStateFactory first = machine.findFactory(KtInternedName::intern("A"));
  EXPECT_EQ(machine.registerState(KtInternedName::intern("A"), &makeRecordingState<3>), KtErr::kAlreadyExists);
  EXPECT_EQ(machine.findFactory(KtInternedName::intern("A")), first);
  EXPECT_EQ(machine.registerState(KtInternedName(), &makeRecordingState<3>), KtErr::kInvalid);
}

} // namespace

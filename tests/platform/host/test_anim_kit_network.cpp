// The animation kit stand-in's networks: definitions checked whole, names to ids, instances whose
// messages switch state on the next update.
#include "platform/host/kt_anim_kit_network.h"

#include "kt_anim_kit_builder.h"
#include "platform/host/kt_anim_kit.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Idle (animation 100) and Hop (101); "jump" goes idle to hop, "land" back; control "Speed" on idle.
std::vector<uint32_t> sampleDefinition() {
  // Nodes carry a name and an animation, messages a name and an id, controls a name and a node. A
  // transition lists from, to and message, so {0, 1, 5} takes node 0 to node 1 on "jump".
  const std::vector<uint8_t> bytes = KtAnimKitBuilder::definition({{"Root|Idle", 100}, {"Root|Hop", 101}},
                                                                  {{"jump", 5}, {"land", 6}}, {{"Speed", 0}},
                                                                  {{0, 1, 5}, {1, 0, 6}});
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

void* netHookAlloc(uint64_t size) { return std::malloc(size); }
void* netHookAllocAligned(uint64_t size, uint32_t a) { return std::aligned_alloc(a, (size + a - 1) / a * a); }
void netHookFree(void* block) { std::free(block); }
void* netHookCopy(void* to, const void* from, uint64_t size) { return std::memcpy(to, from, size); }
uint64_t netHookUsable(void*) { return 0; }

// Starts the kit and prepares the definition before each test. A derived fixture must put its own
// definition in def before calling this SetUp, since preparing happens here.
struct AnimKitNetwork : testing::Test {
  void SetUp() override {
    ASSERT_EQ(KtAnimKit::start({netHookAlloc, netHookAllocAligned, netHookAlloc, netHookFree, netHookCopy, netHookCopy, netHookUsable}), 0);
    ASSERT_EQ(KtAnimKit::findPrepareFunction(KtAnimKit::kTypeNetworkDefinition)(def.data(), uint32_t(def.size() * 4)),
              0);
  }
  void TearDown() override { KtAnimKit::stop(); }
  // Runs one whole update: startUpdate opens it and step is called until it returns false. The
  // third argument asks for transforms and the fourth drops queued messages.
  void update(KtAnimKit::Network* n, float dt) {
    n->startUpdate(dt, false, true, false, false);
    // The cap turns a network that never finishes into a failed assertion instead of a hanging
    // test. The assertion leaves only this helper, not the calling test.
    int steps = 0;
    while (n->step()) ASSERT_LT(++steps, 10);
  }
  std::vector<uint32_t> def = sampleDefinition();
};

TEST_F(AnimKitNetwork, NamesGiveNodeMessageAndControlIds) {
  // Nodes and controls are numbered by their place in their tables, while a message keeps the id
  // it was defined with: "land" is second in its table but gives 6.
  EXPECT_EQ(KtAnimKit::findNodeId(def.data(), "Root|Hop"), 1u);
  EXPECT_EQ(KtAnimKit::findMessageId(def.data(), "land"), 6u);
  EXPECT_EQ(KtAnimKit::findControlParameter(def.data(), "Speed"), 0u);
  EXPECT_EQ(KtAnimKit::getNodeAnimation(def.data(), 1), 101u);
  // Only the full path matches; a leading part such as "Root" does not.
  EXPECT_EQ(KtAnimKit::findNodeId(def.data(), "Root"), KtAnimKit::kInvalidId);
  EXPECT_EQ(KtAnimKit::findMessageId(def.data(), "fly"), KtAnimKit::kInvalidId);
  // Two nodes make 0 and 1 the valid ids, so 2 is the first one outside.
  EXPECT_EQ(KtAnimKit::getNodeAnimation(def.data(), 2), KtAnimKit::kInvalidId);
}

TEST_F(AnimKitNetwork, AMessageSwitchesStateOnTheNextUpdateAndTimeRestarts) {
  KtAnimKit::Network* n = nullptr;
  ASSERT_EQ(KtAnimKit::Network::create(def.data(), &n), 0);
  update(n, 0.5f);
  EXPECT_FLOAT_EQ(n->getNodeTime(), 0.5f);
  // The return value tells whether the message was taken: only a transition leaving the active
  // node counts, and the one on 6 starts at node 1.
  EXPECT_EQ(n->broadcastMessage(6), 0u) << "idle takes no \"land\"";
  EXPECT_EQ(n->broadcastMessage(5), 1u);
  EXPECT_EQ(n->getActiveNode(), 0u) << "until the update";
  // The whole step counts for the new node, so its time is 0.25 and neither 0.75 nor 0.
  update(n, 0.25f);
  EXPECT_EQ(n->getActiveNode(), 1u);
  EXPECT_FLOAT_EQ(n->getNodeTime(), 0.25f);
  n->broadcastMessage(6);
  // The "land" just queued would otherwise take the network back to node 0 in this update.
  n->startUpdate(0.1f, false, false, true, false);
  while (n->step()) {
  }
  EXPECT_EQ(n->getActiveNode(), 1u) << "resetting conditions drops the queued message";
  const float v[3] = {2, 3, 4};
  n->setControlVector(0, v);
  // Reading a vector control as a float gives its first component.
  EXPECT_EQ(n->getControlFloat(0), 2.0f);
  n->setControlFloat(7, 1.0f);  // no such control: ignored
  KtAnimKit::Network::destroy(n);
}

TEST_F(AnimKitNetwork, EachNodeGivesTheFirstControlOnItNearOrFarInTheNodeIds) {
  std::vector<KtAnimKitBuilder::Node> nodes;
  // Eighty nodes put ids on both sides of 64, and the cases look at 63, 64 and 70 to cover that
  // boundary.
  for (uint32_t i = 0; i < 80; ++i) nodes.push_back({"Root|N" + std::to_string(i), 100 + i});
  const std::vector<uint8_t> bytes =
      KtAnimKitBuilder::definition(nodes, {}, {{"A", 3}, {"B", 0}, {"C", 3}, {"D", 70}, {"E", 63}, {"F", 64}}, {});
  std::vector<uint32_t> many(bytes.size() / 4);
  std::memcpy(many.data(), bytes.data(), bytes.size());
  ASSERT_EQ(KtAnimKit::findPrepareFunction(KtAnimKit::kTypeNetworkDefinition)(many.data(), uint32_t(bytes.size())), 0);
  KtAnimKit::Network* n = nullptr;
  ASSERT_EQ(KtAnimKit::Network::create(many.data(), &n), 0);
  // Controls count from 0 in the order A to F. Node 3 carries both A (0) and C (2) and must give
  // 0. Nodes 5 and 79 carry none, and an invalid node id must give an invalid control.
  const struct {
    uint32_t node;
    uint32_t control;
  } kCases[] = {{3, 0}, {0, 1}, {63, 4}, {64, 5}, {70, 3}, {5, KtAnimKit::kInvalidId}, {79, KtAnimKit::kInvalidId},
                {KtAnimKit::kInvalidId, KtAnimKit::kInvalidId}};
  for (const auto& c : kCases) EXPECT_EQ(n->getControlOfNode(c.node), c.control) << "node " << c.node;
  KtAnimKit::Network::destroy(n);
}

TEST_F(AnimKitNetwork, NoInstanceWithoutTheKitOrADefinition) {
  KtAnimKit::Network* n = nullptr;
  EXPECT_EQ(KtAnimKit::Network::create(nullptr, &n), KtErr::kNotFound);
  // TearDown stops the kit once more after this, so stop has to accept being called when nothing
  // is running.
  KtAnimKit::stop();
  EXPECT_EQ(KtAnimKit::Network::create(def.data(), &n), KtErr::kNotFound);
  // Neither failed create may write to the output pointer; it still has its initial null.
  EXPECT_EQ(n, nullptr);
}

TEST_F(AnimKitNetwork, DefinitionsThatPointOutsideThemselvesAreRefusedWith22) {
  struct Case {
    const char* what;
    size_t word;
    uint32_t value;
  };
  // Words 0 to 6 are the header and nodes begin at 7 with four words each. Messages follow at 15,
  // controls at 19 and transitions at 21, so word 20 is the control's node and word 22 the
  // transition's target.
  const Case cases[] = {{"another magic", 0, 1},          {"no node", 1, 0},
                        {"tables past the end", 4, 1000}, {"a name past the end", 7, 4096},
                        {"a name inside the tables", 7, 8}, {"a control on a missing node", 20, 2},
                        {"a transition to a missing node", 22, 9}, {"a rig past the limit", 5, 129}};
  for (const Case& c : cases) {
    // Each case changes one word of a definition that was accepted in SetUp, so the refusal can
    // only come from that word.
    std::vector<uint32_t> bad = def;
    bad[c.word] = c.value;
    KtCaptureLog log;
    EXPECT_EQ(KtAnimKit::prepareNetworkDefinition(bad.data(), uint32_t(bad.size() * 4)), KtErr::kInvalid) << c.what;
    EXPECT_TRUE(log.contains("animation kit")) << c.what;
  }
  // 20 bytes hold five words, fewer than the seven of the header, so the length must be checked
  // before the counts are read.
  EXPECT_EQ(KtAnimKit::prepareNetworkDefinition(def.data(), 20), KtErr::kInvalid) << "cut short";
}

} // namespace

namespace {

// A two-bone rig; "Walk" moves 2 units a second and writes bone 1 only; "Idle" writes all and
// holds a discrete event at 0.1 s and a duration event from 0.2 s lasting 0.4 s.
std::vector<uint32_t> riggedDefinition() {
  namespace B = KtAnimKitBuilder;
  // In Walk's bone mask 0x2, bone 1 is the second lowest bit, whereas usedBones in the transform
  // buffer counts bones from the highest bit down.
  const std::vector<uint8_t> bytes = B::definition(
      {{"Root|Idle", 100}, {"Root|Walk", 101, 2.0f, 0x2u}}, {{"walk", 5}}, {}, {{0, 1, 5}},
      {{"hips", -1, {0, 1, 0}, {0, 0, 0, 1}}, {"head", 0, {0, 0.5f, 0}, {0, 0.6f, 0, 0.8f}}},
      {{0, 0.1f, 0.0f, 7, "step"}, {0, 0.2f, 0.4f, 9, "sway"}});
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

// Adds a network instance over the rigged definition, with its memory drawn from an allocator the
// fixture can measure.
struct AnimKitRig : AnimKitNetwork {
  void SetUp() override {
    // Has to come before the base SetUp, which prepares whatever def holds; otherwise the instance
    // would be created from words that were never prepared.
    def = riggedDefinition();
    AnimKitNetwork::SetUp();
    ASSERT_EQ(KtAnimKit::Network::create(def.data(), &n, &persistent), 0);
  }
  void TearDown() override {
    // The order matters: the instance goes first, then the allocator must be back at zero, and
    // only then does the base class stop the kit.
    KtAnimKit::Network::destroy(n);
    EXPECT_EQ(persistent.getUsed(), 0u);
    AnimKitNetwork::TearDown();
  }
  KtAnimKit::PersistentAllocator persistent;
  KtAnimKit::Network* n = nullptr;
};

TEST_F(AnimKitRig, TheRigGivesNamesParentsAndBindPose) {
  ASSERT_EQ(KtAnimKit::getRigBoneCount(def.data()), 2u);
  EXPECT_STREQ(KtAnimKit::getRigBoneName(def.data(), 1), "head");
  EXPECT_EQ(KtAnimKit::getRigParent(def.data(), 1), 0);
  // A bone outside the rig gives -1, the same value a root bone has for its parent, so callers
  // cannot tell the two apart by this result.
  EXPECT_EQ(KtAnimKit::getRigParent(def.data(), 2), -1);
  float t[4], q[4];
  KtAnimKit::getRigBindPose(def.data(), 1, t, q);
  EXPECT_EQ(t[1], 0.5f);
  EXPECT_EQ(q[1], 0.6f);
  // Event names are found by place in the table, not by event id: "sway" has id 9 but is number 1.
  EXPECT_STREQ(KtAnimKit::getEventName(def.data(), 1), "sway");
  EXPECT_EQ(KtAnimKit::getEventName(def.data(), 2), nullptr);
  EXPECT_GT(persistent.getUsed(), 0u);
}

TEST_F(AnimKitRig, AttributesAreKeptOnlyOnceRegisteredOnTheRoot) {
  // Runs past the step event at 0.1 s while nothing is registered, which leaves node time at 0.15
  // for the update below.
  update(n, 0.15f);
  EXPECT_EQ(n->getSampledEvents(0), nullptr);
  EXPECT_EQ(n->getTransformBuffer(0), nullptr);
  EXPECT_FALSE(n->registerAttribute(1, KtAnimKit::kSemanticSampledEvents, 3, 1)) << "not the root";
  EXPECT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticSampledEvents, 3, 1));
  EXPECT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticTransformBuffer, 3, 1));
  update(n, 0.1f);  // 0.15 to 0.25: the duration event begins
  const KtAnimKit::SampledEvents* events = n->getSampledEvents(0);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->typeTag, KtAnimKit::kSampledEventsTypeTag);
  EXPECT_EQ(events->discreteCount, 0u) << "the key at 0.1 s passed before";
  ASSERT_EQ(events->durationCount, 1u);
  EXPECT_EQ(events->duration[0].words[2], 9u);
  float weight = 0.0f;
  // Word 3 carries the bits of a float, hence the memcpy. At 0.25 s the event has run 0.05 of its
  // 0.4 seconds, which is 0.125.
  std::memcpy(&weight, &events->duration[0].words[3], 4);
  EXPECT_NEAR(weight, 0.125f, 1e-5f);
  n->withdrawAttribute(0, KtAnimKit::kSemanticSampledEvents);
  EXPECT_EQ(n->getSampledEvents(0), nullptr);
  // Withdrawing one attribute must leave the others on the same node registered.
  EXPECT_TRUE(n->isAttributeRegistered(0, KtAnimKit::kSemanticTransformBuffer));
}

TEST_F(AnimKitRig, APartialBufferMarksTheBonesItWroteAndTheRootMoves) {
  ASSERT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticTransformBuffer, 3, 1));
  ASSERT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticTrajectoryDelta, 3, 1));
  update(n, 0.5f);
  const KtAnimKit::TransformBuffer* full = n->getTransformBuffer(0);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->full);
  // Bone 0 is bit 31 and bone 1 is bit 30, so a buffer with both bones written reads 0xC0000000.
  EXPECT_EQ(full->usedBones[0], 0xC0000000u);
  EXPECT_EQ(n->broadcastMessage(5), 1u);
  update(n, 0.5f);
  const KtAnimKit::TransformBuffer* partial = n->getTransformBuffer(0);
  ASSERT_NE(partial, nullptr);
  EXPECT_FALSE(partial->full);
  EXPECT_EQ(partial->usedBones[0], 0x40000000u) << "bone 1 only: word 0, bit 30";
  EXPECT_FLOAT_EQ(partial->channels[0][1][2], 1.0f) << "2 units a second for half a second";
  // The first index picks translation (0) or rotation (1), the second the bone and the third the
  // component. 0.8 is the last rotation component of the head's bind pose.
  EXPECT_FLOAT_EQ(partial->channels[1][1][3], 0.8f);
  float t[4], q[4];
  n->getTrajectoryDelta(t, q);
  EXPECT_FLOAT_EQ(t[2], 1.0f);
  EXPECT_EQ(q[3], 1.0f);
  n->withdrawAttribute(0, KtAnimKit::kSemanticTrajectoryDelta);
  // The query still fills its outputs after the withdrawal, so the 1.0 left in t from the last
  // call is overwritten.
  n->getTrajectoryDelta(t, q);
  EXPECT_EQ(t[2], 0.0f) << "withdrawn: no motion";
  n->startUpdate(0.1f, false, false, false, false);
  while (n->step()) {
  }
  EXPECT_EQ(n->getTransformBuffer(0), nullptr) << "an update without transforms writes none";
}

TEST_F(AnimKitRig, AKeyAtTheNodesStartFiresOnEntryOnce) {
  ASSERT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticSampledEvents, 3, 1));
  // The update ends exactly on the key at 0.1 s, and the key counts as reached.
  update(n, 0.1f);
  ASSERT_EQ(n->getSampledEvents(0)->discreteCount, 1u);
  EXPECT_EQ(n->getSampledEvents(0)->discrete[0].words[0], 0u);
  EXPECT_EQ(n->getSampledEvents(0)->discrete[0].words[3], 100u) << "milliseconds";
  // This update starts exactly on the same key. An interval takes in its end but not its start, or
  // the event would fire twice.
  update(n, 0.05f);
  EXPECT_EQ(n->getSampledEvents(0)->discreteCount, 0u);
}

// Uses no fixture, so it has to start and stop the kit itself.
TEST(AnimKitEvents, TimesPastTheRangeOfMillisecondsSaturate) {
  namespace B = KtAnimKitBuilder;
  const std::vector<uint8_t> bytes = B::definition({{"Root|Idle", 100}}, {}, {}, {}, {}, {{0, 0.0f, 1e30f, 1, "long"}});
  std::vector<uint32_t> def(bytes.size() / 4);
  std::memcpy(def.data(), bytes.data(), bytes.size());
  ASSERT_EQ(KtAnimKit::start({netHookAlloc, netHookAllocAligned, netHookAlloc, netHookFree, netHookCopy, netHookCopy, netHookUsable}), 0);
  ASSERT_EQ(KtAnimKit::prepareNetworkDefinition(def.data(), uint32_t(bytes.size())), 0);
  KtAnimKit::Network* n = nullptr;
  ASSERT_EQ(KtAnimKit::Network::create(def.data(), &n), 0);
  ASSERT_TRUE(n->registerAttribute(0, KtAnimKit::kSemanticSampledEvents, 3, 1));
  n->startUpdate(0.1f, false, true, false, false);
  while (n->step()) {
  }
  ASSERT_EQ(n->getSampledEvents(0)->durationCount, 1u);
  // 1e30 seconds is 1e33 milliseconds, far beyond 32 bits. Converting such a float directly is
  // undefined in C++, so the value has to be limited before the cast.
  EXPECT_EQ(n->getSampledEvents(0)->duration[0].words[4], 0xFFFFFFFFu);
  KtAnimKit::Network::destroy(n);
  KtAnimKit::stop();
}

TEST_F(AnimKitRig, RigsAndEventsThatPointAwayAreRefused) {
  struct Case {
    const char* what;
    size_t word;
    uint32_t value;
  };
  // nodes at 7, messages 15, transitions 17, bones 20, events 38
  const Case cases[] = {{"a parent after its bone", 30, 1}, {"a parent below -1", 21, 0xFFFFFFFEu},
                        {"an event on a missing node", 38, 2}, {"an event name outside", 42, 9999}};
  for (const Case& c : cases) {
    std::vector<uint32_t> bad = def;
    bad[c.word] = c.value;
    KtCaptureLog log;
    EXPECT_EQ(KtAnimKit::prepareNetworkDefinition(bad.data(), uint32_t(bad.size() * 4)), KtErr::kInvalid) << c.what;
  }
}

} // namespace

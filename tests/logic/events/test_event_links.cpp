// World-object nodes and event components pairing by object id, whichever comes first.
#include "world/events/kt_event_component.h"
#include "world/events/kt_event_link_registry.h"
#include "logic/events/kt_event_test_nodes.h"
#include "world/events/kt_world_object_node.h"

#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sends signals both ways across a pairing made through one shared link registry. A signal fired
// at the graph's source enters the world-object node and goes on to a listener added to the
// component; an output fired on the component leaves through each paired node and reaches a probe,
// which records its name. Signals are queued, so the tests propagate before they look, except
// after fireOutputsNow. Graph and component are created in both orders, and the registry's pending
// and linked counts show which state a node is in.
constexpr const char* kObject = "000000000000000000000000000000aa";

class EventLinks : public ::testing::Test {
protected:
  // A graph whose source fires "Enable" on a world-object node of the object, and whose node's
  // outputs "Opened" and "Shut" reach the probe.
  void graph(KtEventGraphBuilder& b, const char* id = kObject) {
    b.node("src", "Probe");
    b.node("obj", "WorldObjectNode");
    b.node("probe", "Probe");
    b.value("obj", "worldobjectid", "objectid", id);
    b.wire("src", "Enable", "obj", "Enable");
    b.wire("obj", "Opened", "probe", "Opened");
    b.wire("obj", "Shut", "probe", "Shut");
  }
  std::unique_ptr<KtEventComponent> spawn(const char* id = kObject) {
    auto c = std::make_unique<KtEventComponent>(&links, r.pool);
    KtComponentInitContext ctx(r.pool);
    ctx.id = ktObjectIdOf(id);
    KtComponentAssetResolver assets(nullptr);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(c->initialise(ctx, assets), 0);
    return c;
  }
  struct Heard {
    std::vector<uint32_t> ids;
    KtWorldObjectNode* sender = nullptr;
    KtErrorCode first(uint32_t id, KtWorldObjectNode* from) {
      ids.push_back(id);
      sender = from;
      return 0;
    }
    // Pushes the complement of the id, so a call to this listener would leave a value in ids that
    // the expected list lacks.
    KtErrorCode second(uint32_t id, KtWorldObjectNode*) {
      ids.push_back(~id);
      return 0;
    }
  } heard;

  // Declared before r, whose node classes are registered with its address: members are destroyed
  // in reverse order, so the links outlive r.
  KtEventLinkRegistry links{&KtMemorySystem::getDefault()};
  KtEventTestRegistry r{&links};
};

TEST_F(EventLinks, AGraphBeforeItsObjectWaitsAndPairsWhenTheComponentComes) {
  KtEventGraphBuilder b;
  graph(b);
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  EXPECT_EQ(links.pendingCount(), 1u);
  const int32_t enable = b.outputId("src", "Enable");
  ASSERT_EQ(g.instance->getContext().fireOutput(enable), 0);
  ASSERT_EQ(g.propagate(), 0);  // unpaired: dropped
  auto events = spawn();
  ASSERT_EQ(events->addListener(KtHash::djb2("Enable"), KtEventComponent::Listener::fromMember(&heard, &Heard::first)), 0);
  // A second listener for the id is dropped.
  ASSERT_EQ(events->addListener(KtHash::djb2("Enable"), KtEventComponent::Listener::fromMember(&heard, &Heard::second)), 0);
  EXPECT_EQ(links.pendingCount(), 0u);
  EXPECT_EQ(events->getLinkedNodeCount(), 1u);
  ASSERT_EQ(g.instance->getContext().fireOutput(enable), 0);
  ASSERT_EQ(g.propagate(), 0);
  // One entry for two firings: the signal sent before the pairing was not kept for later, and the
  // second listener's complement is absent.
  EXPECT_EQ(heard.ids, (std::vector<uint32_t>{KtHash::djb2("Enable")}));
  EXPECT_EQ(heard.sender, events->getLinkedNode(0));
  EXPECT_EQ(events->dispatch(KtHash::djb2("Nobody"), nullptr), KtErr::kNotFound);
}

TEST_F(EventLinks, TwoGraphsOnOneObjectBothHearItsOutputsInPairingOrder) {
  auto events = spawn();
  KtEventGraphBuilder b1, b2;
  graph(b1);
  graph(b2);
  KtTestEventGraph g1(b1, &r.registry, r.manager);
  KtTestEventGraph g2(b2, &r.registry, r.manager);
  ASSERT_NE(g1.instance, nullptr);
  ASSERT_NE(g2.instance, nullptr);
  ASSERT_EQ(events->getLinkedNodeCount(), 2u);
  events->fireOutputs(KtHash::djb2("Opened"));
  events->fireOutputs(KtHash::djb2("Missing"));  // a name the graphs lack fires nothing
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "queued until the graphs propagate";
  // Both graphs belong to one manager, so this one call delivers the queued output in each of
  // them.
  ASSERT_EQ(r.manager.propagateAll(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Opened", "Opened"}));
  events->fireOutputsNow(KtHash::djb2("Shut"));
  // Two "Opened" from before plus one "Shut" for each graph, 2 + 2, with no propagation in
  // between.
  EXPECT_EQ(KtProbeNode::heard.size(), 4u);
  EXPECT_EQ(KtProbeNode::heard.back(), "Shut");
}

TEST_F(EventLinks, AnObjectSpawnedAgainWithTheSameIdPairsAgain) {
  KtEventGraphBuilder b;
  graph(b);
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  auto events = spawn();
  EXPECT_EQ(links.linkedCount(), 1u);
  events.reset();  // gone: the node waits again
  EXPECT_EQ(links.linkedCount(), 0u);
  EXPECT_EQ(links.pendingCount(), 1u);
  auto again = spawn();
  EXPECT_EQ(again->getLinkedNodeCount(), 1u);
  EXPECT_EQ(links.pendingCount(), 0u);
  auto other = spawn("000000000000000000000000000000bb");
  EXPECT_EQ(other->getLinkedNodeCount(), 0u);
  // These are again and other; the component destroyed by the reset no longer counts.
  EXPECT_EQ(links.componentCount(), 2u);
}

TEST_F(EventLinks, ANodeWithoutAnObjectLeavesItsGraphUnbuilt) {
  struct {
    const char* what;
    bool values;
    const char* id;
    KtErrorCode code;
  } cases[] = {
      {"no values", false, nullptr, KtErr::kBadNumber},
      {"no worldobjectid", true, nullptr, KtErr::kNoSuchEntry},
      {"an all-zero id", true, "00000000000000000000000000000000", KtErr::kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KtEventGraphBuilder b;
    b.node("obj", "WorldObjectNode");
    // Gives the node a value under another key, which tells a missing worldobjectid apart from
    // having no values at all.
    if (c.values && c.id == nullptr) b.value("obj", "other", "int", "1");
    if (c.id != nullptr) b.value("obj", "worldobjectid", "objectid", c.id);
    KtCaptureLog log;
    KtErrorScope scope;
    KtTestEventGraph g(b, &r.registry, r.manager);
    EXPECT_EQ(g.instance, nullptr);
    EXPECT_EQ(scope.code, c.code);
    // A node refused while its graph is built must not stay behind as pending; the rows share one
    // registry, so a leftover would show in later rows too.
    EXPECT_EQ(links.pendingCount(), 0u);
  }
}

} // namespace

// The race node in an event graph: the race flow's enter, start, restart and finish reach the
// graph as its outputs, and a delay started on "OnRaceStart" counts from the race's start however
// many frames went before it.
#include "framework/message_system.h"
#include "logic/events/kt_event_test_nodes.h"
#include "ui/scripting/race_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct RaceNodeGraph {
  RaceNodeGraph() {
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(game::RaceNode::registerFactory(r.registry, r.pool), 0);
  }
  ~RaceNodeGraph() { game::RaceNode::unregisterFactory(r.registry); }
  void post(const char* name) {
    MessageRecord record;
    bus.post(&record, name, sizeof(record));
  }
  MessageSystem bus{&KtMemorySystem::getDefault()};
  KtEventTestRegistry r;
};

TEST(RaceNode, TheRaceFlowEventsFireTheirOutputsOnTheGraphsNextPropagation) {
  RaceNodeGraph t;
  t.post("RACE_FLOW_START");  // before any graph: nothing to reach
  KtEventGraphBuilder b;
  b.node("race", "RaceNode");
  b.node("probe", "Probe");
  for (const char* out : {"OnLevelLoaded", "OnRaceStart", "OnRaceRestart", "OnRaceFinish"}) b.wire("race", out, "probe", out);
  {
    KtTestEventGraph g(b, &t.r.registry, t.r.manager);
    ASSERT_EQ(g.code, 0);
    game::RaceNode* node = nullptr;
    for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
      if (auto* n = dynamic_cast<game::RaceNode*>(g.instance->getNode(i))) node = n;
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isRegisteredWithSystem());
    t.post("RACE_FLOW_ENTER");
    t.post("RACE_FLOW_BEGIN");  // the start sequence: no output
    EXPECT_TRUE(KtProbeNode::heard.empty()) << "queued until the graph propagates";
    ASSERT_EQ(g.propagate(), 0);
    EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnLevelLoaded"}));
    t.post("RACE_FLOW_START");
    EXPECT_TRUE(node->racing());
    t.post("RACE_FLOW_FINISHED");
    EXPECT_FALSE(node->racing());
    t.post("RACE_FLOW_RESTART");
    ASSERT_EQ(g.propagate(), 0);
    EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnLevelLoaded", "OnRaceStart", "OnRaceFinish", "OnRaceRestart"}));
  }
  KtProbeNode::heard.clear();
  t.post("RACE_FLOW_START");  // the graph is gone: its node no longer hears the bus
  EXPECT_EQ(t.bus.getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 0u);
  EXPECT_TRUE(KtProbeNode::heard.empty());
}

// The test track's spawner clock: a five-second delay looping from the race's start fires at 5 s
// and 10 s of race time whether the world ran 3 or 40 frames before the race started.
TEST(RaceNode, ADelayLoopStartedOnTheRaceStartKeepsRaceTime) {
  for (int framesBefore : {3, 40}) {
    RaceNodeGraph t;
    KtEventGraphBuilder b;
    b.variable("every", "float", "5");
    b.node("race", "RaceNode");
    b.node("clock", "Delay");
    b.node("probe", "Probe");
    b.data("clock", "Delay", "every");
    b.wire("race", "OnRaceStart", "clock", "In");
    b.wire("clock", "Out", "clock", "In");
    b.wire("clock", "Out", "probe", "Out");
    KtTestEventGraph g(b, &t.r.registry, t.r.manager);
    ASSERT_EQ(g.code, 0);
    ASSERT_EQ(t.r.delays.count(), 1u);
    const float dt = 0.25f;
    auto frame = [&] {
      ASSERT_EQ(g.propagate(), 0);
      t.r.delays[0]->tick(dt);
      ASSERT_EQ(g.propagate(), 0);
    };
    for (int i = 0; i < framesBefore; ++i) frame();
    t.post("RACE_FLOW_START");
    std::vector<float> shots;
    for (int i = 1; i <= 44; ++i) {  // 11 s of race
      const size_t before = KtProbeNode::heard.size();
      frame();
      if (KtProbeNode::heard.size() > before) shots.push_back(static_cast<float>(i) * dt);
    }
    EXPECT_EQ(shots, (std::vector<float>{5.0f, 10.0f})) << framesBefore << " frames before the start";
  }
}
} // namespace

// The race scripts' race and kart nodes in small event graphs, with the program's table of node
// classes installed: the fourteen classes, the race flow's window, the final lap and the best local
// place, a kart's race position, and the kart index the host agrees across devices of one process
// (a loopback session, one device the host).
#include "framework/network/net_field_schema.h"
#include "framework/player.h"
#include "game/ui/visual_scripting_test_parts.h"
#include "progression/entrants/entrant.h"
#include "race/scripting/kart_id_event_nodes.h"
#include "race/scripting/race_flow_nodes.h"
#include "race/scripting/script_node_classes.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The program's node classes, installed for the fixture's life (before its system registers).
struct InstalledNodeClasses {
  // The table goes in through a static call, so it is shared by the process and not held by any
  // one system.
  InstalledNodeClasses() {
    uint32_t count = 0;
    const game::VisualScriptingNodeClass* classes = game::scriptNodeClasses(count);
    VisualScriptingSystem::installNodeClasses(classes, count);
  }
  // A null table with count 0 takes the classes out again, so a later test in the same process
  // does not inherit them.
  ~InstalledNodeClasses() { VisualScriptingSystem::installNodeClasses(nullptr, 0); }
};

// The order of the bases matters: the table is installed before ScriptFixture is constructed and
// taken out after it is destroyed, so the fixture's system never outlives the classes it
// registered.
struct RaceScriptFixture : InstalledNodeClasses, ScriptFixture {};

// InstalledNodeClasses comes first here too, so the table is in place before Session builds its
// devices. Host and clients run in one process and share that one table.
struct RaceSession : InstalledNodeClasses, Session {
  explicit RaceSession(uint32_t clients) : Session(clients) {}
};

TEST(RaceScriptNodes, TheProgramsTableCompletesTheFourteenNodeClasses) {
  InstalledNodeClasses installed;
  KtEventTestRegistry r;
  VisualScriptingSystem system;
  ASSERT_EQ(system.initialiseWith(r.pool), 0);
  // The registry may already hold factories, so the test compares the growth in its count, not the
  // total.
  const uint32_t before = r.registry.count();
  ASSERT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
  EXPECT_EQ(r.registry.count() - before, VisualScriptingSystem::kNodeClasses);
  for (const char* key : {"KartIDEvent", "KartIDSyncEvent", "AudioGameNode", "KartEventNode", "CrowdEventNode", "RaceNode",
                          "AudioSplitscreenNode", "TriggerRouter", "FinishPositions", "NetSyncEvent", "AudioSequencerNode",
                          "HomingProjectileKillEventNode", "KeyEventNode", "AIShortcutEvent"})
    EXPECT_NE(r.registry.findFactory(key), nullptr) << key << ": a graph names the type by its full short name";
  system.unregisterNodeFactories();
  // Unregistering has to bring back the earlier count exactly: one factory left behind, or one too
  // many removed, would show here.
  EXPECT_EQ(r.registry.count(), before);
}
// The race flow reaches nodes only between the race's set-up and its tear-down.
TEST(RaceScriptNodes, TheRaceFlowReachesNodesOnlyWhileARaceIsSetUp) {
  RaceScriptFixture t;
  KtEventGraphBuilder b = oneNode("RaceNode", {}, {"OnLevelLoaded", "OnRaceStart", "OnRaceRestart", "OnRaceFinish"});
  auto g = t.graph(b);
  auto* node = nodeOf<game::RaceNode>(*g);
  ASSERT_NE(node, nullptr);
  // This start comes before the race is set up. Propagating afterwards shows that nothing was
  // queued, not merely that nothing has been delivered yet.
  t.post("RACE_FLOW_START");
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_FALSE(node->racing());
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "before onRaceInitialise";
  t.system.onRaceInitialise();
  t.post("RACE_FLOW_ENTER");
  t.post("RACE_FLOW_BEGIN");
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "queued until the graph propagates";
  t.post("RACE_FLOW_START");
  // The racing flag changes while the message is handled, whereas the outputs wait for
  // propagate(). The two can therefore disagree until the next propagation.
  EXPECT_TRUE(node->racing());
  t.post("RACE_FLOW_FINISHED");
  t.post("RACE_FLOW_RESTART");
  ASSERT_EQ(g->propagate(), 0);
  // Five posts since the set-up give four outputs. They arrive in the order of the posts: finish
  // comes before restart, although the builder lists OnRaceRestart first.
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnLevelLoaded", "OnRaceStart", "OnRaceFinish", "OnRaceRestart"}));
  t.system.onRaceUninitialise();
  // Tear-down removes the subscription itself, so the node is not just ignoring messages that
  // still reach it.
  EXPECT_EQ(t.bus.getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 0u);
  // The heard list is static and keeps its entries until cleared. Without this the four outputs
  // above would fail the last check.
  KtProbeNode::heard.clear();
  t.post("RACE_FLOW_ENTER");
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_TRUE(KtProbeNode::heard.empty());
}

// Two local players reach the final lap: one output; a restart allows one more; a remote player's
// final lap, or one before the start, fires nothing.
TEST(RaceScriptNodes, TheRaceNodeFiresOnFinalLapOncePerRaceForALocalPlayer) {
  RaceScriptFixture t;
  Player localOne, localTwo, remote;
  remote.remote = 1;
  Entrant a, b, c;
  a.player = &localOne, b.player = &localTwo, c.player = &remote;
  KtEventGraphBuilder builder = oneNode("RaceNode", {}, {"OnFinalLap"});
  auto g = t.graph(builder);
  t.system.onRaceInitialise();
  t.finalLap(&a);
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "before the start";
  t.post("RACE_FLOW_START");
  // The remote kart goes first on purpose. If it used up the race's single output, the local
  // player's final lap just below would stay silent.
  t.finalLap(&c);
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a remote player";
  t.finalLap(&a);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnFinalLap"})) << "propagated at once";
  t.finalLap(&b);
  EXPECT_EQ(KtProbeNode::heard.size(), 1u) << "once per race";
  // The restart alone re-arms the output; no second RACE_FLOW_START is posted.
  t.post("RACE_FLOW_RESTART");
  t.finalLap(&b);
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnFinalLap", "OnFinalLap"}));
  // The restart that follows re-arms the node, so the silence after it comes from the lap count of
  // 0 and not from the once-per-race rule.
  t.system.lapCount = 0;
  t.post("RACE_FLOW_RESTART");
  t.finalLap(&a);
  EXPECT_EQ(KtProbeNode::heard.size(), 2u) << "a race without laps";
  t.system.onRaceUninitialise();
}

TEST(RaceScriptNodes, FinishPositionsGivesTheBestLocalPlaceOnlyOnceTheRaceHasFinished) {
  RaceScriptFixture t;
  Player local, remote;
  remote.remote = 1;
  Entrant third, first, remoteWinner;
  third.player = &local, first.player = &local, remoteWinner.player = &remote;
  // Places count from 0. The remote winner's 0 must be passed over, and of the local places 3 and
  // 1 the lower one wins, so the graph variable ends at 1.
  third.score.position = 3, first.score.position = 1, remoteWinner.score.position = 0;
  for (Entrant* e : {&third, &first, &remoteWinner}) EntrantIterator::add(e);
  KtEventGraphBuilder b = oneNode("FinishPositions", {"inTrigger"}, {"outTrigger"});
  // No entrant here has place -7, so reading 1 afterwards proves that the node wrote the variable.
  const int32_t rank = b.variable("rank", "int", "-7");
  b.data("n", "outPlayerRank", "rank");
  auto g = t.graph(b);
  // Each state gets its own trigger and propagation. Three triggers with one outTrigger heard mean
  // that two were swallowed.
  for (int32_t state : {0, 4, 5}) {
    t.race.raceFlowState = state;
    ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "inTrigger")), 0);
    ASSERT_EQ(g->propagate(), 0);
  }
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"outTrigger"})) << "only in eRaceFinished";
  int32_t written = 0;
  std::memcpy(&written, g->data(rank), sizeof(written));
  EXPECT_EQ(written, 1);
  for (Entrant* e : {&third, &first, &remoteWinner}) EntrantIterator::remove(e);
}

TEST(RaceScriptNodes, TheKartEventNodeFiresOutEvenWithoutAKartIndex) {
  RaceScriptFixture t;
  KtEventGraphBuilder b = oneNode("KartEventNode", {"In"}, {"Out"});
  // The starting value 7 serves as a marker: with no kart index wired in, the node must leave it
  // alone while still passing the trigger on.
  const int32_t position = b.variable("pos", "int", "7");
  b.data("n", "RacePosition", "pos");
  auto g = t.graph(b);
  ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Out"}));
  int32_t written = 0;
  std::memcpy(&written, g->data(position), sizeof(written));
  EXPECT_EQ(written, 7) << "RacePosition untouched";
}

// Builds a graph with two sync nodes, of which only "n" has its trigger and KartIndex wired. Each
// IsKart output leads to a probe input labelled with the device name and the node's name, so the
// heard list tells which node fired.
KtEventGraphBuilder kartSyncGraph(const std::string& deviceName) {
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("first", "KartIDSyncEvent");
  b.node("n", "KartIDSyncEvent");
  b.node("probe", "Probe");
  b.variable("kart", "int", "-1");
  b.data("n", "KartIndex", "kart");
  b.wire("src", "GetKartIndex", "n", "GetKartIndex");
  b.wire("n", "IsKart", "probe", deviceName + " n");
  b.wire("first", "IsKart", "probe", deviceName + " first");
  return b;
}

// Collects the sync nodes in the instance's node order, so graphs built alike can be compared
// index by index. The pointers are borrowed from the graph and are good only while its instance
// lives. A graph without an instance gives an empty list.
std::vector<game::KartIDSyncEventNode*> syncNodesOf(KtTestEventGraph& g) {
  std::vector<game::KartIDSyncEventNode*> nodes;
  for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
    if (auto* n = dynamic_cast<game::KartIDSyncEventNode*>(g.instance->getNode(i))) nodes.push_back(n);
  return nodes;
}

// Every device derives the same key for the same node of the same graph, so the host's kart index
// (message 106) reaches the client's node; the graph's other sync node holds another key.
TEST(RaceScriptNodes, TheKartIdSyncNodesOfOneGraphShareAKeyAcrossDevices) {
  RaceSession s(1);
  // one graph asset, loaded by both devices
  KtEventGraphBuilder host = kartSyncGraph("any"), client = kartSyncGraph("any");
  s.devices[0]->bind(host);
  s.devices[1]->bind(client);
  const std::vector<game::KartIDSyncEventNode*> hostNodes = syncNodesOf(*s.devices[0]->graph);
  const std::vector<game::KartIDSyncEventNode*> clientNodes = syncNodesOf(*s.devices[1]->graph);
  // The sizes are asserted, not just expected, because the code below indexes both lists.
  ASSERT_EQ(hostNodes.size(), 2u);
  ASSERT_EQ(clientNodes.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_NE(hostNodes[i]->netKey, game::VisualScriptingSystemNode::kNoKey);
    EXPECT_EQ(hostNodes[i]->netKey, clientNodes[i]->netKey);
  }
  // Within one graph the keys must differ, or an index meant for one node could land on the other.
  EXPECT_NE(clientNodes[0]->netKey, clientNodes[1]->netKey);
  EXPECT_EQ(s.devices[1]->system.netHandler()->keyedCount(), 2u);
  // The installed messaging is shared by the process, so the test selects a device's messaging
  // before acting as that device. Here it is the host's.
  NetworkMessaging::install(&s.devices[0]->messaging);
  hostNodes[0]->applyKartIndex(3, true);
  s.settle();
  ASSERT_EQ(KtProbeNode::heard.size(), 2u) << "IsKart on the host and on the client";
  // Both graphs were built with the same device name, so equal labels mean the same node fired on
  // each side.
  EXPECT_EQ(KtProbeNode::heard[0], KtProbeNode::heard[1]) << "from the same node of the graph";
  EXPECT_EQ(clientNodes[0]->syncedKartIndex(), 3);
  // The message is matched by key: the client's other node keeps its -1.
  EXPECT_EQ(clientNodes[1]->syncedKartIndex(), -1);
  KtProbeNode::heard.clear();
  NetworkMessaging::install(&s.devices[1]->messaging);
  clientNodes[1]->applyKartIndex(5, false);
  s.settle();
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a client for a kart driven elsewhere fires nothing";
  // The client's 5 does not travel up to the host, whose matching node still holds -1.
  EXPECT_EQ(hostNodes[1]->syncedKartIndex(), -1);
}

// Peers' faults in category 19: each is dropped with a log line and changes nothing.
TEST(RaceScriptNodes, BadScriptMessagesFromPeersAreDroppedWithALogLine) {
  RaceSession s(1);
  KtEventGraphBuilder client = kartSyncGraph("client1");
  s.devices[1]->bind(client);
  game::KartIDSyncEventNode* node = syncNodesOf(*s.devices[1]->graph).at(0);
  // The key is a valid one, so the index is the only thing wrong with this message.
  KartIDSyncMessage kart255;
  kart255.kartIndex = 255;
  kart255.nodeKey = node->netKey;
  KartIDSyncMessage unknown;
  unknown.kartIndex = 2;
  // Flipping one bit gives a key that differs from this node's whatever its value: 0x25 would
  // become 0x35.
  unknown.nodeKey = node->netKey ^ 0x10u;
  NetSyncMessage noNode;
  noNode.nodeKey = 99;
  const struct {
    const char* what;
    uint32_t id;
    std::vector<uint8_t> payload;
    const char* line;
  } cases[] = {
      {"kart index 255", 106, NetFieldSchema::toBytes(&kart255, KartIDSyncMessage::kSchema), "kart index 255"},
      {"an unknown key", 106, NetFieldSchema::toBytes(&unknown, KartIDSyncMessage::kSchema), "no node holds key"},
      {"a cut payload", 106, {0x6a}, "KartIDSyncMessage"},
      {"a NetSync for no node", 109, NetFieldSchema::toBytes(&noNode, NetSyncMessage::kSchema), "no node holds key 99"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps a line logged by an earlier one from satisfying this
    // check.
    KtCaptureLog log;
    // The payload goes straight to the client's handler without passing through a sender, which
    // allows even a one-byte message to be tried.
    s.devices[1]->system.netHandler()->onMessage(NetworkMessage{c.id, 1, c.payload});
    // The node starts at -1, so an index wrongly accepted, such as the 2 sent with the unknown
    // key, would show here.
    EXPECT_EQ(node->syncedKartIndex(), -1) << c.what;
    EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
  }
}
} // namespace

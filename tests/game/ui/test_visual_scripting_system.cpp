// The visual scripting system and its game nodes in small event graphs: the node list and the
// system's switch, the race flow's window, each node's outputs, and networked nodes across devices
// of one process (a loopback session, one device the host).
#include "framework/game_area_systems.h"
#include "framework/game_module_systems.h"
#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "game/framework/game_test_world.h"
#include "logic/events/kt_event_test_nodes.h"
#include "progression/entrants/entrant.h"
#include "support/kt_capture_log.h"
#include "ui/scripting/kart_id_event_nodes.h"
#include "ui/scripting/script_flow_nodes.h"
#include "ui/scripting/visual_scripting_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using game::VisualScriptingSystem;

// A system on the default pool with every node class in the test registry.
struct ScriptFixture {
  ScriptFixture() {
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(system.initialiseWith(r.pool), 0);
    EXPECT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
    system.raceManager = &race;
    system.lapCount = 3;
  }
  ~ScriptFixture() {
    system.unregisterNodeFactories();
    (void)system.shutdown();
  }
  void post(const char* name) {
    MessageRecord record;
    bus.post(&record, name, sizeof(record));
  }
  void finalLap(Entrant* entrant) {
    struct {
      MessageRecord header;
      Entrant* entrant;
    } record{{}, entrant};
    bus.post(&record.header, "RACE_EVENT_ENTRANT_FINAL_LAP", sizeof(record));
  }
  std::unique_ptr<KtTestEventGraph> graph(KtEventGraphBuilder& b) {
    auto g = std::make_unique<KtTestEventGraph>(b, &r.registry, r.manager);
    EXPECT_EQ(g->code, 0);
    return g;
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  KtEventTestRegistry r;
  RaceManagerSystem race;
  VisualScriptingSystem system;
};

template <class N>
N* nodeOf(KtTestEventGraph& g) {
  for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
    if (auto* n = dynamic_cast<N*>(g.instance->getNode(i))) return n;
  return nullptr;
}

// A graph of one node of class under label "n", a source probe wired to its inputs and a probe
// hearing its outputs under the outputs' own names.
KtEventGraphBuilder oneNode(const char* className, std::vector<std::string> inputs, std::vector<std::string> outputs) {
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("n", className);
  b.node("probe", "Probe");
  for (const std::string& in : inputs) b.wire("src", in, "n", in);
  for (const std::string& out : outputs) b.wire("n", out, "probe", out);
  return b;
}

TEST(VisualScriptingSystem, IsTheSixtySeventhSystemAndRegistersTheFourteenNodeClasses) {
  const GameAreaSystemMaker makers[] = {{"VisualScriptingSystem", &VisualScriptingSystem::make}};
  GameAreaSystems::install(makers, 1);
  {
    GameTestWorld world;
    ASSERT_EQ(world.boot(), 0);
    const uint32_t index = gameSystemPosition("VisualScriptingSystem");
    EXPECT_EQ(index + 1, 67u);
    auto* system = dynamic_cast<VisualScriptingSystem*>(world.game->getSystem(index));
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(system->getType()->shortName, "VScriptSys");
    EXPECT_STREQ(system->getType()->fullName, "game::VisualScriptingSystem");
    EXPECT_EQ(system->getAllocator(), world.maps.findPool("UPDATE", "VISUALSCRIPTING"));
    EXPECT_EQ(system->enabled, 0) << "no node yet";
    EXPECT_EQ(world.game->shutdown(), 0);
  }
  GameAreaSystems::install(nullptr, 0);

  KtEventTestRegistry r;
  VisualScriptingSystem system;
  ASSERT_EQ(system.initialiseWith(r.pool), 0);
  const uint32_t before = r.registry.count();
  ASSERT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
  EXPECT_EQ(r.registry.count() - before, VisualScriptingSystem::kNodeClasses);
  for (const char* key : {"KartIDEvent", "KartIDSyncEvent", "AudioGameNode", "KartEventNode", "CrowdEventNode", "RaceNode",
                          "AudioSplitscreenNode", "TriggerRouter", "FinishPositions", "NetSyncEvent", "AudioSequencerNode",
                          "HomingProjectileKillEventNode", "KeyEventNode", "AIShortcutEvent"})
    EXPECT_NE(r.registry.findFactory(key), nullptr) << key << ": a graph names the type by its full short name";
  system.unregisterNodeFactories();
  EXPECT_EQ(r.registry.count(), before);
}

// Nodes join the list as their graphs bind and leave as they go; the system runs only while one is there.
TEST(VisualScriptingSystem, TheNodeListKeepsRegistrationOrderAndSwitchesTheSystem) {
  ScriptFixture t;
  KtEventGraphBuilder a = oneNode("RaceNode", {}, {"OnRaceStart"});
  KtEventGraphBuilder b = oneNode("TriggerRouter", {"inTrigger"}, {"out_0"});
  auto ga = t.graph(a);
  EXPECT_EQ(t.system.enabled, 1);
  auto gb = t.graph(b);
  ASSERT_EQ(t.system.nodeCount(), 2u);
  ga.reset();
  ASSERT_EQ(t.system.nodeCount(), 1u);
  EXPECT_NE(dynamic_cast<game::TriggerRouterNodeComponent*>(t.system.nodeAt(0)), nullptr) << "[B] is left";
  EXPECT_EQ(t.system.enabled, 1);
  gb.reset();
  EXPECT_EQ(t.system.nodeCount(), 0u);
  EXPECT_EQ(t.system.enabled, 0);
  game::KeyEventNode stray;
  KtError::setLast(0);
  EXPECT_EQ(stray.unregisterFromSystem(), 0) << "a node never listed: nothing";
}

// The race flow reaches nodes only between the race's set-up and its tear-down.
TEST(VisualScriptingSystem, TheRaceFlowReachesNodesOnlyWhileARaceIsSetUp) {
  ScriptFixture t;
  KtEventGraphBuilder b = oneNode("RaceNode", {}, {"OnLevelLoaded", "OnRaceStart", "OnRaceRestart", "OnRaceFinish"});
  auto g = t.graph(b);
  auto* node = nodeOf<game::RaceNode>(*g);
  ASSERT_NE(node, nullptr);
  t.post("RACE_FLOW_START");
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_FALSE(node->racing());
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "before onRaceInitialise";
  t.system.onRaceInitialise();
  t.post("RACE_FLOW_ENTER");
  t.post("RACE_FLOW_BEGIN");
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "queued until the graph propagates";
  t.post("RACE_FLOW_START");
  EXPECT_TRUE(node->racing());
  t.post("RACE_FLOW_FINISHED");
  t.post("RACE_FLOW_RESTART");
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnLevelLoaded", "OnRaceStart", "OnRaceFinish", "OnRaceRestart"}));
  t.system.onRaceUninitialise();
  EXPECT_EQ(t.bus.getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 0u);
  KtProbeNode::heard.clear();
  t.post("RACE_FLOW_ENTER");
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_TRUE(KtProbeNode::heard.empty());
}

TEST(VisualScriptingNodes, TheTriggerRouterFiresTheOutputNumberedByItsValue) {
  const struct {
    int32_t value;
    std::vector<std::string> heard;
  } cases[] = {{9, {"out_9"}}, {0, {"out_0"}}, {4, {"out_4"}}, {10, {}}, {-1, {}}};
  ScriptFixture t;
  std::vector<std::string> outs;
  for (int i = 0; i < 10; ++i) outs.push_back("out_" + std::to_string(i));
  KtEventGraphBuilder b = oneNode("TriggerRouter", {"inTrigger"}, outs);
  const int32_t value = b.variable("v", "int", "0");
  b.data("n", "inValue", "v");
  auto g = t.graph(b);
  for (const auto& c : cases) {
    KtProbeNode::heard.clear();
    std::memcpy(g->data(value), &c.value, sizeof(c.value));
    ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "inTrigger")), 0);
    ASSERT_EQ(g->propagate(), 0);
    EXPECT_EQ(KtProbeNode::heard, c.heard) << "inValue " << c.value;
  }
}

// Two local players reach the final lap: one output; a restart allows one more; a remote player's
// final lap, or one before the start, fires nothing.
TEST(VisualScriptingNodes, TheRaceNodeFiresOnFinalLapOncePerRaceForALocalPlayer) {
  ScriptFixture t;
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
  t.finalLap(&c);
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a remote player";
  t.finalLap(&a);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnFinalLap"})) << "propagated at once";
  t.finalLap(&b);
  EXPECT_EQ(KtProbeNode::heard.size(), 1u) << "once per race";
  t.post("RACE_FLOW_RESTART");
  t.finalLap(&b);
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"OnFinalLap", "OnFinalLap"}));
  t.system.lapCount = 0;
  t.post("RACE_FLOW_RESTART");
  t.finalLap(&a);
  EXPECT_EQ(KtProbeNode::heard.size(), 2u) << "a race without laps";
  t.system.onRaceUninitialise();
}

TEST(VisualScriptingNodes, FinishPositionsGivesTheBestLocalPlaceOnlyOnceTheRaceHasFinished) {
  ScriptFixture t;
  Player local, remote;
  remote.remote = 1;
  Entrant third, first, remoteWinner;
  third.player = &local, first.player = &local, remoteWinner.player = &remote;
  third.score.position = 3, first.score.position = 1, remoteWinner.score.position = 0;
  for (Entrant* e : {&third, &first, &remoteWinner}) EntrantIterator::add(e);
  KtEventGraphBuilder b = oneNode("FinishPositions", {"inTrigger"}, {"outTrigger"});
  const int32_t rank = b.variable("rank", "int", "-7");
  b.data("n", "outPlayerRank", "rank");
  auto g = t.graph(b);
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

TEST(VisualScriptingNodes, TheKartEventNodeFiresOutEvenWithoutAKartIndex) {
  ScriptFixture t;
  KtEventGraphBuilder b = oneNode("KartEventNode", {"In"}, {"Out"});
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

// Devices of one process: each has its messaging, its system (current while its graphs bind) and
// a graph whose fired outputs the probe hears under the device's name.
struct Device {
  Device(LoopbackNetworkHub& hub, uint32_t peer, KtEventTestRegistry& r, const char* name)
      : messaging(&hub, peer), name(name), registry(r) {
    NetworkMessaging::install(&messaging);
    EXPECT_EQ(system.initialiseWith(r.pool), 0);
  }
  ~Device() {
    graph.reset();
    (void)system.shutdown();
  }
  void bind(KtEventGraphBuilder& b) {
    system.makeCurrent();
    graph = std::make_unique<KtTestEventGraph>(b, &registry.registry, registry.manager);
    EXPECT_EQ(graph->code, 0);
  }
  NetworkMessaging messaging;
  const char* name;
  KtEventTestRegistry& registry;
  VisualScriptingSystem system;
  std::unique_ptr<KtTestEventGraph> graph;
};

struct Session {
  explicit Session(uint32_t clients) {
    EXPECT_EQ(system.initialiseWith(r.pool), 0);
    EXPECT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
    devices.push_back(std::make_unique<Device>(hub, 1, r, "host"));
    for (uint32_t i = 0; i < clients; ++i) devices.push_back(std::make_unique<Device>(hub, 2 + i, r, i == 0 ? "client1" : "client2"));
  }
  ~Session() {
    devices.clear();
    system.unregisterNodeFactories();
    NetworkMessaging::install(nullptr);
  }
  // As device d: fire the source's output, then deliver everything and propagate every graph.
  void trigger(uint32_t d, KtEventGraphBuilder& b, const char* input) {
    NetworkMessaging::install(&devices[d]->messaging);
    ASSERT_EQ(devices[d]->graph->instance->getContext().fireOutput(b.outputId("src", input)), 0);
    ASSERT_EQ(devices[d]->graph->propagate(), 0);
    settle();
  }
  void settle() {
    hub.pump();
    for (auto& d : devices) {
      NetworkMessaging::install(&d->messaging);
      ASSERT_EQ(d->graph->propagate(), 0);
    }
  }
  KtEventTestRegistry r;
  VisualScriptingSystem system;  // the node classes' owner
  LoopbackNetworkHub hub{1};
  std::vector<std::unique_ptr<Device>> devices;
};

// The graph of device d: a NetSync node with NetID id whose "Fired" reaches the probe as d's name.
KtEventGraphBuilder netSyncGraph(const char* deviceName, const char* id) {
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("n", "NetSyncEvent");
  b.node("probe", "Probe");
  b.variable("id", "int", id);
  b.data("n", "NetID", "id");
  b.wire("src", "Trigger", "n", "Trigger");
  b.wire("n", "Fired", "probe", deviceName);
  return b;
}

TEST(VisualScriptingNodes, ANetSyncTriggerFiresOnEveryDeviceHoldingItsNetIdOnlyFromTheHost) {
  Session s(2);
  std::vector<KtEventGraphBuilder> graphs = {netSyncGraph("host", "42"), netSyncGraph("client1", "42"), netSyncGraph("client2", "7")};
  for (uint32_t d = 0; d < 3; ++d) s.devices[d]->bind(graphs[d]);
  s.trigger(1, graphs[1], "Trigger");
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a client's trigger fires nothing anywhere";
  s.trigger(0, graphs[0], "Trigger");
  std::sort(KtProbeNode::heard.begin(), KtProbeNode::heard.end());
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"client1", "host"})) << "the same NetID on host and client";
}

TEST(VisualScriptingNodes, ANetSyncTriggerWithoutASessionFiresLocally) {
  ScriptFixture t;
  NetworkMessaging alone;
  NetworkMessaging::install(&alone);
  ASSERT_EQ(t.system.netHandler()->registerHandlers(alone.router()), 0);
  KtEventGraphBuilder b = netSyncGraph("here", "5");
  auto g = t.graph(b);
  ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "Trigger")), 0);
  ASSERT_EQ(g->propagate(), 0);
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"here"}));
  t.system.netHandler()->unregisterHandlers();
  NetworkMessaging::install(nullptr);
}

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

std::vector<game::KartIDSyncEventNode*> syncNodesOf(KtTestEventGraph& g) {
  std::vector<game::KartIDSyncEventNode*> nodes;
  for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
    if (auto* n = dynamic_cast<game::KartIDSyncEventNode*>(g.instance->getNode(i))) nodes.push_back(n);
  return nodes;
}

// Every device derives the same key for the same node of the same graph, so the host's kart index
// (message 106) reaches the client's node; the graph's other sync node holds another key.
TEST(VisualScriptingNodes, TheKartIdSyncNodesOfOneGraphShareAKeyAcrossDevices) {
  Session s(1);
  // one graph asset, loaded by both devices
  KtEventGraphBuilder host = kartSyncGraph("any"), client = kartSyncGraph("any");
  s.devices[0]->bind(host);
  s.devices[1]->bind(client);
  const std::vector<game::KartIDSyncEventNode*> hostNodes = syncNodesOf(*s.devices[0]->graph);
  const std::vector<game::KartIDSyncEventNode*> clientNodes = syncNodesOf(*s.devices[1]->graph);
  ASSERT_EQ(hostNodes.size(), 2u);
  ASSERT_EQ(clientNodes.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_NE(hostNodes[i]->netKey, game::VisualScriptingSystemNode::kNoKey);
    EXPECT_EQ(hostNodes[i]->netKey, clientNodes[i]->netKey);
  }
  EXPECT_NE(clientNodes[0]->netKey, clientNodes[1]->netKey);
  EXPECT_EQ(s.devices[1]->system.netHandler()->keyedCount(), 2u);
  NetworkMessaging::install(&s.devices[0]->messaging);
  hostNodes[0]->applyKartIndex(3, true);
  s.settle();
  ASSERT_EQ(KtProbeNode::heard.size(), 2u) << "IsKart on the host and on the client";
  EXPECT_EQ(KtProbeNode::heard[0], KtProbeNode::heard[1]) << "from the same node of the graph";
  EXPECT_EQ(clientNodes[0]->syncedKartIndex(), 3);
  EXPECT_EQ(clientNodes[1]->syncedKartIndex(), -1);
  KtProbeNode::heard.clear();
  NetworkMessaging::install(&s.devices[1]->messaging);
  clientNodes[1]->applyKartIndex(5, false);
  s.settle();
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a client for a kart driven elsewhere fires nothing";
  EXPECT_EQ(hostNodes[1]->syncedKartIndex(), -1);
}

// Peers' faults in category 19: each is dropped with a log line and changes nothing.
TEST(VisualScriptingNodes, BadScriptMessagesFromPeersAreDroppedWithALogLine) {
  Session s(1);
  KtEventGraphBuilder client = kartSyncGraph("client1");
  s.devices[1]->bind(client);
  game::KartIDSyncEventNode* node = syncNodesOf(*s.devices[1]->graph).at(0);
  KartIDSyncMessage kart255;
  kart255.kartIndex = 255;
  kart255.nodeKey = node->netKey;
  KartIDSyncMessage unknown;
  unknown.kartIndex = 2;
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
    KtCaptureLog log;
    s.devices[1]->system.netHandler()->onMessage(NetworkMessage{c.id, 1, c.payload});
    EXPECT_EQ(node->syncedKartIndex(), -1) << c.what;
    EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
  }
}
} // namespace

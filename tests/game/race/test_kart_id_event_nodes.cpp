// The race scripts' kart nodes in small event graphs, with the program's table of node classes
// installed: the fourteen classes, a kart's race position, and the kart index the host agrees
// across devices of one process (a loopback session, one device the host).
#include "framework/network/net_field_schema.h"
#include "game/ui/visual_scripting_test_parts.h"
#include "race/scripting/kart_id_event_nodes.h"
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
  // The table and its length come from one call, which fills count through its reference, so the
  // pair handed on belongs together. Installing is a static call: it changes what later systems
  // see, not one system object.
  InstalledNodeClasses() {
    uint32_t count = 0;
    const game::VisualScriptingNodeClass* classes = game::scriptNodeClasses(count);
    VisualScriptingSystem::installNodeClasses(classes, count);
  }
  // Null with a count of 0 takes the table out again, so a test that follows does not inherit it.
  ~InstalledNodeClasses() { VisualScriptingSystem::installNodeClasses(nullptr, 0); }
};

// Bases are constructed in the order listed and destroyed in reverse. InstalledNodeClasses
// therefore has to stay first: swapped, the script system would be set up before the table was
// there.
struct KartScriptFixture : InstalledNodeClasses, ScriptFixture {};

// The base order matters here for the same reason as in KartScriptFixture. With clients = 1 the
// session has two devices: devices[0] is the host and devices[1] the client.
struct KartSession : InstalledNodeClasses, Session {
  explicit KartSession(uint32_t clients) : Session(clients) {}
};

TEST(KartScriptNodes, TheProgramsTableCompletesTheFourteenNodeClasses) {
  InstalledNodeClasses installed;
  KtEventTestRegistry r;
  VisualScriptingSystem system;
  ASSERT_EQ(system.initialiseWith(r.pool), 0);
  // Taken after initialiseWith and just before registration, so the difference checked below is
  // what registerNodeFactories added, whatever the registry held already.
  const uint32_t before = r.registry.count();
  ASSERT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
  EXPECT_EQ(r.registry.count() - before, VisualScriptingSystem::kNodeClasses);
  for (const char* key : {"KartIDEvent", "KartIDSyncEvent", "AudioGameNode", "KartEventNode", "CrowdEventNode", "RaceNode",
                          "AudioSplitscreenNode", "TriggerRouter", "FinishPositions", "NetSyncEvent", "AudioSequencerNode",
                          "HomingProjectileKillEventNode", "KeyEventNode", "AIShortcutEvent"})
    EXPECT_NE(r.registry.findFactory(key), nullptr) << key << ": a graph names the type by its full short name";
  // Unregistering has to bring the count back to exactly its earlier value, which shows that no
  // factory outlives its system in the registry.
  system.unregisterNodeFactories();
  EXPECT_EQ(r.registry.count(), before);
}
TEST(KartScriptNodes, TheKartEventNodeFiresOutEvenWithoutAKartIndex) {
  KartScriptFixture t;
  KtEventGraphBuilder b = oneNode("KartEventNode", {"In"}, {"Out"});
  // The start value 7 is neither 0 nor -1, so a node that wrote a default position would be caught
  // by the comparison at the end.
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

// Both sync nodes have their IsKart wired to the probe under different labels, so the heard list
// tells which one fired. Node n alone has a KartIndex variable and a trigger wire.
KtEventGraphBuilder kartSyncGraph(const std::string& deviceName) {
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("first", "KartIDSyncEvent");
  b.node("n", "KartIDSyncEvent");
  b.node("probe", "Probe");
  b.variable("kart", "int", "-1");
  b.data("n", "KartIndex", "kart");
  b.wire("src", "GetKartIndex", "n", "GetKartIndex");
  // The device name is part of the label. Two graphs built with the same name produce equal
  // strings, which is what lets a test compare the host's entry with the client's.
  b.wire("n", "IsKart", "probe", deviceName + " n");
  b.wire("first", "IsKart", "probe", deviceName + " first");
  return b;
}

// Returns the sync nodes in the graph's index order; the cast skips the probes. A graph without an
// instance gives an empty list. The pointers are borrowed from the graph and must not be used
// after it is gone.
std::vector<game::KartIDSyncEventNode*> syncNodesOf(KtTestEventGraph& g) {
  std::vector<game::KartIDSyncEventNode*> nodes;
  for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
    if (auto* n = dynamic_cast<game::KartIDSyncEventNode*>(g.instance->getNode(i))) nodes.push_back(n);
  return nodes;
}

// Every device derives the same key for the same node of the same graph, so the host's kart index
// (message 106) reaches the client's node; the graph's other sync node holds another key.
TEST(KartScriptNodes, TheKartIdSyncNodesOfOneGraphShareAKeyAcrossDevices) {
  KartSession s(1);
  // one graph asset, loaded by both devices
  KtEventGraphBuilder host = kartSyncGraph("any"), client = kartSyncGraph("any");
  s.devices[0]->bind(host);
  s.devices[1]->bind(client);
  const std::vector<game::KartIDSyncEventNode*> hostNodes = syncNodesOf(*s.devices[0]->graph);
  const std::vector<game::KartIDSyncEventNode*> clientNodes = syncNodesOf(*s.devices[1]->graph);
  ASSERT_EQ(hostNodes.size(), 2u);
  ASSERT_EQ(clientNodes.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    // Checked before the comparison because two nodes that both lacked a key would also compare
    // equal.
    EXPECT_NE(hostNodes[i]->netKey, game::VisualScriptingSystemNode::kNoKey);
    EXPECT_EQ(hostNodes[i]->netKey, clientNodes[i]->netKey);
  }
  EXPECT_NE(clientNodes[0]->netKey, clientNodes[1]->netKey);
  // Two keyed nodes out of the graph's four: the sync nodes count and the probes do not.
  EXPECT_EQ(s.devices[1]->system.netHandler()->keyedCount(), 2u);
  // Both devices live in one process, so install chooses whose messaging is current. It has to
  // name the acting device before applyKartIndex is called on one of its nodes.
  NetworkMessaging::install(&s.devices[0]->messaging);
  hostNodes[0]->applyKartIndex(3, true);
  s.settle();
  // An ASSERT, since the next line indexes both entries. The heard list is shared by the two
  // devices, so one firing on each side makes two.
  ASSERT_EQ(KtProbeNode::heard.size(), 2u) << "IsKart on the host and on the client";
  EXPECT_EQ(KtProbeNode::heard[0], KtProbeNode::heard[1]) << "from the same node of the graph";
  EXPECT_EQ(clientNodes[0]->syncedKartIndex(), 3);
  EXPECT_EQ(clientNodes[1]->syncedKartIndex(), -1);
  // Drops the two entries of the host's round, so that the empty check below speaks for the
  // client's call alone.
  KtProbeNode::heard.clear();
  NetworkMessaging::install(&s.devices[1]->messaging);
  clientNodes[1]->applyKartIndex(5, false);
  s.settle();
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a client for a kart driven elsewhere fires nothing";
  EXPECT_EQ(hostNodes[1]->syncedKartIndex(), -1);
}

// Peers' faults in category 19: each is dropped with a log line and changes nothing.
TEST(KartScriptNodes, BadScriptMessagesFromPeersAreDroppedWithALogLine) {
  KartSession s(1);
  KtEventGraphBuilder client = kartSyncGraph("client1");
  s.devices[1]->bind(client);
  game::KartIDSyncEventNode* node = syncNodesOf(*s.devices[1]->graph).at(0);
  KartIDSyncMessage kart255;
  kart255.kartIndex = 255;
  // The key is a valid one, leaving the index 255 as the message's single fault.
  kart255.nodeKey = node->netKey;
  KartIDSyncMessage unknown;
  unknown.kartIndex = 2;
  // Flipping one bit guarantees a key other than this node's own, while kart index 2 is kept
  // ordinary, so the key is what gets the message refused.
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
    // A fresh capture for each case: the line expected of one message cannot be supplied by an
    // earlier one.
    KtCaptureLog log;
    s.devices[1]->system.netHandler()->onMessage(NetworkMessage{c.id, 1, c.payload});
    // The node has to keep -1 after each message; had the first two been applied to it, it would
    // hold 255 or 2.
    EXPECT_EQ(node->syncedKartIndex(), -1) << c.what;
    EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
  }
}
} // namespace

// The visual scripting system and its own nodes in small event graphs: the node list and the
// system's switch, each node's outputs, and networked triggers across devices of one process (a
// loopback session, one device the host).
#include "framework/game_area_systems.h"
#include "framework/game_module_systems.h"
#include "framework/player.h"
#include "game/framework/game_test_world.h"
#include "game/ui/visual_scripting_test_parts.h"
#include "ui/scripting/script_flow_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
TEST(VisualScriptingSystem, IsTheSixtySeventhSystemAndRegistersItsThreeNodeClasses) {
  const GameAreaSystemMaker makers[] = {{"VisualScriptingSystem", &VisualScriptingSystem::make}};
  GameAreaSystems::install(makers, 1);
  {
    // The inner block destroys the world before the maker table is cleared.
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
  // This half needs no game world: the system is handed its pool directly and fills a registry of
  // the test's own, so registration is checked apart from boot.
  VisualScriptingSystem system;
  ASSERT_EQ(system.initialiseWith(r.pool), 0);
  // The classes are counted as a difference, so whatever the registry already holds doesn't
  // matter. Unregistering must bring it back to exactly this count.
  const uint32_t before = r.registry.count();
  ASSERT_EQ(system.registerNodeFactories(r.registry, nullptr), 0);
  EXPECT_EQ(r.registry.count() - before, VisualScriptingSystem::kOwnNodeClasses) << "no classes of the areas above installed";
  for (const char* key : {"TriggerRouter", "NetSyncEvent", "KeyEventNode"})
    EXPECT_NE(r.registry.findFactory(key), nullptr) << key << ": a graph names the type by its full short name";
  system.unregisterNodeFactories();
  EXPECT_EQ(r.registry.count(), before);
}

// Nodes join the list as their graphs bind and leave as they go; the system runs only while one is there.
TEST(VisualScriptingSystem, TheNodeListKeepsRegistrationOrderAndSwitchesTheSystem) {
  ScriptFixture t;
  KtEventGraphBuilder a = oneNode("KeyEventNode", {"RespawnKey"}, {});
  KtEventGraphBuilder b = oneNode("TriggerRouter", {"inTrigger"}, {"out_0"});
  auto ga = t.graph(a);
  EXPECT_EQ(t.system.enabled, 1);
  auto gb = t.graph(b);
  ASSERT_EQ(t.system.nodeCount(), 2u);
  // Releasing a graph takes its node off the list. The later node moves down to position 0, and
  // the system stays enabled until the second graph goes too.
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

TEST(VisualScriptingNodes, TheTriggerRouterFiresTheOutputNumberedByItsValue) {
  const struct {
    // The router is given ten outputs, out_0 to out_9. The values 10 and -1 lie just outside on
    // either side and must fire nothing, neither wrapping round nor being held to the nearest
    // output.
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
    // The heard list is shared by the probes and outlives a case, so names from the last value
    // would otherwise be counted again.
    KtProbeNode::heard.clear();
    // The number kept from b.variable locates v in the bound graph's data. Writing there changes
    // inValue without binding again, so one graph serves each case.
    std::memcpy(g->data(value), &c.value, sizeof(c.value));
    ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "inTrigger")), 0);
    ASSERT_EQ(g->propagate(), 0);
    EXPECT_EQ(KtProbeNode::heard, c.heard) << "inValue " << c.value;
  }
}

// The graph of device d: a NetSync node with NetID id whose "Fired" reaches the probe as d's name.
KtEventGraphBuilder netSyncGraph(const char* deviceName, const char* id) {
  // The trigger goes from src through n to the probe. The probe's input is named after the device,
  // so an entry in the heard list tells which device's node fired.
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
  // Device 0 is the host, and devices 1 and 2 are its two clients. Only client2 has another NetID,
  // 7 instead of 42, so it must stay silent even when the host triggers.
  Session s(2);
  std::vector<KtEventGraphBuilder> graphs = {netSyncGraph("host", "42"), netSyncGraph("client1", "42"), netSyncGraph("client2", "7")};
  for (uint32_t d = 0; d < 3; ++d) s.devices[d]->bind(graphs[d]);
  // The client's own node must stay silent as well, although its NetID matches.
  s.trigger(1, graphs[1], "Trigger");
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "a client's trigger fires nothing anywhere";
  s.trigger(0, graphs[0], "Trigger");
  // The order in which devices fire isn't under test, so the names are sorted before they are
  // compared.
  std::sort(KtProbeNode::heard.begin(), KtProbeNode::heard.end());
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"client1", "host"})) << "the same NetID on host and client";
}

TEST(VisualScriptingNodes, ANetSyncTriggerWithoutASessionFiresLocally) {
  ScriptFixture t;
  // This messaging object belongs to no session. The node still depends on it, so it is installed
  // and the system's handler registered with its router before the trigger is fired.
  NetworkMessaging alone;
  NetworkMessaging::install(&alone);
  ASSERT_EQ(t.system.netHandler()->registerHandlers(alone.router()), 0);
  KtEventGraphBuilder b = netSyncGraph("here", "5");
  auto g = t.graph(b);
  ASSERT_EQ(g->instance->getContext().fireOutput(b.outputId("src", "Trigger")), 0);
  ASSERT_EQ(g->propagate(), 0);
  // The graph gets a second pass before the probe is read, where the router test makes do with
  // one.
  ASSERT_EQ(g->propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"here"}));
  // The fixture was declared before the messaging object and so outlives it. The handler must
  // leave the router, and the installed pointer be reset, before that object goes out of scope.
  t.system.netHandler()->unregisterHandlers();
  NetworkMessaging::install(nullptr);
}

} // namespace

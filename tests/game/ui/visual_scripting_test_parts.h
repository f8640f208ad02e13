// The visual scripting tests' parts: a system with every registered node class over a test
// registry, graphs of one node, and devices of one process on a loopback session.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "logic/events/kt_event_test_nodes.h"
#include "ui/scripting/visual_scripting_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class Entrant;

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
inline N* nodeOf(KtTestEventGraph& g) {
  for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
    if (auto* n = dynamic_cast<N*>(g.instance->getNode(i))) return n;
  return nullptr;
}

// A graph of one node of class under label "n", a source probe wired to its inputs and a probe
// hearing its outputs under the outputs' own names.
inline KtEventGraphBuilder oneNode(const char* className, std::vector<std::string> inputs, std::vector<std::string> outputs) {
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("n", className);
  b.node("probe", "Probe");
  for (const std::string& in : inputs) b.wire("src", in, "n", in);
  for (const std::string& out : outputs) b.wire("n", out, "probe", out);
  return b;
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


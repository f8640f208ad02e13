// The input nodes in a graph: what AssignInput and UnAssignInput ask of the module for each
// wiring of their data ports, the preset taken from the node's values, and the factories with
// the debug-input list.
#include "logic/input/kt_input_event_nodes.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "logic/input/kt_input_node_target.h"
#include "support/kt_capture_log.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Stands in for the input module and turns each request into one line of text, so comparing the
// list checks the number of requests as well as their arguments.
class RecordingTarget : public KtInputNodeTarget {
public:
  KtErrorCode assignInputById(int32_t player, const KtWorldObjectId& id, const char* preset, int32_t device) override {
    calls.push_back("assign " + std::to_string(player) + " " + std::to_string(firstByte(id)) + " " + preset + " " +
                    std::to_string(device));
    return KtErr::kNotFound;  // a failure does not stop the node's output
  }
  KtErrorCode unAssignInputById(int32_t player, const KtWorldObjectId& id) override {
    calls.push_back("unassign " + std::to_string(player) + " " + std::to_string(firstByte(id)));
    return 0;
  }
  // Reads the first byte of the id's storage; the graph writes 42 there, which is why the expected
  // lines name object 42.
  static int firstByte(const KtWorldObjectId& id) { return *reinterpret_cast<const uint8_t*>(&id); }
  std::vector<std::string> calls;
};

// One node in a graph: output word 0 starts the node's input 0; the node's "Out" (word 2)
// reaches input 1, which counts. Data block: PlayerID at 0, DeviceID at 4, Instance at 8.
class Graph {
public:
  Graph(const char* input, const std::vector<std::string>& dataPorts, const char* preset) {
    std::vector<uint32_t> names, ids;
    const std::pair<const char*, int32_t> offsets[] = {{"PlayerID", 0}, {"DeviceID", 4}, {"Instance", 8}};
    // Names and offsets are pushed together so that the two lists stay parallel. A port that is
    // not wanted is missing from both, although its value is still written to the data block, so a
    // node that ignored the wiring would be noticed.
    for (const auto& [name, offset] : offsets)
      for (const std::string& wanted : dataPorts)
        if (wanted == name) {
          names.push_back(w.text(name));
          ids.push_back(w.int32(offset));
        }
    std::vector<KtValuePackageWriter::Entry> entries = {
        {"inputnames", w.textList({input})}, {"inputids", w.list({w.int32(0)})},
        {"outputnames", w.textList({"Out"})}, {"outputids", w.list({w.int32(2)})},
        {"datanames", w.list(names)},       {"dataids", w.list(ids)}};
    // A null preset leaves the whole values entry out, while an empty string writes the name with
    // no text. The assign test expects Preset1 for both.
    if (preset != nullptr) entries.emplace_back("values", w.dict({{"PresetName", w.text(preset)}}));
    image = w.finish(w.dict(entries));
    EXPECT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
    EXPECT_EQ(KtValuePackage::getIdSection(package.root(), node), 0);
    EXPECT_EQ(context.initialise(kTable, 2), 0);
    // Input 1 belongs to no node; this handler takes its place and counts what arrives from "Out".
    context.setHandler(1, KtEventInputHandler::fromMember(this, &Graph::onOut));
    const int32_t player = 1, device = 3;
    std::memcpy(data, &player, 4);
    std::memcpy(data + 4, &device, 4);
    data[8] = 42;
  }
  // Must run before signal, since binding is what attaches the node to this graph's context and
  // data block.
  void bind(KtEventNode& n) {
    KtEventNodeSetup setup(&package, node, &context, data, sizeof(data));
    ASSERT_EQ(n.bind(setup), 0);
  }
  // Signals the node once; whether "Out" fired.
  bool signal() {
    // Counting from zero lets one graph be signalled repeatedly, and comparing with exactly 1 also
    // rejects an output that fires twice.
    outs = 0;
    EXPECT_EQ(context.fireOutput(0), 0);
    EXPECT_EQ(context.propagate(), 0);
    return outs == 1;
  }

private:
  // Each output is a count followed by that many input indices: word 0 holds 1 and then input 0,
  // word 2 holds 1 and then input 1.
  static constexpr uint32_t kTable[4] = {1, 0, 1, 1};
  void onOut(KtEventSignalContext*, uint32_t) { ++outs; }

  KtValuePackageWriter w;
  std::vector<uint8_t> image;
  KtValuePackage package;
  KtValuePackageSection node;
  alignas(16) uint8_t data[32] = {};
  KtEventSignalContext context{&KtMemorySystem::getDefault()};
  int outs = 0;
};

TEST(InputEventNodes, AssignAsksOnlyWithAllItsDataConnected) {
  struct Case {
    std::vector<std::string> ports;
    const char* preset;
    const char* call;  // null: nothing asked and no output
  };
  // The first three cases differ only in the preset. The last three each lack one port, and then
  // the node must neither ask the target nor fire its output.
  const Case cases[] = {
      {{"PlayerID", "DeviceID", "Instance"}, "Preset3", "assign 1 42 Preset3 3"},
      {{"PlayerID", "DeviceID", "Instance"}, nullptr, "assign 1 42 Preset1 3"},
      {{"PlayerID", "DeviceID", "Instance"}, "", "assign 1 42 Preset1 3"},
      {{"PlayerID", "Instance"}, "Preset3", nullptr},
      {{"DeviceID", "Instance"}, nullptr, nullptr},
      {{"PlayerID", "DeviceID"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Target and graph are declared before the node, so both outlive it, and a new target for each
    // case starts with no calls recorded.
    RecordingTarget target;
    Graph graph("Assign", c.ports, c.preset);
    KtAssignInputNode node(&target);
    graph.bind(node);
    // The target answers kNotFound to every assignment, so an output here also shows that the node
    // fires whatever the answer was.
    EXPECT_EQ(graph.signal(), c.call != nullptr) << (c.call != nullptr ? c.call : "unconnected");
    EXPECT_EQ(target.calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

TEST(InputEventNodes, UnAssignNeedsPlayerAndInstance) {
  // No DeviceID is wired in either case: unassigning needs only the player and the instance, and
  // without the player nothing is asked.
  for (const auto& ports : {std::vector<std::string>{"PlayerID", "Instance"}, std::vector<std::string>{"Instance"}}) {
    RecordingTarget target;
    Graph graph("UnAssign", ports, nullptr);
    KtUnAssignInputNode node(&target);
    graph.bind(node);
    const bool complete = ports.size() == 2;
    EXPECT_EQ(graph.signal(), complete);
    EXPECT_EQ(target.calls, complete ? std::vector<std::string>{"unassign 1 42"} : std::vector<std::string>{});
  }
}

TEST(InputEventNodes, FactoriesRegisterTogetherAndDebugNodesAreListed) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  RecordingTarget target;
  KtEventNodeRegistry registry(pool);
  {
    // Lives in an inner scope while the registry lives outside it, so the count of 0 after the
    // scope shows that the destructor unregisters the factories.
    KtInputEventNodes nodes(pool, &target);
    ASSERT_EQ(nodes.registerFactories(registry, pool), 0);
    EXPECT_EQ(registry.count(), 3u);
    KtEventNodeFactory* assign = registry.findFactory("AssignInput");
    ASSERT_NE(assign, nullptr);
    KtEventNode* made = assign->createNode(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getType(), "AssignInput");
    EXPECT_EQ(assign->destroyNode(made), 0);

    KtEventNodeFactory* debug = registry.findFactory("DebugInput");
    ASSERT_NE(debug, nullptr);
    KtEventNode* a = debug->createNode(nullptr);
    KtEventNode* b = debug->createNode(nullptr);
    EXPECT_EQ(nodes.getDebugNodeCount(), 2u);
    EXPECT_EQ(debug->destroyNode(a), 0);
    EXPECT_EQ(nodes.getDebugNodeCount(), 1u);
    KtCaptureLog log;
    KtDebugInputNode stray;
    // Comes from the same pool but not from the factory, so only the list of debug nodes can tell
    // it apart. The refusal must leave b listed, which the next destroyNode confirms.
    auto* strayCopy = ktPoolNew<KtDebugInputNode>(pool);
    EXPECT_EQ(debug->destroyNode(strayCopy), KtErr::kNotFound) << "a node the list never had";
    EXPECT_EQ(debug->destroyNode(b), 0);
    EXPECT_EQ(nodes.getDebugNodeCount(), 0u);
    (void)stray;
  }
  EXPECT_EQ(registry.count(), 0u) << "the factories leave with their owner";

  // Occupies one of the three names beforehand, so registerFactories meets a duplicate. The count
  // of 1 afterwards is this factory alone.
  KtEventNodeFactoryOf<KtDebugInputNode> taken("UnAssignInput");
  ASSERT_EQ(registry.registerFactory(&taken, pool), 0);
  KtInputEventNodes nodes(pool, &target);
  KtCaptureLog log;
  EXPECT_EQ(nodes.registerFactories(registry, pool), KtErr::kAlreadyExists);
  EXPECT_EQ(registry.count(), 1u) << "the ones registered before the refusal are taken back";
  // The registry was declared first and is destroyed last, so without this it would outlive a
  // factory it still points to.
  registry.unregisterFactory(&taken);
}
} // namespace

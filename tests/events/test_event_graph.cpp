// Event-graph templates checked and built into live graphs.
#include "events/kt_event_graph.h"

#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// On graph start fires "Out" and writes its start count to data "Count".
class StartNode : public KtEventNode {
public:
  // Static, since the graph makes its nodes itself and the tests hold no pointer to one. SetUp
  // zeroes it, so starts from an earlier test do not count.
  static inline int starts = 0;
  const char* getType() const override { return "Start"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override {
    // A port the record lacks gives output id -1 or a null data pointer. The start handler copes
    // with both, because firing -1 queues nothing, so a node with no ports can still start.
    m_out = setup.findOutputId(KtHash::djb2("Out"));
    m_count = setup.findData<int32_t>(KtHash::djb2("Count"));
    return 0;
  }
  void onGraphStart(KtEventSignalContext* context) override {
    ++starts;
    // Adds to the variable instead of setting it, so a restart that kept old data would show: a
    // start value of 10 gives 11 after a reset, but 12 without one.
    if (m_count != nullptr) *m_count += 1;
    (void)context->fireOutput(m_out);
  }

private:
  int32_t m_out = -1;
  int32_t* m_count = nullptr;
};

class SinkNode : public KtEventNode {
public:
  static inline int hits = 0;
  const char* getType() const override { return "Sink"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override {
    (void)setup.bindInput(KtHash::djb2("In"), KtEventInputHandler::fromMember(this, &SinkNode::onIn));
    return 0;
  }
  void onIn(KtEventSignalContext*, uint32_t) { ++hits; }
};

// A node whose bind fails when asked to.
class FailingNode : public KtEventNode {
public:
  static inline bool failBind = false;
  const char* getType() const override { return "Failing"; }
  // The flag is static because the factory builds the node, which leaves the test no instance to
  // configure.
  KtErrorCode bind(KtEventNodeSetup&) override { return failBind ? KtErr::kInvalid : 0; }
};

// A factory that counts what it is told, and may refuse a node it made.
template <class N>
class CountingFactory : public KtEventNodeFactoryOf<N> {
public:
  using KtEventNodeFactoryOf<N>::KtEventNodeFactoryOf;
  // Counts before it refuses, so a refused node is still in created.
  KtErrorCode onNodeCreated(KtEventNode*) override {
    ++created;
    return refuse ? KtErr::kMissingObject : 0;
  }
  KtErrorCode onNodeDestroyed(KtEventNode*) override {
    ++destroyed;
    return 0;
  }
  int created = 0, destroyed = 0;
  bool refuse = false;
};

using Ports = std::vector<std::pair<std::string, int32_t>>;

// Collects the parts of a graph asset and joins them in finish(). The writer returns a uint32_t
// for each value, and lists and dicts are made from those, so children must be written before
// their container.
struct GraphImage {
  KtValuePackageWriter w;
  std::vector<uint32_t> varIds, varValues, varTypes;
  std::vector<std::pair<std::string, std::vector<uint32_t>>> factories;
  std::vector<uint32_t> table;
  std::vector<uint8_t> bytes;

  uint32_t node(const Ports& inputs, const Ports& outputs, const Ports& data) {
    // Splits the ports into two parallel lists: entry i of the names belongs to entry i of the
    // ids, so {{"Out", 0}} becomes names ["Out"] and ids [0].
    auto tables = [&](const Ports& ports, uint32_t& names, uint32_t& ids) {
      std::vector<uint32_t> n, i;
      for (const auto& [name, id] : ports) {
        n.push_back(w.text(name));
        i.push_back(w.int32(id));
      }
      names = w.list(n);
      ids = w.list(i);
    };
    uint32_t in, inIds, out, outIds, dn, dIds;
    tables(inputs, in, inIds);
    tables(outputs, out, outIds);
    tables(data, dn, dIds);
    return w.dict({{"inputnames", in}, {"inputids", inIds}, {"outputnames", out}, {"outputids", outIds},
                   {"datanames", dn}, {"dataids", dIds}});
  }
  // The value is a word already returned by w, while the type is plain text. Pushing to all three
  // lists keeps them in step; the malformed cases break that by pushing a type alone.
  void variable(int32_t offset, uint32_t value, const char* type) {
    varIds.push_back(w.int32(offset));
    varValues.push_back(value);
    varTypes.push_back(w.text(type));
  }
  // The asset block: package image then the table; its offset is the image size.
  uint32_t finish(uint32_t inputCount, uint32_t dataSize, uint32_t nodeCount) {
    // The node count is a separate argument, not summed from these lists, so a test can make the
    // two disagree.
    std::vector<uint32_t> factoryWords;
    for (const auto& [name, nodes] : factories)
      factoryWords.push_back(w.dict({{"name", w.text(name)}, {"nodes", w.list(nodes)}}));
    uint32_t in = inputCount, ds = dataSize, nc = nodeCount;
    bytes = w.finish(w.dict({{"inputcount", w.value("uint32", &in)},
                             {"datasize", w.value("uint32", &ds)},
                             {"varids", w.list(varIds)},
                             {"varvalues", w.list(varValues)},
                             {"vartypes", w.list(varTypes)},
                             {"nodecount", w.value("uint32", &nc)},
                             {"factories", w.list(factoryWords)}}));
    // Taken before the block grows, so it points at the first table word. With a 200-byte package
    // and the table {1, 0}, the offset is 200 and the block ends at 208.
    const uint32_t offset = uint32_t(bytes.size());
    bytes.resize(offset + 4 * table.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!table.empty()) std::memcpy(bytes.data() + offset, table.data(), 4 * table.size());
    return offset;
  }
};

class EventGraph : public ::testing::Test {
protected:
  void SetUp() override {
    StartNode::starts = 0;
    SinkNode::hits = 0;
    ASSERT_EQ(registry.registerFactory(&startFactory, pool), 0);
    ASSERT_EQ(registry.registerFactory(&sinkFactory, pool), 0);
  }
  KtErrorCode bind(GraphImage& image, uint32_t offset) {
    // The size covers the whole block, table included; the offset tells where the package ends and
    // the table begins.
    return graph.bind(image.bytes.data(), uint32_t(image.bytes.size()), offset, &registry);
  }
  // Members are built in this order, so the pool is set before the registry and the manager take
  // it. They are destroyed in reverse, so the manager goes before the template and the image.
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  GraphImage image;  // outlives the graphs built over it
  KtEventNodeRegistry registry{pool};
  KtEventNodeFactoryOf<StartNode> startFactory{"Start"};
  KtEventNodeFactoryOf<SinkNode> sinkFactory{"Sink"};
  KtEventGraphTemplate graph;
  KtEventGraphManager manager{pool};
};

TEST_F(EventGraph, NoNodesBuildsAContextAndDataAndCallsNothing) {
  image.table = {0};
  const uint32_t offset = image.finish(0, 8, 0);
  ASSERT_EQ(bind(image, offset), 0);
  KtEventGraphInstance* instance = manager.createInstance(&graph);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->getNodeCount(), 0u);
  EXPECT_NE(instance->getData(), nullptr);
  EXPECT_EQ(manager.propagateAll(), 0);
  EXPECT_EQ(manager.destroyInstance(instance), 0);
  // The manager no longer lists the instance, so a second destroy is answered with an error.
  EXPECT_EQ(manager.destroyInstance(instance), KtErr::kNotFound);
}

TEST_F(EventGraph, VariablesTakeTheirBucketsTypes) {
  const float f = 2.5f;
  image.variable(0, image.w.text("hello"), "sstring");
  image.variable(32, image.w.value("float", &f), "float");
  image.table = {0};
  // The string starts at 0 and the float fills bytes 32 to 35. Bytes 36 to 39 belong to no
  // variable, so a write wider than the float would show there.
  const uint32_t offset = image.finish(0, 40, 0);
  ASSERT_EQ(bind(image, offset), 0);
  KtEventGraphInstance* instance = manager.createInstance(&graph);
  ASSERT_NE(instance, nullptr);
  EXPECT_STREQ(reinterpret_cast<const KtStringRef*>(instance->getData())->c_str(), "hello");
  float stored = 0;
  // The data is a plain byte block, so the value is copied out rather than read through a float
  // pointer.
  std::memcpy(&stored, instance->getData() + 32, 4);
  EXPECT_EQ(stored, 2.5f);
  EXPECT_EQ(instance->getData()[36], 0);  // four bytes, no more
}

TEST_F(EventGraph, StartNodesFireIntoTheGraphAndRestartResetsEverything) {
  image.variable(0, image.w.int32(10), "int");
  image.factories = {{"Start", {image.node({}, {{"Out", 0}}, {{"Count", 0}})}},
                     {"Sink", {image.node({{"In", 0}}, {}, {})}}};
  // Output ids are word indexes into this table. Word 0 holds the number of connections, 1, and
  // the word after it names input 0, the sink's "In".
  image.table = {1, 0};
  const uint32_t offset = image.finish(1, 4, 2);
  ASSERT_EQ(bind(image, offset), 0);
  KtEventGraphInstance* instance = manager.createInstance(&graph);
  ASSERT_NE(instance, nullptr);
  int32_t count = 0;
  std::memcpy(&count, instance->getData(), 4);
  // The variable's 10 plus the start node's 1: nodes are started inside createInstance, before any
  // propagation.
  EXPECT_EQ(count, 11);
  EXPECT_EQ(manager.propagateAll(), 0);
  // The start only queued "Out"; the sink is reached when the manager propagates.
  EXPECT_EQ(SinkNode::hits, 1);
  // A queued output is dropped by a restart; the start node fires again on fresh variables.
  ASSERT_EQ(instance->getContext().fireOutput(0), 0);
  EXPECT_EQ(manager.restartAll(), 0);
  std::memcpy(&count, instance->getData(), 4);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(StartNode::starts, 2);
  EXPECT_EQ(manager.propagateAll(), 0);
  // One hit before the restart and one after. Had the output queued by hand survived, this would
  // be 3.
  EXPECT_EQ(SinkNode::hits, 2);
}

TEST_F(EventGraph, AnUnregisteredClassLeavesTheGraphUnbuilt) {
  image.factories = {{"Nowhere", {image.node({}, {}, {})}}};
  image.table = {0};
  const uint32_t offset = image.finish(0, 4, 1);
  // Opened before both calls, because a null instance carries no reason; the scope holds the error
  // code.
  KtErrorScope scope;
  EXPECT_EQ(bind(image, offset), KtErr::kNotFound);
  EXPECT_EQ(manager.createInstance(&graph), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(manager.count(), 0u);
}

// Each case breaks one thing the build would otherwise read or write out of bounds.
TEST_F(EventGraph, MalformedTemplatesAreRefused) {
  struct Case {
    const char* what;
    uint32_t nodeCount, inputCount, dataSize;
    Ports inputs, outputs, data;
    std::vector<uint32_t> table;
    bool extraVarType;
    int32_t varOffset;
  };
  // Each row is valid but for the fault it names. The table {3, 0} promises three inputs and holds
  // one; {1, 4} names input 4 of one. An int at offset 2 of 4 bytes would reach byte 5, while at
  // offset 1 of 8 it fits and fails on alignment.
  const Case cases[] = {
      {"more records than nodecount", 0, 1, 4, {}, {}, {}, {0}, false, 0},
      {"input id not below inputcount", 1, 1, 4, {{"In", 1}}, {}, {}, {0}, false, 0},
      {"output id outside the table", 1, 1, 4, {}, {{"Out", 5}}, {}, {0}, false, 0},
      {"output list runs past the table", 1, 1, 4, {}, {{"Out", 0}}, {}, {3, 0}, false, 0},
      {"connected input not below inputcount", 1, 1, 4, {}, {{"Out", 0}}, {}, {1, 4}, false, 0},
      {"data offset outside datasize", 1, 1, 4, {}, {}, {{"Count", 4}}, {0}, false, 0},
      {"variable lists of unequal length", 1, 1, 4, {}, {}, {}, {0}, true, 0},
      {"variable outside datasize", 1, 1, 4, {}, {}, {}, {0}, false, 2},
      {"variable offset not aligned for its type", 1, 1, 8, {}, {}, {}, {0}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Hides the fixture's image, so variables and factories do not pile up from case to case.
    GraphImage image;
    image.variable(c.varOffset, image.w.int32(1), "int");
    if (c.extraVarType) image.varTypes.push_back(image.w.text("int"));
    image.factories = {{"Sink", {image.node(c.inputs, c.outputs, c.data)}}};
    image.table = c.table;
    const uint32_t offset = image.finish(c.inputCount, c.dataSize, c.nodeCount);
    KtEventGraphTemplate t;
    // All the faults give the same code, so the trace text is what tells a failing case apart.
    EXPECT_EQ(t.bind(image.bytes.data(), uint32_t(image.bytes.size()), offset, &registry), KtErr::kMissingObject);
    EXPECT_EQ(manager.createInstance(&t), nullptr);
  }
}

// Two good nodes, then one that fails: every node its factory saw created is seen destroyed,
// and no other; the graph does not start and is not listed.
TEST_F(EventGraph, ANodeFailingPartWayIsUndoneWithoutItsFactoryHearingOfIt) {
  struct Case {
    const char* what;
    bool failBind, refuse;
    KtErrorCode code;
  };
  const Case cases[] = {{"bind fails", true, false, KtErr::kInvalid}, {"the factory refuses the node", false, true, KtErr::kMissingObject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the registry that points to them, so they are still alive when it is
    // destroyed.
    CountingFactory<StartNode> starts{"Start"};
    CountingFactory<FailingNode> failing{"Failing"};
    KtEventNodeRegistry own{pool};
    ASSERT_EQ(own.registerFactory(&starts, pool), 0);
    ASSERT_EQ(own.registerFactory(&failing, pool), 0);
    FailingNode::failBind = c.failBind;
    failing.refuse = c.refuse;
    GraphImage image;
    // The Start nodes have no ports, so they bind without trouble and are already in place when
    // the third node fails.
    image.factories = {{"Start", {image.node({}, {}, {}), image.node({}, {}, {})}}, {"Failing", {image.node({}, {}, {})}}};
    image.table = {0};
    const uint32_t offset = image.finish(0, 4, 3);
    KtEventGraphTemplate t;
    ASSERT_EQ(t.bind(image.bytes.data(), uint32_t(image.bytes.size()), offset, &own), 0);
    // Opened after the bind has succeeded, so the code it holds comes from createInstance.
    KtErrorScope scope;
    EXPECT_EQ(manager.createInstance(&t), nullptr);
    EXPECT_EQ(scope.code, c.code);
    // Zero although two Start nodes were complete: no node is started until all of them are built.
    EXPECT_EQ(StartNode::starts, 0);
    EXPECT_EQ(manager.count(), 0u);
    EXPECT_EQ(starts.created, 2);
    EXPECT_EQ(starts.destroyed, 2);
    // The failed node is removed without this call, even in the refusing case, where the factory
    // had been told of its creation.
    EXPECT_EQ(failing.destroyed, 0);
    // The flag is shared by all FailingNode objects and would otherwise leak into later tests.
    FailingNode::failBind = false;
  }
}

TEST_F(EventGraph, TableOffsetOutsideTheBlockIsRefused) {
  // No table is set, so the block ends at offset. Eight bytes further lies outside it, and 2 is
  // neither a multiple of four nor past the package.
  const uint32_t offset = image.finish(0, 4, 0);
  EXPECT_EQ(bind(image, offset + 8), KtErr::kMissingObject);
  EXPECT_EQ(bind(image, 2), KtErr::kMissingObject);
}

} // namespace

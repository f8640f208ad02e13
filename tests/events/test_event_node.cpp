// Nodes binding their ports through the set-up record, and the registry of node classes.
#include "events/kt_event_node.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

namespace {

// On "In": remembers data "A", writes 7 to data "B" and fires "Out".
class CopyNode : public KtEventNode {
public:
  const char* getType() const override { return "Copy"; }
  // Keeps whatever ports the record has; the others stay at -1 or null. That lets one class act as
  // a writer with no "A" or as a reader with no "B" or "Out".
  KtErrorCode bind(KtEventNodeSetup& setup) override {
    (void)setup.bindInput(KtHash::djb2("In"), KtEventInputHandler::fromMember(this, &CopyNode::onIn));
    m_out = setup.findOutputId(KtHash::djb2("Out"));
    m_a = setup.findData<int32_t>(KtHash::djb2("A"));
    m_b = setup.findData<int32_t>(KtHash::djb2("B"));
    return 0;
  }
  void onIn(KtEventSignalContext* context, uint32_t) {
    // Read before "B" is written, so a node with both ports on one offset would remember the old
    // value, not its own 7.
    if (m_a != nullptr) seen = *m_a;
    if (m_b != nullptr) *m_b = 7;
    (void)context->fireOutput(m_out);
  }
  // Stays at -100 until a signal arrives with "A" bound, so it cannot be confused with zeroed data
  // or a written 7.
  int32_t seen = -100;

private:
  int32_t m_out = -1;
  int32_t* m_a = nullptr;
  int32_t* m_b = nullptr;
};

// Keeps the bytes, the package bound to them and the root section together for as long as a set-up
// record uses them.
struct NodeImage {
  KtValuePackageWriter w;
  std::vector<uint8_t> image;
  KtValuePackage package;
  KtValuePackageSection node;
  // A node record: inputs, outputs and data ports as name/id pairs.
  void build(const std::vector<std::pair<std::string, int32_t>>& inputs,
             const std::vector<std::pair<std::string, int32_t>>& outputs,
             const std::vector<std::pair<std::string, int32_t>>& data) {
    // Writes names and ids as parallel lists, matched by position, the form in which the set-up
    // record looks ports up.
    auto tables = [&](const std::vector<std::pair<std::string, int32_t>>& ports, uint32_t& names, uint32_t& ids) {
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
    image = w.finish(w.dict({{"inputnames", in}, {"inputids", inIds}, {"outputnames", out}, {"outputids", outIds},
                             {"datanames", dn}, {"dataids", dIds}}));
    // ASSERT_EQ returns from the enclosing function, so build() must return void, and a failure
    // here ends build() but not the test that called it.
    ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
    ASSERT_EQ(KtValuePackage::getIdSection(package.root(), node), 0);
  }
};

TEST(EventNodeSetup, FindsPortsByHashAndLeavesMissingOnesUnbound) {
  NodeImage n;
  // The name "In" appears twice on purpose: both entries are counted, but a lookup by hash answers
  // with the first.
  n.build({{"In", 1}, {"In", 3}}, {{"Out", 5}}, {{"A", 8}});
  // Left without a table, since this test looks ports up but binds no handler and fires nothing.
  KtEventSignalContext context(&KtMemorySystem::getDefault());
  uint8_t data[16] = {};
  KtEventNodeSetup setup(&n.package, n.node, &context, data, sizeof(data));
  EXPECT_EQ(setup.getInputCount(), 2u);
  EXPECT_STREQ(setup.getOutput(0).name, "Out");
  EXPECT_EQ(setup.findInputId(KtHash::djb2("In")), 1);  // the first in table order
  EXPECT_EQ(setup.findOutputId(KtHash::djb2("Out")), 5);
  EXPECT_EQ(setup.findDataOffset(KtHash::djb2("A")), 8);
  EXPECT_EQ(setup.findDataOffset(KtHash::djb2("B")), -1);
  // A missing name has offset -1, which must become a null pointer and not an address just before
  // the data.
  EXPECT_EQ(setup.findData<int32_t>(KtHash::djb2("B")), nullptr);
  EXPECT_EQ(setup.findOutputId(KtHash::djb2("Missing")), -1);
}

TEST(EventNodeSetup, TwoNodesOnOneDataOffsetShareTheValue) {
  // Writer's "B" and reader's "A" both sit at offset 4. Output word 0 (the writer's Out) feeds
  // input 1, the reader; output word 2 starts the writer through input 0.
  static const uint32_t table[] = {1, 1, 1, 0};
  KtEventSignalContext context(&KtMemorySystem::getDefault());
  ASSERT_EQ(context.initialise(table, 2), 0);
  // Aligned because the nodes use these bytes directly as int32_t, and zeroed so that a 7 can come
  // from nowhere but the writer.
  alignas(16) uint8_t data[16] = {};
  NodeImage writerImage, readerImage;
  writerImage.build({{"In", 0}}, {{"Out", 0}}, {{"B", 4}});
  readerImage.build({{"In", 1}}, {}, {{"A", 4}});
  CopyNode writer, reader;
  KtEventNodeSetup writerSetup(&writerImage.package, writerImage.node, &context, data, sizeof(data));
  KtEventNodeSetup readerSetup(&readerImage.package, readerImage.node, &context, data, sizeof(data));
  ASSERT_EQ(writer.bind(writerSetup), 0);
  ASSERT_EQ(reader.bind(readerSetup), 0);
  // Output 2 reaches input 0, where the writer stores 7 at offset 4 and fires output 0. That
  // reaches input 1, where the reader loads offset 4. A single propagate() covers both steps,
  // since it also delivers what handlers fire.
  ASSERT_EQ(context.fireOutput(2), 0);
  ASSERT_EQ(context.propagate(), 0);
  EXPECT_EQ(reader.seen, 7);
}

TEST(EventNodeRegistry, FindsByShortNameAndRefusesATakenName) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtEventNodeRegistry registry(pool);
  KtEventNodeFactoryOf<CopyNode> first("Copy"), second("Copy"), longName("AVeryLongNodeClassName");
  ASSERT_EQ(registry.registerFactory(&first, pool), 0);
  // The refused factory does not displace the first, which the next lookup still finds.
  EXPECT_EQ(registry.registerFactory(&second, pool), KtErr::kAlreadyExists);
  EXPECT_EQ(registry.findFactory("Copy"), &first);
  ASSERT_EQ(registry.registerFactory(&longName, pool), 0);
  // Names are cut to 15 characters, for registration and lookup alike.
  EXPECT_EQ(registry.findFactory("AVeryLongNodeClassName"), &longName);
  // This is the long name's first 15 characters, so two long names that agree that far would count
  // as the same name.
  EXPECT_EQ(registry.findFactory("AVeryLongNodeCl"), &longName);
  EXPECT_EQ(registry.findFactory("Missing"), nullptr);
  KtEventNode* node = first.createNode(nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->getType(), "Copy");
  // A node goes back to the factory that made it; a null node is accepted and reported as success.
  EXPECT_EQ(first.destroyNode(node), 0);
  EXPECT_EQ(first.destroyNode(nullptr), 0);
  registry.unregisterFactory(&first);
  EXPECT_EQ(registry.findFactory("Copy"), nullptr);
}

} // namespace

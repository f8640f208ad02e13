// The UI's node and element factories: the pooled factory over its block pool and the UI
// pool, its live count, and the tracking factory's list of live nodes.
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_node.h"
#include "ui/kt_ui_tracking_factory.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint32_t kCode = 0x54534554u;  // "TEST"

// A node of 64 bytes that counts its destructions.
struct TestNode : KtUINode {
  explicit TestNode(KtIUIServices* services) : KtUINode(kCode), services(services) {}
  ~TestNode() override { ++destroyed; }
  KtIUIServices* services;
  char payload[40] = {};
  // Static, so it outlives a test and has to be set back to 0 before it is relied on.
  static inline int destroyed = 0;
};
static_assert(sizeof(TestNode) == 64);

// The stricter alignment makes a slot spacing that is not a multiple of 16 visible.
struct alignas(16) FactoryTestElement : KtUIElementBase {
  explicit FactoryTestElement(KtIUIServices*) {}
  float matrix[16] = {};
};

// A node whose KtUINode part does not start the object, as with a second base first.
struct Tagged {
  virtual ~Tagged() = default;
  uint64_t tag = 7;
};
// Tagged takes the start of the object, so a KtUINode pointer points into the block rather than at
// its beginning. Freeing through that address would hand the pool a pointer it did not give out.
struct OffsetNode : Tagged, KtUINode {
  explicit OffsetNode(KtIUIServices*) : KtUINode(kCode) {}
};

class Factories : public ::testing::Test {
protected:
  Factories() { TestNode::destroyed = 0; }
  // Factories are local to the tests and gone by now, so a block still held by the parent is a
  // leak. This check also covers tests that do not count blocks themselves.
  ~Factories() override { EXPECT_TRUE(ktPoolIsEmpty(parent)); }
  KtFailingPool parent{KtMemorySystem::getDefault()};
  KtTestUIServices services{&parent};
  // Refusals are armed on the gate, so the parent's counts stay whole.
  KtFailingPool gate{static_cast<KtIAllocPool&>(parent)};
  KtTestUIServices gated{&gate};
};
} // namespace

TEST_F(Factories, PooledObjectsComeFromTheBlocksThenTheUIPoolAndGoBackWhereTheyCameFrom) {
  const struct {
    uint32_t capacity;
    uint32_t made;
  } cases[] = {{0, 2}, {1, 2}, {3, 3}, {3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", made " << c.made);
    KtComponentPool<TestNode> factory(&services, kCode, c.capacity);
    const KtFixedBlockPool& pool = *factory.getBlockPool();
    EXPECT_EQ(factory.getObjectSize(), 64u) << "whatever the capacity";
    EXPECT_EQ(factory.getTypeCode(), kCode);
    EXPECT_EQ(factory.getAllocator(), &parent);
    std::vector<KtUINode*> nodes;
    for (uint32_t i = 0; i < c.made; ++i) nodes.push_back(factory.create());
    for (KtUINode* n : nodes) {
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->getNodeType(), kCode);
      EXPECT_EQ(static_cast<TestNode*>(n)->services, &services) << "built with the provider";
    }
    const uint32_t pooled = c.made < c.capacity ? c.made : c.capacity;
    EXPECT_EQ(pool.usedSlots(), pooled);
    // The slot area is one block, absent for capacity 0, and each object beyond the capacity is a
    // block of its own. Capacity 3 with 4 made gives 1 + 4 - 3 = 2.
    EXPECT_EQ(parent.liveBlocks(), (c.capacity != 0 ? 1u : 0u) + c.made - pooled);
    EXPECT_EQ(factory.getLiveCount(), int32_t(c.made));
    // The newest node is the one that may lie outside the slots. With 4 made on capacity 3, all 3
    // slots stay in use; with 3 made on 3, the node frees a slot and 2 remain.
    factory.destroy(nodes.back());  // the one beyond the capacity goes back to the UI pool
    nodes.pop_back();
    EXPECT_EQ(pool.usedSlots(), c.made > c.capacity ? c.capacity : c.made - 1);
    for (KtUINode* n : nodes) factory.destroy(n);
    EXPECT_EQ(TestNode::destroyed, int(c.made));
    EXPECT_EQ(factory.getLiveCount(), 0);
    EXPECT_EQ(pool.usedSlots(), 0u);
    // The counter is shared by the cases, and the next one expects its own number.
    TestNode::destroyed = 0;
  }
}

TEST_F(Factories, DestroyingAThenBThenCreatingGivesBsBlock) {
  KtComponentPool<TestNode> factory(&services, kCode, 4);
  KtUINode* a = factory.create();
  KtUINode* b = factory.create();
  factory.destroy(a);
  factory.destroy(b);
  KtUINode* again = factory.create();
  // Freed slots are reused last in, first out, and before the two slots that have not been used
  // yet.
  EXPECT_EQ(again, b);
  factory.destroy(again);
}

TEST_F(Factories, ANullDestroyLowersTheLiveCountAndAFailedCreateRaisesIt) {
  // Capacity 0 sends every create to the UI pool, and so through the gate, where it can be
  // refused.
  KtComponentPool<TestNode> factory(&gated, kCode, 0);
  factory.destroy(nullptr);
  EXPECT_EQ(factory.getLiveCount(), -1) << "signed: more destroys than creates show";
  EXPECT_EQ(TestNode::destroyed, 0);
  // Refuses the next allocation, counting from 0. The create still adds one to the live count,
  // which takes it from -1 to 0 although no node exists.
  gate.failAt(0);
  KtErrorScope scope;
  EXPECT_EQ(factory.create(), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory) << "the UI pool's refusal";
  EXPECT_EQ(factory.getLiveCount(), 0);
}

TEST_F(Factories, ADestroyedFactoryReturnsItsAreaWithObjectsStillOut) {
  {
    KtComponentPool<TestNode> factory(&services, kCode, 2);
    (void)factory.create();
    (void)factory.create();
  }
  // The two nodes lived in the factory's area, so it went back as one block, without their
  // destructors having run. An object that still needs its destructor must be destroyed before its
  // factory.
  EXPECT_EQ(parent.liveBlocks(), 0u);
  EXPECT_EQ(TestNode::destroyed, 0) << "live objects are not looked at";
}

TEST_F(Factories, ElementFactoriesAnswerTheElementSizeAndKeepTheAlignment) {
  KtComponentPool<FactoryTestElement, KtUIElementFactory> factory(&services, 0x0F4F70A5u, 2);
  EXPECT_EQ(factory.getElementSize(), sizeof(FactoryTestElement));
  KtUIElementBase* first = factory.create();
  KtUIElementBase* second = factory.create();
  // Both slots are checked, because the first could be aligned merely through the start of the
  // area; the second also proves the spacing.
  for (KtUIElementBase* e : {first, second}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 16, 0u);
    EXPECT_TRUE(factory.getBlockPool()->slotCapacity() == 2);
  }
  factory.destroy(first);
  factory.destroy(second);
  EXPECT_EQ(factory.getLiveCount(), 0);
}

TEST_F(Factories, AnObjectWhoseBaseIsNotAtItsStartGoesBackByItsBlock) {
  // Capacity 0 returns the object to the UI pool and capacity 1 to a slot, so both ways of freeing
  // have to find the true start of the block.
  for (uint32_t capacity : {0u, 1u}) {
    KtComponentPool<OffsetNode> pooled(&services, kCode, capacity);
    KtUINode* node = pooled.create();
    ASSERT_NE(node, nullptr);
    // A dynamic_cast to void* gives the start of the whole object; the inequality confirms that
    // the node part is really offset.
    EXPECT_NE(static_cast<void*>(node), dynamic_cast<void*>(node));
    pooled.destroy(node);
    EXPECT_EQ(pooled.getBlockPool()->usedSlots(), 0u);
  }
  KtUITrackingFactory<OffsetNode> tracked(&services, kCode);
  // There is no check here: a block that does not go back shows up in the fixture's destructor.
  tracked.destroy(tracked.create());
}

TEST_F(Factories, TheTrackingFactoryListsLiveNodesAndStillFreesOneItNeverListed) {
  KtUITrackingFactory<TestNode> factory(&gated, kCode);
  EXPECT_EQ(factory.getObjectSize(), 64u);
  KtUINode* a = factory.create();
  KtUINode* b = factory.create();
  EXPECT_EQ(factory.getLiveCount(), 2);

  // The list is full (2 of 2): the next node is made (allocation 0) but the list's new block
  // (allocation 1) is refused, so the node is returned unrecorded.
  gate.failAt(1);
  KtErrorScope scope;
  KtUINode* unlisted = factory.create();
  ASSERT_NE(unlisted, nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  // The live count is the length of the list, so it stays at 2 while three nodes exist.
  EXPECT_EQ(factory.getLiveCount(), 2);
  gate.failAt(KtFailingPool::kNever);
  // Cleared so that the code read after the destroy is from the destroy and not left over from the
  // refused allocation.
  scope.code = 0;
  factory.destroy(unlisted);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(TestNode::destroyed, 1) << "destroyed all the same";
  // The older entry goes first, and b must still be found in the list afterwards.
  factory.destroy(a);
  EXPECT_EQ(factory.getLiveCount(), 1);
  factory.destroy(b);
  EXPECT_EQ(factory.getLiveCount(), 0);
  EXPECT_EQ(TestNode::destroyed, 3);
}

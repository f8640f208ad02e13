// Vector growth and bounds, pooled-list capacity changes, hash-map buckets and rehashing,
// delegate calls and equality; every container over a heap that must end empty.
#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_memory_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Exercises the base containers over a heap laid in a 1 MB buffer and fails a test that leaves any
// of it allocated. Containers are locals of the test body, so their destructors have run by the
// time TearDown reads the used size. List tests also count live elements, and map tests walk the
// whole table through a shared helper after inserts and erases. Delegates are compared and called
// as plain values, or kept in a vector from the same heap.
class ContainerTest : public ::testing::Test {
protected:
  // Declared ahead of the heap that lives in it: members are destroyed in reverse order, and the
  // heap must go first.
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[1 << 20]};
  KtMemoryHeap pool{buffer.get(), 1 << 20, KtPoolParams("containers")};
  void TearDown() override { EXPECT_EQ(pool.getUsedSize(), 0u) << "container leaked"; }
};

// ---- KtVector ----

TEST_F(ContainerTest, VectorGrowsByHalf) {
  KtVector<int> v(&pool);
  ASSERT_EQ(v.setCapacity(0, KtVector<int>::kUnbounded), 0);
  // Growth adds half the capacity rounded down, but at least one: 0 gives 1, 1 gives 2, 4 gives 6,
  // 9 gives 13. Values repeat while the grown buffer still has room.
  const uint32_t expected[] = {1, 2, 3, 4, 6, 6, 9, 9, 9, 13};
  for (uint32_t i = 0; i < 10; ++i) {
    ASSERT_EQ(v.append(static_cast<int>(i)), 0);
    EXPECT_EQ(v.capacity(), expected[i]) << "after " << i + 1;
  }
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(v[i], static_cast<int>(i));
}

TEST_F(ContainerTest, VectorMaximumAnswersTwelve) {
  struct Case {
    uint32_t capacity, maximum, appended;
  };
  // The third case starts at 2 and grows through 3 and 4; half more would be 6, so the step is cut
  // to the maximum of 5. A maximum of 0 refuses the very first append.
  const Case cases[] = {{0, 0, 0}, {4, 4, 4}, {2, 5, 5}, {0, 1, 1}};
  for (const Case& c : cases) {
    KtVector<int> v(&pool);
    ASSERT_EQ(v.setCapacity(c.capacity, c.maximum), 0);
    for (uint32_t i = 0; i < c.appended; ++i) ASSERT_EQ(v.append(7), 0);
    KtErrorScope scope;
    EXPECT_EQ(v.append(8), KtErr::kNoMemory);
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
    EXPECT_EQ(v.count(), c.appended);
    EXPECT_EQ(v.capacity(), c.maximum);
  }
}

TEST_F(ContainerTest, VectorInsertRemoveKeepOrder) {
  // A std::string may hold a pointer into itself, so this element type exposes growth or shifting
  // done by copying raw bytes.
  KtVector<std::string> v(&pool);
  ASSERT_EQ(v.setCapacity(2, 100), 0);
  ASSERT_EQ(v.append("b"), 0);
  ASSERT_EQ(v.insert(0, "a"), 0);
  ASSERT_EQ(v.append("d"), 0);  // grows, moving the strings
  ASSERT_EQ(v.insert(2, "c"), 0);
  ASSERT_EQ(v.count(), 4u);
  EXPECT_EQ(v[0] + v[1] + v[2] + v[3], "abcd");
  v.remove(1);
  EXPECT_EQ(v[0] + v[1] + v[2], "acd");
  ASSERT_EQ(v.setCapacity(2, 100), 0);  // drops "d", shrinks in place
  EXPECT_EQ(v.count(), 2u);
  EXPECT_EQ(v[0] + v[1], "ac");
  ASSERT_EQ(v.setCapacity(0, 100), 0);
  EXPECT_EQ(v.begin(), nullptr);
}

TEST_F(ContainerTest, VectorTruncateAndShrinkKeepTheFirstElements) {
  KtVector<int> v(&pool);
  ASSERT_EQ(v.setCapacity(8, 100), 0);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(v.append(i * 10), 0);
  v.truncate(9);  // past the count: nothing
  EXPECT_EQ(v.count(), 6u);
  v.truncate(4);
  ASSERT_EQ(v.count(), 4u);
  EXPECT_EQ(v[3], 30);
  EXPECT_EQ(v.capacity(), 8u) << "the buffer is kept";
  // A capacity below the count cuts the tail: 0, 10, 20, 30 becomes 0, 10, hence the sum of 10.
  ASSERT_EQ(v.setCapacity(2, 100), 0);
  ASSERT_EQ(v.count(), 2u);
  EXPECT_EQ(v[0] + v[1], 10);
  v.clear();
  EXPECT_TRUE(v.isEmpty());
  ASSERT_EQ(v.append(5), 0);
  EXPECT_EQ(v[0], 5);
}

TEST_F(ContainerTest, VectorGrowthFailureLeavesContents) {
  uint8_t small[512];
  KtMemoryHeap tiny(small, sizeof small, KtPoolParams("tiny"));
  KtVector<uint64_t> v(&tiny);
  // 25 elements take 200 bytes, and the next step asks for 296 while the old buffer is still held.
  // That makes 496 of 512, and the heap's own overhead does not fit in the rest.
  ASSERT_EQ(v.setCapacity(25, KtVector<uint64_t>::kUnbounded), 0);
  for (uint64_t i = 0; i < 25; ++i) ASSERT_EQ(v.append(i), 0);
  EXPECT_EQ(v.append(25), KtErr::kNoMemory);  // 37 elements do not fit beside the old 25
  EXPECT_EQ(v.count(), 25u);
  EXPECT_EQ(v.capacity(), 25u);
  EXPECT_EQ(v[24], 24u);
}

// ---- KtPooledList ----

struct Counted {
  // Goes up in every constructor, the move included, and down in the destructor, so a moved-from
  // element counts until it is destroyed. A list that relocates elements without ending the old
  // ones leaves this too high.
  static int live;
  int value;
  Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  // Declaring a move constructor leaves the type without assignment, so the list has to construct
  // elements in place.
  Counted(Counted&& o) : value(o.value) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

std::vector<int> values(KtPooledList<Counted>& list) {
  std::vector<int> out;
  for (Counted& c : list) out.push_back(c.value);
  return out;
}

TEST_F(ContainerTest, PooledListCapacityChanges) {
  struct Case {
    uint32_t newCapacity;
    std::vector<int> kept;
    uint32_t blocks;
  };
  // All cases start from nine nodes holding 0 to 4. Going to 6 or 3 ends with a single block, 3
  // also dropping the last two elements; 0 gives up the block; 12 adds a second block for the
  // three extra nodes.
  const Case cases[] = {{6, {0, 1, 2, 3, 4}, 1}, {3, {0, 1, 2}, 1}, {0, {}, 0}, {12, {0, 1, 2, 3, 4}, 2}};
  for (const Case& c : cases) {
    {
      KtPooledList<Counted> list(&pool);
      ASSERT_EQ(list.setCapacity(9, KtPooledList<Counted>::kUnbounded), 0);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(list.append(Counted(i)), 0);
      ASSERT_EQ(list.setCapacity(c.newCapacity, KtPooledList<Counted>::kUnbounded), 0);
      EXPECT_EQ(values(list), c.kept);
      EXPECT_EQ(list.capacity(), c.newCapacity);
      EXPECT_EQ(list.blockCount(), c.blocks);
      EXPECT_EQ(Counted::live, static_cast<int>(c.kept.size()));
      if (c.newCapacity) {
        ASSERT_EQ(list.append(Counted(9)), 0);  // the free list is intact
      }
    }
    EXPECT_EQ(Counted::live, 0);
  }
}

TEST_F(ContainerTest, PooledListGrowthKeepsNodesInPlace) {
  KtPooledList<Counted> list(&pool);
  KtPooledList<Counted>::Node* first = nullptr;
  // The address is kept to prove that growth adds blocks and leaves existing nodes where they are.
  ASSERT_EQ(list.append(Counted(1), &first), 0);
  for (int i = 2; i <= 20; ++i) ASSERT_EQ(list.append(Counted(i)), 0);
  EXPECT_EQ(list.first(), first);
  EXPECT_EQ(list.capacity(), 28u);  // 1, 2, 3, 4, 6, 9, 13, 19, 28
  // The new element goes before the given node, so 100 sits between first and its old successor
  // and leads once first is removed.
  ASSERT_EQ(list.insert(first->next, Counted(100)), 0);
  list.remove(first);
  EXPECT_EQ(list.first()->element().value, 100);
  // A maximum of 19, below the 20 elements held, is accepted and drops none of them.
  ASSERT_EQ(list.setCapacity(list.capacity(), 19), 0);
  EXPECT_EQ(list.count(), 20u);
  list.clear();
  EXPECT_EQ(Counted::live, 0);
}

// Nodes go out in the order a fully chained free list gave: released nodes last-first, a block
// grown while nodes are free ahead of them, the rest of a block in index order.
TEST_F(ContainerTest, PooledListHandOutOrder) {
  using List = KtPooledList<Counted>;
  List list(&pool);
  std::vector<List::Node*> out;
  // A failing ASSERT in here leaves the lambda, not the test. Clearing out before a call makes its
  // indexes start at the new nodes.
  auto take = [&](int count) {
    for (int i = 0; i < count; ++i) {
      List::Node* node = nullptr;
      ASSERT_EQ(list.append(Counted(i), &node), 0);
      out.push_back(node);
    }
  };
  ASSERT_EQ(list.setCapacity(4, List::kUnbounded), 0);
  take(2);
  List::Node* const a = out[0];
  list.remove(a);
  ASSERT_EQ(list.setCapacity(8, List::kUnbounded), 0);  // grown with a0, a2 and a3 free
  out.clear();
  // Block b goes out ahead of the older free nodes: b0 to b3, then a0, a2, a3. The eighth request
  // finds nothing free and opens block c, whose first node is out[7].
  take(8);  // the last one grows the list again with nothing free
  List::Node* const b = out[0];
  const List::Node* const expected[] = {b, b + 1, b + 2, b + 3, a, a + 2, a + 3};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(out[i], expected[i]) << "node " << i;
  List::Node* const c = out[7];
  out.clear();
  take(3);
  EXPECT_EQ(out[0], c + 1);
  EXPECT_EQ(out[2], c + 3);
  // Twelve elements less three leaves nine, so shrinking to ten drops nothing and index 9 is the
  // first unused node.
  for (int i = 0; i < 3; ++i) list.remove(list.last());
  ASSERT_EQ(list.setCapacity(10, List::kUnbounded), 0);  // nine moved onto one block of ten
  out.clear();
  take(1);
  EXPECT_EQ(out[0], list.first() + 9);
  list.clear();
}

// A block stays untouched until its nodes are handed out, whatever its size.
TEST_F(ContainerTest, PooledListLeavesUnusedNodesUntouched) {
  constexpr uint8_t kMark = 0xA5;
  std::memset(buffer.get(), kMark, 1 << 20);
  KtPooledList<Counted> list(&pool);
  ASSERT_EQ(list.setCapacity(4000, KtPooledList<Counted>::kUnbounded), 0);
  ASSERT_EQ(list.append(Counted(1)), 0);
  ASSERT_EQ(list.append(Counted(2)), 0);
  // The 3998 nodes behind the two handed out are read as raw bytes; a free list chained through
  // them at setup would have overwritten marks.
  const auto* rest = reinterpret_cast<const uint8_t*>(list.first() + 2);
  const size_t bytes = 3998 * sizeof(KtPooledList<Counted>::Node);
  EXPECT_EQ(std::count(rest, rest + bytes, kMark), static_cast<std::ptrdiff_t>(bytes));
  list.remove(list.first());
  ASSERT_EQ(list.append(Counted(3)), 0);
  EXPECT_EQ(values(list), (std::vector<int>{2, 3}));
  list.clear();
}

// ---- KtHashMap ----

// Every bucket holds exactly its keys, in ascending order, and every pair is iterated once.
template <class K, class V>
void expectBucketsSorted(KtHashMap<K, V>& map) {
  uint32_t seen = 0;
  // All pairs sit in one linked list, and table entry b points at the first pair of bucket b, so a
  // bucket ends where entry b + 1 points. For an empty bucket both entries are equal and the inner
  // loop does nothing. The entry after the last bucket is the list's sentinel, which closes that
  // bucket.
  for (uint32_t b = 0; b < map.bucketCount(); ++b) {
    KtListLink* previous = nullptr;
    for (KtListLink* at = map.tableEntry(b); at != map.tableEntry(b + 1); at = at->next, ++seen) {
      auto& pair = static_cast<typename KtHashMap<K, V>::Node*>(at)->element();
      EXPECT_EQ(map.bucketOf(pair.key), b);
      if (previous) {
        // Equal neighbours are allowed, because a map that takes duplicates holds the same key
        // twice.
        EXPECT_LE(KtHashKey<K>::compare(static_cast<typename KtHashMap<K, V>::Node*>(previous)->element().key, pair.key), 0);
      }
      previous = at;
    }
  }
  EXPECT_EQ(seen, map.count());
  EXPECT_EQ(map.tableEntry(map.bucketCount()), map.nodes().sentinel());
}

TEST_F(ContainerTest, HashMapDoublesTableAfterLoadOfFour) {
  KtHashMap<uint32_t, uint32_t> map(&pool);
  EXPECT_EQ(map.tableEntries(), 8u);
  // Eight entries at four pairs each make 32. The 33rd insert still finds 32 pairs and leaves the
  // table alone; the 34th finds 33 and doubles it.
  for (uint32_t i = 0; i < 33; ++i) ASSERT_EQ(map.insert(i * 7919u, i), 0);
  EXPECT_EQ(map.tableEntries(), 8u);
  expectBucketsSorted(map);
  ASSERT_EQ(map.insert(33 * 7919u, 33), 0);
  EXPECT_EQ(map.tableEntries(), 16u);
  expectBucketsSorted(map);
  std::set<uint32_t> keys;
  for (auto& pair : map) keys.insert(pair.key);
  EXPECT_EQ(keys.size(), 34u);
  for (uint32_t i = 0; i < 34; ++i) ASSERT_NE(map.find(i * 7919u), nullptr);
  EXPECT_EQ(*map.find(5 * 7919u), 5u);
  EXPECT_EQ(map.find(1), nullptr);
}

TEST_F(ContainerTest, HashMapInsertAnswers) {
  struct Case {
    bool duplicates;
    uint32_t maxCount;
    KtErrorCode second;
    uint32_t countAfter;
  };
  // The last case repeats a key in a map that is already full and gets the no-room answer, so the
  // limit is tested before the duplicate.
  const Case cases[] = {{false, 0xFFFF, KtErr::kAlreadyExists, 1}, {true, 0xFFFF, 0, 2}, {false, 1, KtErr::kNoRoom, 1}};
  for (const Case& c : cases) {
    // The same text at another address: a map comparing pointers would take it for a new key.
    const std::string sameText = "speed";
    KtHashMap<const char*, int> map(&pool);
    map.setAllowDuplicates(c.duplicates);
    map.setMaxCount(c.maxCount);
    ASSERT_EQ(map.insert("speed", 1), 0);
    KtErrorScope scope;
    EXPECT_EQ(map.insert(sameText.c_str(), 2), c.second);
    EXPECT_EQ(scope.code, 0);  // 17 and 28 are not recorded
    EXPECT_EQ(map.count(), c.countAfter);
    EXPECT_EQ(*map.find("speed"), c.duplicates ? 2 : 1);
    expectBucketsSorted(map);
  }
}

TEST_F(ContainerTest, HashMapEraseKeepsLaterBucketsReachable) {
  KtHashMap<const char*, int> map(&pool);
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("kart_" + std::to_string(i));
  // The names are complete before the first insert, since a growing vector moves its strings and
  // can change the addresses c_str() gave.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(map.insert(names[i].c_str(), i), 0);
  // The name just picks a bucket. The pair erased is the first one there, which may hold another
  // key, or belong to a later bucket if this one has emptied.
  for (int i = 0; i < 200; i += 2) {
    // erase the first pair of some bucket each time, then look up everything left
    auto* node = static_cast<KtHashMap<const char*, int>::Node*>(map.tableEntry(map.bucketOf(names[i].c_str())));
    const char* key = node->element().key;
    // The table entry of the bucket, and those of empty buckets right before it, point at this
    // node and have to move on to the next pair.
    map.erase(node);
    EXPECT_EQ(map.find(key), nullptr);
  }
  expectBucketsSorted(map);
  uint32_t found = 0;
  for (auto& name : names) found += map.find(name.c_str()) != nullptr;
  EXPECT_EQ(found, map.count());
  EXPECT_EQ(map.count(), 100u);
}

TEST_F(ContainerTest, HashMapCopyIsStructural) {
  KtHashMap<uint32_t, int> map(&pool);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(map.insert(i * 31u, static_cast<int>(i)), 0);
  for (uint32_t i = 0; i < 100; i += 3) ASSERT_TRUE(map.erase(i * 31u));
  KtHashMap<uint32_t, int> copy(&pool);
  ASSERT_EQ(copy.copy(map), 0);
  ASSERT_EQ(copy.tableEntries(), map.tableEntries());
  auto a = map.begin();
  for (auto& pair : copy) {
    EXPECT_EQ(pair.key, a->key);
    EXPECT_EQ(pair.value, a->value);
    ++a;
  }
  for (uint32_t e = 0; e < map.tableEntries(); ++e) {
    // The maps have their own nodes and sentinels, so addresses cannot be compared across them.
    // Entries match when both are at their own end or both lead to the same key.
    bool atEnd = map.tableEntry(e) == map.nodes().sentinel();
    EXPECT_EQ(copy.tableEntry(e) == copy.nodes().sentinel(), atEnd);
    using Node = KtHashMap<uint32_t, int>::Node;
    if (!atEnd) {
      EXPECT_EQ(static_cast<Node*>(copy.tableEntry(e))->element().key, static_cast<Node*>(map.tableEntry(e))->element().key);
    }
  }
}

// ---- KtDelegate ----

struct Handler {
  virtual ~Handler() = default;
  virtual int onEvent(int x) { return x + 1; }
  int twice(int x) { return 2 * x; }
};
struct LoudHandler : Handler {
  int onEvent(int x) override { return x + 100; }
};
int negate(int x) { return -x; }
int square(int x) { return x * x; }

using Callback = KtDelegate<int(int)>;

TEST_F(ContainerTest, DelegateInvokeAndEquality) {
  Handler h;
  LoudHandler loud;
  // The member pointer belongs to Handler, so the object is passed as one too; the call still
  // reaches the override.
  Handler* asBase = &loud;
  EXPECT_EQ(Callback::fromMember(&h, &Handler::onEvent)(1), 2);
  EXPECT_EQ(Callback::fromMember(asBase, &Handler::onEvent)(1), 101);  // virtual through the object
  EXPECT_EQ(Callback::fromFunction(&negate).invoke(5), -5);

  struct Case {
    Callback a, b;
    bool equal;
  };
  // Equality needs the same object and the same member: the second case differs in the member, the
  // third in the object. Two empty delegates are equal.
  const Case cases[] = {
      {Callback::fromMember(&h, &Handler::onEvent), Callback::fromMember(&h, &Handler::onEvent), true},
      {Callback::fromMember(&h, &Handler::onEvent), Callback::fromMember(&h, &Handler::twice), false},
      {Callback::fromMember(&h, &Handler::twice), Callback::fromMember(asBase, &Handler::twice), false},
      {Callback(), Callback(), true},
      {Callback::fromFunction(&negate), Callback::fromFunction(&negate), true},
      {Callback::fromFunction(&negate), Callback::fromFunction(&square), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal);
  EXPECT_TRUE(Callback().isEmpty());
}

TEST_F(ContainerTest, DelegateListRemovesFirstEqual) {
  Handler h;
  KtVector<Callback> listeners(&pool);
  ASSERT_EQ(listeners.setCapacity(0, 16), 0);
  ASSERT_EQ(KtDelegateList::add(listeners, Callback::fromFunction(&negate)), 0);
  ASSERT_EQ(KtDelegateList::add(listeners, Callback::fromMember(&h, &Handler::twice)), 0);
  ASSERT_EQ(KtDelegateList::add(listeners, Callback::fromFunction(&negate)), 0);
  // The list holds negate, twice, negate. Dropping the first match leaves twice, negate, which
  // answer 6 and -3 for 3; dropping the last would put -3 first.
  EXPECT_EQ(KtDelegateList::remove(listeners, Callback::fromFunction(&negate)), 0);
  ASSERT_EQ(listeners.count(), 2u);
  EXPECT_EQ(listeners[0](3), 6);
  EXPECT_EQ(listeners[1](3), -3);
  KtErrorScope scope;
  EXPECT_EQ(KtDelegateList::remove(listeners, Callback::fromFunction(&square)), KtErr::kNotFound);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(listeners.count(), 2u);
}

TEST(HashedNameTest, Djb2OverSignedBytes) {
  EXPECT_EQ(KtHashedName("").hash, 5381u);
  EXPECT_EQ(KtHashedName("a").hash, 5381u * 33 + 'a');
  // 5381 * 33 is 177573. Read as -1 the byte gives 177572; read as 255 it would give 177828.
  EXPECT_EQ(KtHashedName("\xff").hash, 5381u * 33 - 1);  // a byte above 127 counts negative
}

} // namespace

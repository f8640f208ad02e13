// The layered game-value database: search order, disabling, the run-time layers, the shared
// miss entry, choosing kinds from text, and allocation failures.
#include "game_value_fixture.h"

#include "base/text/kt_hash.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Not one of the four standard layers, so the first value set under this tag creates its layer.
constexpr uint32_t kTest = GameValueDatabase::tag("TEST");

using GameValueDatabaseTest = GameValueFixture;

TEST(GameValueDatabaseHash, NamesHashAsTheEnginesDjb2) {
  std::string name;
  for (int length = 0; length < 40; ++length) {
    EXPECT_EQ(GameValueDatabase::hashName(name.c_str()), KtHash::djb2(name.c_str())) << name;
    // Bytes above 127 matter because char may be signed, and a hash that widened them differently
    // would disagree. 0xE9 comes at every third length, and 'a' + length also passes 127 from
    // length 31 on.
    name.push_back(static_cast<char>(length % 3 == 0 ? 0xE9 : 'a' + length));  // signed bytes too
  }
  // A null name hashes like an empty one, to the starting value 5381. One letter multiplies that
  // by 33 and adds the byte: 177573 + 97 = 177670 for "a".
  EXPECT_EQ(GameValueDatabase::hashName(nullptr), 5381u);
  EXPECT_EQ(GameValueDatabase::hashName("a"), 5381u * 33 + 'a');
}

TEST_F(GameValueDatabaseTest, NewerLayersOverrideAndDisablingAffectsOnlyNewLookups) {
  ASSERT_EQ(db->setValue(GameValueDatabase::hashName("kart.speed"), GameValueCode::kInt, "10", GameValueDatabase::kMain), 0);
  ASSERT_EQ(db->setValue(GameValueDatabase::hashName("kart.speed"), GameValueCode::kInt, "20", GameValueDatabase::kOverrides), 0);
  // The entry pointer is kept across the change below. Disabling a layer removes nothing, so the
  // pointer stays valid and still reads 20.
  const GameValueEntry* before = db->lookup("kart.speed");
  EXPECT_EQ(GameValueInt::read(before->value), 20) << "\"ovrd\" is searched before \"MAIN\"";

  ASSERT_EQ(db->disableLayer(GameValueDatabase::kOverrides), 0);
  EXPECT_EQ(GameValueInt::read(db->lookup("kart.speed")->value), 10);
  EXPECT_EQ(GameValueInt::read(before->value), 20) << "a handle taken earlier keeps its entry";
  EXPECT_EQ(db->disableLayer(GameValueDatabase::tag("none")), KtErr::kNotFound);
}

TEST_F(GameValueDatabaseTest, DynamicValueSetTwiceShadowsForNewLookupsOnly) {
  ASSERT_EQ(db->setDynamicValue("store.price", "5"), 0);
  const GameValueEntry* first = db->lookup("store.price");
  // The second call adds another entry rather than changing the first, which is why first still
  // reads 5 afterwards.
  ASSERT_EQ(db->setDynamicValue("store.price", "3"), 0);
  EXPECT_EQ(GameValueInt::read(db->lookup("store.price")->value), 3);
  EXPECT_EQ(GameValueInt::read(first->value), 5);
  // Set last and still not found first: the order of the layers decides, not the time at which a
  // value was set.
  ASSERT_EQ(db->setAbTestValue("store.price", "9"), 0);
  EXPECT_EQ(GameValueInt::read(db->lookup("store.price")->value), 3) << "\"DYNV\" is searched before \"ABTE\"";
}

TEST_F(GameValueDatabaseTest, ANewTagMakesALayerSearchedBeforeAllOthers) {
  ASSERT_EQ(db->setDynamicValue("x", "1"), 0);
  EXPECT_EQ(db->findLayer(kTest), nullptr);
  ASSERT_EQ(db->setValue(GameValueDatabase::hashName("x"), GameValueCode::kInt, "2", kTest), 0);
  ASSERT_NE(db->findLayer(kTest), nullptr);
  // New layers go to the end of the list and the search starts from that end, so the newest layer
  // wins.
  EXPECT_EQ(db->getLayers()[db->getLayers().count() - 1]->tag, kTest);
  EXPECT_EQ(GameValueInt::read(db->lookup("x")->value), 2);
}

TEST_F(GameValueDatabaseTest, StandardLayersInCreationOrder) {
  const uint32_t expected[] = {GameValueDatabase::kMain, GameValueDatabase::kOverrides, GameValueDatabase::kAbTest,
                               GameValueDatabase::kDynamic};
  // Asserted before the loop, so the indexing below stays in range.
  ASSERT_EQ(db->getLayers().count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(db->getLayers()[i]->tag, expected[i]);
  EXPECT_EQ(std::memcmp(&expected[0], "MAIN", 4), 0) << "tags are spelled by their bytes in memory";
  EXPECT_EQ(db->getInitResult(), 0);
  EXPECT_STREQ(db->getType()->shortName, "GameValueModule");
}

TEST_F(GameValueDatabaseTest, OrIntValuesCombinesEveryEnabledLayer) {
  const uint32_t hash = GameValueDatabase::hashName("tracks._Tracks_instancebitmask0_");
  ASSERT_EQ(db->setValue(hash, GameValueCode::kInt, "5", GameValueDatabase::kMain), 0);
  ASSERT_EQ(db->setValue(hash, GameValueCode::kInt, "2", GameValueDatabase::kOverrides), 0);
  // An ordinary lookup would stop at the overriding 2. Here every enabled layer takes part, so 5 |
  // 2 gives 7, and 5 remains once the override layer is disabled.
  EXPECT_EQ(db->orIntValues("tracks._Tracks_instancebitmask0_"), 7u);
  ASSERT_EQ(db->disableLayer(GameValueDatabase::kOverrides), 0);
  EXPECT_EQ(db->orIntValues("tracks._Tracks_instancebitmask0_"), 5u);
  EXPECT_EQ(db->orIntValues("missing"), 0u);
}

TEST_F(GameValueDatabaseTest, AnEntryWithoutValueIsKnown) {
  ASSERT_EQ(db->setValue(GameValueDatabase::hashName("future.kind"), 13, "whatever", GameValueDatabase::kMain), 0);
  EXPECT_TRUE(db->hasValue("future.kind"));
  EXPECT_EQ(db->lookup("future.kind")->value, nullptr);
  // There are three outcomes: no entry, an entry without a value and an entry with one. A null
  // value alone does not mean the name is unknown; comparing with missingEntry() does.
  EXPECT_NE(db->lookup("future.kind"), GameValueDatabase::missingEntry());
  EXPECT_FALSE(db->hasValue("never.set"));
}

TEST_F(GameValueDatabaseTest, MissesShareOneEmptyEntryAndAllocateNothing) {
  // The fixture's pool counts allocations, so an unchanged count proves that a miss costs no
  // memory.
  const int64_t before = pool.allocationsSeen();
  const GameValueEntry* a = db->lookup("no.such.value");
  const GameValueEntry* b = GameValueDatabase::findValue("another.missing.value");
  EXPECT_EQ(pool.allocationsSeen(), before);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->nameHash, 0u);
  EXPECT_EQ(a->value, nullptr);
  // The value goes into a new entry and the shared miss entry stays as it was. Code that holds a
  // miss must look the name up again to see a value set later.
  ASSERT_EQ(db->setDynamicValue("no.such.value", "1"), 0);
  EXPECT_EQ(a->value, nullptr) << "a miss handle keeps showing no value";
  EXPECT_EQ(GameValueInt::read(GameValueDatabase::findValue("no.such.value")->value), 1);
}

// Uses no fixture, because it needs a process without any live database. Constructing one makes it
// the instance, and destroying it sets the instance back to null.
TEST(GameValueDatabaseSingleton, FindValueWithoutADatabaseAnswersTheEmptyEntry) {
  EXPECT_EQ(GameValueDatabase::instance(), nullptr);
  EXPECT_EQ(GameValueDatabase::findValue("x"), GameValueDatabase::missingEntry());
  EXPECT_FALSE(GameValueDatabase::isReady());
  {
    GameValueDatabase db(&KtMemorySystem::getDefault(), nullptr);
    EXPECT_EQ(GameValueDatabase::instance(), &db);
  }
  EXPECT_EQ(GameValueDatabase::instance(), nullptr);
  EXPECT_EQ(GameValueDatabase::findValue("x"), GameValueDatabase::missingEntry());
}

// A number has to begin with a digit or a minus sign: "-3" and "7" are ints and "2.5" is a float,
// while ".5" and "+5" stay strings. The words "FALSE" and "True" become bools, and all other texts
// here, the empty one included, are strings.
TEST_F(GameValueDatabaseTest, SetValueFromStringChoosesTheKindFromTheText) {
  struct Case {
    const char* text;
    GameValueType type;
  } cases[] = {
      {"-3", GameValueType::kInt},      {"2.5", GameValueType::kFloat},  {".5", GameValueType::kString},
      {"+5", GameValueType::kString},   {"FALSE", GameValueType::kBool}, {"abc", GameValueType::kString},
      {"", GameValueType::kString},     {"7", GameValueType::kInt},      {"True", GameValueType::kBool},
  };
  for (const Case& c : cases) {
    // All cases reuse the name "v". Each new entry shadows the previous one, so the lookup below
    // sees the kind just made.
    ASSERT_EQ(db->setDynamicValue("v", c.text), 0) << c.text;
    const GameValue* value = valueOf("v");
    ASSERT_NE(value, nullptr) << c.text;
    EXPECT_EQ(value->getType(), c.type) << c.text;
  }
  EXPECT_EQ(GameValueInt::read(nullptr, -1), -1) << "a missing value reads as the reader's default";
  ASSERT_EQ(db->setDynamicValue("v", "-3"), 0);
  EXPECT_EQ(GameValueInt::read(valueOf("v")), -3);
  ASSERT_EQ(db->setDynamicValue("v", "FALSE"), 0);
  // The default is true, so a false result must come from the stored value.
  EXPECT_FALSE(GameValueBool::read(valueOf("v"), true));
  ASSERT_EQ(db->setDynamicValue("v", ""), 0);
  EXPECT_STREQ(GameValueString::read(valueOf("v")), "");
  EXPECT_EQ(db->setDynamicValue(nullptr, "1"), KtErr::kInvalid);
  EXPECT_EQ(db->setDynamicValue("v", nullptr), KtErr::kInvalid);
}

TEST_F(GameValueDatabaseTest, MainEntriesOutOfHashOrderCanBeMissed) {
  // The database never sorts: the writer must. Three hashes added high, low, middle.
  ASSERT_EQ(db->setValue(300, GameValueCode::kInt, "3", GameValueDatabase::kMain), 0);
  ASSERT_EQ(db->setValue(100, GameValueCode::kInt, "1", GameValueDatabase::kMain), 0);
  ASSERT_EQ(db->setValue(200, GameValueCode::kInt, "2", GameValueDatabase::kMain), 0);
  // The entries lie as 300, 100, 200. The search starts at the middle entry, 100, and goes right
  // for any larger hash, so it reaches 200 but never 300.
  EXPECT_NE(db->lookupHash(200), GameValueDatabase::missingEntry());
  EXPECT_EQ(db->lookupHash(300), GameValueDatabase::missingEntry()) << "the search passes 300 on its left";
}

TEST_F(GameValueDatabaseTest, IndexedLayerFindsWhatTheWholeSearchFinds) {
  // Spread hashes, ascending, as a data file brings them; every other value is absent.
  std::vector<uint32_t> present;
  // Neighbours differ by at least 1431655 - 6, so the list is strictly ascending. The largest
  // value is 2999 * 1431655 + 3 = 4293533348, which still fits in 32 bits.
  for (uint32_t i = 0; i < 3000; ++i) present.push_back(i * 1431655u + (i % 7));
  for (uint32_t h : present) ASSERT_EQ(db->setValue(h, GameValueCode::kInt, "1", kTest), 0);
  // Captures present by reference, so the last call also covers the hash added after the index was
  // dropped.
  auto allFound = [&] {
    for (uint32_t h : present) {
      if (db->lookupHash(h) == GameValueDatabase::missingEntry()) return false;
      if (db->lookupHash(h + 3) != GameValueDatabase::missingEntry() && (h + 3) % 1431655u > 10) return false;
    }
    return true;
  };
  EXPECT_TRUE(allFound());
  // The index is built only on request and must not change any answer, so the same search runs
  // before and after it.
  db->indexLayer(kTest);
  EXPECT_NE(db->findLayer(kTest)->bucketStarts, nullptr);
  EXPECT_TRUE(allFound());
  // These two misses test the index at its edges: one hash above the last entry, and one between
  // the first two, 0 and 1431656.
  EXPECT_EQ(db->lookupHash(0xFFFFFFFFu), GameValueDatabase::missingEntry());
  EXPECT_EQ(db->lookupHash(1), GameValueDatabase::missingEntry());
  // A later value drops the index; the whole search still finds everything.
  ASSERT_EQ(db->setValue(0xFFFFFFF0u, GameValueCode::kInt, "2", kTest), 0);
  EXPECT_EQ(db->findLayer(kTest)->bucketStarts, nullptr);
  // The new hash is larger than all the others, so the layer stays in ascending order as the
  // search requires.
  present.push_back(0xFFFFFFF0u);
  EXPECT_TRUE(allFound());
}

TEST(GameValueDatabaseMemory, ALayerWithoutMemoryForItsIndexIsSearchedWhole) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  GameValueDatabase db(&pool, nullptr);
  // Multiples of 7919 in rising order: even without an index the search needs sorted entries.
  for (uint32_t h = 1; h <= 500; ++h) ASSERT_EQ(db.setValue(h * 7919u, GameValueCode::kInt, "1", kTest), 0);
  pool.failAt(0);  // the index's block is the next allocation
  db.indexLayer(kTest);
  // Confirms that indexLayer really asked for memory and was refused; otherwise the missing index
  // would prove nothing.
  EXPECT_TRUE(pool.injected());
  EXPECT_EQ(db.findLayer(kTest)->bucketStarts, nullptr);
  for (uint32_t h = 1; h <= 500; ++h) EXPECT_NE(db.lookupHash(h * 7919u), GameValueDatabase::missingEntry()) << h;
  pool.failAt(KtFailingPool::kNever);
}

TEST(GameValueDatabaseMemory, EveryAllocationFailureLeavesASoundDatabase) {
  // Allocation N refused: the database may lose an entry or a value, never crash or leak.
  for (int64_t failAt = 0;; ++failAt) {
    // Created before the database and outside its scope, so the pool sees the database's first
    // allocation as well as its last release.
    KtFailingPool pool(KtMemorySystem::getDefault(), failAt);
    {
      GameValueDatabase db(&pool, nullptr);
      KtErrorCode a = db.setValueFromString("name.a", "12", GameValueDatabase::kMain);
      KtErrorCode b = db.setValue(GameValueDatabase::hashName("name.b"), GameValueCode::kFloatList, "1,2,3", kTest);
      KtErrorCode c = db.setValue(GameValueDatabase::hashName("name.c"), GameValueCode::kString, "text", kTest);
      // A refused allocation may surface only as kNoMemory. Any other code would mean that the
      // failure was taken for something else.
      for (KtErrorCode code : {a, b, c}) EXPECT_TRUE(code == 0 || code == KtErr::kNoMemory) << code;
      const GameValue* value = db.lookup("name.a")->value;
      // A value is either whole or absent. A refusal may cost the number, but must never leave a
      // wrong one behind.
      EXPECT_TRUE(value == nullptr || GameValueInt::read(value) == 12);
      const KtVector<float>* list = GameValueFloatList::getList(db.lookup("name.b")->value);
      // The list may come out shorter than the text, because a refusal while it grows can cut it
      // off.
      EXPECT_TRUE(list == nullptr || list->count() <= 3u);
      EXPECT_TRUE(GameValueString::read(db.lookup("name.c")->value)[0] == 0 ||
                  std::strcmp(GameValueString::read(db.lookup("name.c")->value), "text") == 0);
    }
    // Counted after the database is gone, so a block still live here was lost on the path that
    // handled the refusal.
    EXPECT_EQ(pool.liveBlocks(), 0u) << "refused allocation " << failAt;
    // No refusal happened, so failAt has passed the last allocation and every earlier one has been
    // tried.
    if (!pool.injected()) break;
    ASSERT_LT(failAt, 1000);
  }
}

} // namespace

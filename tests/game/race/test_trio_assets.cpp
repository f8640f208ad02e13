// Kart trios: the records from the "trios" collection, the players' picks by the track's name,
// the asset groups they put in batch 8 (each once) and the batch's state changes.
#include "race_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/file_groups.h"
#include "framework/gamevalues/game_value.h"
#include "framework/players_system.h"
#include "framework/skid_mark_steps.h"
#include "race/objects/trio_asset_system.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
// Counts the calls to reloadMaterials() so the last test can tell when update() refreshed the skid
// marks. clearAll() does nothing and leaves no count.
class CountingSkidMarks final : public SkidMarkSteps {
public:
  void reloadMaterials() override { ++reloads; }
  void clearAll() override {}
  int reloads = 0;
};

// An element that loads and unloads at once.
class InstantElement final : public FileElement {
public:
  // The module pointer is ignored, so a batch can load this element without a world.
  void load(GameModule*) override { state = kLoaded; }
  void unload(GameModule*) override { state = kUnloaded; }
};

// The trio system keeps raw pointers to groups and skids. It is declared after both, so it is
// destroyed before them.
class TrioAssets : public RaceTestWorld {
protected:
  void SetUp() override {
    RaceTestWorld::SetUp();
    players = std::make_unique<PlayersSystem>();
    ASSERT_EQ(groups.initialiseWith(&KtMemorySystem::getDefault()), 0);
    trios.groups = &groups;
    trios.skidMarks = &skids;
    ASSERT_EQ(trios.initialise(), 0);
    track("Harbour Loop");
  }
  void TearDown() override {
    // The batch is emptied while the file groups still run, then the two systems shut down in the
    // reverse order of SetUp(). The base world goes last.
    trios.releaseTrioAssets();
    (void)trios.shutdown();
    (void)groups.shutdown();
    players.reset();
    RaceTestWorld::TearDown();
  }
  // count trios "Trio0".., each in group "trio_group_<i>", the default named defaultName.
  void defineTrios(uint32_t count, const char* defaultName) {
    // Bit i of the mask stands for record i: a count of 3 gives (1 << 3) - 1 = 7, records 0 to 2.
    // The count must stay below 32, as a wider shift is undefined.
    setMask("trios._TrioDefinition_instancebitmask0_", (1u << count) - 1u);
    char key[96], text[32];
    for (uint32_t i = 0; i < count; ++i) {
      std::snprintf(key, sizeof(key), "trios.TrioDefinition_%u._metadata_", i);
      std::snprintf(text, sizeof(text), "Trio%u", i);
      setTyped(key, GameValueCode::kString, text);
      std::snprintf(key, sizeof(key), "trios.TrioDefinition_%u.assetGroup", i);
      std::snprintf(text, sizeof(text), "trio_group_%u", i);
      setTyped(key, GameValueCode::kString, text);
    }
    // The default is given by a trio's name, not by its group: "Trio1" becomes index 1. It is set
    // before publishValues() and activate(), together with the records.
    setTyped("trios.defaultAssetGroup", GameValueCode::kString, defaultName);
    publishValues();
    trios.activate();
  }
  void track(const char* name) { std::snprintf(settings.rules.trackName, sizeof(settings.rules.trackName), "%s", name); }
  // A list of one makes the pick certain, since any hash modulo 1 is 0. An empty list adds no
  // candidates, and the pick is then trio 0.
  Player* addPlayer(std::initializer_list<uint32_t> boost, std::initializer_list<uint32_t> skids, std::initializer_list<uint32_t> horns) {
    Player* p = players->createPlayer(Player::kLocal, 0);
    for (uint32_t t : boost) p->vanity.addCandidate(PlayerVanity::kBoostTrio, t);
    for (uint32_t t : skids) p->vanity.addCandidate(PlayerVanity::kSkidMarkTrio, t);
    for (uint32_t t : horns) p->vanity.addCandidate(PlayerVanity::kHornTrio, t);
    return p;
  }
  // Returns the names in batch order. The cast is unchecked, so call it only while the batch holds
  // asset groups and not the InstantElement of the last test.
  std::vector<std::string> batchGroups() const {
    std::vector<std::string> names;
    for (FileElement* element : groups.findBatch(8)->elements) names.emplace_back(static_cast<AssetGroupElement*>(element)->name);
    return names;
  }

  std::unique_ptr<PlayersSystem> players;
  FileGroupSystem groups;
  CountingSkidMarks skids;
  TrioAssetSystem trios{&KtMemorySystem::getDefault()};
};

TEST_F(TrioAssets, TheTrackHashIsDjb2OfTheSignedBytes) {
  EXPECT_EQ(TrioAssetSystem::hashName(""), 5381u);
  EXPECT_EQ(TrioAssetSystem::hashName("a"), 5381u * 33u + 97u);
  // 0xE9 is 233, or -23 as a signed byte: 177573 - 23 = 177550. An unsigned reading would give
  // 177806 and so could pick other trios.
  EXPECT_EQ(TrioAssetSystem::hashName("\xE9"), 5381u * 33u - 23u) << "a byte above 127 counts as negative";
}

TEST_F(TrioAssets, WithoutTriosNothingLoads) {
  addPlayer({1}, {1}, {1});
  trios.activate();
  EXPECT_EQ(trios.trioCount, 0u);
  EXPECT_EQ(trios.getTrio(0), nullptr);
  EXPECT_EQ(trios.loadTrioAssets(), 0);
  EXPECT_EQ(groups.findBatch(8)->count(), 0u);
}

TEST_F(TrioAssets, RecordsReadTheirFieldsAndAnIndexPastTheTableIsTheDefault) {
  defineTrios(3, "Trio1");
  ASSERT_EQ(trios.trioCount, 3u);
  EXPECT_EQ(trios.defaultIndex, 1u);
  EXPECT_STREQ(trios.getTrio(2)->assetGroup(), "trio_group_2");
  // With three records, 3 is the first index past the table, so the limit itself is tested as well
  // as a far one.
  EXPECT_EQ(trios.getTrio(3), trios.getTrio(1));
  EXPECT_EQ(trios.getTrio(700), trios.getTrio(1));
  // a vanity pick outside the table: the player shows the default trio, whose group is loaded once
  Player* p = addPlayer({9}, {9}, {9});
  EXPECT_EQ(trios.loadTrioAssets(), 1);
  // The raw pick stays 9 in the player. It turns into the default only when it is looked up
  // through getTrio().
  EXPECT_EQ(p->boostTrio, 9u);
  EXPECT_EQ(trios.getTrio(p->boostTrio)->assetGroup(), std::string("trio_group_1"));
  EXPECT_EQ(batchGroups(), (std::vector<std::string>{"trio_group_1"}));
}

TEST_F(TrioAssets, PlayersWithTheSameBoostTrioLoadItsGroupOnce) {
  defineTrios(4, "Trio0");
  addPlayer({2}, {3}, {1});
  addPlayer({2}, {0}, {1});
  EXPECT_EQ(trios.loadTrioAssets(), 1);
  // The names come out in index order, not in the order of the picks, and trio 2 appears once for
  // two players. Horn pick 1 puts no group in the batch.
  EXPECT_EQ(batchGroups(), (std::vector<std::string>{"trio_group_0", "trio_group_2", "trio_group_3"}));
  EXPECT_EQ(players->getPlayer(1)->skidMarkTrio, 0u);
  EXPECT_EQ(players->getPlayer(0)->hornTrio, 1u);
}

// The picks depend only on the candidates and the track: the same on every device and every load.
TEST_F(TrioAssets, TheSameCandidatesOnTheSameTrackPickTheSameTrios) {
  defineTrios(8, "Trio0");
  Player* a = addPlayer({1, 2, 3, 4, 5}, {6, 7}, {1, 3, 5});
  Player* b = addPlayer({1, 2, 3, 4, 5}, {6, 7}, {1, 3, 5});
  const uint32_t h = TrioAssetSystem::hashName("Harbour Loop");
  ASSERT_EQ(trios.loadTrioAssets(), 1);
  // One hash serves all three picks, each taken modulo the length of its own list: 5, 2 and 3. The
  // order of the candidates therefore matters.
  EXPECT_EQ(a->boostTrio, (std::vector<uint32_t>{1, 2, 3, 4, 5}[h % 5]));
  EXPECT_EQ(a->skidMarkTrio, (std::vector<uint32_t>{6, 7}[h % 2]));
  EXPECT_EQ(a->hornTrio, (std::vector<uint32_t>{1, 3, 5}[h % 3]));
  EXPECT_EQ(b->boostTrio, a->boostTrio);
  EXPECT_EQ(b->skidMarkTrio, a->skidMarkTrio);
  EXPECT_EQ(b->hornTrio, a->hornTrio);
  // The picks are copied because the second load writes the same fields of the player again.
  const uint32_t first[3] = {a->boostTrio, a->skidMarkTrio, a->hornTrio};
  trios.releaseTrioAssets();
  EXPECT_EQ(groups.findBatch(8)->count(), 0u) << "released: the batch is empty";
  ASSERT_EQ(trios.loadTrioAssets(), 1);
  EXPECT_EQ((std::vector<uint32_t>{a->boostTrio, a->skidMarkTrio, a->hornTrio}), (std::vector<uint32_t>(first, first + 3))) << "loaded again";
  // no candidates: trio 0
  Player* plain = addPlayer({}, {}, {});
  trios.releaseTrioAssets();
  ASSERT_EQ(trios.loadTrioAssets(), 1);
  // The picks are unsigned, so a sum of 0 stands for three picks of 0.
  EXPECT_EQ(plain->boostTrio + plain->skidMarkTrio + plain->hornTrio, 0u);
}

TEST_F(TrioAssets, LoadedOrUnloadedRefreshesTheSkidMarksAndUnloadedClearsTheBatch) {
  defineTrios(2, "Trio0");
  addPlayer({1}, {1}, {1});
  ASSERT_EQ(trios.loadTrioAssets(), 1);
  ASSERT_EQ(trios.update(0.1f), 0);
  // loadTrioAssets() fills the batch but does not start it, so update() sees the same state as
  // before.
  EXPECT_EQ(skids.reloads, 0) << "the filled batch is unloaded, as it was";
  // the named groups cannot load without a world: an instant element stands in for them
  groups.clearBatch(8);
  // the batch frees its elements in the file groups' pool as it is cleared
  auto* element = ktPoolNew<InstantElement>(&KtMemorySystem::getDefault());
  FileGroupBatch* batch = groups.findBatch(8);
  ASSERT_EQ(batch->add(element), 0);
  batch->startLoad();
  // Three updates give the batch time to get from its start to loaded. The assert below ends the
  // test if they are not enough.
  for (int i = 0; i < 3; ++i) batch->update(0.1f);
  ASSERT_EQ(batch->getState(), FileGroupSystem::kBatchLoaded);
  ASSERT_EQ(trios.update(0.1f), 0);
  EXPECT_EQ(skids.reloads, 1);
  ASSERT_EQ(trios.update(0.1f), 0);
  EXPECT_EQ(skids.reloads, 1) << "no change, no refresh";
  batch->startUnload();
  for (int i = 0; i < 3; ++i) batch->update(0.1f);
  ASSERT_EQ(batch->getState(), FileGroupSystem::kBatchUnloaded);
  ASSERT_EQ(trios.update(0.1f), 0);
  EXPECT_EQ(skids.reloads, 2);
  // The update above emptied the batch and so freed the element; the pointer must not be used from
  // here on.
  EXPECT_EQ(batch->count(), 0u) << "unloaded: cleared";
}
} // namespace

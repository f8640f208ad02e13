// The race-mode table: lookups by name hash, reads of index 13 and beyond, the cached slots,
// more than 13 modes, and a first use before the game values are ready.
#include "game_value_fixture.h"

#include "framework/database/race_mode_table.h"

#include <string>

namespace {

// Stages a small racemodes collection, loads it into the game value database and checks what the
// static RaceModeTable then answers. Each test fills the writer first, mostly through modes(), and
// then loads it; ready() does this and sends the database's two finishing callbacks. The table is
// static and outlives a test, so it is reset before and after each one.
class RaceModeTableTest : public GameValueFixture {
public:
  void SetUp() override {
    GameValueFixture::SetUp();
    RaceModeTable::reset();
  }
  void TearDown() override {
    RaceModeTable::reset();
    GameValueFixture::TearDown();
  }
  void modes(const std::vector<std::string>& names) {
    // Four names give (1 << 4) - 1 = 15, one bit for each mode. The guard is there because
    // shifting a 64-bit value by 64 is undefined.
    uint64_t mask = (names.size() >= 64 ? ~0ull : (1ull << names.size()) - 1);
    writer.add("racemodes._RaceMode_instancebitmask0_", GameValueCode::kUnsigned, std::to_string(mask & 0xFFFFFFFFu));
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string base = "racemodes.RaceMode_" + std::to_string(i);
      writer.add((base + "._metadata_").c_str(), GameValueCode::kString, names[i]);
      writer.add((base + ".loctag").c_str(), GameValueCode::kString, "lng_" + names[i]);
      // Even indices are valid and odd ones are not, which isValid(2) and isValid(3) rely on. No
      // texture is written, so getUiTexture(0) must come back as an empty string.
      writer.add((base + ".isValid").c_str(), GameValueCode::kBool, i % 2 == 0 ? "true" : "false");
    }
  }
  void ready() {
    // A failed ASSERT here leaves only ready(), not the test that called it.
    ASSERT_EQ(load(writer), 0);
    db->onMainDataLoaded();
    db->onOverridesFinished();
  }
  GameValueDataWriter writer{GameValueDatabase::kMain};
};

TEST_F(RaceModeTableTest, ModesAreFoundByNameAndIndex13ReadsModeZero) {
  modes({"Race", "Boss", "Challenge", "Elimination"});
  ready();
  EXPECT_EQ(RaceModeTable::findIndex("Boss"), 1);
  EXPECT_EQ(RaceModeTable::findIndex("Unknown"), RaceModeTable::kNone);
  EXPECT_STREQ(RaceModeTable::getName(13), "Race");
  EXPECT_STREQ(RaceModeTable::getName(-1), "Race");
  EXPECT_STREQ(RaceModeTable::getLocTag(3), "lng_Elimination");
  EXPECT_TRUE(RaceModeTable::isValid(2));
  EXPECT_FALSE(RaceModeTable::isValid(3));
  EXPECT_STREQ(RaceModeTable::getUiTexture(0), "");
  EXPECT_EQ(RaceModeTable::getCachedIndex(RaceModeTable::kRaceSlot), 0);
  EXPECT_EQ(RaceModeTable::getCachedIndex(RaceModeTable::kEliminationSlot), 3);
  EXPECT_EQ(RaceModeTable::getCachedIndex(RaceModeTable::kChallengeSlot), 2);
  EXPECT_EQ(RaceModeTable::getCachedIndex(RaceModeTable::kBossSlot), 1);
  EXPECT_EQ(RaceModeTable::getCachedIndex(2), RaceModeTable::kNone) << "a mode the data does not name";
}

TEST_F(RaceModeTableTest, WithoutTheCollectionEverySlotStays13) {
  // An unrelated value, so that the load has something to read and only the collection is absent.
  writer.add("race.laps", GameValueCode::kInt, "3");
  ready();
  EXPECT_EQ(RaceModeTable::findIndex("Race"), RaceModeTable::kNone);
  for (uint32_t slot = 0; slot < RaceModeTable::kCachedCount; ++slot)
    EXPECT_EQ(RaceModeTable::getCachedIndex(slot), RaceModeTable::kNone) << slot;
  EXPECT_EQ(RaceModeTable::getCount(), 0);
  EXPECT_TRUE(RaceModeTable::isLoaded());
}

TEST_F(RaceModeTableTest, MoreThan13ModesAreCountedButOnly13Kept) {
  std::vector<std::string> names;
  for (int i = 0; i < 15; ++i) names.push_back("Mode" + std::to_string(i));
  // Boss moves to index 14, a mode that is counted but not kept, so its cached slot has to stay
  // empty.
  names[14] = "Boss";
  modes(names);
  ready();
  EXPECT_EQ(RaceModeTable::getCount(), 15);
  EXPECT_EQ(RaceModeTable::findIndex("Mode12"), 12);
  EXPECT_EQ(RaceModeTable::findIndex("Mode13"), RaceModeTable::kNone) << "past the 13 slots";
  EXPECT_EQ(RaceModeTable::getCachedIndex(RaceModeTable::kBossSlot), RaceModeTable::kNone);
}

TEST_F(RaceModeTableTest, AUseBeforeTheValuesAreReadyDoesNotLatchTheEmptyTable) {
  modes({"Race", "Boss"});
  // Loads without ready(), since the table must be queried between the load and the two callbacks.
  ASSERT_EQ(load(writer), 0);
  EXPECT_EQ(RaceModeTable::findIndex("Boss"), RaceModeTable::kNone) << "not ready: empty";
  EXPECT_FALSE(RaceModeTable::isLoaded());
  db->onMainDataLoaded();
  db->onOverridesFinished();
  EXPECT_EQ(RaceModeTable::findIndex("Boss"), 1) << "read once the values are ready";
  EXPECT_TRUE(RaceModeTable::isLoaded());
}

} // namespace

// Collection views over game values: counting from masks in several layers, instance slots,
// finding instances by name, fields, child collections and display names.
#include "game_value_fixture.h"

#include "framework/gamevalues/game_value_collection.h"

#include <string>

namespace {

class GameValueCollectionTest : public GameValueFixture {
public:
  // Writes to the run-time layer unless told otherwise; that layer takes entries in any hash
  // order, so tests can add names as they come.
  void set(const std::string& name, uint8_t code, const std::string& text, uint32_t layer = GameValueDatabase::kDynamic) {
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), layer), 0) << name;
  }
  // Sets one mask of a collection, in which each set bit marks a slot in use. For "tracks",
  // "Tracks" and 0 the name is "tracks._Tracks_instancebitmask0_".
  void mask(const char* path, const char* type, int i, uint32_t bits, uint32_t layer) {
    set(std::string(path) + "._" + type + "_instancebitmask" + std::to_string(i) + "_", GameValueCode::kUnsigned,
        std::to_string(bits), layer);
  }
};

TEST_F(GameValueCollectionTest, MasksAreORedOverLayers) {
  mask("tracks", "Tracks", 0, 0b1011, GameValueDatabase::kMain);
  mask("tracks", "Tracks", 0, 0b0100, GameValueDatabase::kOverrides);
  GameValueCollection tracks(db.get(), "tracks", "Tracks");
  // 1011 from the main layer and 0100 from the overrides join to 1111, four instances. A lookup
  // that took only the topmost layer would count one.
  EXPECT_EQ(tracks.getCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tracks.slotOfInstance(i), i);
  EXPECT_STREQ(tracks.getInstance(2).getTypeName(), "Tracks_2");
  EXPECT_STREQ(tracks.getInstance(2).getPath(), "tracks");
}

TEST_F(GameValueCollectionTest, InstanceIndexIsTheOrderOfSetBits) {
  mask("cups", "Cups", 0, 1u << 1, GameValueDatabase::kMain);
  mask("cups", "Cups", 1, 1u << 1, GameValueDatabase::kMain);
  GameValueCollection cups(db.get(), "cups", "Cups");
  EXPECT_EQ(cups.getCount(), 2);
  EXPECT_EQ(cups.slotOfInstance(0), 1);
  // Each mask covers 32 slots, so bit 1 of mask 1 is slot 32 + 1 = 33. The second instance has
  // that slot although the slots between are empty.
  EXPECT_EQ(cups.slotOfInstance(1), 33);
  GameValueCollection past = cups.getInstance(5);
  // An index past the end gets slot -1, which goes into the type name. No value has such a name,
  // so its fields read as missing.
  EXPECT_STREQ(past.getTypeName(), "Cups_-1");
  EXPECT_TRUE(past.isValid()) << "past the end is still a valid view";
  EXPECT_EQ(past.getField("anything")->value, nullptr);
  GameValueCollection none(db.get(), "nothing", "None");
  EXPECT_EQ(none.getCount(), 0);
}

TEST_F(GameValueCollectionTest, AViewKeepsItsFirstCount) {
  mask("events", "Events", 0, 0b1, GameValueDatabase::kMain);
  GameValueCollection events(db.get(), "events", "Events");
  EXPECT_EQ(events.getCount(), 1);
  mask("events", "Events", 0, 0b110, GameValueDatabase::kOverrides);
  // The first count is kept in the view, so the new override isn't seen here. A fresh view joins
  // 001 and 110 to 111 and counts 3.
  EXPECT_EQ(events.getCount(), 1);
  EXPECT_EQ(GameValueCollection(db.get(), "events", "Events").getCount(), 3);
}

TEST_F(GameValueCollectionTest, FindingByNameIsCaseSensitiveIndexOfIsNot) {
  // Slots 0 and 2 are used, so instance 1 is slot 2. Index and slot differ on purpose, to show
  // which one a call returns.
  mask("drivers", "Drivers", 0, 0b101, GameValueDatabase::kMain);
  set("drivers.Drivers_0._metadata_", GameValueCode::kString, "Zoe");
  set("drivers.Drivers_2._metadata_", GameValueCode::kString, "Max");
  set("drivers.Drivers_2.speed", GameValueCode::kInt, "7");
  GameValueCollection drivers(db.get(), "drivers", "Drivers");
  // Starts at a value that is neither 0 nor 1, so the checks prove that the call writes it.
  uint8_t found = 9;
  GameValueCollection max = drivers.findInstanceByName("Max", &found);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(max.getTypeName(), "Drivers_2");
  EXPECT_EQ(GameValueInt::read(max.getField("speed")->value), 7);
  ASSERT_NE(max.findField("speed"), nullptr);
  EXPECT_EQ(max.findField("weight"), nullptr);
  EXPECT_NE(max.getField("weight"), nullptr) << "getField is never null";

  GameValueCollection lower = drivers.findInstanceByName("max", &found);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(lower.isValid());
  EXPECT_STREQ(lower.getPath(), "Invalid");
  EXPECT_STREQ(lower.getTypeName(), "Invalid");
  // Returns the instance index 1 and not the slot 2, and ignores case, unlike findInstanceByName()
  // above.
  EXPECT_EQ(drivers.indexOfInstance("max"), 1);
  EXPECT_EQ(drivers.indexOfInstance("ZOE"), 0);
  EXPECT_EQ(drivers.indexOfInstance("Ann"), -1);
}

TEST_F(GameValueCollectionTest, MetadataOfAnotherKindIsNotText) {
  mask("karts", "Karts", 0, 0b1, GameValueDatabase::kMain);
  set("karts.Karts_0._metadata_", GameValueCode::kInt, "5");
  GameValueCollection karts(db.get(), "karts", "Karts");
  // The integer 5 isn't turned into text, so searching for "5" fails while an empty name matches
  // this instance.
  EXPECT_EQ(karts.indexOfInstance(""), 0) << "a metadata value of another kind compares as \"\"";
  EXPECT_EQ(karts.indexOfInstance("5"), -1);
}

TEST_F(GameValueCollectionTest, ChildCollectionsAndDisplayNames) {
  // Added out of hash order, so into the linearly searched run-time layer.
  mask("cups", "Cups", 0, 0b1, GameValueDatabase::kDynamic);
  mask("cups.Cups_0", "Races", 1, 0b1, GameValueDatabase::kDynamic);
  GameValueCollection cup = GameValueCollection(db.get(), "cups", "Cups").getInstance(0);
  // Only mask 1 is set so far. The collection has an instance, but the quick test doesn't look
  // beyond mask 0.
  EXPECT_FALSE(cup.hasChildCollection("Races")) << "only mask 0 is asked";
  mask("cups.Cups_0", "Races", 0, 0b11, GameValueDatabase::kDynamic);
  EXPECT_TRUE(cup.hasChildCollection("Races"));
  GameValueCollection races = GameValueCollection::initChild(cup, "Races");
  EXPECT_STREQ(races.getPath(), "cups.Cups_0");
  // Two bits in mask 0 and one in mask 1; counting goes through the further masks that
  // hasChildCollection() leaves out.
  EXPECT_EQ(races.getCount(), 3) << "masks 0 and 1";

  EXPECT_STREQ(cup.getDisplayName(), "");
  set("cups.Cups_0._metadata_", GameValueCode::kString, "Sunny Cup");
  // Read anew at each call, unlike the count: the same view gave an empty name before the metadata
  // was set.
  EXPECT_STREQ(cup.getDisplayName(), "Sunny Cup");
}

TEST_F(GameValueCollectionTest, LongTextsAreCut) {
  const std::string longPath(300, 'p');
  GameValueCollection view(db.get(), longPath.c_str(), longPath.c_str());
  // 300 characters are cut to 127. The lookups below work on cut names too and must find nothing
  // instead of running past their buffers.
  EXPECT_EQ(std::string(view.getPath()).size(), 127u);
  EXPECT_EQ(view.getCount(), 0);
  EXPECT_EQ(view.getField(longPath.c_str())->value, nullptr);
  // The slot suffix doesn't lengthen the name: with the type already filling 127 characters, the
  // result stays at that length.
  EXPECT_EQ(std::string(view.getInstance(0).getTypeName()).size(), 127u);
}

} // namespace

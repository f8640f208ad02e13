// The typed databases over writer-made game values: registration under every ancestor class,
// first-loaded names, links between tables, missing classes, event and driver entries, and an
// allocation-failure walk.
#include "game_value_fixture.h"

#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_stand_in_systems.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {

// Game values written as the tool writes them: collections by path/type with named instances.
class DatabaseTest : public GameValueFixture {
public:
  // Only queues the value in writer, as text with a type code. Nothing reaches a database until
  // build(), so a test must add its values before that call.
  void value(const std::string& name, uint8_t code, const std::string& text) { writer.add(name.c_str(), code, text); }
  void text(const std::string& name, const std::string& t) { value(name, GameValueCode::kString, t); }
  // Declares count instances (slots 0..count-1) of path/type named by names.
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    // One bit per slot: two names give (1 << 2) - 1 = 3, slots 0 and 1. An empty list gives 0, and
    // the shift needs fewer than 64 names.
    value(path + "._" + type + "_instancebitmask0_", GameValueCode::kUnsigned,
          std::to_string((1ull << names.size()) - 1));
    // An instance's name is itself a value, "_metadata_" under its slot: the second of
    // "events.Cups"/"Cup" is named by "events.Cups.Cup_1._metadata_". It may be empty or repeated,
    // which some tests use.
    for (size_t i = 0; i < names.size(); ++i) text(instance(path, type, static_cast<int>(i)) + "._metadata_", names[i]);
  }
  // Returns the path without a trailing dot, for example "tracks.Tracks.Track_2". Callers add
  // ".field" to it, or pass it to collection() as the path of a nested collection.
  static std::string instance(const std::string& path, const std::string& type, int slot) {
    return path + "." + type + "_" + std::to_string(slot);
  }
  // Ends the set-up of a test: turns what writer holds into game values and loads the typed
  // database from them. ASSERT_EQ leaves only this function when it fails, and database is then
  // still null.
  void build() {
    ASSERT_EQ(load(writer), 0);
    // Takes its memory from the fixture's pool and reads the fixture's db, which is why TearDown()
    // destroys it before either of them.
    database = std::make_unique<Database>(&pool);
    database->load(db.get());
  }
  // Saves the lead player's profile, replaces the lead player by a fresh one and reads the save
  // back into it, as the next run does; null when any step fails.
  static Player* saveAndReload(PlayersSystem& players) {
    // The buffer serves both directions: the writer fills it and the parser reads the first
    // writer.length() bytes back. It is declared first, so it outlives the writer, parser and
    // reader. A save that outgrows it shows up in hasOverflowed().
    std::string text(200000, '\0');
    SaveTreeWriter writer(text.data(), static_cast<uint32_t>(text.size()));
    players.save(writer);
    EXPECT_FALSE(writer.hasOverflowed());
    // Has to follow the save, since the profile goes with its player. A caller must not use its
    // reference to the old player or profile after this point.
    players.removeAllPlayers();
    Player* next = players.createLeadPlayer();
    SaveTreeParser parser(&KtMemorySystem::getDefault());
    // Tested in this order so that an overflowed, cut-off text is not parsed. parse() answers 0 on
    // success.
    if (next == nullptr || writer.hasOverflowed() || parser.parse(text.data(), writer.length()) != 0) return nullptr;
    SaveTreeReader reader(&parser);
    players.load(reader);
    // A read error marks the test as failed here, but the new player is still returned.
    EXPECT_FALSE(reader.hasError());
    return next;
  }
  void TearDown() override {
    // Goes first because its memory came from the pool that the base fixture then tears down.
    database.reset();
    GameValueFixture::TearDown();
  }

  // Made anew with the fixture object, so values written by one test do not reach the next.
  GameValueDataWriter writer{GameValueDatabase::kMain};
  std::unique_ptr<Database> database;
};

// Both event collections use the type "Cup"; the path decides the class. An instance under
// "events.FantasyCups" becomes a FantasyCupDatabaseEntry, which is listed with the cups as well.
TEST_F(DatabaseTest, EntriesAreRegisteredUnderTheirClassAndEveryAncestor) {
  collection("events.Cups", "Cup", {"Bronze", "Silver"});
  collection("events.FantasyCups", "Cup", {"Dream"});
  collection("tracks.Continents", "Continent", {"Europe"});
  build();
  const DatabaseTypeTable* cups = database->findTable(&CupDatabaseEntry::s_typeInfo);
  ASSERT_NE(cups, nullptr);
  // An assert, not an expect: the three reads below index into the vector.
  ASSERT_EQ(cups->entries.count(), 3u);
  EXPECT_STREQ(cups->entries[0]->getName(), "Bronze");
  EXPECT_STREQ(cups->entries[1]->getName(), "Silver");
  EXPECT_STREQ(cups->entries[2]->getName(), "Dream") << "fantasy cups follow the cups";
  EXPECT_EQ(database->count(&FantasyCupDatabaseEntry::s_typeInfo), 1u);
  // Two cups, one fantasy cup and one continent. "Dream" counts once here although it is also
  // listed under two more derived classes.
  EXPECT_EQ(database->count(&DatabaseEntry::s_typeInfo), 4u);
  EXPECT_NE(database->findCup("Dream"), nullptr) << "a fantasy cup is found as a cup";
  EXPECT_EQ(database->findFantasyCup("Bronze"), nullptr);
  // The same pointer, not an equal copy: a lookup through the root class reaches the very entry
  // that the derived class lists.
  EXPECT_EQ(database->find(&DatabaseEntry::s_typeInfo, "Europe"), database->findContinent("Europe"));
}

TEST_F(DatabaseTest, ADuplicateNameStaysInTheVectorAndTheFirstLoadedIsFound) {
  collection("driver_liveries", "DriverLivery", {"Red", "Red"});
  // The names are equal, so the texture is what tells the two entries apart below.
  text(instance("driver_liveries", "DriverLivery", 0) + ".UiTexture", "first");
  text(instance("driver_liveries", "DriverLivery", 1) + ".UiTexture", "second");
  build();
  // Loading drops neither entry; the name lookup is what settles on one of them.
  EXPECT_EQ(database->count(&DriverLiveryDatabaseEntry::s_typeInfo), 2u);
  DriverLiveryDatabaseEntry* red = database->findDriverLivery("Red");
  ASSERT_NE(red, nullptr);
  EXPECT_STREQ(GameValueString::read(red->UiTexture->value), "first");
}

TEST_F(DatabaseTest, LinksResolveByExactNameAndUnknownOrEmptyNamesGiveNull) {
  collection("tracks.Continents", "Continent", {"Europe"});
  // One country per case: a continent that exists, one that names no entry ("Mu") and an empty
  // name. None of them keeps its country from being registered.
  collection("tracks.Countries", "Country", {"France", "Atlantis", "Nowhere"});
  text(instance("tracks.Countries", "Country", 0) + ".continent", "Europe");
  // The flag key is built from this id rather than from the country's name: "LocationFlag."
  // followed by "FR".
  text(instance("tracks.Countries", "Country", 0) + ".override_id", "FR");
  text(instance("tracks.Countries", "Country", 1) + ".continent", "Mu");
  text(instance("tracks.Countries", "Country", 2) + ".continent", "");
  // Continues the chain, so that a track leads to its base, the base to its country and the
  // country to its continent, each link a pointer to the entry found by name.
  collection("tracks.Bases", "Base", {"Paris"});
  text(instance("tracks.Bases", "Base", 0) + ".country", "France");
  collection("tracks.Tracks", "Track", {"Paris Loop"});
  text(instance("tracks.Tracks", "Track", 0) + ".base", "Paris");
  build();
  CountryDatabaseEntry* france = database->findCountry("France");
  ASSERT_NE(france, nullptr);
  EXPECT_EQ(france->continent, database->findContinent("Europe"));
  EXPECT_STREQ(france->flagKey.c_str(), "LocationFlag.FR");
  EXPECT_EQ(database->findCountry("Atlantis")->continent, nullptr) << "unknown continent";
  EXPECT_EQ(database->findCountry("Nowhere")->continent, nullptr) << "empty continent";
  EXPECT_EQ(database->findCountry("france"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(database->findBase("Paris")->country, france);
  EXPECT_EQ(database->findTrack("Paris Loop")->base, database->findBase("Paris"));
}

TEST_F(DatabaseTest, EveryMissingClassAnswersNull) {
  // "Europe" exists, but only as a continent. A null from the other classes therefore shows that
  // the lookup goes by class as well as by name, and that a class with no entries at all can be
  // asked.
  collection("tracks.Continents", "Continent", {"Europe"});
  build();
  EXPECT_EQ(database->findPowerup("Europe"), nullptr);
  EXPECT_EQ(database->findSkidmarks("Europe"), nullptr);
  EXPECT_EQ(database->findDriverInfo("Europe"), nullptr);
  EXPECT_EQ(database->findKartInfo("Europe"), nullptr);
  EXPECT_EQ(database->findDriverLivery("Europe"), nullptr);
  EXPECT_EQ(database->findKartLivery("Europe"), nullptr);
  EXPECT_EQ(database->findCountry("Europe"), nullptr);
  EXPECT_EQ(database->findBase("Europe"), nullptr);
  EXPECT_EQ(database->findTrack("Europe"), nullptr);
  EXPECT_EQ(database->findCup("Europe"), nullptr);
  EXPECT_EQ(database->findFantasyCup("Europe"), nullptr);
  EXPECT_EQ(database->findPPDefinition("Europe"), nullptr);
  EXPECT_EQ(database->findNotification("Europe"), nullptr);
  // A null name is allowed even for a class that does have entries.
  EXPECT_EQ(database->findContinent(nullptr), nullptr);
  // Still the one continent: the lookups above have added nothing.
  EXPECT_EQ(database->count(&DatabaseEntry::s_typeInfo), 1u);
}

TEST_F(DatabaseTest, TrackUnlockConditionsAndCupEvents) {
  // The three tracks differ in their unlock condition: none, one without a licence, and one that
  // asks for licence 3.
  collection("tracks.Tracks", "Track", {"Open", "NoLicence", "Licensed"});
  const std::string noLicence = instance("tracks.Tracks", "Track", 1);
  // The mask alone declares UnlockCondition_0; no field of it is set, so the condition exists but
  // asks for no licence.
  value(noLicence + "._UnlockCondition_instancebitmask0_", GameValueCode::kUnsigned, "1");
  const std::string licensed = instance("tracks.Tracks", "Track", 2);
  value(licensed + "._UnlockCondition_instancebitmask0_", GameValueCode::kUnsigned, "1");
  value(licensed + ".UnlockCondition_0.license", GameValueCode::kInt, "3");
  collection("events.Cups", "Cup", {"Empty", "Full"});
  const std::string full = instance("events.Cups", "Cup", 1);
  // Binary 11, so the cup has Event_0 and Event_1.
  value(full + "._Event_instancebitmask0_", GameValueCode::kUnsigned, "3");
  text(full + ".Event_0.track", "Open");
  text(full + ".Event_1.track", "Licensed");
  text(full + ".Event_1.racemode", "Elimination");
  build();
  EXPECT_EQ(database->findTrack("Open")->license, 0);
  // A licence of 0 does not mean the track is free: "Open" and "NoLicence" both have 0, and this
  // flag tells them apart. It is 1 only when there is no condition.
  EXPECT_EQ(database->findTrack("Open")->unconditional, 1);
  EXPECT_EQ(database->findTrack("NoLicence")->license, 0);
  EXPECT_EQ(database->findTrack("NoLicence")->unconditional, 0);
  EXPECT_EQ(database->findTrack("Licensed")->license, 3);
  EXPECT_EQ(database->findTrack("Licensed")->unconditional, 0);
  // A cup without an event mask is still registered, with an empty list.
  EXPECT_EQ(database->findCup("Empty")->events.count(), 0u);
  const KtVector<CupEvent>& events = database->findCup("Full")->events;
  ASSERT_EQ(events.count(), 2u);
  EXPECT_STREQ(GameValueString::read(events[0].track->value), "Open");
  EXPECT_STREQ(GameValueString::read(events[1].racemode->value), "Elimination");
  // Event_0 was given no race mode. Its handle can still be followed, and it is the value behind
  // it that is null, so code reading an event has to allow for that.
  EXPECT_EQ(events[0].racemode->value, nullptr);
}

// The daily challenge draws from the tracks a player earns by licence: valid, with an unlock
// condition, not a mirror and on a known base; a track missing any of these is no candidate.
TEST_F(DatabaseTest, TheDailyCandidatesAreTheValidLicensedTracksOnAKnownBase) {
  collection("tracks.Bases", "Base", {"Harbour"});
  const char* names[] = {"Good", "Free", "Mirror", "NoBase", "Invalid", "AlsoGood"};
  // "Good" and "AlsoGood" meet all the conditions and each of the others breaks one. The good ones
  // stand first and last, so skipping a track in between must not shift the row numbers.
  collection("tracks.Tracks", "Track", {names[0], names[1], names[2], names[3], names[4], names[5]});
  for (int32_t row = 0; row < 6; ++row) {
    const std::string track = instance("tracks.Tracks", "Track", row);
    // Row 3 names a base that was not declared, so its link stays null.
    text(track + ".base", row == 3 ? "Nowhere" : "Harbour");
    value(track + ".valid", GameValueCode::kBool, row == 4 ? "false" : "true");
    // Row 1 gets no condition and is open to all, so there is no licence to earn for it.
    if (row != 1) value(track + "._UnlockCondition_instancebitmask0_", GameValueCode::kUnsigned, "1");
  }
  value(instance("tracks.Tracks", "Track", 2) + ".mirror", GameValueCode::kBool, "true");
  build();
  PlayersSystem players;
  // Must come after build(): activate() is given no database and fills the tables from the one
  // loaded.
  players.activate();
  const ProfileTables& t = players.tables();
  ASSERT_EQ(t.dailyCandidateCount, 2u);
  // Candidates are kept as track rows, not as positions among the valid tracks: row 0 is "Good"
  // and row 5 is "AlsoGood".
  EXPECT_EQ(t.dailyCandidates[0], 0u);
  EXPECT_EQ(t.dailyCandidates[1], 5u);
}

// The profile's cup tables come from the cups as the players system activates: per cup its
// events, its boss events (race mode "Boss") and its boss's star requirement; the fantasy cups
// apart.
TEST_F(DatabaseTest, ThePlayersCupTablesComeFromTheCups) {
  collection("events.Cups", "Cup", {"Bronze", "Silver"});
  const std::string bronze = instance("events.Cups", "Cup", 0);
  // Binary 111, three events. Event_1 is given no race mode below and is still counted.
  value(bronze + "._Event_instancebitmask0_", GameValueCode::kUnsigned, "7");
  text(bronze + ".Event_0.racemode", "Race");
  // The boss is event 2, so the cup's bossEvents mask holds bit 2: 1 << 2 = 0x4.
  text(bronze + ".Event_2.racemode", "Boss");
  value(bronze + ".star_requirement", GameValueCode::kInt, "5");
  collection("events.FantasyCups", "Cup", {"Dream"});
  value(instance("events.FantasyCups", "Cup", 0) + "._Event_instancebitmask0_", GameValueCode::kUnsigned, "1");
  build();
  PlayersSystem players;
  players.activate();
  // Table 0 holds the plain cups and table 1 the fantasy cups. The count of 2 shows that "Dream"
  // is left out here, though the database lists it among its cups.
  const ProfileTables::CupTable& classic = players.tables().cupTables[0];
  ASSERT_EQ(classic.count, 2u);
  EXPECT_EQ(classic.cups[0].eventCount, 3u);
  EXPECT_EQ(classic.cups[0].bossEvents, 0x4u);
  EXPECT_EQ(classic.cups[0].requiredStars, 5u);
  EXPECT_EQ(classic.cups[1].eventCount, 0u);
  EXPECT_EQ(classic.cups[1].requiredStars, 0u) << "no requirement given";
  const ProfileTables::CupTable& fantasy = players.tables().cupTables[1];
  ASSERT_EQ(fantasy.count, 1u);
  EXPECT_EQ(fantasy.cups[0].eventCount, 1u);
  EXPECT_EQ(fantasy.cups[0].bossEvents, 0u);
}

// The profile's driver table comes from the drivers as the players system activates: the names
// its save blocks are filed under, the kinds and livery hashes older saves unlock by, and the row
// a new profile starts with (the driver named Default, else the first row).
TEST_F(DatabaseTest, ThePlayersDriverTableComesFromTheDrivers) {
  collection("driver_info", "DriverInfo", {"Zoe", "Default", "Max"});
  // The type of row 0 is "Default" while the driver named "Default" is row 1. The starting row
  // below must come out as 1, which proves that it is chosen by name and not by type.
  text(instance("driver_info", "DriverInfo", 0) + ".Type", "Default");
  text(instance("driver_info", "DriverInfo", 0) + ".DriverLivery", "Zoe Classic");
  text(instance("driver_info", "DriverInfo", 2) + ".KartLivery", "Max Kart");
  build();
  PlayersSystem players;
  players.activate();
  const ProfileTables& t = players.tables();
  ASSERT_EQ(t.driverCount, 3u);
  EXPECT_STREQ(t.driverNames[0], "Zoe");
  EXPECT_STREQ(t.driverNames[2], "Max");
  // A row past driverCount reads as an empty string and not as a null pointer.
  EXPECT_STREQ(t.driverNames[3], "") << "no row";
  EXPECT_EQ(t.driverType[0], 0);
  EXPECT_EQ(t.driverType[2], 2) << "no kind given";
  // The tables keep the hash of the livery's name as written. No livery is declared in this test,
  // so the hash does not depend on finding one.
  EXPECT_EQ(t.driverLiveryHash[0], KtHash::djb2("Zoe Classic"));
  EXPECT_EQ(t.driverKartLiveryHash[2], KtHash::djb2("Max Kart"));
  EXPECT_EQ(t.defaultDriverRow, 1);
  // a profile made now owns that driver and files its perks under the names
  PlayerProfile profile(&t);
  // The starting driver is unlocked when the profile is made, with no save read and no call to
  // unlock it.
  EXPECT_TRUE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 1));
  EXPECT_FALSE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 0));
}

TEST_F(DatabaseTest, WithoutADriverNamedDefaultANewProfileStartsWithTheFirstRow) {
  // No row has the name "Default", so the choice falls back to row 0.
  collection("driver_info", "DriverInfo", {"Zoe", "Max"});
  build();
  PlayersSystem players;
  players.activate();
  EXPECT_EQ(players.tables().defaultDriverRow, 0);
  PlayerProfile profile(&players.tables());
  EXPECT_TRUE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 0));
  EXPECT_FALSE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 1));
}

// The unlock record files every item under its row's name in the table its category names, and
// the best positions under the track's: what a profile bought or was given in any category comes
// back, owned and seen, in a fresh profile read from its save. A nameless row is not kept.
TEST_F(DatabaseTest, WhatAProfileOwnsInEveryCategoryComesBackFromItsSave) {
  // Ties an unlock category to the collection whose rows it numbers: category indexes unlockNames,
  // while path and type tell collection() where the rows go.
  struct Table {
    int32_t category;
    const char* path;
    const char* type;
  };
  static constexpr Table kTables[] = {{kUnlockAchievement, "unlocks.achievements", "Achievement"},
                                      {kUnlockPositiveAction, "unlocks.eventxpaward", "PositiveAction"},
                                      {kUnlockTracks, "tracks.Tracks", "Track"},
                                      {kUnlockRaceModes, "racemodes", "RaceMode"},
                                      {kUnlockDrivers, "driver_info", "DriverInfo"},
                                      {kUnlockPlayAssists, "unlocks.playassists", "PlayAssist"},
                                      {kUnlockPerksPack, "unlocks.perks.boosters", "PerkBooster"},
                                      {kUnlockOutfits, "driver_liveries", "DriverLivery"},
                                      {kUnlockLiveries, "kart_liveries", "KartLivery"}};
  // Three rows per table, such as "Track A", "Track B" and a nameless one. Row 1 is the item
  // bought and row 2 the item that cannot be saved.
  for (const Table& table : kTables) collection(table.path, table.type, {std::string(table.type) + " A", std::string(table.type) + " B", ""});
  build();
  PlayersSystem players;
  players.activate();
  const ProfileTables& t = players.tables();
  Player* lead = players.createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  PlayerProfile& bought = *lead->profile;
  for (const Table& table : kTables) {
    SCOPED_TRACE(table.type);
    // The nameless row still takes its place in the table, so that row numbers match the database.
    ASSERT_EQ(t.unlockNames[table.category].count, 3u);
    EXPECT_EQ(bought.unlocks.getItemName(table.category, 1), std::string(table.type) + " B");
    // Null, not an empty string, marks a row that has no name to be saved under.
    EXPECT_EQ(bought.unlocks.getItemName(table.category, 2), nullptr);
    // A count of 2 rather than 1, so that the check after the reload proves the amount is saved
    // and not just the fact of owning it.
    ASSERT_TRUE(bought.unlocks.addItem(table.category, 1, 2));
    bought.unlocks.setItemNew(table.category, 1, false);
    // Succeeds without a name: the item is owned as long as this profile lives and is lost in the
    // save.
    ASSERT_TRUE(bought.unlocks.unlockItem(table.category, 2));
  }
  EXPECT_STREQ(t.trackNames[1], "Track B");
  // Octal, one digit of three bits per mode: 011 is a 1 for mode 0 and a 1 for mode 1, or 9 in
  // decimal.
  bought.stats.bestPositions[1] = 011;  // first in modes 0 and 1
  // The reference bought refers to the removed player from here on, so the checks below read
  // fresh.
  Player* next = saveAndReload(players);
  ASSERT_NE(next, nullptr);
  const PlayerProfile& fresh = *next->profile;
  for (const Table& table : kTables) {
    SCOPED_TRACE(table.type);
    EXPECT_EQ(fresh.unlocks.getItemCount(table.category, 1), 2u);
    EXPECT_FALSE(fresh.unlocks.isItemNew(table.category, 1));
    EXPECT_FALSE(fresh.unlocks.isItemUnlocked(table.category, 2)) << "nameless: not saved";
  }
  // No driver here is named "Default", so row 0 is the starting one.
  EXPECT_TRUE(fresh.unlocks.isItemUnlocked(kUnlockDrivers, 0)) << "the starting driver";
  EXPECT_EQ(fresh.stats.bestPositions[1], 011u);
}

// The level and the licence live in the save as experience: the players system's thresholds
// (the player levels, normal and fantasy, and each licence's "required_experience") turn it into
// a licence as it is earned and back into a level as the save is read.
TEST_F(DatabaseTest, TheLevelAndTheLicenceEarnedComeBackFromTheSave) {
  // The index in the list is the level: 100 experience reaches level 1, 250 level 2 and 450 level
  // 3.
  value("player.requiredXp", GameValueCode::kIntList, "0,100,250,450");
  // The third threshold is negative on purpose and has to be stored as 0, not wrapped round to a
  // huge unsigned number.
  value("player.fantasyRequiredXp", GameValueCode::kIntList, "0,50,-5");
  // "Rookie" is given no requirement below, which makes it the licence a player holds from the
  // start; "Pro" is row 1 and "Star" row 2.
  collection("unlocks.experience.licenses", "License", {"Rookie", "Pro", "Star"});
  value(instance("unlocks.experience.licenses", "License", 1) + ".required_experience", GameValueCode::kInt, "200");
  value(instance("unlocks.experience.licenses", "License", 2) + ".required_experience", GameValueCode::kInt, "500");
  build();
  PlayersSystem players;
  players.activate();
  ProfileTables& t = players.tables();
  EXPECT_EQ(t.licenceCount, 3u);
  EXPECT_EQ(t.levelXp[3], 450u);
  EXPECT_EQ(t.levelXp[4], 0u) << "past the list";
  EXPECT_EQ(t.fantasyLevelXp[2], 0u) << "a negative threshold";
  // The test sets its own caps, well above the amounts it uses, so that neither the licence nor
  // the experience is held back by one. This is done before the player is created.
  t.caps[kLicense] = 5;
  t.caps[kExperience] = 100000;
  Player* lead = players.createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  PlayerProfile& earned = *lead->profile;
  earned.experience.addResource(kExperience, 260);
  EXPECT_EQ(earned.experience.getResource(kLicense), 1u) << "past Pro's 200, short of Star's 500";
  // The second argument picks the track: 0 for the normal level, 1 for the fantasy level. 300 lies
  // between 250 and 450, hence level 2.
  earned.driver.setLevelXp(300, 0);
  earned.driver.setLevelXp(60, 1);
  EXPECT_EQ(earned.driver.level.level, 2u);
  Player* next = saveAndReload(players);
  ASSERT_NE(next, nullptr);
  const PlayerProfile& fresh = *next->profile;
  EXPECT_EQ(fresh.experience.getResource(kLicense), 1u);
  EXPECT_EQ(fresh.driver.level.experience, 300u);
  EXPECT_EQ(fresh.driver.level.level, 2u) << "read back as the level its experience reaches";
  // 60 passes the 50 of level 1. The 0 stored for the negative threshold at index 2 does not count
  // as reached, or this would be 2.
  EXPECT_EQ(fresh.driver.fantasyLevel.level, 1u);
  EXPECT_EQ(fresh.driver.fantasyLevel.experience, 60u);
}

TEST_F(DatabaseTest, NotificationTimesAreClampedAndAMissingMonthIsDecember) {
  // "Late" has an hour and a minute out of range; "NoMonth" is given nothing but a year.
  collection("notifications.grandPrix", "Notification", {"Late", "NoMonth"});
  const std::string late = instance("notifications.grandPrix", "Notification", 0);
  value(late + ".year", GameValueCode::kInt, "2014");
  value(late + ".month", GameValueCode::kInt, "3");
  value(late + ".day", GameValueCode::kInt, "31");
  value(late + ".hour", GameValueCode::kInt, "25");
  value(late + ".minute", GameValueCode::kInt, "70");
  const std::string noMonth = instance("notifications.grandPrix", "Notification", 1);
  value(noMonth + ".year", GameValueCode::kInt, "2015");
  build();
  const NotificationDatabaseEntry* entry = database->findNotification("Late");
  // The expected time in the terms of std::tm: years count from 1900 (2014 is 114) and months from
  // 0 (March is 2). Hour 25 is clamped to 23 and minute 70 to 59, where mktime would have carried
  // them over into the next day.
  std::tm expected{};
  expected.tm_year = 114;
  expected.tm_mon = 2;
  expected.tm_mday = 31;
  expected.tm_hour = 23;
  expected.tm_min = 59;
  // Lets mktime work out whether summer time applies. Both sides use local time, so the test does
  // not depend on the machine's time zone.
  expected.tm_isdst = -1;
  EXPECT_EQ(entry->getTime(), static_cast<int64_t>(std::mktime(&expected)));
  const std::tm december = database->findNotification("NoMonth")->getLocalTime();
  EXPECT_EQ(december.tm_mon, 11);
  // A missing day becomes the first of the month; a day of 0 would mean the last day of the month
  // before.
  EXPECT_EQ(december.tm_mday, 1);
  EXPECT_EQ(december.tm_year, 115);
  // Half of 0x7FFFFFFF is 1073741823 seconds, which is early 2004, so a time in December 2015 must
  // be greater.
  EXPECT_GT(database->findNotification("NoMonth")->getTime(), 0x7FFFFFFF / 2) << "64-bit seconds";
}

// typeOf() is static and needs no database. 2 is the answer for null, for empty text and for a
// text it does not know.
TEST(DriverInfoType, TypeComesFromTheHashOfTheText) {
  EXPECT_EQ(DriverInfoDatabaseEntry::typeOf("Default"), 0);
  EXPECT_EQ(DriverInfoDatabaseEntry::typeOf(""), 2);
  EXPECT_EQ(DriverInfoDatabaseEntry::typeOf(nullptr), 2);
  EXPECT_EQ(DriverInfoDatabaseEntry::typeOf("default"), 2) << "case matters";
}

class DriverEntryTest : public DatabaseTest {
public:
  // Builds one data set for the tests below. "Zoe" has a livery and a store pack, "Star" a name
  // text of its own, "Plain" a livery that is not declared and "Packless" nothing at all. build()
  // comes last, so a test here can change loaded entries but no longer add values.
  void SetUp() override {
    DatabaseTest::SetUp();
    collection("driver_info", "DriverInfo", {"Zoe", "Star", "Plain", "Packless"});
    const std::string zoe = instance("driver_info", "DriverInfo", 0);
    text(zoe + ".Type", "Default");
    text(zoe + ".DriverLivery", "Racer");
    text(zoe + ".ShopPack", "zoe_pack");
    const std::string star = instance("driver_info", "DriverInfo", 1);
    text(star + ".LocalisationName", "lng_star");
    text(star + ".DriverLivery", "Racer");
    text(instance("driver_info", "DriverInfo", 2) + ".DriverLivery", "Missing");
    collection("driver_liveries", "DriverLivery", {"Racer", "Bare"});
    const std::string racer = instance("driver_liveries", "DriverLivery", 0);
    text(racer + ".LocalisationTitle", "lng_x");
    text(racer + ".LocalisationNameFemale", "lng_xf");
    text(racer + ".LocalisationDesc", "lng_desc");
    text(racer + ".LocalisationDescFemale", "lng_descf");
    value(racer + ".RequiresFemaleLocalisation", GameValueCode::kBool, "true");
    // The key is given in hexadecimal here and in decimal for "Bare"; both have to be read as 32.
    text(racer + ".EffectKey", "0x20");
    text(instance("driver_liveries", "DriverLivery", 1) + ".EffectKey", "32");
    collection("kart_liveries", "KartLivery", {"Kart"});
    const std::string kart = instance("kart_liveries", "KartLivery", 0);
    text(kart + ".LocalisationName", "lng_kart");
    text(kart + ".LocalisationNameFemale", "lng_kartf");
    value(kart + ".RequiresFemaleLocalisation", GameValueCode::kBool, "true");
    // The pack stands in row 1 and in capitals, while the driver asks for "zoe_pack". The row in
    // front of it keeps a real match apart from an answer of 0.
    collection("store.list", "Pack", {"other", "ZOE_PACK"});
    const std::string pack = instance("store.list", "Pack", 1);
    // Uses the pack's own path as the collection path, which gives "store.list.Pack_1.Price_0" for
    // the price.
    collection(pack, "Price", {"Price"});
    value(pack + ".Price_0.priceTier", GameValueCode::kInt, "4");
    value(pack + ".Price_0.gem", GameValueCode::kInt, "2");
    build();
  }
};

TEST_F(DriverEntryTest, LiveryKeysAndEffectKeys) {
  DriverLiveryDatabaseEntry* racer = database->findDriverLivery("Racer");
  EXPECT_STREQ(racer->wildKey.c_str(), "lng_x_wild");
  EXPECT_STREQ(racer->wildFemaleKey.c_str(), "lng_xf_wild");
  // "Bare" has no title, so the key is the suffix alone and not an empty string.
  EXPECT_STREQ(database->findDriverLivery("Bare")->wildKey.c_str(), "_wild");
  EXPECT_EQ(racer->EffectKey, 32u);
  EXPECT_EQ(database->findDriverLivery("Bare")->EffectKey, 32u);
  EXPECT_EQ(database->findDriverInfo("Zoe")->Type, 0);
  EXPECT_EQ(database->findDriverInfo("Plain")->Type, 2);
}

// Adds one thing at a time: a players system, a lead player, a profile, then the female flag. The
// getters look up the current lead player on each call, so the same entry gives another text once
// the flag is set.
TEST_F(DriverEntryTest, FemaleTextsOnlyForAFemaleLeadDriver) {
  const DriverLiveryDatabaseEntry* racer = database->findDriverLivery("Racer");
  const KartLiveryDatabaseEntry* kart = database->findKartLivery("Kart");
  EXPECT_STREQ(racer->getLocalisationTitle(), "lng_x") << "no players system";
  PlayersSystem players;
  EXPECT_STREQ(racer->getLocalisationTitle(), "lng_x") << "no lead player";
  Player lead;
  players.setLeadPlayer(&lead);
  EXPECT_STREQ(racer->getLocalisationTitle(), "lng_x") << "no profile";
  PlayerProfile profile;
  lead.profile = &profile;
  EXPECT_STREQ(racer->getLocalisationTitle(), "lng_x");
  profile.driver.female = 1;
  EXPECT_STREQ(racer->getLocalisationTitle(), "lng_xf");
  EXPECT_STREQ(racer->getLocalisationDesc(), "lng_descf");
  EXPECT_STREQ(kart->getLocalisationName(), "lng_kartf");
  // The driver is still female here; "Bare" has neither the flag that asks for female texts nor a
  // title, so it falls to its empty normal title.
  EXPECT_STREQ(database->findDriverLivery("Bare")->getLocalisationTitle(), "") << "the livery does not ask for it";
}

TEST_F(DriverEntryTest, NameKeysAndStorePacks) {
  const DriverInfoDatabaseEntry* zoe = database->findDriverInfo("Zoe");
  // A driver of type 0 takes the name from the livery: the "_wild" key of "Racer", with the
  // argument choosing the normal (0) or the female (1) one.
  EXPECT_STREQ(zoe->getNameKey(0), "lng_x_wild");
  EXPECT_STREQ(zoe->getNameKey(1), "lng_xf_wild");
  EXPECT_STREQ(database->findDriverInfo("Plain")->getNameKey(0), "") << "livery not in the database";
  // Type 4 is known only by its hash: the kind is set on the entry.
  DriverInfoDatabaseEntry* star = database->findDriverInfo("Star");
  star->Type = DriverInfoDatabaseEntry::kTypeOwnName;
  // "Star" also wears "Racer", so this shows that the type makes its own name win over the
  // livery's. There is one such name, and the argument makes no difference.
  EXPECT_STREQ(star->getNameKey(0), "lng_star");
  EXPECT_STREQ(star->getNameKey(1), "lng_star");
  EXPECT_EQ(zoe->getShopPackRow(), 1) << "pack names ignore case";
  EXPECT_EQ(zoe->getShopPackPriceTier(), 4);
  // The price is the 2 stored under "gem", and currency kind 1 below goes with it.
  EXPECT_FLOAT_EQ(zoe->getShopPackPrice(), 2.0f);
  EXPECT_EQ(zoe->getShopPackCurrencyKind(), 1);
  const DriverInfoDatabaseEntry* packless = database->findDriverInfo("Packless");
  // Without a pack the row is 0, the same number as the first pack's row. The currency kind is
  // what tells that there is no pack.
  EXPECT_EQ(packless->getShopPackRow(), 0);
  EXPECT_EQ(packless->getShopPackCurrencyKind(), DriverInfoDatabaseEntry::kNoPackCurrency);
  EXPECT_EQ(packless->getShopPackPrice(), 0.0f);
}

TEST_F(DatabaseTest, AFailedAllocationSkipsOrLosesOnlyWhatItHitAndLeaksNothing) {
  collection("tracks.Continents", "Continent", {"Europe", "Asia"});
  collection("tracks.Countries", "Country", {"France"});
  text(instance("tracks.Countries", "Country", 0) + ".continent", "Europe");
  // The game values are loaded here from the fixture's own pool, once and in full, so the failures
  // below hit the building of the typed database alone.
  ASSERT_EQ(load(writer), 0);
  KtFailingPool tables{KtMemorySystem::getDefault()};
  // Pass n makes allocation n fail, from 0 upwards. The loop needs no limit: once n lies past the
  // last allocation nothing is injected, and that clean pass ends it.
  for (int64_t n = 0;; ++n) {
    SCOPED_TRACE(n);
    tables.failAt(n);
    bool injected = false;
    {
      Database failing(&tables);
      failing.load(db.get());
      const uint32_t all = failing.count(&DatabaseEntry::s_typeInfo);
      // A failure may lose entries but must not add any: two continents and a country make 3 at
      // most.
      EXPECT_LE(all, 3u);
      // Noted while the database is still alive and used again after it is gone, to decide whether
      // to go on.
      injected = tables.injected();
      if (!injected) {
        EXPECT_EQ(all, 3u);
        EXPECT_EQ(failing.findCountry("France")->continent, failing.findContinent("Europe"));
      }
    }
    // Checked outside the inner block, after the destructor has run; inside it the tables would
    // still hold their blocks.
    EXPECT_EQ(tables.liveBlocks(), 0u) << "every block given back";
    if (!injected) break;
  }
}

} // namespace

namespace {
// The race data names: a power-up kind finds its catalogue entry by name; kinds 7-10 share the
// entries of 0, 1, 5 and 4; kinds outside 0-18 (19 is none) answer "None" and no entry.
TEST_F(DatabaseTest, PowerupKindsFindTheirEntriesByTheRaceDataNames) {
  collection("powerup_database.powerups", "Powerup", {"Ricochet", "Overdrive", "BubbleTrap"});
  build();
  EXPECT_STREQ(RaceDataSystem::getPowerupName(7), "Ricochet");
  // Must hold before the comparison below, which two nulls would pass as well.
  ASSERT_NE(RaceDataSystem::getPowerupEntry(0), nullptr);
  EXPECT_EQ(RaceDataSystem::getPowerupEntry(7), RaceDataSystem::getPowerupEntry(0));
  EXPECT_EQ(RaceDataSystem::getPowerupEntry(9), RaceDataSystem::getPowerupEntry(5));
  EXPECT_EQ(RaceDataSystem::getPowerupEntry(10), RaceDataSystem::getPowerupEntry(4));
  EXPECT_NE(RaceDataSystem::getPowerupEntry(5), nullptr);
  // Leaving this power-up out shows that a valid kind without an entry answers null, just as an
  // invalid kind does.
  EXPECT_EQ(RaceDataSystem::getPowerupEntry(1), nullptr);  // "Seeker" is not in the catalogue
  // Below the range, the first number past 18, the one after it, and one far outside.
  for (const int32_t kind : {-1, 19, 20, 1000}) {
    EXPECT_STREQ(RaceDataSystem::getPowerupName(kind), "None") << kind;
    EXPECT_EQ(RaceDataSystem::getPowerupEntry(kind), nullptr) << kind;
  }
  // This list is not indexed by kind: its slot 5 reads "Forwards", while kind 5 found one of the
  // three power-ups above.
  EXPECT_STREQ(RaceDataSystem::names()[5].text, "Forwards");
  EXPECT_EQ(RaceDataSystem::names()[8].hash, 0x7C89BBD5u);  // djb2("None")
}
} // namespace

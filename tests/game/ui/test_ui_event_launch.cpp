// Launching an event: the settings and entrants each kind of launch makes, dumped per scenario.
#include "ui/system/ui_flow_manager.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/entrants_system.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/profile/race_event_state.h"
#include "framework/race_settings.h"
#include "support/kt_failing_pool.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_tutorial_flags.h"

#include "ui_test_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
// Launches events from a small made-up game database and compares the race they set up with a
// one-line dump. The fixture writes drivers, liveries, tracks, a cup and these modes as game
// values, then loads the mode table and the database from them. A test fills in the flow's fields,
// as the menus would, and calls launchEvent, which writes the current race settings and the
// entrant list. Several of the systems involved are global, so TearDown empties them, and tests
// that launch repeatedly reset what would carry over.
const char* const kModes[] = {"Race", "Elimination", "Refuel", "Pole Position", "Gates", "Double Time", "Time Trial", "Challenge", "Boss"};

// The database values and the helpers that write them (collection, instance, set) come from
// UiTestValues. As a base class it is destroyed after this class's members, the pool included, so
// TearDown has to release values itself.
class LaunchTest : public ::testing::Test, public UiTestValues {
protected:
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    // The 9 is the length of kModes and must grow with it. A mode's position in the array is its
    // row in the table.
    collection("racemodes", "RaceMode", {kModes, kModes + 9});
    collection("driver_info", "DriverInfo", {"Ace", "Bolt", "Cleo", "Dash", "Hog"});
    // Driver i wears suit i and drives kart i by letter, so the launch has to look liveries up by
    // name.
    for (int i = 0; i < 5; ++i) {
      set(instance("driver_info", "DriverInfo", i) + ".DriverLivery", std::string("suit") + char('A' + i));
      set(instance("driver_info", "DriverInfo", i) + ".KartLivery", std::string("kart") + char('A' + i));
    }
    collection("driver_liveries", "DriverLivery", {"suitA", "suitB", "suitC", "suitD", "suitE"});
    // The karts are listed backwards so that suit and kart rows differ: driver row 3 (Dash) has
    // suitD at row 3 and kartD at row 1, dumped as "3 3/1". A mix-up of the two rows would show,
    // except for driver 2, whose rows are both 2.
    collection("kart_liveries", "KartLivery", {"kartE", "kartD", "kartC", "kartB", "kartA"});
    collection("tracks.Bases", "Base", {"Harbour"});
    set(instance("tracks.Bases", "Base", 0) + ".file_name", "harbour_base");
    set(instance("tracks.Bases", "Base", 0) + ".default_lap_count", "4", GameValueCode::kFloat);
    // The row order matters to the tests: 0 is the plain track, 1 the mirrored one, and 2 the
    // track the tutorial launch must find.
    collection("tracks.Tracks", "Track", {"Harbour Loop", "Harbour Reverse", "mea_x"});
    for (int i = 0; i < 3; ++i) set(instance("tracks.Tracks", "Track", i) + ".base", "Harbour");
    set(instance("tracks.Tracks", "Track", 1) + ".mirror", "true", GameValueCode::kBool);
    collection("events.Cups", "Cup", {"Bronze"});
    set(instance("events.Cups", "Cup", 0) + ".boss", "Hog");
    // four entrants whatever the machine's performance tier
    for (const char* tier : {"low", "medium", "high", "veryhigh"}) set(std::string("entrant.count_") + tier, "4", GameValueCode::kInt);
    // Both tables are read from the values, so they load only after the last value is set.
    RaceModeTable::load(values.get());
    database = std::make_unique<Database>(&pool);
    database->load(values.get());
    // Bolt and Cleo are the large-head drivers that the computer drivers are drawn from.
    setDriverTypes({0, 4, 4, 0, 0});
    flow = std::make_unique<UiFlowManager>(&pool);
  }
  void TearDown() override {
    // What was made from the pool goes before the live block count is read, in the reverse order
    // of its making: the flow, then the database, then the values.
    flow.reset();
    RaceEntrants::get().reset();
    NetworkRaceField::get().reset();
    WorldObjectPlacement::reset();
    // The network test installs an object local to its own body, which is gone by now; clearing
    // the pointer keeps the next test from finding it.
    NetworkMessaging::install(nullptr);
    RaceModeTable::reset();
    database.reset();
    values.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }

  // Writes into the loaded entries, so it works only after the database has loaded. A list shorter
  // than the driver table leaves the remaining drivers as they were, and a longer one is cut off.
  void setDriverTypes(const std::vector<int32_t>& types) {
    const DatabaseTypeTable* drivers = database->findTable(&DriverInfoDatabaseEntry::s_typeInfo);
    for (uint32_t i = 0; i < drivers->entries.count() && i < types.size(); ++i)
      static_cast<DriverInfoDatabaseEntry*>(drivers->entries[i])->Type = types[i];
  }
  static int32_t mode(const char* name) { return RaceModeTable::findIndex(name); }

  // "track mode laps limit mirror career | slot:who driver livery/livery value ..."
  std::string dump() const {
    const RaceSettings& s = store.getCurrent();
    std::string out = std::string(s.trackName) + " " + RaceModeTable::getName(static_cast<int32_t>(s.raceMode)) + " " +
                      std::to_string(s.laps) + " " + std::to_string(s.scoreLimit) + " " +
                      std::to_string(s.modifiers[RaceSettings::kMirrorMode]) + " " + std::to_string(s.career) + " |";
    // A slot without a row prints -1 instead of the large unsigned marker.
    const auto row = [](uint32_t r) { return std::to_string(r == RaceEntrantSlot::kNoRow ? -1 : static_cast<int32_t>(r)); };
    // "1:ai 4 4/0 0" reads as slot 1, a computer driver, driver row 4 (Hog), suit row 4, kart row
    // 0, set-up value 0. An entrant with no player is a computer driver; one with a player is
    // remote or the lead.
    for (const RaceEntrantPtr& e : RaceEntrants::get().entrants)
      out += " " + std::to_string(e->slotIndex) + ":" + (e->player == nullptr ? "ai" : e->player->remote ? "remote" : "lead") + " " +
             row(e->driverRow) + " " + row(e->driverLiveryRow) + "/" + row(e->kartLiveryRow) + " " + std::to_string(e->setupValue);
    return out;
  }

  // Declared first among the members, so it is destroyed last, after the database and the flow
  // that take memory from it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<Database> database;
  PlayersSystem players;
  EntrantsSystem entrants;
  RaceSettingsStore store;
  std::unique_ptr<UiFlowManager> flow;
};

// An event's track is its database entry by name; the UI may set it by the track table's row.
TEST_F(LaunchTest, AnEventsTrackIsFoundByNameAndSetByRow) {
  RaceSettings event;
  EXPECT_EQ(event.getTrackEntry(), nullptr) << "\"default\" is no track";
  event.setTrackByIndex(1);
  EXPECT_STREQ(event.trackName, "Harbour Reverse");
  ASSERT_NE(event.getTrackEntry(), nullptr);
  EXPECT_STREQ(event.getTrackEntry()->getName(), "Harbour Reverse");
  KtCaptureLog log;
  // The table has rows 0 to 2, so 3 is the first row past its end.
  event.setTrackByIndex(3);
  EXPECT_STREQ(event.trackName, "Harbour Reverse") << "past the table: unchanged";
  EXPECT_TRUE(log.contains("no track at row 3")) << log.text();
}

TEST_F(LaunchTest, QuickRacesTakeTheirEntrantCountFromTheMode) {
  struct Case {
    const char* mode;
    const char* track;
    const char* expected;
  } cases[] = {
      // A base's file name asked for resolves to the first track built on that base.
      {"Race", "harbour_base", "Harbour Loop Race 5 10000 0 0 | 0:lead 0 0/4 0 1:ai 4 4/0 0 2:ai 2 2/2 0 3:ai 3 3/1 0"},
      {"Boss", "Harbour Reverse", "Harbour Reverse Boss 5 10000 1 0 | 0:lead 0 0/4 0 1:ai 4 4/0 0"},
      {"Challenge", "Harbour Loop", "Harbour Loop Challenge 5 10000 0 0 | 0:lead 0 0/4 0"},
      {"Time Trial", "Harbour Loop", "Harbour Loop Time Trial 5 10000 0 0 | 0:lead 0 0/4 0"},
  };
  for (const Case& c : cases) {
    flow->eventKind = UiFlowManager::kQuickRace;
    // With no mode row given, the launch has only the mode's name to go by. The flow is shared by
    // the rows, so these fields are set again before each launch.
    flow->raceMode = UiFlowManager::kNoRaceMode;
    flow->raceModeName = c.mode;
    std::snprintf(flow->trackName, sizeof(flow->trackName), "%s", c.track);
    // The name and the request are made equal here, and in that case a base's file name is
    // resolved: harbour_base becomes Harbour Loop, the first track on that base.
    std::snprintf(flow->requestedTrack, sizeof(flow->requestedTrack), "%s", c.track);
    // Shows up as "1:ai 4 4/0": slot 1 drives the chosen row 4 in place of its own row 1, while
    // slots 2 and 3 keep theirs. Modes that field only the lead ignore it.
    flow->driverChoice[1] = 4;
    flow->launchEvent();
    EXPECT_EQ(dump(), c.expected) << c.mode;
    EXPECT_EQ(flow->flowMode, UiFlow::kLoadRace);
    EXPECT_EQ(UiFlow::instance().flowMode, UiFlow::kLoadRace) << "the framework reads the same flow";
  }
}

// A quick race's computer drivers take their slots' rows while those are free, then are drawn
// from the drivers no human races: none carries the player's driver, and none repeats while the
// table has another left (five drivers here, so an eight-kart field repeats three of the four).
TEST_F(LaunchTest, AQuickRacesComputerDriversNeverCarryThePlayersDriver) {
  struct Case {
    int32_t leadChoice;  // -1: the lead's slot row
    int32_t karts;
    uint32_t distinctComputers;
  } cases[] = {{-1, 4, 3}, {2, 4, 3}, {-1, 8, 4}, {4, 8, 4}, {-1, 12, 4}};
  for (const Case& c : cases) {
    // Takes the place of the count of 4 that SetUp gives each performance tier.
    EntrantsSystem::askCount(c.karts);
    flow->eventKind = UiFlowManager::kQuickRace;
    flow->raceMode = UiFlowManager::kNoRaceMode;
    flow->raceModeName = "Race";
    std::snprintf(flow->trackName, sizeof(flow->trackName), "%s", "Harbour Loop");
    flow->driverChoice[0] = c.leadChoice;
    flow->launchEvent();
    const RaceEntrantSlot* lead = RaceEntrants::get().at(0);
    ASSERT_NE(lead, nullptr);
    // The lead with no choice drives row 0. With choice 2, slot 2 cannot keep its own row, so its
    // driver is drawn from rows 0 and 4, and the three computer drivers still differ.
    const uint32_t leadDriver = c.leadChoice < 0 ? 0u : static_cast<uint32_t>(c.leadChoice);
    EXPECT_EQ(lead->driverRow, leadDriver);
    std::set<uint32_t> drivers;
    for (const RaceEntrantPtr& e : RaceEntrants::get().entrants) {
      if (e->player != nullptr) continue;
      EXPECT_NE(e->driverRow, leadDriver) << "the player's driver: " << dump();
      EXPECT_LT(e->driverRow, 5u) << "a driver the table has: " << dump();
      drivers.insert(e->driverRow);
    }
    EXPECT_EQ(RaceEntrants::get().entrants.size(), static_cast<size_t>(c.karts));
    // One of the five drivers is the lead's, so the computer drivers can show at most 4 different
    // ones: 3 of them in a four-kart field, and 4 shared among the 7 or 11 in the larger fields.
    EXPECT_EQ(drivers.size(), c.distinctComputers) << dump();
  }
  // The request is static and would outlast this fixture, changing the field size in later tests.
  EntrantsSystem::askCount(0);
}

TEST_F(LaunchTest, ATrackNamedApartFromTheRequestIsUsedUnchanged) {
  flow->eventKind = UiFlowManager::kQuickRace;
  flow->raceModeName = "Race";
  // The request is a base's file name, but the track name differs from it, so no resolving takes
  // place and both strings stay as they were.
  std::snprintf(flow->requestedTrack, sizeof(flow->requestedTrack), "harbour_base");
  std::snprintf(flow->trackName, sizeof(flow->trackName), "Harbour Reverse");
  flow->launchEvent();
  EXPECT_STREQ(store.getCurrent().trackName, "Harbour Reverse");
  EXPECT_STREQ(flow->requestedTrack, "harbour_base");
}

TEST_F(LaunchTest, OfflineCareerRacesFollowTheSelectedEvent) {
  struct Case {
    const char* name;
    const char* mode;
    uint8_t gatesOption;
    bool gatesExcluded;
    const char* expected;
  } cases[] = {
      // The computer drivers are drawn (seed 7) from the large-head drivers, rows 1 and 2.
      {"race without the gates option", "Race", 0, true, "Harbour Reverse Race 4 10000 1 1 | 0:lead 3 3/1 0 1:ai 1 1/3 0 2:ai 2 2/2 0 3:ai 1 1/3 0"},
      {"race with the gates option", "Race", 1, false, "Harbour Reverse Race 4 10000 1 1 | 0:lead 3 3/1 0 1:ai 1 1/3 0 2:ai 2 2/2 0 3:ai 1 1/3 0"},
      {"challenge: one lap, no gates", "Challenge", 1, true, "Harbour Reverse Challenge 1 10000 1 1 | 0:lead 3 3/1 0"},
      {"boss: every computer driver is the cup's boss", "Boss", 1, false, "Harbour Reverse Boss 4 10000 1 1 | 0:lead 3 3/1 0 1:ai 4 4/0 0"},
  };
  for (const Case& c : cases) {
    // Exclusions are global and would carry over from the row before, making a row that expects
    // the gates fail.
    WorldObjectPlacement::reset();
    // A new lead player starts with fresh counters, so one begun career event and one launched
    // race can be expected after each row.
    players.removeAllPlayers();
    Player* lead = players.createLeadPlayer();
    lead->profile->driver.driver = 3;
    lead->profile->gameOptions.gatesActive = c.gatesOption;
    flow->eventKind = UiFlowManager::kCareer;
    flow->trackIndex = 1;
    flow->eventRaceMode = mode(c.mode);
    flow->careerEvent = 1;
    // Seeded again for each row, since the flow and its generator are shared. The expected rows 1,
    // 2, 1 depend on this seed, and with two large-head drivers for three slots one has to repeat.
    flow->getRandom().seed(7);
    flow->launchEvent();
    // The 4 laps are the base's default and the mirror flag comes from track row 1; the challenge
    // alone is cut to 1 lap.
    EXPECT_EQ(dump(), c.expected) << c.name;
    // The challenge row has the gates option on and still expects them excluded, so the mode
    // overrides the player's option.
    EXPECT_EQ(WorldObjectPlacement::isExcluded("PurchaseGate") && WorldObjectPlacement::isExcluded("TeleportExitNode"), c.gatesExcluded) << c.name;
    EXPECT_EQ(lead->profile->experience.careerEventsBegun, 1u);
    EXPECT_EQ(lead->profile->analytics.raceLaunched, 1);
  }
}

TEST_F(LaunchTest, TheFirstCareerLaunchWithTheTutorialDueRacesTheTutorial) {
  Player* lead = players.createLeadPlayer();
  lead->profile->driver.energy[0] = 5;  // the Default driver's: none is chosen
  UiTutorialFlags tutorials;  // no event completed yet: prompt 0 is due
  flow->eventKind = UiFlowManager::kCareer;
  flow->trackIndex = 0;
  // Set to something other than 0 so that the launch can be seen to put it back, as with the track
  // row, which goes from 0 to 2.
  flow->cupIndex = 3;
  flow->launchEvent();
  // The first 16 characters cover the track, the mode, the 2 laps and the first three digits of
  // the score limit; the entrants are not compared.
  EXPECT_EQ(dump().substr(0, 16), "mea_x Race 2 100");
  EXPECT_EQ(store.getCurrent().career, 1);
  EXPECT_EQ(flow->trackIndex, 2) << "the tutorial track's row";
  EXPECT_EQ(flow->cupIndex, 0);
  EXPECT_EQ(lead->profile->driver.energy[0], 4) << "one energy unit spent";
}

TEST_F(LaunchTest, ACareerLaunchSnapshotsTheStarsOfItsEvent) {
  Player* lead = players.createLeadPlayer();
  // Cup 0 and event 1 are the same pair the flow launches below, so these 2 stars are the ones the
  // launch must snapshot.
  lead->profile->unlocks.setEventStars(0, 1, 2, true);
  flow->eventKind = UiFlowManager::kCareer;
  flow->eventRaceMode = mode("Race");
  flow->cupIndex = 0, flow->eventInCup = 1;
  flow->launchEvent();
  EXPECT_EQ(lead->profile->unlocks.cups.pending, 1);
  EXPECT_EQ(lead->profile->unlocks.cups.pendingStars, 2u);
  // A result of 3 set after the launch does not show yet: reading the event still gives the 2
  // stars from the snapshot.
  lead->profile->unlocks.setEventStars(0, 1, 3, false);
  EXPECT_EQ(lead->profile->unlocks.getEventStars(0, 1), 2u);
  // The current event state is global, and the launch has changed it; later tests must start from
  // an empty one.
  RaceEventState::current() = RaceEventState();
}

// Without large-head drivers the field is still no one driver over and over: the computer drivers
// are drawn from the drivers no human races, each once while any is left.
TEST_F(LaunchTest, WithoutStarDriversTheComputerDriversAreTheOthersEachOnce) {
  // With no driver of type 4 the usual choice is empty. The lead drives row 0, which leaves rows 1
  // to 4 for three computer drivers, enough for them to differ. No seed is set, so the test checks
  // those properties and not exact rows.
  setDriverTypes({0, 0, 0, 0, 0});
  KtCaptureLog log;
  flow->eventKind = UiFlowManager::kCareer;
  flow->trackIndex = 0;
  flow->eventRaceMode = mode("Race");
  flow->launchEvent();
  std::set<uint32_t> drivers;
  uint32_t computers = 0;
  for (const RaceEntrantPtr& e : RaceEntrants::get().entrants) {
    if (e->player != nullptr) continue;
    ++computers;
    EXPECT_NE(e->driverRow, 0u) << "the lead player's driver";
    drivers.insert(e->driverRow);
  }
  EXPECT_EQ(computers, 3u);
  EXPECT_EQ(drivers.size(), 3u) << dump();
  EXPECT_FALSE(log.contains("no AI driver candidate"));
}

TEST_F(LaunchTest, WithNoEventKindOnlyTheTailRuns) {
  // A value that is visibly not a default: finding 9 laps afterwards shows that the launch left
  // the settings alone. No entrant and no lead player is made either.
  store.events[0].laps = 9;
  flow->launchEvent();
  EXPECT_EQ(flow->launched, 1);
  EXPECT_EQ(flow->flowMode, UiFlow::kLoadRace);
  EXPECT_TRUE(RaceEntrants::get().entrants.empty());
  EXPECT_EQ(players.getLeadPlayer(), nullptr);
  EXPECT_EQ(store.getCurrent().laps, 9u);
}

TEST_F(LaunchTest, ANetworkCareerKeepsTheGatesOnlyWhenEveryPeerHasThemOn) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), second(&hub, 2), third(&hub, 3);
  NetworkMessaging::install(&local);
  NetworkRaceField& setup = NetworkRaceField::get();
  setup.event = {1, mode("Race"), 99};
  // As the dump shows, an entry starts with slot, driver row and network id, and its 7, 5 or 6 is
  // the set-up value. The last entry is a computer driver although it carries id 3. The second
  // one's lists are its unlocks: {1, 0, 1} opens tracks 0 and 2, and {0, 1} opens race mode 1.
  setup.entrants = {{0, 3, 1, 0, true, false, 7, {}, {}}, {1, 2, 2, 0, false, false, 5, {1, 0, 1}, {0, 1}}, {2, 4, 3, 0, false, true, 6, {}, {}}};
  for (bool allOn : {true, false}) {
    WorldObjectPlacement::reset();
    setup.peersWithoutGates.clear();
    // A single peer without gates is enough to take them out of the race for everyone.
    if (!allOn) setup.peersWithoutGates.push_back(3);
    flow->eventKind = UiFlowManager::kMultiplayer;
    flow->launchEvent();
    EXPECT_EQ(GameAnalytics::s_gatesActive, allOn);
    EXPECT_EQ(WorldObjectPlacement::isExcluded("PurchaseGateWTeleport"), !allOn);
    // The large-head driver (Cleo, row 2) races with set-up value 0; the others keep theirs.
    EXPECT_EQ(dump(), "Harbour Reverse Race 4 10000 1 0 | 0:lead 3 3/1 7 1:remote 2 2/2 0 2:ai 4 4/0 6");
    EXPECT_EQ(store.getCurrent().seed, 99u);
  }
  // The remote player is made by the launch, with the network id and unlocks of the second entry.
  const Player* remote = players.getPlayer(1);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->networkId, 2u);
  EXPECT_TRUE(remote->profile->unlocks.isItemUnlocked(kUnlockTracks, 2));
  EXPECT_FALSE(remote->profile->unlocks.isItemUnlocked(kUnlockTracks, 1));
  EXPECT_TRUE(remote->profile->unlocks.isItemUnlocked(kUnlockRaceModes, 1));
  EXPECT_EQ(players.getLeadPlayer()->networkId, 1u);
}
} // namespace

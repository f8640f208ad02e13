// The race settings: what each race mode keeps of laps and score limit, the team scaling, the
// enabled power-ups, the starting grid by each order, and what the framework reads of them.
#include "race_test_world.h"

#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/race_mode_state.h"

#include <algorithm>
#include <vector>

namespace {
class RaceSettingsTest : public RaceTestWorld {
protected:
  void TearDown() override {
    CurrentRaceSettings::getCurrent() = CurrentRaceSettings::Settings();
    setCurrentRaceModeIndex(0);
    setCurrentRaceTeamMode(0);
    RaceTestWorld::TearDown();
  }
  void launch(const char* mode, uint32_t laps, uint32_t scoreLimit) {
    RaceSettings event;
    event.raceMode = static_cast<uint32_t>(RaceModeTable::findIndex(mode));
    event.laps = laps;
    event.scoreLimit = scoreLimit;
    settings.setSingleEvent(event);
  }
  // The entrants' slots in grid order.
  std::vector<int32_t> grid() const {
    std::vector<int32_t> slots(kRaceKarts, -1);
    for (const Entrant& e : raceEntrants)
      if (e.score.gridPosition >= 0 && e.score.gridPosition < kRaceKarts) slots[static_cast<size_t>(e.score.gridPosition)] = e.slotIndex;
    return slots;
  }
};

TEST_F(RaceSettingsTest, EachModeKeepsWhatItRacesFor) {
  useRaceModes();
  const struct Case {
    const char* mode;
    uint32_t laps, scoreLimit;
    uint8_t scoreMode;
  } kCases[] = {{"Race", 3, 0, 0},       {"Gates", 0, 10, 1},        {"Time Trial", 0, 0, 0}, {"Elimination", 0, 10, 0},
                {"Pole Position", 0, 10, 1}, {"Refuel", 3, 0, 0},     {"Challenge", 3, 0, 0},  {"Boss", 3, 0, 0},
                {"Double Time", 3, 10, 1}, {"Catch The Trophy", 0, 10, 1}, {"Classic Elimination", 0, 10, 1},
                // total racing keeps its laps: they end it when no badge awards its points
                {"Total Racing", 3, 10, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    launch(c.mode, 3, 10);
    settings.prepareRace();
    EXPECT_EQ(settings.rules.laps, c.laps);
    EXPECT_EQ(settings.rules.scoreLimit, c.scoreLimit);
    EXPECT_EQ(settings.rules.scoreModeFlag, c.scoreMode);
    EXPECT_EQ(settings.rules.raceMode, settings.getCurrent().raceMode);
    EXPECT_EQ(currentRaceModeIndex(), static_cast<int32_t>(settings.getCurrent().raceMode)) << "the framework follows";
  }
}

TEST_F(RaceSettingsTest, TeamsScaleTheScoreLimit) {
  setValue("teams.score_modifiers.two_teams", "1.5");
  setValue("teams.score_modifiers.six_teams", "0.5");
  useRaceModes();
  settings.loadTeamValues();
  const struct Case {
    uint32_t teamKind;
    uint32_t scoreLimit;
  } kCases[] = {{0, 10}, {1, 15}, {2, 10}, {4, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.teamKind);
    settings.teamKind = c.teamKind;
    launch("Gates", 3, 10);
    settings.prepareRace();
    EXPECT_EQ(settings.rules.scoreLimit, c.scoreLimit);
    EXPECT_EQ(currentRaceTeamMode(), static_cast<int32_t>(c.teamKind));
  }
}

// A kind is enabled only when both the race mode's and the kart class's tables enable it, and
// "Monsoon" takes WetWeather away even then.
TEST_F(RaceSettingsTest, MonsoonClearsWetWeatherEvenWhenBothTablesEnableIt) {
  setMask("powerup_weighting.race_mode_specific._EnabledPowerups_instancebitmask0_", 0x1);
  setTyped("powerup_weighting.race_mode_specific.EnabledPowerups_0._metadata_", GameValueCode::kString, "Race");
  setMask("powerup_weighting.weighting.powerup_pickup._PowerupWeightingTable_instancebitmask0_", 0x1);
  setTyped("powerup_weighting.weighting.powerup_pickup.PowerupWeightingTable_0._metadata_", GameValueCode::kString, "Standard");
  for (const char* kind : {"WetWeather", "Balloon", "Repair"})
    setTyped((std::string("powerup_weighting.race_mode_specific.EnabledPowerups_0.") + kind).c_str(), GameValueCode::kBool, "true");
  for (const char* kind : {"WetWeather", "Balloon", "Overdrive"})
    setTyped((std::string("powerup_weighting.weighting.powerup_pickup.PowerupWeightingTable_0.enabled_powerups.") + kind).c_str(),
             GameValueCode::kBool, "true");
  useRaceModes();
  launch("Race", 3, 0);
  settings.prepareRace();
  const auto enabled = [&] {
    std::vector<uint32_t> kinds;
    for (uint32_t k = 0; k < RaceRules::kPowerupKinds; ++k)
      if (settings.rules.enabledPowerups[k] != 0) kinds.push_back(k);
    return kinds;
  };
  EXPECT_EQ(enabled(), (std::vector<uint32_t>{6, 11})) << "WetWeather and Balloon: in both tables";
  settings.getCurrent().modifiers[RaceSettings::kMonsoon] = 1;
  settings.prepareRace();
  EXPECT_EQ(enabled(), (std::vector<uint32_t>{11}));
  settings.getCurrent().kartClass[0] = 'X';  // no such class: nothing is enabled
  settings.prepareRace();
  EXPECT_EQ(enabled(), (std::vector<uint32_t>{}));
}

// Grid orders 0-4. Slots 0 and 3 are players (0 with a rare grid perk, 3 without one).
TEST_F(RaceSettingsTest, TheGridFollowsItsOrder) {
  useRaceModes();
  launch("Race", 3, 0);
  Player second;
  raceEntrants[3].player = &second;
  raceEntrants[0].gridPerkRarity = 2;
  const struct Case {
    const char* name;
    uint32_t order;
    bool afterRace;  // a finished race 7, 6, ..., 0 seeds the grid
    std::vector<int32_t> grid;  // empty: checked by the property below
  } kCases[] = {
      {"perks", RaceSettingsStore::kByPerks, false, {0, 1, 2, 4, 5, 6, 7, 3}},
      {"reverse of the last race", RaceSettingsStore::kReverseOfLast, true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"same as the last race", RaceSettingsStore::kSameAsLast, true, {7, 6, 5, 4, 3, 2, 1, 0}},
      {"shuffled", RaceSettingsStore::kShuffled, false, {}},
      {"players first", RaceSettingsStore::kPlayersThenOthers, false, {}},
      {"reverse without a finished race", RaceSettingsStore::kReverseOfLast, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    settings.assignGrid(c.order, true);
    if (c.afterRace) {
      const int32_t finish[] = {7, 6, 5, 4, 3, 2, 1, 0};
      settings.getCurrent().gridOrder = c.order;
      settings.finishResults(finish, 8);
    }
    const std::vector<int32_t> slots = grid();
    std::vector<int32_t> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "every place taken once";
    if (!c.grid.empty()) {
      EXPECT_EQ(slots, c.grid);
    } else if (c.order != RaceSettingsStore::kShuffled) {
      EXPECT_TRUE((slots[0] == 0 && slots[1] == 3) || (slots[0] == 3 && slots[1] == 0)) << "the players first";
    }
  }
}

// Reverse of the last race puts its winner last; a second initialise keeps the grid; the pole
// modifier takes its entrant to the front and moves those ahead back one.
TEST_F(RaceSettingsTest, TheWinnerStartsLastTheGridIsKeptAndThePoleModifierLeads) {
  useRaceModes();
  RaceSettings event;
  event.gridOrder = RaceSettingsStore::kReverseOfLast;
  settings.setSingleEvent(event);
  settings.assignGrid(RaceSettingsStore::kPlayersThenOthers, true);
  const int32_t finish[] = {5, 0, 1, 2, 3, 4, 6, 7};
  settings.finishResults(finish, 8);
  EXPECT_EQ(raceEntrants[5].score.gridPosition, 7) << "the winner last";
  EXPECT_EQ(raceEntrants[7].score.gridPosition, 0);
  const std::vector<int32_t> before = grid();
  settings.assignGrid(RaceSettingsStore::kShuffled, false);
  EXPECT_EQ(grid(), before) << "the grid of this race is set already";
  raceEntrants[2].playModifierData.setFlag(20, true);
  settings.applyPoleModifier();
  EXPECT_EQ(raceEntrants[2].score.gridPosition, 0);
  std::vector<int32_t> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), 2));
  expected.insert(expected.begin(), 2);
  EXPECT_EQ(grid(), expected);
}

TEST_F(RaceSettingsTest, TheLaunchIsWhatTheFrameworkReads) {
  // An event nobody launched leaves the framework's track as it is.
  std::snprintf(CurrentRaceSettings::getCurrent().trackName, sizeof(CurrentRaceSettings::getCurrent().trackName), "Harbour Loop");
  settings.prepareRace();
  EXPECT_STREQ(CurrentRaceSettings::getCurrent().trackName, "Harbour Loop");
  RaceSettings event;
  event.valid = 1;  // as a launch marks it
  std::snprintf(event.trackName, sizeof(event.trackName), "Kart Test");
  event.modifiers[RaceSettings::kMirrorMode] = 1;
  settings.setSingleEvent(event);
  EXPECT_STREQ(CurrentRaceSettings::getCurrent().trackName, "Kart Test");
  EXPECT_TRUE(currentRaceMirrored());
  EXPECT_EQ(settings.eventCount, 1u);
  EXPECT_EQ(RaceSettingsStore::get(), &settings);
}
} // namespace

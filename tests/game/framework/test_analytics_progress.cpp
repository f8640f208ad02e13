// The progress reports: the once-per-profile tutorial reports and the race-start and
// return-to-front-end reports, the "GAME_" race reports with the career report's shared id, the
// coin, streak and difficulty reports, the player snapshots, and the tutorial steps' reports.
#include "analytics_fixture.h"
#include "recording_save_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics/analytics_game_view.h"
#include "framework/analytics/analytics_save_data.h"
#include "framework/analytics/analytics_step_events.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics/analytics_tree.h"
#include "framework/analytics_events.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tutorials.h"
#include "platform/host/kt_host_event.h"
#include "platform/ios/analytics_interface.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The game as a test sets it up: an event flag, a race mode, a difficulty, assists and perks.
class FakeGameView final : public AnalyticsGameView {
public:
  bool isEventFlagSet() const override { return eventFlag; }
  int32_t connectionMode() const override { return connection; }
  int32_t selectedCup() const override { return cup; }
  int32_t launchedRaceMode() const override { return launched; }
  const char* trackName() const override { return "Harbour Loop"; }
  int32_t raceMode() const override { return mode; }
  int32_t raceDifficulty() const override { return difficulty; }
  const char* cupName(int32_t cup) const override { return cup == 0 ? "Rookie Cup" : "Pro Cup"; }
  int32_t equippedAssist(const Player&, uint32_t slot) const override { return assists[slot]; }
  const char* assistName(int32_t assist) const override { return assist == 5 ? "lng_coin_doubler" : "lng_assist"; }
  // Knows perk 7 alone; null for the others is what makes a report print None for a slot.
  const char* perkName(uint32_t perk) const override { return perk == 7 ? "Nitro Start" : nullptr; }
  const char* driverName(int32_t) const override { return "Vantor"; }
  const char* liveryName(bool kart, uint32_t) const override { return kart ? "Red Kart" : outfit; }
  // The goal's number sits in bits 8 to 15: 3 << 8 gives "Win 3 races". The text goes into the
  // caller's buffer, which is also the return value.
  const char* goalDescription(uint32_t goal, char* out, uint32_t size) const override {
    (void)KtString::format(out, size, "Win %u races", goal >> 8 & 0xFFu);
    return out;
  }

  bool eventFlag = false;
  int32_t connection = -1, cup = 0, launched = kNoRaceMode;
  int32_t mode = 0;
  int32_t difficulty = 0;
  int32_t assists[3] = {-1, -1, -1};
  const char* outfit = nullptr;
};

// Posts each trigger into the log, so that its place among the reports shows.
class TriggerLog final : public AnalyticsNode {
public:
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  // Returns the state it already has, so hearing a trigger does not finish the node and later
  // triggers are logged too.
  State onTrigger(int32_t trigger, const void*) override {
    KtLog::outputArgs("GAME", "trigger %d\n", trigger);
    return state;
  }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }
};

// Sets up a client, a table of three race modes, a local player and the fake game view. Reports
// are read from the captured log and client calls from the host lines; the two are separate, so
// reading one does not use up the other.
class AnalyticsProgress : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    ktAnalyticsCreate(*defaults, *bridge, hostEvents, "player-phone");
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    // The positions are the mode numbers the tests use: 0 Race, 1 Boss, 2 Challenge; the mask 7
    // below sets the bits of all three.
    const char* modes[] = {"Race", "Boss", "Challenge"};
    set("racemodes._RaceMode_instancebitmask0_", "7", GameValueCode::kUnsigned);
    for (int i = 0; i < 3; ++i) set("racemodes.RaceMode_" + std::to_string(i) + "._metadata_", modes[i]);
    // The table is shared by the whole program, so what an earlier test loaded is cleared first.
    RaceModeTable::reset();
    RaceModeTable::load(values.get());
    player = players.createPlayer(Player::kLocal, 0);
    ASSERT_NE(player, nullptr);
    AnalyticsGameView::install(&view);
    // What set-up itself sent and logged is dropped from both places, so a test starts with
    // nothing to read.
    drain();
    log.clear();
  }
  void TearDown() override {
    AnalyticsGameView::install(nullptr);
    // Some tests end without uninstalling their network session; this keeps it out of the next
    // test, where it would hold reports back.
    NetworkMessaging::install(nullptr);
    players.removeAllPlayers();
    RaceModeTable::reset();
    values.reset();
    ktAnalyticsDestroy();
    AnalyticsHost::TearDown();
  }
  void set(const std::string& name, const std::string& text, uint8_t code = GameValueCode::kString) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  PlayerProfile& profile() { return *player->profile; }
  // The reports as "NAME key^value^..." and the triggers as "trigger N", in their order; with
  // keepIds false each SubEventID pair is cut out.
  Lines reports(bool keepIds = false) {
    Lines out;
    for (const KtLogLine& line : log.lines()) {
      std::string text = line.text;
      // Report lines lose their 11 characters "Analytics: ", trigger lines stay as they are, and
      // other log lines are skipped.
      if (text.rfind("Analytics: ", 0) == 0) text = text.substr(11);
      else if (text.rfind("trigger ", 0) != 0) continue;
      const size_t id = text.find("SubEventID^");
      if (!keepIds && id != std::string::npos) text.erase(id, text.find('^', id + 11) + 1 - id);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(text);
    }
    // The log is emptied, so a call returns what came since the last one; a bare reports() is used
    // to throw lines away.
    log.clear();
    return out;
  }
  // The names the analytics client logged once the main queue ran (name-only events included).
  Lines clientNames() {
    Lines out;
    for (const std::string& line : drain()) {
      if (line.find("\"client\":\"analytics\",\"call\":\"logEvent\"") == std::string::npos) continue;
      // 8 is the length of the key with its quotes, colon and the value's opening quote, so name
      // points at the first letter and the next line cuts up to the closing quote.
      const size_t name = line.find("\"name\":\"") + 8;
      out.push_back(line.substr(name, line.find('"', name) - name));
    }
    return out;
  }
  // A finished single-player race: the coins held at its start and now, the place (1-based).
  void finishRace(int32_t coinsBefore, int32_t coinsAfter, uint32_t place) {
    // The coins won are the difference between the two fields: 100 before and 120 after give 20.
    player->raceStartCoins = coinsBefore;
    profile().experience.resources[kStars] = static_cast<uint32_t>(coinsAfter);
    // The profile counts places from 0, so second place is stored as 1 and the winner as 0.
    profile().stats.lastRacePosition = place - 1;
    AnalyticsEvents::logRaceCompleted(player);
  }
  static bool has(const Lines& lines, const std::string& start) {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  KtHostEventQueue hostEvents;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> values;
  PlayersSystem players;
  Player* player = nullptr;
  FakeGameView view;
  KtCaptureLog log;
};

TEST_F(AnalyticsProgress, ATutorialReportFiresOncePerProfileAndNeverInANetworkSession) {
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kMainMenuSelection, "Play");
  // The second call brings a different option, so the expected Play shows that the first report
  // stands and the second is dropped.
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kMainMenuSelection, "Shop");
  EXPECT_EQ(reports(), (Lines{"TUT_02_MainMenuSelection SelectedOption^Play^"})) << "no SubEventID, no IsSkipped";
  // The bit is one below the number in the name: TUT_02 takes bit 1, TUT_13 bit 12.
  EXPECT_EQ(profile().analytics.eventDone, 1u << 1);

  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  // With a session installed the step is refused before its bit is taken, so it can still be sent
  // once the session is gone.
  NetworkMessaging::install(&device);
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kStartApp);
  EXPECT_EQ(reports(), Lines{});
  EXPECT_EQ(profile().analytics.eventDone, 1u << 1) << "no bit taken during the session";
  NetworkMessaging::install(nullptr);
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kStartApp);
  EXPECT_EQ(reports(), (Lines{"TUT_01_StartApp "}));
}

TEST_F(AnalyticsProgress, TheSectionsTutorialStateSendsItsScreensReportsOnce) {
  ProfileAnalytics& section = profile().analytics;
  // A state sends the report of the screen it stands for and not those it passes over: going from
  // 3 to 9 sends TUT_14 and nothing in between.
  section.setState(1);
  section.setState(3);
  section.setState(2);  // below the state: no change
  section.setState(9);
  EXPECT_EQ(reports(), (Lines{"TUT_03_ControlsTutorial ", "TUT_07_BoostTutorial DidShowHint^Y^", "TUT_14_FirstReturnToFE "}));
  // Written directly because setState() ignores a lower state; the state then rises to 1 again,
  // and the event's bit alone holds the report back.
  section.currentState = 0;
  section.setState(1);
  EXPECT_EQ(reports(), Lines{}) << "each once per profile";
}

// The funnel's hooks raise the state by the completed races and the perks and driver flags; the
// first career race is reported, so the reports waiting for it may fire.
TEST_F(AnalyticsProgress, TheFunnelsHooksRaiseTheStateByTheCompletedRaces) {
  using Hook = void (ProfileAnalytics::*)(const ProfileTutorials&);
  struct Case {
    Hook hook;
    uint32_t races;
    bool perks, driver;
    int32_t from, to;
    Lines sent;
  };
  // In the second row one completed race without the perks lifts the state from 0 to 9 and sends
  // TUT_14; with the perks done the same hook goes to 17. Rows that start above 0 show that the
  // state is kept when the hook has nothing higher to offer.
  const Case cases[] = {
      {&ProfileAnalytics::updateStateFromProgress, 0, false, false, 0, 0, {}},
      {&ProfileAnalytics::updateStateFromProgress, 1, false, false, 0, 9, {"TUT_14_FirstReturnToFE "}},
      {&ProfileAnalytics::updateStateFromProgress, 1, true, false, 0, 17, {"TUT_22_SecondReturnToFE "}},
      // sent even when the state is past the step already
      {&ProfileAnalytics::updateStateFromProgress, 2, false, false, 25, 25, {"TUT_22_SecondReturnToFE "}},
      {&ProfileAnalytics::updateStateFromProgress, 3, false, true, 0, 27, {"TUT_24_ReturnToEventSelect "}},
      {&ProfileAnalytics::updateStateFromProgress, 3, false, false, 4, 4, {}},
      {&ProfileAnalytics::onRaceEnd, 0, false, false, 0, 0, {}},
      {&ProfileAnalytics::onRaceEnd, 2, false, false, 0, 19, {}},
      {&ProfileAnalytics::onPostRace, 1, false, false, 0, 18, {}},
      {&ProfileAnalytics::onPostRace, 2, false, false, 0, 0, {}},
      {&ProfileAnalytics::onPostRace, 4, false, false, 0, 28, {}},
      {&ProfileAnalytics::onDriverSelectPage, 1, false, false, 0, 10, {}},
      {&ProfileAnalytics::onDriverSelectPage, 2, false, true, 0, 16, {}},
      {&ProfileAnalytics::onDriverSelectPage, 2, false, false, 0, 21, {}},
      {&ProfileAnalytics::onDriverSummaryPage, 1, true, false, 0, 15, {}},
      {&ProfileAnalytics::onDriverSummaryPage, 2, false, true, 0, 25, {}},
      {&ProfileAnalytics::onDriverSummaryPage, 3, true, true, 0, 0, {}},
      {&ProfileAnalytics::onPerksPage, 5, true, false, 0, 14, {"TUT_16_ReturnToEventSelect "}},
      {&ProfileAnalytics::onPerksPage, 0, false, false, 0, 12, {}},
      {&ProfileAnalytics::onPerksPage, 0, true, false, 20, 20, {}},
  };
  ProfileAnalytics& section = profile().analytics;
  ProfileTutorials& tutorials = profile().tutorials;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    section.currentState = c.from;
    // Assigned, not or-ed: the first race counts as reported and the other bits are cleared, so a
    // report sent by one row can be sent again by the next.
    section.eventDone = 1u << AnalyticsEvents::kFirstRaceComplete;
    tutorials.completeNoofEvents = c.races;
    tutorials.set(ProfileTutorials::kCompletedPerks, c.perks);
    tutorials.set(ProfileTutorials::kCompletedDriver, c.driver);
    (section.*c.hook)(tutorials);
    EXPECT_EQ(section.currentState, c.to) << "case " << i;
    EXPECT_EQ(reports(), c.sent) << "case " << i;
  }

  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  section.currentState = 0;
  section.eventDone = 0;
  tutorials.completeNoofEvents = 1;
  section.onPerksPage(tutorials);
  EXPECT_EQ(section.currentState, ProfileAnalytics::kLastState) << "a network session ends the funnel";
  EXPECT_EQ(reports(), Lines{});
  EXPECT_EQ(section.eventDone, 0u);
}

TEST_F(AnalyticsProgress, TheReturnToTheFrontEndMovesTheFunnelOn) {
  AnalyticsTriggerDispatcher dispatcher(&KtMemorySystem::getDefault());
  // The node comes from the pool the dispatcher works with. It logs the triggers beside the
  // reports, which lets the expected list fix the order of both.
  ASSERT_EQ(dispatcher.addRoot(ktPoolNew<TriggerLog>(&KtMemorySystem::getDefault())), 0);
  profile().tutorials.completeNoofEvents = 1;
  EXPECT_FALSE(AnalyticsEvents::reportReturnToFrontEnd(player));
  EXPECT_EQ(profile().analytics.currentState, 9);
  // The step is reported before trigger 13 is posted; on the second return the trigger comes
  // alone, since it is not tied to the step's bit.
  EXPECT_EQ(reports(), (Lines{"TUT_14_FirstReturnToFE ", "trigger 13"}));
  EXPECT_FALSE(AnalyticsEvents::reportReturnToFrontEnd(player));
  EXPECT_EQ(reports(), (Lines{"trigger 13"})) << "the step reports once";
}

TEST_F(AnalyticsProgress, TheFacebookLoginWaitsForPhase2AndNamesTheLinkResult) {
  profile().analytics.linkResult = 4;
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kFacebookLogin);
  EXPECT_EQ(reports(), Lines{}) << "phase 2 has not been reported";
  EXPECT_EQ(profile().analytics.eventDone & (1u << 12), 0u) << "so it can fire later";

  // Bit 8 marks the first phase as reported, so that phase 2 can be sent and the login after it.
  profile().analytics.eventDone |= 1u << 8;  // the first phase, reported elsewhere
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kPhase2Complete);
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kFacebookLogin);
  const Lines lines = reports();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "TUT_13_FacebookLogin FacebookLinkProgression^Succeeded but name changed^");
  // The client gets three events where the log shows two: CONV_FacebookLinkAccount leaves no
  // report line and falls between the two steps.
  EXPECT_EQ(clientNames(), (Lines{"TUT_12_Phase2Complete", "CONV_FacebookLinkAccount", "TUT_13_FacebookLogin"}));
}

TEST_F(AnalyticsProgress, TheControlSchemeTextHasItsFlipOrATrailingBlank) {
  // The schemes 0 to 3 take " flipped" or a bare blank after their name; 4, 5 and the unknown 9
  // take neither, even when a row asks for flipped.
  const struct Case {
    int32_t scheme;
    bool flipped;
    const char* text;
  } kCases[] = {{1, true, "Tilt flipped"}, {1, false, "Tilt "},          {2, false, "Touch "},
                {0, true, "TouchStatic flipped"}, {3, false, "Digital "}, {4, false, "GamePadDigital"},
                {5, true, "GamePadAnalogue"}, {9, false, "Unknown"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    profile().gameOptions.controlType = c.scheme;
    // Flips are cleared first so that the one set by an earlier row cannot colour this one.
    for (uint8_t& flip : profile().gameOptions.flip) flip = 0;
    // The check keeps schemes 4, 5 and 9 from being used as an index into the flips.
    if (c.scheme < 4) profile().gameOptions.flip[c.scheme] = c.flipped ? 1 : 0;
    char text[24];
    EXPECT_STREQ(AnalyticsEvents::controlSchemeText(*player, text, sizeof(text)), c.text);
  }
  profile().gameOptions.controlType = 1;
  profile().gameOptions.flip[1] = 1;
  AnalyticsEvents::reportTutorialStep(player, AnalyticsEvents::kControlsSelected);
  EXPECT_EQ(reports(), (Lines{"TUT_04_ControlsSelected ControlScheme^Tilt flipped^"}));
}

TEST_F(AnalyticsProgress, ARaceStartRunsItsReportsAndTriggersInOrder) {
  AnalyticsTriggerDispatcher dispatcher(&KtMemorySystem::getDefault());
  ASSERT_EQ(dispatcher.addRoot(ktPoolNew<TriggerLog>(&KtMemorySystem::getDefault())), 0);
  // These two bits stand in for earlier steps, so the reports that wait for them can go out in
  // this one call.
  profile().analytics.eventDone = (1u << 21) | (1u << 25);  // the second return and the special event done
  profile().analytics.coinDoublerOffered = 1;
  view.eventFlag = true;
  AnalyticsEvents::reportRaceStart(player);
  const Lines lines = reports();
  ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "TUT_20_FirstRaceStarted Bonus 1^None^Bonus 2^None^Bonus 3^None^");
  // Trigger 24 falls between the first race's report and the coin doubler's, while 18 and 22
  // follow the MONE_ report; a change in the order of calls fails here.
  EXPECT_EQ(lines[1], "trigger 24");
  EXPECT_EQ(lines[2], "TUT_25_CoinDoubler DidTapBuyForever^N^DidCompletePurchase^N^DidEquipOnePlayModifier^N^");
  EXPECT_EQ(lines[3], "TUT_26_SecondRaceStarted Bonus 1^None^Bonus 2^None^Bonus 3^None^");
  // The equipment snapshot has no event name, so its line begins with the blank that follows a
  // name.
  EXPECT_EQ(lines[4].rfind(" DriverLevel^0^", 0), 0u) << "the equipment snapshot: " << lines[4];
  EXPECT_EQ(lines[5].rfind("MONE_", 0), 0u) << "the play assists' report: " << lines[5];
  EXPECT_EQ(lines[6], "trigger 18");
  EXPECT_EQ(lines[7], "trigger 22");
  EXPECT_EQ(lines[8].rfind("TUT_22c_SpecialEventStarted NumberOfInterimRaces^", 0), 0u) << lines[8];
}

TEST_F(AnalyticsProgress, TheReturnToTheFrontEndShowsTheStreakPlacementOnce) {
  AnalyticsTriggerDispatcher dispatcher(&KtMemorySystem::getDefault());
  ASSERT_EQ(dispatcher.addRoot(ktPoolNew<TriggerLog>(&KtMemorySystem::getDefault())), 0);
  // A recorded variant makes the return show a placement and answer true; it is used up on the
  // way, set to -1, so the second return answers false.
  profile().analytics.repeatedLoseVariant = 1;
  EXPECT_TRUE(AnalyticsEvents::reportReturnToFrontEnd(player));
  EXPECT_EQ(profile().analytics.repeatedLoseVariant, -1);
  EXPECT_EQ(reports(), (Lines{"trigger 13"})) << "the special event's return waits for its completion";
  EXPECT_EQ(profile().analytics.returnPlacementShown, 1) << "event select then asks for none of its own";
  EXPECT_FALSE(AnalyticsEvents::reportReturnToFrontEnd(player)) << "no variant recorded";
  // The flag tells of the latest return alone: the second, which shows nothing, sets it back to 0.
  EXPECT_EQ(profile().analytics.returnPlacementShown, 0);
  EXPECT_FALSE(AnalyticsEvents::reportReturnToFrontEnd(nullptr));
}

TEST_F(AnalyticsProgress, ACareerRacesPartsShareOneFifteenCharacterId) {
  AnalyticsEvents::logCareerRaceStart(player);
  const std::string id = AnalyticsEvents::careerSubEventId();
  ASSERT_EQ(id.size(), 15u);
  finishRace(100, 120, 2);
  const Lines lines = reports(true);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[2], "GAME_RaceCompleted GameType^Single Player^") << "sent first, without an id";
  for (size_t i : {0u, 1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_NE(lines[i].find("SubEventID^" + id + "^"), std::string::npos) << lines[i];
  EXPECT_EQ(lines[3].rfind("GAME_CareerRaceCompleted1 SubEventID^" + id + "^Track^Harbour Loop^RaceMode^Race^FinishingPosition^2^", 0), 0u)
      << lines[3];
  EXPECT_EQ(lines.back().rfind("GAME_EventDiff_0 TotalTimePlayed^", 0), 0u) << "last, never with an id: " << lines.back();
  EXPECT_NE(lines.back().find("NetCoins^20^"), std::string::npos);

  ++s_now;  // the id mixes the time in
  AnalyticsEvents::logCareerRaceStart(player);
  EXPECT_NE(AnalyticsEvents::careerSubEventId(), id) << "the next start makes a new id";
  // Drops the second start's reports, so the empty list expected below concerns the session alone.
  reports();
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  AnalyticsEvents::logCareerRaceStart(player);
  EXPECT_EQ(reports(), Lines{}) << "no career start in a network session";
}

TEST_F(AnalyticsProgress, TheCoinThresholdsAreCrossedOnlyFromTheOtherSide) {
  // Low needs a fall from 250 or more to below 250, so 250 to 249 fires and 249 to 100 does not.
  // Rich needs a rise from 2500 or less to above it: 2500 to 2501 fires, 2501 to 3000 does not.
  const struct Case {
    int32_t before, after;
    const char* event;  // null: neither
  } kCases[] = {{300, 249, "GAME_LowOnCoins"}, {250, 250, nullptr}, {250, 249, "GAME_LowOnCoins"},
                {2500, 2501, "GAME_RichInCoins"}, {2501, 3000, nullptr}, {249, 100, nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
    finishRace(c.before, c.after, 1);
    const Lines lines = reports();
    EXPECT_EQ(has(lines, "GAME_LowOnCoins"), c.event != nullptr && std::string(c.event) == "GAME_LowOnCoins");
    EXPECT_EQ(has(lines, "GAME_RichInCoins"), c.event != nullptr && std::string(c.event) == "GAME_RichInCoins");
    if (c.event != nullptr) {
      EXPECT_TRUE(has(lines, std::string(c.event) + " TotalCoins^" + std::to_string(c.after) + "^"));
    }
  }
}

TEST_F(AnalyticsProgress, TheEventDifferentialNamesItsDifferenceWithinSevenAndFive) {
  // The difference is the race's difficulty less the driver's level. From -4 to 6 the name carries
  // it as it is; from 7 up and from -5 down a shared name for the limit takes its place.
  const struct Case {
    int32_t difference;
    const char* name;
  } kCases[] = {{3, "GAME_EventDiff_3"}, {9, "GAME_EventDiff_7_or_above"}, {7, "GAME_EventDiff_7_or_above"},
                {6, "GAME_EventDiff_6"}, {-4, "GAME_EventDiff_-4"}, {-5, "GAME_EventDiff_-5_or_below"},
                {-6, "GAME_EventDiff_-5_or_below"}};
  profile().driver.level.level = 10;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view.difficulty = 10 + c.difference;
    finishRace(100, 100, 1);
    const Lines lines = reports();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(std::string(c.name) + " TotalTimePlayed^", 0), 0u) << lines.back();
  }
}

TEST_F(AnalyticsProgress, TheThirdDefeatInARowStartsTheStreakPlacementsAndAPodiumEndsIt) {
  // Places 5, 4 and 6 make three defeats, so the third row reports and records variant 0; the
  // fourth, in place 8, records 1. Second place ends the count but leaves the variant, and the
  // last row starts again at 1 defeat.
  const struct Step {
    uint32_t place;
    bool repeatedLose;
    int32_t variant;  // the placement variant recorded (-1 none): 0 preloads 2, 1 preloads 3
  } kSteps[] = {{5, false, -1}, {4, false, -1}, {6, true, 0}, {8, true, 1}, {2, false, 1}, {5, false, 1}};
  for (size_t i = 0; i < sizeof(kSteps) / sizeof(kSteps[0]); ++i) {
    SCOPED_TRACE(i);
    finishRace(100, 100, kSteps[i].place);
    // The names are read after each race, so a count of 1 belongs to that race and not to an
    // earlier one.
    const Lines names = clientNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "GAME_RepeatedLose"), kSteps[i].repeatedLose ? 1 : 0);
    EXPECT_EQ(profile().analytics.repeatedLoseVariant, kSteps[i].variant);
  }
  EXPECT_EQ(profile().analytics.successiveDefeatsCount, 1u) << "the podium reset the streak";
  reports();
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  finishRace(100, 100, 7);
  EXPECT_EQ(profile().analytics.successiveDefeatsCount, 1u) << "network races are no streak";
  const Lines lines = reports();
  EXPECT_TRUE(has(lines, "GAME_RaceCompleted GameType^Multiplayer^"));
  EXPECT_TRUE(has(lines, "GAME_MultiplayerRaceCompleted4 ChosenControl^"));
}

TEST_F(AnalyticsProgress, TheRaceTypeFollowsTheEventFlagAndTheMode) {
  // The mode numbers are those of the table from SetUp: 2 is Challenge, which is Daily with the
  // event flag and Practise without it. A missing mode falls back to Normal.
  const struct Case {
    bool eventFlag;
    int32_t mode;
    const char* type;
  } kCases[] = {{true, 2, "Daily"}, {true, 1, "Boss"}, {true, 0, "Normal"}, {false, 2, "Practise"},
                {true, RaceModeTable::kNone, "Normal"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    view.eventFlag = c.eventFlag, view.mode = c.mode;
    EXPECT_STREQ(AnalyticsEvents::raceTypeText(), c.type);
  }
}

TEST_F(AnalyticsProgress, AnEmptyPerkSlotAndAnUnknownOutfitReportNone) {
  profile().driver.driver = 0;
  // Fills the second slot of driver 0 alone; slots count from 0 here and from 1 in the report, so
  // index 1 is Perk2.
  profile().driver.equipedPerks[0][1] = 7;
  AnalyticsEvents::logRaceRestarted(player);
  EXPECT_TRUE(has(reports(), "GAME_RaceRestarted2 Perk1^None^Perk2^Nitro Start^Perk3^None^"));
  AnalyticsEvents::logEquipmentSnapshot(player);
  EXPECT_EQ(reports(), (Lines{" DriverLevel^0^CurrentOutfit^None^CurrentCar^Red Kart^CurrentDriver^Vantor^PerkSlot1^None^"
                              "PerkSlot2^Nitro Start^PerkSlot3^None^"}));
}

TEST_F(AnalyticsProgress, SnapshotsReachOnlyTheABTestingClientAsAttributes) {
  view.outfit = "Racing Suit";
  profile().experience.resources[kGems] = 12;
  AnalyticsEvents::logProgressSnapshot(player);
  AnalyticsEvents::logEquipmentSnapshot(player);
  const std::vector<std::string> lines = drain();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  // Position 1 is right behind the opening brace, so the client and the call must be the first
  // fields of the line.
  for (const std::string& line : lines) EXPECT_EQ(line.find("\"client\":\"abtesting\",\"call\":\"updateUserAttributes\""), 1u) << line;
  // The attributes are JSON text inside a JSON line, hence the escaped quotes around the key and
  // value.
  EXPECT_NE(lines[0].find("CurrentGems\\\" :\\\"12"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Racing Suit"), std::string::npos) << lines[1];
}

TEST_F(AnalyticsProgress, GoalsNameTheirDurationAndEnergyChangesTheirDriver) {
  // Bits 2 and 3 hold the duration and the number starts at bit 8, so this is 768 + 4 + 1 = 773.
  const uint32_t goal = 3u << 8 | 1u << 2 | 1u;  // goal 3, medium
  AnalyticsEvents::logGoalGenerated(player, goal, 0);
  // 1 | 2 in the duration bits gives 3, a value without a text, which reports Unknown.
  AnalyticsEvents::logGoalCompleted(player, goal | 2u << 2, 0, true);
  EXPECT_EQ(reports(), (Lines{"GAME_GoalGenerated GoalID^Win 3 races^Type^Medium^",
                              "GAME_GoalCompleted GoalID^Win 3 races^GoalSkipped^Y^XpAwarded^0^Type^Unknown^"}));
  const struct Case {
    uint32_t goal;
    const char* text;
  } kDurations[] = {{0u, "Short"}, {1u << 2, "Medium"}, {2u << 2, "Long"}, {3u << 2, "Unknown"}};
  // 0xF3 sets the low byte's bits except 2 and 3, so the text must depend on those two alone.
  for (const Case& c : kDurations) EXPECT_STREQ(AnalyticsEvents::goalDurationText(c.goal | 0xF3u), c.text);

  players.tables().driverCount = 1;
  players.tables().energyCapacity[0] = 5;
  ProfileDriver& drivers = profile().driver;
  ASSERT_TRUE(profile().unlocks.addItem(kUnlockDrivers, 0, 1));
  drivers.setEnergy(0, 3);
  // Entering a race costs one unit: 3 becomes 2, reported as -1. With a single driver the total is
  // also 2 and no other driver is owned.
  ASSERT_EQ(drivers.consumeEnergy(0), 1);
  const Lines lines = reports();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("GAME_EnergyChanges CauseOfChange^Enter Race^EnergyChange^-1^EnergyOnTheDriverAfterChange^2^", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("NumberOfOtherDriversOwned^0^TotalEnergyRemaining^2^"), std::string::npos) << lines[0];
}

// The tutorial steps over the analytics system's save data, with the fixture's player as the
// first player.
class AnalyticsSteps : public AnalyticsProgress {
protected:
  void SetUp() override {
    AnalyticsProgress::SetUp();
    // Set before the system starts: with a clock that stands still, TimeSpentIngame is 0 in the
    // expected texts.
    AnalyticsSaveData::setClock(&fixedNow);
    ASSERT_EQ(system.initialiseWithPool(&KtMemorySystem::getDefault()), 0);
    data().sessionCounter = 4;
    drain();
    log.clear();
  }
  void TearDown() override {
    AnalyticsSaveData::setClock(nullptr);
    AnalyticsProgress::TearDown();
  }
  AnalyticsSaveData& data() { return *system.saveData(); }
  // Fires a node built on the spot, with no tree around it, and checks that both the node and the
  // save data mark the step as done. A step can therefore report once per test, and ids are kept
  // in the result.
  Lines fire(int32_t trigger, uint32_t step, const void* payload = nullptr) {
    AnalyticsTutorialStep node(trigger, step);
    node.fire(payload);
    EXPECT_EQ(node.done, 1);
    EXPECT_TRUE(data().isStepDone(step));
    return reports(true);
  }

  // Members are destroyed in reverse order, so the system goes before the save system and the bus.
  MessageSystem bus{&KtMemorySystem::getDefault()};
  RecordingSaveSystem saves;
  AnalyticsSystem system;
};

TEST_F(AnalyticsSteps, AReachedStepReportsItsValuesAfterIsSkipped) {
  const int32_t lapOne[] = {1, 83};
  const char* const common = "NbSessions^4^TimeSpentIngame^0^";
  // Each row uses another step, because firing marks a step as done. A step's number is not the
  // one in its event name: step 48 reports TUT_V4_08.
  const struct Case {
    uint32_t step;
    int32_t trigger;
    int32_t scheme;
    const void* payload;
    std::string report;
  } kCases[] = {
      {3, 3, 2, nullptr, "TUT_V4_03_ControlsSelected IsSkipped^N^ControlScheme^Touch ^"},
      {19, 18, 1, nullptr, "TUT_V4_17_FirstRaceStarted IsSkipped^N^Bonus 1^None^Bonus 2^None^Bonus 3^None^" + std::string(common)},
      {30, 18, 1, nullptr, "TUT_V4_25_SecondRaceStarted IsSkipped^N^Bonus 1^None^Bonus 2^None^Bonus 3^None^" + std::string(common)},
      {6, 6, 1, nullptr, "TUT_V4_06_BoostTutorial IsSkipped^N^DidShowHint^Y^"},
      {38, 42, 1, nullptr, "TUT_V4_04_MpNetworkModeSelected IsSkipped^N^ChosenMode^WiFi^"},
      {48, 34, 1, lapOne, "TUT_V4_08_Lap1Complete IsSkipped^N^LapTime^83^" + std::string(common)},
      {54, 19, 1, nullptr, "TUT_V4_11_TutorialRaceComplete IsSkipped^N^" + std::string(common) + "RaceTime^95^TotalXP^340^ControlMethodUsed^Tilt ^"},
      {5, 5, 1, nullptr, "TUT_V4_05_OverdriveTutorialComplete IsSkipped^N^"},
  };
  view.connection = 1;
  profile().stats.lastRaceTime = 95;
  profile().driver.level.experience = 340;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.report);
    profile().gameOptions.controlType = c.scheme;
    EXPECT_EQ(fire(c.trigger, c.step, c.payload), (Lines{c.report}));
  }
}

TEST_F(AnalyticsSteps, ADoneStepSendsNothingAndASkippedOneOnlyIsSkipped) {
  // The mark is in the save data, not in the node: the new node that fire() makes still keeps
  // quiet.
  data().setStepDone(13);
  EXPECT_EQ(fire(13, 13), Lines{}) << "reported on an earlier run";
  AnalyticsTutorialStep first(18, 19);
  first.skip();
  EXPECT_EQ(reports(), (Lines{"TUT_V4_17_FirstRaceStarted IsSkipped^Y^"}));
  first.skip();
  first.fire(nullptr);
  EXPECT_EQ(reports(), Lines{}) << "once per run";
  // Fired, this step sends three events; skipped, it sends its own alone, without the values.
  AnalyticsTutorialStep fullRace(19, 20);
  fullRace.skip();
  EXPECT_EQ(reports(), (Lines{"TUT_V4_19_FirstRaceComplete IsSkipped^Y^"})) << "without its companions";
}

TEST_F(AnalyticsSteps, TheFirstFullRaceSendsThreeEventsTheLastTwoSharingAnId) {
  profile().analytics.purchaseGatesUsed = 2;
  profile().analytics.fullyDamagedCount = 1;
  // Stored from 0, so position 3 is reported as EndPosition 4; the stars awarded are 130 - 100 =
  // 30.
  profile().stats.lastRacePosition = 3;
  profile().stats.lastRaceTime = 95;
  player->raceStartCoins = 100;
  profile().experience.resources[kStars] = 130;
  const Lines lines = fire(19, 20);
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "TUT_V4_19_FirstRaceComplete IsSkipped^N^UsedPurchaseGate^2^NumberOfPitWhenDamaged^0^NumberOfFullyDamaged^1^"
                      "FinishedFullyDamaged^N^EndPosition^4^NbSessions^4^TimeSpentIngame^0^");
  const size_t id = lines[1].find("SubEventID^");
  ASSERT_NE(id, std::string::npos);
  // Cuts out the key and its value with both '^' marks. The value is not known beforehand, so it
  // is taken from the second event and then required in the third.
  const std::string shared = lines[1].substr(id, lines[1].find('^', id + 11) + 1 - id);
  EXPECT_EQ(lines[1], "TUT_FirstRaceEnded2 " + shared + "RaceTime^95^Track^Harbour Loop^StarsAwarded^30^TotalXP^0^XPAwarded^0^BonusCount^0^");
  EXPECT_EQ(lines[2], "TUT_FirstRaceEnded3 " + shared + "ControlMethodUsed^TouchStatic ^Total Coins^130^");
}

TEST_F(AnalyticsSteps, ConditionsOnTheTriggerHoldWithAndWithoutData) {
  const int32_t lapOne[] = {1, 0}, lapTwo[] = {2, 0};
  AnalyticsTutorialStep lap2(34, 58), bossEntered(18, 68), bossCompleted(19, 69), cup2(18, 70), plain(18, 19);
  EXPECT_TRUE(lap2.accepts(lapOne));
  // The first number of the payload decides: step 58 takes 1 and refuses 2, and passes when there
  // is no payload to look at.
  EXPECT_FALSE(lap2.accepts(lapTwo));
  EXPECT_TRUE(lap2.accepts(nullptr));
  EXPECT_TRUE(plain.accepts(nullptr));
  for (const AnalyticsTutorialStep* boss : {&bossEntered, &bossCompleted}) EXPECT_FALSE(boss->accepts(nullptr)) << "not a boss race";
  EXPECT_FALSE(cup2.accepts(nullptr)) << "cup 0";
  // findIndex() gives the position of Boss in the table that SetUp loaded, which is 1.
  view.launched = RaceModeTable::findIndex("Boss");
  view.cup = 2;
  for (const AnalyticsTutorialStep* boss : {&bossEntered, &bossCompleted}) EXPECT_TRUE(boss->accepts(nullptr));
  EXPECT_TRUE(cup2.accepts(nullptr));
  view.eventFlag = true;
  EXPECT_FALSE(bossEntered.accepts(nullptr)) << "a special event is no boss race";
}

TEST_F(AnalyticsSteps, AfterARestartEveryReportedStepStaysDone) {
  MessageRecord noSave;
  bus.post(&noSave, "SaveLoadingFinished", sizeof(noSave));  // a fresh install: the tree starts
  for (int32_t trigger : {0, 4, 5, 34, 19, 29, 13}) AnalyticsSystem::postTrigger(trigger);
  const Lines first = reports();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), "TUT_V4_13_FirstReturnToFE IsSkipped^N^NbSessions^5^TimeSpentIngame^0^") << "the load counted a session";
  saves.save();
  // The system is destroyed and built again in the same storage, as at a new start of the game, so
  // what it knows afterwards comes from the saved data. The member must be alive again when the
  // test ends, because the fixture destroys it once more.
  system.~AnalyticsSystem();  // the next run
  new (&system) AnalyticsSystem;
  ASSERT_EQ(system.initialiseWithPool(&KtMemorySystem::getDefault()), 0);
  saves.load();
  for (uint32_t step : {0u, 2u, 3u, 4u, 5u, 13u, 48u, 54u, 55u}) EXPECT_TRUE(data().isStepDone(step)) << step;
  for (int32_t trigger : {0, 4, 5, 34, 19, 29, 13}) AnalyticsSystem::postTrigger(trigger);
  EXPECT_EQ(reports(), Lines{});
  // A trigger not posted before still reports, which shows that the tree moved past the done steps
  // instead of stopping at them.
  AnalyticsSystem::postTrigger(47);
  EXPECT_EQ(reports(), (Lines{"TUT_V4_14_EarnStarsToReachBossMessage IsSkipped^N^"})) << "the run goes on from there";
}

} // namespace

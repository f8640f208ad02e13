// The results of a network race: the list of the finishing order that reorders the players by
// their accumulated score, the waiting line and the score overlay's tap flag.
#include "overlay_composite_world.h"

#include "framework/database/race_mode_table.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "network/net_field_schema.h"
#include "overlays/op_results_list_multiplayer.h"
#include "overlays/op_results_score_multiplayer.h"
#include "overlays/op_results_waiting.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_score_system.h"
#include "framework/race_settings.h"
#include "ui/common/ui_common.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int32_t kList = OverlayPageManager::kResultsListMultiplayer;
constexpr int32_t kWaiting = OverlayPageManager::kResultsWaiting;
constexpr int32_t kScore = OverlayPageManager::kResultsScoreMultiplayer;
const char* const kModes[] = {"Race",      "Elimination", "Refuel",           "Pole Position",       "Gates",        "Double Time", "Time Trial",
                              "Challenge", "Boss",        "Catch The Trophy", "Classic Elimination", "Total Racing", "Points Race"};
const char* const kPillChildren[] = {"transition_anim", "player_id_container", "player_id", "player_id_colour_0", "player_id_colour_1",
                                     "player_position", "player_image", "player_name", "player_timescore", "player_points"};

// A list place: a node at a world position.
class LocationNode : public ChildControl {
public:
  using ChildControl::ChildControl;
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &world; }
  KtMatrix4 world;
};

// One racer of the finished race: its slot, whether a player plays it (on which peer), and its row.
struct Racer {
  int32_t slot;
  uint32_t peer;  // 0: a computer driver
  uint32_t score;
  float time;
  uint32_t awarded;
  float eliminated;
};

class ResultsListTest : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    set("racemodes._RaceMode_instancebitmask0_", GameValueCode::kUnsigned, "8191");
    for (int i = 0; i < 13; ++i) set(("racemodes.RaceMode_" + std::to_string(i) + "._metadata_").c_str(), GameValueCode::kString, kModes[i]);
    RaceModeTable::load(values.get());
    scores.network = &offline;
    ASSERT_EQ(scores.initialise(), 0);
    // the list's own path runs in a multiplayer game; the offline case leaves the session
    NetworkMessaging::install(&session);
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    race.results.clear();
    for (auto& entrant : entrants) entrant->player = nullptr;
    entrants.clear();
    playersMade.clear();
    (void)scores.shutdown();
    RaceModeTable::reset();
    OverlayCompositeWorld::TearDown();
  }
  // The list's controls, with place n at y = 100 n and the off-screen node at x = 1000.
  void startList() {
    start();
    ASSERT_NE(UiCommon::instance(), nullptr);
    // as the boot localises them
    UiCommon::instance()->minutesSeparator = ":";
    UiCommon::instance()->secondsSeparator = ".";
    for (int32_t n = 0; n < 8; ++n) {
      const std::string index = "[" + std::to_string(n) + "]";
      pills[n] = &bindAs<UiResultsListPill>(kList, ("results_list_pill" + index).c_str());
      for (int32_t c = 0; c < UiResultsListPill::kChildren; ++c) pillChildren[n][c] = &bindChild(*pills[n], kPillChildren[c]);
      nodes[n] = &bindAs<LocationNode>(kList, ("pill_location_node" + index).c_str());
      nodes[n]->world.col[3].y = 100.0f * static_cast<float>(n);
    }
    offscreen = &bindAs<LocationNode>(kList, "offscreen_node");
    offscreen->world.col[3].x = 1000.0f;
    for (const char* name : {"transition_out", "transition_in", "header_text_position", "header_text_driver", "header_text_timescore",
                             "header_text_points"})
      named[name] = &bind(kList, name);
  }
  // On the process's store: the UI system may have made one of its own.
  void setMode(const char* name) {
    ASSERT_NE(RaceSettingsStore::get(), nullptr);
    RaceSettingsStore::get()->getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex(name));
  }
  // The racers in finishing order.
  void finish(const std::vector<Racer>& racers) {
    for (size_t i = 0; i < racers.size(); ++i) {
      const Racer& r = racers[i];
      auto& entrant = entrants.emplace_back(std::make_unique<Entrant>());
      entrant->id = static_cast<uint32_t>(r.slot);
      entrant->score.gridPosition = static_cast<int32_t>(i);  // the table keeps this order
      if (r.peer != 0) {
        Player& player = *playersMade.emplace_back(std::make_unique<Player>());
        player.networkId = r.peer;
        entrant->player = &player;
        report(r.peer, r.score);
      }
      RaceResultRecord record;
      record.points = r.score;
      record.finishTime = r.time;
      RaceResult* row = race.results.addResult(entrant.get(), record);
      ASSERT_NE(row, nullptr);
      row->awardedPoints = r.awarded;
      row->extraTime = r.eliminated;
    }
  }
  // The peer's accumulated score, as its message 90 tells it.
  void report(uint32_t peer, uint32_t score) {
    RaceScoreMessage message;
    message.peerId = peer, message.score = score;
    NetworkMessage received;
    received.id = RaceScoreMessage::kId;
    received.sender = peer;
    received.payload = NetFieldSchema::toBytes(&message, RaceScoreMessage::schema());
    ASSERT_TRUE(offline.router().dispatch(received));
  }
  OP_ResultsListMultiplayer& list() { return *overlay<OP_ResultsListMultiplayer>(kList); }
  ChildControl& child(int32_t pill, int32_t c) { return *pillChildren[pill][c]; }
  void zeroTimes() {
    for (const char* name : {"transition_time", "pill_transition_time", "pill_on_stagger_time", "show_results_time", "reorder_time",
                             "show_final_results_time"})
      setNumber((std::string("ui.op_results_list_multiplayer.") + name).c_str(), "0");
  }
  // Frames of no time until the list has reordered (sub-state 3).
  void runToFinal() {
    for (int i = 0; i < 10 && list().getSubState() < OP_ResultsListMultiplayer::kShowFinal; ++i) frame(0.0f);
  }

  NetworkMessaging offline;
  LoopbackNetworkHub hub{1};
  NetworkMessaging session{&hub, 1};
  RaceScoreSystem scores;
  RaceSettingsStore settings;
  RaceManager race;
  std::vector<std::unique_ptr<Entrant>> entrants;
  std::vector<std::unique_ptr<Player>> playersMade;
  UiResultsListPill* pills[8] = {};
  ChildControl* pillChildren[8][UiResultsListPill::kChildren] = {};
  LocationNode* nodes[8] = {};
  LocationNode* offscreen = nullptr;
  std::map<std::string, RecordingControl*> named;
};

TEST_F(ResultsListTest, EachPillShowsItsRowByTheRaceMode) {
  struct Case {
    const char* mode;
    const char* header;
    const char* first;   // the winner's time or score text
    const char* second;  // the runner-up's
  };
  const Case cases[] = {
      {"Race", "lng_time", "01:23.25", "01:30.00"},
      {"Double Time", "lng_time", "01:23.25", "01:30.00"},
      {"Pole Position", "lng_score", "1 lng_point", "2 lng_points"},
      {"Gates", "lng_score", "1 lng_point", "2 lng_points"},
      {"Elimination", "lng_time", "", "00:41.50"},
      {"Time Trial", "lng_time", "01:23.25", "01:30.00"},
      {"Refuel", "lng_time", "01:23.25", "01:30.00"},
      {"Challenge", "lng_time", "01:23.25", "01:30.00"},
      {"Boss", "lng_time", "01:23.25", "01:30.00"},
      // the modes ranked by points show the points that ranked them
      {"Catch The Trophy", "lng_score", "1 lng_point", "2 lng_points"},
      {"Classic Elimination", "lng_score", "1 lng_point", "2 lng_points"},
      {"Total Racing", "lng_score", "1 lng_point", "2 lng_points"},
      {"Points Race", "lng_score", "1 lng_point", "2 lng_points"},
  };
  startList();
  finish({{2, 5, 1, 83.25f, 10, 1e38f}, {0, 0, 2, 90.0f, 8, 41.5f}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setMode(c.mode);
    overlays().showOverlay(kList);
    EXPECT_EQ(named["header_text_timescore"]->text, c.header);
    EXPECT_EQ(child(0, UiResultsListPill::kTimeScore).text, c.first);
    EXPECT_EQ(child(1, UiResultsListPill::kTimeScore).text, c.second);
    EXPECT_EQ(child(0, UiResultsListPill::kPoints).text, "+10");
    EXPECT_EQ(child(1, UiResultsListPill::kPoints).text, "+8");
    overlays().hideOverlay(kList);
    frames(2, 0.0f);
  }
}

TEST_F(ResultsListTest, PlayerNumberAndColourFollowTheSetUpSlot) {
  startList();
  finish({{3, 7, 0, 60.0f, 0, 0.0f}, {1, 0, 0, 61.0f, 0, 0.0f}, {0, 6, 0, 62.0f, 0, 0.0f}});
  setMode("Race");
  overlays().showOverlay(kList);
  struct Case {
    int32_t pill;
    bool player;
    const char* number;
    int32_t slot;
  };
  for (const Case& c : {Case{0, true, "lng_player4", 3}, Case{1, false, "", 1}, Case{2, true, "lng_player1", 0}}) {
    SCOPED_TRACE(c.pill);
    EXPECT_EQ(pills[c.pill]->entrant, entrants[static_cast<size_t>(c.pill)].get());
    EXPECT_EQ(child(c.pill, UiResultsListPill::kPosition).text, "lng_hud_pos" + std::to_string(c.pill + 1));
    EXPECT_TRUE(child(c.pill, UiResultsListPill::kPosition).localised);
    for (int32_t id : {UiResultsListPill::kIdContainer, UiResultsListPill::kPlayerId, UiResultsListPill::kIdColour0, UiResultsListPill::kIdColour1})
      EXPECT_EQ(child(c.pill, id).getShown() != 0, c.player) << kPillChildren[id];
    if (!c.player) continue;
    EXPECT_EQ(child(c.pill, UiResultsListPill::kPlayerId).text, c.number);
    EXPECT_TRUE(child(c.pill, UiResultsListPill::kPlayerId).localised);
    EXPECT_FLOAT_EQ(child(c.pill, UiResultsListPill::kIdColour0).frame, UiCommon::getStateFrameTime(c.slot));
    EXPECT_FLOAT_EQ(child(c.pill, UiResultsListPill::kIdColour1).frame, UiCommon::getStateFrameTime(c.slot));
    EXPECT_EQ(child(c.pill, UiResultsListPill::kName).getShown(), 1);
    EXPECT_EQ(child(c.pill, UiResultsListPill::kImage).overrideName, "DefaultDummy");
  }
}

TEST_F(ResultsListTest, PlayersReorderByAccumulatedScoreAndTheOthersLeave) {
  zeroTimes();
  startList();
  setMode("Race");
  // finishing order: peer 5 (score 20), AI, peer 6 (30), peer 7 (20); three rows stay empty
  finish({{0, 5, 0, 60.0f, 9, 0.0f}, {1, 0, 0, 61.0f, 7, 0.0f}, {2, 6, 0, 62.0f, 5, 0.0f}, {3, 7, 0, 63.0f, 3, 0.0f},
          {4, 0, 0, 64.0f, 0, 0.0f}});
  report(5, 20), report(6, 30), report(7, 20);
  overlays().showOverlay(kList);
  for (int32_t n = 5; n < 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pills[n]->entrant, nullptr) << "past the rows: the position alone";
    EXPECT_EQ(child(n, UiResultsListPill::kPosition).text, "lng_hud_pos" + std::to_string(n + 1));
    EXPECT_EQ(child(n, UiResultsListPill::kName).getShown(), 0);
  }
  runToFinal();
  ASSERT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kShowFinal);
  // the higher score first; equal scores keep the finishing order
  const int32_t places[8] = {1, -1, 0, 2, -1, -1, -1, -1};
  const char* const points[8] = {"20", "+7", "30", "20", "+0", "", "", ""};
  for (int32_t n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(list().getNewPlace(n), places[n]);
    EXPECT_EQ(pills[n]->getShown() != 0, places[n] >= 0);
    if (n < 5) {
      EXPECT_EQ(child(n, UiResultsListPill::kPoints).text, points[n]);
    }
    if (places[n] < 0) continue;
    // placed relative to its own place: the offset to the new one
    EXPECT_FLOAT_EQ(pills[n]->getMatrix()->col[3].y, 100.0f * static_cast<float>(places[n] - n));
  }
  EXPECT_EQ(named["header_text_timescore"]->getShown(), 0);
}

TEST_F(ResultsListTest, AScreenWithoutPillsStillEndsOnTheFinalPlaces) {
  zeroTimes();
  start();  // nothing bound: the sample screens have no pills
  setMode("Race");
  finish({{0, 0, 0, 60.0f, 0, 0.0f}, {1, 5, 0, 61.0f, 0, 0.0f}, {2, 6, 0, 62.0f, 0, 0.0f}});
  report(5, 4), report(6, 9);
  overlays().showOverlay(kList);
  runToFinal();
  const int32_t places[3] = {-1, 1, 0};
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(list().getNewPlace(n), places[n]) << n;
}

TEST_F(ResultsListTest, WithEveryTimeZeroEachStepTakesOneUpdateAndTheFifthGoesOff) {
  zeroTimes();
  startList();
  setMode("Race");
  finish({{0, 5, 0, 60.0f, 1, 0.0f}});
  overlays().showOverlay(kList);
  EXPECT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kPillsOn);
  const int32_t expected[5] = {OP_ResultsListMultiplayer::kShowResults, OP_ResultsListMultiplayer::kReorder,
                               OP_ResultsListMultiplayer::kShowFinal, OP_ResultsListMultiplayer::kTransitionOff,
                               OP_ResultsListMultiplayer::kIdleState};
  for (int32_t update = 0; update < 5; ++update) {
    SCOPED_TRACE(update + 1);
    frame(0.0f);
    EXPECT_EQ(list().getSubState(), expected[update]);
    EXPECT_EQ(list().getState(), update < 4 ? UiPage::kActive : UiPage::kOff);
  }
  frame(0.0f);
  EXPECT_EQ(list().getState(), UiPage::kIdle);
  EXPECT_EQ(pills[0]->getShown(), 0) << "every child hidden as it leaves";
}

// After an offline race the list is the finishing order a player reads: place, driver and time,
// no points (none are won), and it leaves after its hold without sorting anyone.
TEST_F(ResultsListTest, OfflineTheFinishingOrderStaysWithoutPointsAndLeaves) {
  zeroTimes();
  startList();
  setMode("Race");
  NetworkMessaging::install(nullptr);
  ASSERT_FALSE(NetworkMessaging::get().isSessionActive());
  finish({{0, 5, 0, 60.0f, 9, 0.0f}, {1, 0, 0, 61.5f, 7, 0.0f}});
  overlays().showOverlay(kList);
  EXPECT_EQ(named["header_text_timescore"]->getShown(), 1);
  EXPECT_EQ(named["header_text_points"]->getShown(), 0);
  const char* const times[2] = {"01:00.00", "01:01.50"};
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(child(n, UiResultsListPill::kTimeScore).text, times[n]);
    EXPECT_EQ(child(n, UiResultsListPill::kTimeScore).getShown(), 1);
    EXPECT_EQ(child(n, UiResultsListPill::kName).getShown(), 1);
    EXPECT_EQ(child(n, UiResultsListPill::kPoints).getShown(), 0);
  }
  frame(0.0f);
  EXPECT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kShowResults);
  frame(0.0f);
  EXPECT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kTransitionOff) << "no reorder outside a multiplayer game";
  for (int32_t n = 0; n < 2; ++n) EXPECT_EQ(list().getNewPlace(n), -1) << n;
  frames(2, 0.0f);
  EXPECT_EQ(list().getState(), UiPage::kIdle);
}

// A field of three fills three places: the five pills beyond stay off, however long the list runs.
TEST_F(ResultsListTest, TheListShowsTheFieldsRowsOnly) {
  setNumber("ui.op_results_list_multiplayer.transition_time", "1");
  setNumber("ui.op_results_list_multiplayer.pill_transition_time", "0.5");
  setNumber("ui.op_results_list_multiplayer.pill_on_stagger_time", "0.25");
  setNumber("ui.op_results_list_multiplayer.show_results_time", "5");
  startList();
  setMode("Race");
  finish({{0, 0, 0, 60.0f, 1, 0.0f}, {1, 0, 0, 61.0f, 1, 0.0f}, {2, 0, 0, 62.0f, 1, 0.0f}});
  overlays().showOverlay(kList);
  frame(0.0f);
  for (int32_t i = 1; i <= 40; ++i) {  // through every pill's fade to the hold, 4 s in
    frame(0.1f);
    for (int32_t n = 3; n < 8; ++n) ASSERT_EQ(pills[n]->getShown(), 0) << "pill " << n << " at frame " << i;
  }
  EXPECT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kShowResults);
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(pills[n]->getShown(), 1) << n;
  EXPECT_EQ(cuesPlayed(310), 3u) << "one cue a pill shown";
}

TEST_F(ResultsListTest, PillsFadeInOneAfterAnotherAndLeavingOnesFadeOut) {
  setNumber("ui.op_results_list_multiplayer.transition_time", "1");
  setNumber("ui.op_results_list_multiplayer.pill_transition_time", "0.5");
  setNumber("ui.op_results_list_multiplayer.pill_on_stagger_time", "0.25");
  setNumber("ui.op_results_list_multiplayer.show_results_time", "1");
  setNumber("ui.op_results_list_multiplayer.reorder_time", "1");
  startList();
  setMode("Race");
  finish({{0, 0, 0, 60.0f, 1, 0.0f}, {1, 5, 0, 61.0f, 1, 0.0f}});
  overlays().showOverlay(kList);
  frame(0.0f);  // on: active
  frame(0.5f);
  EXPECT_FLOAT_EQ(named["transition_in"]->frame, 0.5f * 20.0f / 60.0f) << "the header half way in";
  EXPECT_EQ(pills[0]->getShown(), 0);
  frame(0.7f);  // 1.2 s: pill 0 two fifths in, pill 1 not started
  EXPECT_EQ(pills[0]->getShown(), 1);
  EXPECT_FLOAT_EQ(pills[0]->getAlpha(), 0.4f);
  EXPECT_FLOAT_EQ(child(0, UiResultsListPill::kTransitionAnim).frame, 0.4f * 10.0f / 60.0f);
  EXPECT_EQ(pills[1]->getShown(), 0);
  EXPECT_FLOAT_EQ(pills[1]->getAlpha(), 0.0f);
  EXPECT_EQ(cuesPlayed(310), 1u);
  frame(2.5f);  // past every pill: all on
  EXPECT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kShowResults);
  for (int32_t n = 0; n < 8; ++n) EXPECT_FLOAT_EQ(pills[n]->getAlpha(), 1.0f) << n;
  frame(1.0f);  // the hold: the reorder begins
  ASSERT_EQ(list().getSubState(), OP_ResultsListMultiplayer::kReorder);
  frame(0.5f);
  EXPECT_FLOAT_EQ(pills[0]->getAlpha(), 0.5f) << "the computer driver half way out";
  EXPECT_FLOAT_EQ(pills[0]->getMatrix()->col[3].x, 500.0f);
  EXPECT_FLOAT_EQ(pills[1]->getMatrix()->col[3].y, -50.0f) << "the player half way up to the top";
}

// ----- waiting and score -----

class ResultsWaitingTest : public OverlayCompositeWorld {
protected:
  void TearDown() override {
    players.removeAllPlayers();
    OverlayCompositeWorld::TearDown();
  }
  PlayersSystem players;
};

TEST_F(ResultsWaitingTest, TheLineCountsThePlayersAndFadesWithThePage) {
  start();
  RecordingControl& text = bind(kWaiting, "centre_text");
  RecordingControl& fade = bind(kWaiting, "screen_fade");
  struct Case {
    uint32_t players;
    const char* key;
  };
  for (const Case& c : {Case{2, "lng_multiplayer_results_waiting_singular"}, Case{3, "lng_multiplayer_results_waiting_plural"},
                        Case{4, "lng_multiplayer_results_waiting_plural"}}) {
    SCOPED_TRACE(c.players);
    while (players.getPlayerCount() < c.players) ASSERT_NE(players.createPlayer(Player::kRemote, 10 + players.getPlayerCount()), nullptr);
    overlays().showOverlay(kWaiting);
    EXPECT_EQ(text.text, c.key);
    EXPECT_TRUE(text.localised);
    EXPECT_EQ(fade.getShown(), 0);
    EXPECT_FLOAT_EQ(text.alpha, 0.0f);
    frame(0.125f);
    EXPECT_FLOAT_EQ(text.alpha, 0.5f) << "half way through the 0.25 s in";
    frame(0.125f);
    frame(0.1f);
    EXPECT_EQ(overlay(kWaiting)->getState(), UiPage::kActive);
    EXPECT_FLOAT_EQ(text.alpha, 1.0f);
    overlays().hideOverlay(kWaiting);
    frame(0.0625f);
    EXPECT_FLOAT_EQ(text.alpha, 0.75f) << "a quarter of the way out";
    frames(4, 0.0625f);
    EXPECT_EQ(overlay(kWaiting)->getState(), UiPage::kIdle);
    EXPECT_EQ(text.getShown(), 0);
  }
}

TEST_F(ResultsWaitingTest, TheScoreOverlayTakesOnlyItsFirstTapOutsideASession) {
  // a down and an up make a tap, never a double tap
  setNumber("ui.input.trans_to_held", "0.45");
  setNumber("ui.input.trans_to_pan", "0.1");
  setNumber("ui.input.wait_to_double_tap", "0");
  start();
  attachTouches();
  auto& row = bindAs<UiResultsScorePill>(kScore, "results_score_pill[1]");
  ChildControl* rowChildren[4] = {};
  const char* const names[4] = {"position", "player_name", "player_id", "time_score"};
  for (int32_t c = 0; c < 4; ++c) rowChildren[c] = &bindChild(row, names[c]);
  RecordingControl& title = bind(kScore, "title");
  auto& score = *overlay<OP_ResultsScoreMultiplayer>(kScore);
  overlays().showOverlay(kScore);
  EXPECT_EQ(title.text, "Results (Multiplayer Score)");
  const char* const texts[4] = {"2", "Player Name 1", "P2", "TIME HERE"};
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(rowChildren[c]->text, texts[c]) << names[c];
    EXPECT_EQ(rowChildren[c]->getShown(), 1) << names[c];
  }
  frame(0.0f);
  ASSERT_EQ(score.getState(), UiPage::kActive);
  EXPECT_FALSE(score.wasTapped());
  tap(1.0f / 30.0f);
  EXPECT_TRUE(score.wasTapped());
  tap(1.0f / 30.0f);
  EXPECT_TRUE(score.wasTapped()) << "the flag stays; the overlay never leaves by itself";
  EXPECT_EQ(score.getState(), UiPage::kActive);
  overlays().hideOverlay(kScore);
  frames(2, 0.0f);
  EXPECT_FALSE(score.wasTapped());
  EXPECT_EQ(rowChildren[0]->getShown(), 0);

  // in a network session nobody may hold up the others
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1);
  NetworkMessaging::install(&local);
  ASSERT_TRUE(NetworkMessaging::get().isSessionActive());
  overlays().showOverlay(kScore);
  frames(30, 1.0f / 30.0f);
  tap(1.0f / 30.0f);
  EXPECT_FALSE(score.wasTapped());
  NetworkMessaging::install(nullptr);
  ASSERT_FALSE(NetworkMessaging::get().isSessionActive());
  ASSERT_EQ(score.getState(), UiPage::kActive);
  frames(30, 1.0f / 30.0f);  // a pause between taps, as a player's
  tap(1.0f / 30.0f);
  EXPECT_TRUE(score.wasTapped()) << "the session over, a tap counts again";
}
} // namespace

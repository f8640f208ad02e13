// The race's music, the race-flow cues and the UI's cues on the player's posted-event log: music
// states by bus event, the stop ids between them, the result by position and players, the music
// option, and the cues' levels and loops. Game sound id n is engine id 1000 + n here; named
// events are the kit's ids of their names.
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/race_music.h"
#include "framework/game_clock.h"
#include "framework/message_system.h"
#include "game/ai/ai_test_values.h"
#include "progression/entrants/entrant.h"
#include "support/kt_failing_pool.h"
#include "ui/audio/ui_audio_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// The music events fill the end of the event table and the race-flow events lie directly before
// them, so both bases are counted back from the table's size.
constexpr uint32_t kMusicBase = AudioEventPlayer::kTableSize - AudioEventPlayer::kMusicEvents;
constexpr uint32_t kFlowBase = kMusicBase - AudioEventPlayer::kRaceFlowEvents;
// M(i) and C(i) turn a place within the music or race-flow block into the engine id that SetUp
// assigns, 1000 plus the table index.
uint32_t M(uint32_t i) { return 1000 + kMusicBase + i; }
uint32_t C(uint32_t i) { return 1000 + kFlowBase + i; }
uint32_t named(const char* name) { return AudioEventPlayer::idFromName(name); }

// Stands in for the game state that RaceMusic asks about. Tests change the fields between events,
// and the next event sees the new values.
struct FakeView : RaceMusicView {
  int32_t uiFlowMode() const override { return flowMode; }
  // Has to match the instance name in SetUp, or the track's event names would not be found.
  const char* trackName() const override { return "Harbour"; }
  const char* raceModeName() const override { return raceMode; }
  int32_t leadPosition() const override { return position; }
  uint32_t playerCount() const override { return players; }
  bool keepsFrontEndMusic() const override { return keepFrontEnd; }
  int32_t raceFlowState() const override { return flowState; }
  int32_t localMusicOption(const Entrant*) const override { return musicOption; }
  bool leadOnLastLap() const override { return lastLap; }
  bool eventModeIsRaceModeCount() const override { return false; }
  bool audioBusy() const override { return busy; }
  int32_t flowMode = 0;
  // Empty matches no race mode instance, so the overview comes from the track until a test names
  // "Elimination".
  const char* raceMode = "";
  int32_t position = 1;
  uint32_t players = 1;
  bool keepFrontEnd = false;
  // In state 4 the final-lap event is acted on; in state 5 it is ignored.
  int32_t flowState = 4;
  int32_t musicOption = 1;
  bool lastLap = false;
  bool busy = false;
};

class RaceMusicTest : public ::testing::Test {
protected:
  void SetUp() override {
    values.setInstances("audio.music.tracks", "TrackMusic", {"Harbour"});
    const std::pair<const char*, const char*> fields[] = {{"overview", "Overview"},           {"stopoverview", "StopOverview"},
                                                          {"firstlaps", "FirstLaps"},         {"stopfirstlaps", "StopFirstLaps"},
                                                          {"finallapsting", "FinalLapSting"}, {"finallap", "FinalLap"},
                                                          {"stopfinallap", "StopFinalLap"}};
    for (const auto& [field, name] : fields)
      values.set((std::string("audio.music.tracks.TrackMusic_0.") + field).c_str(), GameValueCode::kString, name);
    values.setInstances("audio.music.racemodes", "RaceModeMusic", {"Elimination"});
    values.set("audio.music.racemodes.RaceModeMusic_0.overview", GameValueCode::kString, "EliminationOverview");
    // These two limits are inclusive and make three bands: positions 1 to 3, 4 to 6, and from 7
    // on.
    values.setInt("audio.music.options.highpos", 3);
    values.setInt("audio.music.options.mediumpos", 6);
    // The values are published before anything below is activated, so a component that reads them
    // on activation finds them.
    ASSERT_NE(values.publish(), nullptr);
    for (uint32_t i = 0; i < AudioEventPlayer::kTableSize; ++i) ids[i] = 1000 + i;
    player.setEventTable(ids, AudioEventPlayer::kTableSize);
    levels.activate(nullptr, 1);
    // The first switch is for sound effects, the second for music.
    levels.applyOptions(true, true);
    player.setConfiguration(&levels);
    player.activate();
    music.activate();
    flow.activate();
    // The log is read once after this and thrown away, so a test starts without posts from the
    // activations.
    cues.attach(&player);
    (void)posted();
  }
  // (object, engine id) of every event accepted since the last call.
  using Posts = std::vector<std::pair<std::string, uint32_t>>;
  // The cursor seen moves past refused posts as well, so a post is reported at most once and a
  // refused one never. Calling this and ignoring the result clears what has gathered.
  Posts posted() {
    Posts out;
    for (; seen < player.getPostedCount(); ++seen)
      if (player.getPosted(seen)->accepted) out.emplace_back(player.getPosted(seen)->object->name, player.getPosted(seen)->id);
    return out;
  }
  // Keeps the music object's ids in order, but consumes the other objects' posts too, so those
  // cannot be read afterwards.
  std::vector<uint32_t> musicPosted() {
    std::vector<uint32_t> out;
    for (const auto& [object, id] : posted())
      if (object == "Music_SoundObject") out.push_back(id);
    return out;
  }
  // For events that carry nothing beyond the record itself. Handlers have run when post returns,
  // which is why tests can read the log at once.
  void send(const char* event) {
    MessageRecord record;
    bus.post(&record, event, sizeof(record));
  }
  // The header comes first and the size covers the whole struct, so a handler given the record can
  // reach the entrant behind it.
  void finalLap() {
    struct {
      MessageRecord header;
      Entrant* entrant;
    } message{{}, &entrant};
    bus.post(&message.header, "RACE_EVENT_ENTRANT_FINAL_LAP", sizeof(message));
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  AiTestValues values;
  AudioConfiguration levels;
  AudioEventPlayer player;
  uint32_t ids[AudioEventPlayer::kTableSize] = {};
  FakeView view;
  // Built from player and view, which therefore have to be declared above it.
  RaceMusic music{player, view};
  RaceFlowSounds flow{player};
  UiAudioCues cues;
  Entrant entrant;
  uint32_t seen = 0;
};

TEST_F(RaceMusicTest, TheRaceMovesThroughItsMusicAndEachStateStartsOnce) {
  send("RACE_FLOW_ENTER");
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{named("Overview")}));
  send("RACE_FLOW_START");
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{named("StopOverview"), named("FirstLaps")}));
  send("RACE_FLOW_START");
  EXPECT_EQ(musicPosted(), std::vector<uint32_t>{}) << "the same state again does not restart it";
  finalLap();
  // The first laps stop for the sting; the sting plays on under the final lap.
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{named("StopFirstLaps"), named("FinalLapSting"), named("FinalLap")}));
  EXPECT_EQ(music.state(), 5);
  view.position = 3;  // exactly "highpos"
  send("RACE_FLOW_FINISHED");
  // M(9) and M(14) belong to the top band. M(14) keeps playing until M(15) stops it, which is why
  // M(15) comes first on entering the front end.
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{named("StopFinalLap"), M(9), M(14)}));
  send("ENTER_FRONTEND");
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{M(15), M(0)}));
}

TEST_F(RaceMusicTest, TheResultMusicFollowsThePositionBandOrThePlayerCount) {
  struct Case {
    int32_t position;
    uint32_t players;
    std::vector<uint32_t> expected;
  };
  // More than one player overrides the position: first and ninth place give the same pair. The
  // other rows stand on both sides of the limits 3 and 6.
  const Case cases[] = {
      {1, 1, {M(9), M(14)}},  {3, 1, {M(9), M(14)}},  {4, 1, {M(10), M(16)}},
      {6, 1, {M(10), M(16)}}, {7, 1, {M(11), M(18)}}, {1, 2, {M(8), M(12)}},
      {9, 2, {M(8), M(12)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", players " << c.players);
    // Without this the second case would be the same state again and post nothing. The stop's own
    // posts are thrown away before the event is sent.
    music.stop();
    (void)posted();
    view.position = c.position, view.players = c.players;
    send("RACE_FLOW_FINISHED");
    EXPECT_EQ(musicPosted(), c.expected);
  }
  send("ENTER_FRONTEND");
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{M(13), M(0)})) << "two players' loop stops with M13";
}

TEST_F(RaceMusicTest, LoadingMusicByFlowModeAndTheFrontEndKeptOnItsPages) {
  // The rows depend on their order, because leaving a state posts its stop first: M(3) ends M(2),
  // M(5) ends M(4), M(7) ends M(6). Mode 4 therefore posts only a stop, and mode 3 after it starts
  // from silence.
  const std::pair<int32_t, std::vector<uint32_t>> modes[] = {
      {1, {M(2)}}, {2, {M(3), M(4)}}, {6, {M(5), M(6)}}, {4, {M(7)}}, {3, {M(6)}}};
  for (const auto& [mode, expected] : modes) {
    SCOPED_TRACE(mode);
    view.flowMode = mode;
    // Even modes go through loading and odd ones through unloading, so both events are shown to
    // choose music by flow mode.
    send(mode % 2 == 0 ? "WORLD_LOAD_BEGIN" : "WORLD_UNLOAD_BEGIN");
    EXPECT_EQ(musicPosted(), expected);
  }
  // The front end posts nothing here and leaves M(6) playing, so its stop M(7) turns up only when
  // the race flow is entered.
  view.keepFrontEnd = true;
  send("ENTER_FRONTEND");
  EXPECT_EQ(musicPosted(), std::vector<uint32_t>{});
  view.keepFrontEnd = false;
  send("RACE_FLOW_ENTER");
  // The restart stops the running overview and begins the race mode's own one in place of the
  // track's.
  view.raceMode = "Elimination";
  send("RACE_FLOW_RESTART");
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{M(7), named("Overview"), named("StopOverview"), named("EliminationOverview")}));
}

TEST_F(RaceMusicTest, WithMusicOffTheFinalLapPlaysTheUiCueAndTheMusicIsSilenced) {
  // The cue is a plain function with a user pointer, so the lambda captures nothing and gets the
  // cues through user.
  music.setFinalLapCue([](void* user) { static_cast<UiAudioCues*>(user)->playFinalLap(); }, &cues);
  levels.applyOptions(true, false);
  // This option is separate from the level above: the option makes the final lap play the UI cue,
  // while the level is what refuses the music.
  view.musicOption = 0;
  send("RACE_FLOW_START");
  (void)posted();  // the flow's start cues
  finalLap();
  // One post in all: game sound 259 from the UI cue, with no sting and no final-lap music beside
  // it.
  EXPECT_EQ(posted(), (RaceMusicTest::Posts{{"Viewport_0", 1259}}));
  EXPECT_EQ(music.playId(), 0u) << "the level refused the music";
  // The option and the levels are switched back on below, so the silence that follows can come
  // only from the flow state.
  view.flowState = 5;  // finished: the event comes too late
  view.musicOption = 1;
  levels.applyOptions(true, true);
  finalLap();
  EXPECT_EQ(posted(), RaceMusicTest::Posts{});
}

TEST_F(RaceMusicTest, PendingMusicWaitsUntilTheBanksSettle) {
  view.busy = true;
  // The request only marks music as wanted; update starts it once the audio is no longer busy.
  music.requestRaceMusic();
  music.update();
  EXPECT_EQ(musicPosted(), std::vector<uint32_t>{});
  // The last lap becomes true after the request, yet "FinalLap" plays: the choice is made when the
  // music starts. The next update finds nothing pending.
  view.busy = false, view.lastLap = true;
  music.update();
  EXPECT_EQ(musicPosted(), (std::vector<uint32_t>{named("FinalLap")}));
  music.update();
  EXPECT_EQ(musicPosted(), std::vector<uint32_t>{});
}

TEST_F(RaceMusicTest, RaceFlowCuesPlayTheirRawCueAndGameSound) {
  struct Case {
    const char* event;
    Posts expected;
  };
  const Case cases[] = {
      {"RACE_FLOW_ENTER", {{"Flow_SoundObject", C(2)}, {"Viewport_0", 1007}}},
      {"RACE_FLOW_START", {{"Flow_SoundObject", C(3)}, {"Viewport_0", 1009}}},
      {"RACE_FLOW_RESTART", {{"Flow_SoundObject", C(2)}, {"Viewport_0", 1007}}},
      {"RACE_FLOW_FINISHED", {{"Flow_SoundObject", C(4)}}},
      {"WORLD_UNLOAD_BEGIN", {{"Flow_SoundObject", C(1)}}},
      {"ENTER_FRONTEND", {{"Flow_SoundObject", C(0)}}},
  };
  // The music listens to the same events, so it is taken off to leave the flow's posts alone in
  // the log.
  music.deactivate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    send(c.event);
    EXPECT_EQ(posted(), c.expected);
  }
  // State 2 goes first and must stay silent; the single post comes from state 1.
  for (uint32_t light : {2u, 1u}) {
    struct {
      MessageRecord header;
      uint32_t light;
    } message{{}, light};
    bus.post(&message.header, "STARTLIGHTSCHANGED", sizeof(message));
  }
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1008}})) << "light state 1 only";
}

TEST_F(RaceMusicTest, UiCuesPlayWithinTheirRangeAndOnlyWithSoundEffectsOn) {
  // Kinds 1 to 6 run from 1250 to 1255, that is 1249 + kind. The neighbours 0 and 7 must post
  // nothing.
  const std::pair<int32_t, Posts> awards[] = {{0, {}}, {7, {}}, {1, {{"Viewport_0", 1250}}}, {6, {{"Viewport_0", 1255}}}};
  for (const auto& [kind, expected] : awards) {
    SCOPED_TRACE(kind);
    cues.playAwardKind(kind);
    EXPECT_EQ(posted(), expected);
  }
  // The same number goes to two cues with different ranges, and only one of the two calls posts.
  cues.playResultStep(5);
  cues.playXpReason(5);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1335}}));
  levels.applyOptions(false, true);
  cues.playConfirm();
  cues.playFinalLap();
  EXPECT_EQ(posted(), Posts{});
}

TEST_F(RaceMusicTest, ACountingLoopStartedWhileSilentPlaysWhenSoundReturnsUnlessStopped) {
  // With effects off and the player stopped, a loop cannot be posted, but it is kept in the
  // player's own list. Stopping it there takes it off again, so it cannot start later.
  levels.applyOptions(false, true);
  player.stopAll();
  cues.playCountLoopA();
  cues.playCountLoopB();
  cues.stopCountLoopB();
  EXPECT_EQ(posted(), Posts{});
  EXPECT_EQ(player.ownList().count(), 1u) << "loop A stays listed, B was stopped";
  levels.applyOptions(true, true);
  // Switching the level on does not bring the loop back by itself; the player is resumed and its
  // update then posts what is still listed.
  player.resume();
  player.update();
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1291}}));
  // Now that the loop is really playing, stopping it posts its stop event 1292 as well as removing
  // it from the list.
  cues.stopCountLoopA();
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1292}}));
  EXPECT_EQ(player.ownList().count(), 0u);
}
// The page-transition pairs read from the player's posts (game id n is engine id 1000 + n).
TEST_F(RaceMusicTest, PageTransitionsPostTheirCuePairs) {
  const struct {
    int32_t from, to, variant;
    std::vector<uint32_t> expected;
  } cases[] = {
      {20, 10, 1, {1368, 1373}}, {20, 10, 0, {1350, 1373}}, {10, 10, 2, {1348, 1373}}, {10, 10, 0, {1347, 1374}},
      {15, 10, 2, {1344, 1373}} /* only variant 1 picks the first value here */, {12, 20, 1, {1371}},
      {7, 10, 1, {}} /* from "mp_fe_main_menu" */, {-1, 10, 1, {}}, {10, 7, 1, {}},
  };
  // One player serves the whole table, and posted() empties the log each time round, so a row sees
  // its own posts alone.
  for (const auto& c : cases) {
    cues.playPageTransition(c.from, c.to, c.variant);
    std::vector<uint32_t> ids;
    for (const auto& [object, id] : posted()) ids.push_back(id);
    EXPECT_EQ(ids, c.expected) << c.from << " to " << c.to << " variant " << c.variant;
  }
  // The argument is added to the cue's base: 1000 + 382 + 5 = 1387.
  cues.playCue382Plus(5);
  cues.playViewportCue286(false, 2);
  cues.playSpinStart();
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1387}, {"Viewport_2", 1288}, {"Viewport_0", 1314}}));
}

TEST_F(RaceMusicTest, RepeatedTicksCountQuickRepeatsInGameTime) {
  GameClock clock;
  // Ticks once at the given game time and returns the repeat count sent as parameter 13, or -1 if
  // none was sent. The event itself is 1302 at any count.
  auto tickAt = [&](float gameTime) {
    // The clock is never handed to the cues; changing its time is enough for the next tick to see
    // it.
    clock.gameTime = gameTime;
    // Only calls from here on are searched, so a count left by an earlier tick cannot be mistaken
    // for this one.
    const uint32_t first = player.getCallCount();
    cues.playRepeatTick();
    float counted = -1.0f;
    for (uint32_t i = first; i < player.getCallCount(); ++i)
      if (player.getCall(i)->call == AudioEventPlayer::Call::Parameter && player.getCall(i)->index == 13)
        counted = player.getCall(i)->value;
    EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1302}})) << gameTime;
    return counted;
  };
  // Gaps of one second keep the run going: 1, 2, 3. A gap of zero counts as quick too, so ticks at
  // an unchanged time go on counting.
  EXPECT_EQ(tickAt(10.0f), 1.0f);
  EXPECT_EQ(tickAt(11.0f), 2.0f);
  EXPECT_EQ(tickAt(12.0f), 3.0f);
  EXPECT_EQ(tickAt(15.5f), 1.0f) << "3.5 s after the last one starts again";
  // Paused, game time stands still: every tick is a repeat.
  EXPECT_EQ(tickAt(15.5f), 2.0f);
  EXPECT_EQ(tickAt(15.5f), 3.0f);
}
} // namespace

// The race flow offline: requests entered at once, the events of each road through the states,
// the per-frame walk through the grid, intro, results and post race, the clock queries and the
// console commands.
#include "race_test_world.h"

#include "framework/database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/analytics/analytics_tree.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "support/kt_failing_pool.h"
#include "ui/system/ui_tutorial_flags.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_results_sequencer.h"

#include <string>
#include <vector>

namespace {
using Log = std::vector<std::string>;

// A root of the analytics tree that keeps the triggers it is given.
class TriggerRecorder final : public AnalyticsNode {
public:
  explicit TriggerRecorder(std::vector<int32_t>& out) : m_out(out) {}
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  State onTrigger(int32_t trigger, const void*) override { return m_out.push_back(trigger), state; }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }

private:
  std::vector<int32_t>& m_out;
};

class RaceFlow : public RaceTestWorld {
protected:
  // Tutorial query 30 is due once the lead player has completed two events.
  void makeQueryThirtyDue(bool due) {
    players.setLeadPlayer(&lead);
    profile.tutorials.completeNoofEvents = due ? 2 : 0;
  }
  void SetUp() override {
    RaceTestWorld::SetUp();
    lead.profile = &profile;
    UiEvents::reset();
    MenuPageHistory::instance().reset();
    overlays.createOverlays();
    HudServices::instance().reset();
    posted.clear();
    auto* recorder = ktPoolNew<TriggerRecorder>(&KtMemorySystem::getDefault(), posted);
    ASSERT_EQ(triggers.addRoot(recorder), 0);
  }
  void TearDown() override {
    players.setLeadPlayer(nullptr);  // later tests' restarts would ask for the grid first
    UiEvents::reset();
    MenuPageHistory::instance().reset();
    overlays.destroyOverlays();
    HudServices::instance().reset();
    RaceModeTable::reset();
    RaceTestWorld::TearDown();
  }

  // Boot, loading and the game page, then top over them unless it is the game page; each move
  // lands at once (the page-less history's pages come on and go off at once).
  static void raceHistory(int32_t top) {
    MenuPageHistory& pages = MenuPageHistory::instance();
    pages.reset();
    const int32_t race[] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
    (void)pages.replaceStack(race, 3);
    pages.update(0.0f);
    if (top != MenuPageHistory::kGame) (void)pages.pushPage(top), pages.update(0.0f);
  }

  // Holds op_grid on screen, as the starting grid does while it plays (its bare page ends at once).
  void holdGrid(bool held) { overlays.getOverlay(OverlayPageManager::kGrid)->setState(held ? UiPage::kActive : UiPage::kIdle); }

  KtFailingPool overlayPool{KtMemorySystem::getDefault()};
  OverlayPageManager overlays{nullptr, nullptr, &overlayPool};
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  UiTutorialFlags tutorials;
  std::vector<int32_t> posted;
  AnalyticsTriggerDispatcher triggers{&KtMemorySystem::getDefault()};
};

TEST_F(RaceFlow, OfflineARequestIsEnteredBeforeItReturns) {
  flow.requestState(eRaceEnter);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceEnter));
  EXPECT_EQ(race.getRaceFlowState(), 1) << "the race manager reads the flow";
  EXPECT_FLOAT_EQ(flow.getEnterTime(eRaceEnter), now());
}

// The whole road and back, then the entries and the restart: which bus events each entry posts.
TEST_F(RaceFlow, EachEntryPostsItsEventsInOrder) {
  const struct Step {
    uint32_t state;
    Log log;
  } kRoad[] = {
      {eRaceEnter, {"state 1", "RACE_FLOW_ENTER"}},
      {eRaceLoaded, {"state 2"}},  // the grid went on to the intro: nothing
      {eRaceStarting, {"state 3", "RACE_FLOW_BEGIN"}},
      {eRaceRunning, {"state 4", "RACE_FLOW_START"}},
      {eRaceFinished, {"state 5", "RACE_FLOW_FINISHED"}},
      {eRaceToNext, {"state 6"}},
      {eRacePostRace, {"state 7"}},
      {eRaceIdle, {"state 0"}},
      {eRaceLoaded, {"state 2", "RACE_FLOW_ENTER"}},  // from idle: only the enter
      {eRaceStarting, {"state 3", "RACE_FLOW_BEGIN"}},
      {eRaceRunning, {"state 4", "RACE_FLOW_START"}},
      {eRaceLoaded, {"state 2", "RACE_FLOW_RESTART", "RACE_FLOW_ENTER"}},  // a restart
  };
  UiResultsSequencer results;  // nothing steps it: the results stay on
  RaceEntrantSlot* rostered = RaceEntrants::get().add(std::make_unique<Entrant>());  // the entrants system's field
  KtCaptureLog log;
  for (const Step& step : kRoad) {
    SCOPED_TRACE(step.state);
    flow.requestState(step.state);
    EXPECT_EQ(takeLog(), step.log);
  }
  EXPECT_EQ(posted, (std::vector<int32_t>{33, 33})) << "trigger 33 each time the race runs";
  std::vector<std::string> shown;
  for (const KtLogLine& line : log.lines())
    if (line.text.rfind("OverlayPageManager: on ", 0) == 0) shown.push_back(line.text.substr(23));
  EXPECT_EQ(shown, (std::vector<std::string>{"op_grid\n", "op_results_list_multiplayer\n", "op_backing_fade\n", "op_backing_fade\n",
                                             "op_grid\n", "op_grid\n"}))
      << "the grid overlay at each entry, the results' first (the finishing order) with its backing";
  EXPECT_TRUE(results.isRunning());
  EXPECT_EQ(rostered->raceState, 1) << "racing";
  RaceEntrants::get().removeLast();
}

// The UI hears the finish (with the finishing flag up only during the post), the results and
// the end of the results.
TEST_F(RaceFlow, TheUiHearsTheFinishTheResultsAndTheirEnd) {
  struct Heard {
    std::vector<std::string> events;
    uint8_t finishingDuringPost = 0;
    void onFinished(MessageRecord*) { finishingDuringPost = UiFlow::instance().raceFinishing; }
  } heard;
  MessageDelegate finished(MessageDelegate::Callback::fromMember(&heard, &Heard::onFinished));
  ASSERT_EQ(bus->subscribe("RACE_FLOW_FINISHED", &finished), 0);
  std::vector<std::string>* events = &heard.events;
  struct Recorder {
    std::vector<std::string>* events;
    std::string name;
    void onEvent() { events->push_back(name); }
  } recorders[3] = {{events, "RaceFinished"}, {events, "RaceToNext"}, {events, "PostRaceFinished"}};
  for (Recorder& r : recorders) UiEvents::addHandler(r.name.c_str(), UiEvents::Handler::fromMember(&r, &Recorder::onEvent));
  raceHistory(MenuPageHistory::kPause);
  for (uint32_t state : {2u, 3u, 4u, 5u}) flow.requestState(state);
  MenuPageHistory::instance().update(0.0f);  // the pause page has gone off: the back move lands
  EXPECT_EQ(heard.finishingDuringPost, 1);
  EXPECT_EQ(UiFlow::instance().raceFinishing, 0);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kGame) << "the pause page closed";
  for (uint32_t state : {6u, 7u}) flow.requestState(state);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"RaceFinished", "RaceToNext", "PostRaceFinished"}));
  bus->unsubscribe(finished.hash, &finished);
}

// On its own the flow walks on each frame once what it waits for is over: the grid overlay, the
// HUD intro, the start (the start sequence's part, here the console), the results.
TEST_F(RaceFlow, FramesWalkTheRaceOnceEachWaitIsOver) {
  HudServices::instance().holdIntro = true;
  UiResultsSequencer results;  // nothing steps it: the results stay on
  makeQueryThirtyDue(true);
  flow.requestRestartAsHost();
  holdGrid(true);
  ASSERT_EQ(flow.getState(), static_cast<uint32_t>(eRaceEnter)) << "query 30 is due: the grid first";
  steps(5);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceEnter)) << "the grid is still shown";
  holdGrid(false);
  EXPECT_TRUE(runUntil(eRaceLoaded, 2));
  steps(5);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceLoaded)) << "the intro still plays";
  HudServices::instance().holdIntro = false;
  EXPECT_TRUE(runUntil(eRaceStarting, 2));
  steps(30);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceStarting)) << "nothing but the start sequence starts it";
  flow.requestRunning();
  steps(60);
  EXPECT_NEAR(manager.raceTime, 1.0f, 1e-3f) << "the race manager's race time is the time running";
  EXPECT_NEAR(GameClock::getRaceTime(), now() - flow.getEnterTime(eRaceEnter), 1e-4f) << "the game's counts from the grid";
  EXPECT_GT(GameClock::getRaceTime(), 1.5f);
  flow.requestFinish();
  EXPECT_TRUE(runUntil(eRaceToNext, 2)) << "no results delay";
  steps(5);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceToNext)) << "the results still run";
  results.finish();
  EXPECT_TRUE(runUntil(eRacePostRace, 2));
  EXPECT_TRUE(runUntil(eRaceIdle, 2));
}

// A restart asks for the grid when tutorial query 30 is due outside "Challenge", else the intro;
// the enter times of both are forgotten first.
TEST_F(RaceFlow, ARestartAsksForTheGridOnlyWhenQueryThirtyIsDueOutsideChallenge) {
  useRaceModes();
  const struct Case {
    bool due;
    const char* mode;
    uint32_t state;
  } kCases[] = {{true, "Race", eRaceEnter}, {false, "Race", eRaceLoaded}, {true, "Challenge", eRaceLoaded},
                {false, "Challenge", eRaceLoaded}, {true, "Gates", eRaceEnter}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    makeQueryThirtyDue(c.due);
    settings.getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex(c.mode));
    for (uint32_t state : {2u, 3u, 4u}) flow.requestState(state);
    takeLog();
    flow.requestRestart();
    EXPECT_EQ(flow.getState(), c.state);
    EXPECT_EQ(takeLog(), (Log{"state " + std::to_string(c.state), "RACE_FLOW_RESTART", "RACE_FLOW_ENTER"}));
    EXPECT_LT(flow.getEnterTime(c.state == eRaceEnter ? eRaceLoaded : eRaceEnter), 0.0f);
  }
}

// Entering a race sets every entrant of the field racing: state 2 in "Time Trial", else 1.
TEST_F(RaceFlow, EnteringARaceSetsTheFieldsRaceStateByItsMode) {
  useRaceModes();
  RaceEntrantSlot* rostered = RaceEntrants::get().add(std::make_unique<Entrant>());
  for (const auto& c : {std::pair<const char*, uint8_t>{"Time Trial", 2}, {"Race", 1}}) {
    SCOPED_TRACE(c.first);
    settings.getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex(c.first));
    rostered->raceState = 0;
    flow.requestState(eRaceEnter);
    EXPECT_EQ(rostered->raceState, c.second);
    flow.requestState(eRaceIdle);
  }
  RaceEntrants::get().removeLast();
}

TEST_F(RaceFlow, TimeQueriesAreZeroForAFutureEnterAndAfterTheRaceIsLeft) {
  steps(180);
  flow.setState(eRaceStarting, now() + 5.0f);
  EXPECT_FLOAT_EQ(flow.getTimeInState(), 0.0f) << "entered later than the local clock";
  flow.setState(eRaceEnter, now() - 2.0f);
  flow.setState(eRaceRunning, now() - 0.5f);
  EXPECT_FLOAT_EQ(flow.getTimeSinceEnter(), 2.0f);
  EXPECT_FLOAT_EQ(flow.getTimeInState(), 0.5f);
  MessageRecord record;
  bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceIdle));
  EXPECT_FLOAT_EQ(flow.getTimeSinceEnter(), 0.0f);
  for (uint32_t state = 0; state < kRaceFlowStateCount; ++state) EXPECT_LT(flow.getEnterTime(state), 0.0f);
}

// A session's clock runs from the boot: the race's times may not depend on how long it has run
// (as floats near a day's seconds they would lose a frame's worth of their digits).
TEST_F(RaceFlow, RaceTimesAreTheSameHoweverLongTheSessionsClockHasRun) {
  std::vector<std::pair<float, float>> times;
  for (double sessionStart : {0.0, 187.25, 90000.0}) {
    NetworkSynchronizedClock::get().setSeconds(sessionStart);
    flow.requestState(eRaceEnter);
    steps(90);
    flow.requestState(eRaceRunning);
    steps(601);
    times.emplace_back(flow.getTimeSinceEnter(), flow.getTimeInState());
    MessageRecord record;
    bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));
  }
  EXPECT_NEAR(times[0].first, 691.0f / 60.0f, 1e-5f);
  EXPECT_NEAR(times[0].second, 601.0f / 60.0f, 1e-5f);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_EQ(times[i].first, times[0].first) << "since the race's enter, session clock " << i;
    EXPECT_EQ(times[i].second, times[0].second) << "in the running state, session clock " << i;
  }
}

// A run nobody plays has the automation race from the flow's entry to its idle; a race whose
// automation was on already (the sample race's) keeps it after, and a played run never has it.
TEST_F(RaceFlow, NobodyPlayingRunsTheAutomationFromEntryToIdleOnly) {
  struct Case {
    bool unattended, onBefore, inRace, after;
  } const cases[] = {{true, false, true, false}, {true, true, true, true}, {false, false, false, false}};
  for (const Case& c : cases) {
    UiAutomation::s_unattended = c.unattended;
    UiAutomation::s_running = c.onBefore;
    flow.setState(eRaceEnter, now());
    flow.setState(eRaceRunning, now());
    EXPECT_EQ(UiAutomation::s_running, c.inRace) << c.unattended << c.onBefore;
    flow.setState(eRaceIdle, now());
    EXPECT_EQ(UiAutomation::s_running, c.after) << c.unattended << c.onBefore;
  }
  UiAutomation::s_unattended = false;
  UiAutomation::s_running = false;
}

// Offline, a local player's idle kart pauses the race: page 5 over page 4.
TEST_F(RaceFlow, AnIdlePlayerPausesTheRunningRaceOffline) {
  MenuPageHistory& pages = MenuPageHistory::instance();
  raceHistory(MenuPageHistory::kGame);
  for (uint32_t state : {2u, 3u, 4u}) flow.requestState(state);
  raceEntrants[1].idle = 1;  // a computer driver's idleness pauses nothing
  step();
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kGame);
  raceEntrants[0].idle = 1;
  step();
  EXPECT_TRUE(pages.isPageChangePending()) << "the game page goes off first";
  step();
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kPause);
  step();
  pages.update(0.0f);
  EXPECT_EQ(pages.getTop(), 3) << "pushed once";
}

// The console commands: accepted only in their states, else the three refusal lines and 88.
TEST_F(RaceFlow, ConsoleCommandsRefuseOutsideTheirStates) {
  using Handler = int (RaceFlowSystem::*)(const KtConsoleArgs&, const char*);
  const struct Case {
    const char* name;
    Handler handler;
    uint32_t state;
    int code;
    uint32_t after;
    std::vector<std::string> lines;
  } kCases[] = {
      {"rfsstartrace", &RaceFlowSystem::onStartRace, eRaceStarting, 0, eRaceRunning, {"Success: Starting Race."}},
      {"rfsstartrace", &RaceFlowSystem::onStartRace, eRaceRunning, 88, eRaceRunning,
       {"Error : Cant start race now.", "\tCurrent state : 4", "\tMust be in state 3(eRaceStarting) to start a race."}},
      {"rfsfinishrace", &RaceFlowSystem::onFinishRace, eRaceRunning, 0, eRaceFinished, {"Success: Force Finishing Race."}},
      {"rfsfinishrace", &RaceFlowSystem::onFinishRace, eRaceStarting, 88, eRaceStarting,
       {"Error : Cant force finish race now.", "\tCurrent state : 3", "\tMust be in state 4(eRaceRunning) to force finish a race."}},
      {"rfsrestartrace", &RaceFlowSystem::onRestartRace, eRaceRunning, 0, eRaceLoaded, {"Success: Force Restarting Race."}},
      {"rfsrestartrace", &RaceFlowSystem::onRestartRace, eRaceEnter, 88, eRaceEnter,
       {"Error : Cant force restart race now.", "\tCurrent state : 1",
        "\tMust be in state 4(eRaceRunning) or 3(eRaceStarting) to force restart a race."}},
  };
  UiResultsSequencer results;
  const KtConsoleArgs args(&KtMemorySystem::getDefault());
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.state));
    flow.setState(c.state, now());
    KtCaptureLog log;
    EXPECT_EQ((flow.*c.handler)(args, c.name), c.code);
    EXPECT_EQ(flow.getState(), c.after);
    std::vector<std::string> printed;
    for (const KtLogLine& line : log.lines())
      if (line.channel == "CONSOLE") printed.push_back(line.text.substr(0, line.text.find_last_not_of('\n') + 1));
    EXPECT_EQ(printed, c.lines);
  }
}
} // namespace

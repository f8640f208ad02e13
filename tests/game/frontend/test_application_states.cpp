// The application states driven by scripted UI lines through the flow asset of the sample data:
// boot to race and back, a failed world, a failed barrier, a quit, a cup's next race, pauses
// with and without a network session, and the performance warning of a device below the
// minimum.
#include "game/framework/game_test_world.h"
#include "game/framework/recording_game_audio.h"
#include "game/framework/recording_save_system.h"

#include "framework/dialogs/low_end_device_warning.h"
#include "framework/file_groups.h"
#include "framework/game_application_states.h"
#include "framework/game_clock.h"
#include "framework/game_services.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "base/module/kt_find_module.h"
#include "logic/flow/kt_flow_module.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "platform/host/kt_device.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"
#include "framework/race_flow_queries.h"
#include "framework/ui_event_forward.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/app/kt_app_messages.h"
#include "base/messaging/kt_message_target.h"

#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts the process-wide flow, event, script, menu, entrant and request state back to its start.
// What one test queues or sets there would otherwise show in the next, so boot() calls this before
// a run and TearDown() after it, and the plain TESTs call it themselves.
void resetStandIns() {
  UiFlow::instance().reset();
  UiEvents::reset();
  UiScript::reset();
  MenuPageHistory::instance().reset();
  RaceEntrants::get().reset();
  RaceFlowRequests::get().reset();
  LowSpecWarning::reset();
  KtDevice::setMachineNameOverride(nullptr);
}

// The content the flow runs over: one element a batch, done at once (batches 6, 8 and 9 stay
// empty); a load can be told to fail.
struct InstantElement : FileElement {
  // Finishes within the call, so a batch never waits for a worker. A load told to fail leaves the
  // element kUnloaded, as if untouched, with failed at 1 as the only difference.
  void load(GameModule*) override {
    state = failLoad ? kUnloaded : kLoaded;
    failed = failLoad ? 1 : 0;
  }
  // Leaves failed as the last load set it.
  void unload(GameModule*) override { state = kUnloaded; }
  bool failLoad = false;
};

// The application's part in a pause: its "pause" message holds the frame time the game is stepped
// with (the application's own handling is tested with the application).
class ApplicationStandIn {
public:
  ApplicationStandIn() : target(testPool(), testPool(), "application_object") {
    EXPECT_EQ(target.addHandler("pause", this, &ApplicationStandIn::onPause), 0);
  }
  // The cast is unchecked: it relies on this handler being registered for "pause" messages alone.
  int32_t onPause(KtMessage* message) {
    paused = static_cast<KtPauseMessage*>(message)->paused != 0;
    ++messages;
    return 0;
  }
  KtMessageTarget target;
  bool paused = false;
  int messages = 0;
};

// The fixture holds the whole run: boot() builds it, frame() steps it in a fixed order, and
// runUntil() and reach() repeat frame() until a condition holds. A fatal assertion inside one of
// its void helpers ends that helper, not the test that called it.
class FlowRun : public ::testing::Test {
public:
  RecordingGameAudio audio;
  // Null until boot() makes it, which happens after world.boot().
  std::unique_ptr<RecordingSaveSystem> saves;
  // messaging: the process's network messaging for this run (null: no session).
  void boot(NetworkMessaging* messaging = nullptr) {
    resetStandIns();
    NetworkMessaging::install(messaging);
    world.loadApplicationMap();  // the race start barrier lives on its network pool
    ASSERT_EQ(world.boot(), 0);
    saves = std::make_unique<RecordingSaveSystem>();  // stands in for the game's own, which has no worker set here
    FileGroupSystem* groups = world.game->getFileGroupSystem();
    for (int32_t id = 0; id < FileGroupSystem::kBatchCount; ++id) {
      // Emptied first, so the loading states run over the test's own elements and not over what
      // the game's boot put there.
      groups->findBatch(id)->clear();
      if (id == 6 || id == 8 || id == 9) continue;
      ASSERT_EQ(groups->findBatch(id)->add(&content[id]), 0);
    }
    auto* module = ktFindModule<KtFlowModule>(&world.system, "StateMachine");
    ASSERT_NE(module, nullptr);
    flow = module->getStateMachine();
    ASSERT_NE(flow, nullptr);
    const std::string text = readSourceFile("data/system/flow.xml");
    // The states come from this asset, so the names the tests pass to reach() and state() have to
    // match the ones in it.
    ASSERT_EQ(flow->load(text.data(), static_cast<uint32_t>(text.size())), 0);
  }
  void TearDown() override {
    // flow is still null when boot() stopped at an earlier assertion. The flow is reset before the
    // shared state, so whatever its states do on the way out is cleared too.
    if (flow != nullptr) flow->reset();
    NetworkMessaging::install(nullptr);
    resetStandIns();
  }
  void frame() {
    // Messages go first, so a pause posted during one frame holds the world from the next. The
    // flow is updated after the world: when the race state pauses in frame N, frame N has already
    // moved the game time and frame N+1 is the first that stands.
    application.target.processMessages();
    world.frame(0.016, application.paused);
    flow->update(world.time.realDelta);
    // no UI system here: the frame steps the menu history in its place, so queued moves land
    MenuPageHistory::instance().update(world.time.realDelta);
    // Pumped last, after the flow's update, so what the hub delivers here meets the states at
    // their next update.
    if (hub != nullptr) hub->pump();
    ++frames;
  }
  std::string active() const {
    // With no active state the name is empty, so reach() simply goes on stepping.
    KtFlowState* state = flow->getActiveLeaf();
    return state != nullptr ? state->getName().c_str() : "";
  }
  // Runs frames until done answers true; false after limit frames.
  bool runUntil(const std::function<bool()>& done, int limit = 200) {
    // The condition is asked before each frame and once more after the last, so one that already
    // holds costs no frame. With the limit of 200 that is at most 200 frames, or 3.2 seconds at
    // 0.016 a frame.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  bool reach(const char* state) {
    return runUntil([&] { return active() == state; });
  }
  template <class State>
  State* state(const char* name) const {
    // The cast is unchecked: State has to be the class the flow made for that name.
    return static_cast<State*>(flow->findState(name));
  }
  // The steps a state logged, in order.
  static std::vector<int> steps(const KtCaptureLog& log, const std::string& state) {
    std::vector<int> found;
    // The marker may stand anywhere in the line, and the number is read from just behind it:
    // "StateLoading: step 27" gives 27. Only lines caught since the log was made count, so where a
    // test creates its log decides which steps it sees.
    const std::string marker = state + ": step ";
    for (const KtLogLine& line : log.lines()) {
      const size_t at = line.text.find(marker);
      if (at != std::string::npos) found.push_back(std::atoi(line.text.c_str() + at + marker.size()));
    }
    return found;
  }
  // Boot to the front end, launch, and load: the loading state waits for "loading_complete".
  void bootAndLoad() {
    // Each line is queued before the wait that depends on it, because the frames of that wait are
    // what deliver it.
    UiScript::queue("BootComplete");
    ASSERT_TRUE(reach("StateSetup"));
    UiScript::queue("launchrace");
    ASSERT_TRUE(reach("StateLoading"));
    ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); }));
  }
  int32_t mode() const { return UiFlow::instance().flowMode; }

  InstantElement content[FileGroupSystem::kBatchCount];  // outlives the batches that point at it
  GameTestWorld world;
  ApplicationStandIn application;  // after the world, which opens the object directory
  KtFlowStateMachine* flow = nullptr;
  // Not owned. A test with a session sets it before boot(), so the hub is pumped from the first
  // frame; without a session it stays null.
  LoopbackNetworkHub* hub = nullptr;
  int frames = 0;
};

// The race flow as the race state sees it: counts the races it is asked to enter.
class CountingRaceFlow : public RaceFlowQueries {
public:
  int32_t getRaceFlowState() const override { return 0; }
  float getTimeSinceEnter() const override { return 0.0f; }
  // The race state's request to enter arrives through this call, for a first race as well as a
  // restart.
  void requestRestartAsHost() override { ++entered; }
  int entered = 0;
};

TEST_F(FlowRun, BootToRaceAndBackThroughTheNumberedSteps) {
  CountingRaceFlow raceFlow;
  KtFailingPool overlayPool{KtMemorySystem::getDefault()};
  // Made before boot(), so the boot state finds the fade and transition overlays to turn on. The
  // other runs pass through the same states with no overlay manager.
  OverlayPageManager overlays(nullptr, nullptr, &overlayPool);
  overlays.createOverlays();
  boot();
  KtCaptureLog log;
  ASSERT_TRUE(runUntil([] { return MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kBoot; }));
  EXPECT_EQ(active(), "StateBoot");
  for (int32_t index : {OverlayPageManager::kFade, OverlayPageManager::kTransitions})
    EXPECT_NE(overlays.getOverlay(index)->getState(), UiPage::kIdle) << "on before the boot page, " << index;
  UiScript::queue("BootComplete");
  ASSERT_TRUE(reach("StateSetup"));
  // Two more frames give the state the chance to leave by itself, which it must not do.
  frame();
  frame();
  EXPECT_EQ(UiFlow::instance().phase, UiFlow::kFrontEnd);
  EXPECT_EQ(active(), "StateSetup") << "the front end waits for a launch";
  UiScript::queue("launchrace");
  ASSERT_TRUE(reach("StateLoading"));
  // The whole list is compared, so a step that runs twice or out of turn fails as surely as a
  // missing one; step 4 must not appear here.
  EXPECT_EQ(steps(log, "StateSetup"), (std::vector<int>{2, 3, 5, 6, 7}));
  int atTen = -1;
  ASSERT_TRUE(runUntil([&] {
    // The condition doubles as a probe: it runs before every frame and notes the frame count when
    // step 10 is first seen, with -1 for not yet seen. Step 10 seen at 40 and the wait reached at
    // 42 gives the 2 expected below.
    if (state<StateLoading>("StateLoading")->getStep() == 10 && atTen < 0) atTen = frames;
    return StateLoading::isWaitingForLoadingComplete();
  }));
  EXPECT_EQ(frames - atTen, 2) << "without a session the barrier releases at once";
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateRace"));
  EXPECT_EQ(steps(log, "StateLoading"), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 27, 28}));
  ASSERT_TRUE(runUntil([&] { return state<StateRace>("StateRace")->getStep() == 3; }));
  EXPECT_EQ(RaceFlowRequests::get().enterRequests, 1u);
  EXPECT_EQ(raceFlow.entered, 1) << "the race flow is asked for the race, as host";
  EXPECT_EQ(mode(), UiFlow::kRaceRunning);
  EXPECT_TRUE(world.game->isRaceFlowInitialised());
  // Turned on by hand, so that leaving the race has something to turn off.
  for (int32_t index : {OverlayPageManager::kResultsWaiting, OverlayPageManager::kBackingFade})
    overlays.getOverlay(index)->setState(UiPage::kActive);
  UiScript::queue("PostRaceFinished");
  ASSERT_TRUE(reach("StateLoading"));
  for (int32_t index : {OverlayPageManager::kResultsWaiting, OverlayPageManager::kBackingFade})
    EXPECT_EQ(overlays.getOverlay(index)->getState(), UiPage::kOff) << "the race state leaves them going off, " << index;
  EXPECT_EQ(mode(), UiFlow::kToFrontEnd);
  EXPECT_FALSE(world.game->isRaceFlowInitialised());
  EXPECT_EQ(saves->saves, 1u);
  ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); }));
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateSetup"));
  EXPECT_EQ(steps(log, "StateRace"), (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 10, 11}));
  const std::vector<int> loading = steps(log, "StateLoading");
  // The log holds both trips. The way into the race took 12 steps, as checked above, so the way
  // back starts at offset 12.
  EXPECT_EQ(std::vector<int>(loading.begin() + 12, loading.end()),
            (std::vector<int>{12, 13, 14, 15, 17, 18, 19, 27, 28}));
  EXPECT_TRUE(world.game->getFileGroupSystem()->isLoaded(2)) << "the front end's UI is back";
  EXPECT_TRUE(world.game->getFileGroupSystem()->isUnloaded(7));
  EXPECT_EQ(audio.played, (std::vector<std::string>{"mode race", "mode frontend"})) << "the audio follows the world";
}

TEST_F(FlowRun, AWorldThatFailsToLoadReturnsToTheFrontEndAsAbandoned) {
  boot();
  // In time although boot() has run: batch 7 is not loaded until the loading state asks for it.
  content[7].failLoad = true;
  KtCaptureLog log;
  bootAndLoad();
  EXPECT_EQ(mode(), UiFlow::kAbandoned);
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateSetup"));
  EXPECT_EQ(RaceFlowRequests::get().enterRequests, 0u) << "no race was started";
  const std::vector<int> loading = steps(log, "StateLoading");
  // The failure shows after step 5 and the state turns straight to 12, the start of the way back,
  // so 6 to 11 never run. Steps 27 and 28 close the trip in either direction.
  EXPECT_EQ(loading, (std::vector<int>{1, 2, 3, 5, 12, 13, 14, 15, 17, 18, 19, 27, 28}));
}

TEST_F(FlowRun, AFailedBarrierReturnsToTheFrontEndAsAbandoned) {
  LoopbackNetworkHub session(1);
  // Peer id 0 stands for no local peer, so the barrier fails here instead of waiting; the tests
  // with a working session use ids 1 and 2.
  NetworkMessaging noLocalPeer(&session, 0);
  hub = &session;
  boot(&noLocalPeer);
  bootAndLoad();
  EXPECT_EQ(mode(), UiFlow::kAbandoned);
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateSetup"));
}

TEST_F(FlowRun, AQuitAtTheBarrierIsIgnoredAndAQuitInTheRaceLeavesWithMode6) {
  LoopbackNetworkHub session(1);
  NetworkMessaging host(&session, 1);
  NetworkMessaging peer(&session, 2);
  // The second device is played by hand. The host gets past a meeting point only after arrive() is
  // called for this peer, which happens three times: at loading step 11, at race step 2 and at
  // loading step 19.
  RaceStartBarrier peerBarrier(peer);
  hub = &session;
  boot(&host);
  UiScript::queue("BootComplete");
  ASSERT_TRUE(reach("StateSetup"));
  UiScript::queue("launchrace");
  ASSERT_TRUE(runUntil([&] { return state<StateLoading>("StateLoading")->getStep() == 11; }));
  peerBarrier.arrive();
  ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); }));
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 2; }));
  // Spare frames, so that step 2 is shown to be a wait and not just a step not yet finished.
  frame();
  frame();
  EXPECT_EQ(state<StateRace>("StateRace")->getStep(), 2) << "the peer has not arrived";
  // The 1 says that a handler did hear the quit, so the unchanged step and mode below mean it was
  // ignored, not lost.
  EXPECT_EQ(UiEvents::send("RaceQuit"), 1u);
  EXPECT_EQ(state<StateRace>("StateRace")->getStep(), 2);
  EXPECT_EQ(mode(), UiFlow::kRaceRunning) << "a quit at the barrier is ignored";
  peerBarrier.arrive();
  ASSERT_TRUE(runUntil([&] { return state<StateRace>("StateRace")->getStep() == 3; }));
  EXPECT_EQ(UiEvents::send("RaceQuit"), 1u);
  // Read with no frame in between: the mode changes within the send itself.
  EXPECT_EQ(mode(), UiFlow::kQuit);
  ASSERT_TRUE(runUntil([&] { return state<StateLoading>("StateLoading")->getStep() == 19; }));
  peerBarrier.arrive();
  ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); }));
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateSetup"));
  // The mode outlasts the loading state, so the front end can still tell how the race ended.
  EXPECT_EQ(mode(), UiFlow::kQuit);
}

TEST_F(FlowRun, APauseInANetworkSessionStopsLocalInputButNotTheRaceClock) {
  LoopbackNetworkHub session(1);
  // The host is the session's only peer, so it passes the barriers without anyone else arriving.
  NetworkMessaging host(&session, 1);
  hub = &session;
  boot(&host);
  bootAndLoad();
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 3; }));
  UiEvents::send("RacePause");
  frame();
  EXPECT_TRUE(state<StateRace>("StateRace")->isPaused());
  EXPECT_FALSE(RaceFlowRequests::get().localInputEnabled);
  EXPECT_FALSE(RaceFlowRequests::get().paused) << "the race clock keeps running";
  // Copied, not referenced, so the next frame's time can be compared with it.
  const float gameTime = world.game->getClock().gameTime;
  frame();
  EXPECT_GT(world.game->getClock().gameTime, gameTime);
  UiEvents::send("RaceUnpause");
  frame();
  EXPECT_TRUE(RaceFlowRequests::get().localInputEnabled);
  EXPECT_EQ(application.messages, 0) << "the other devices race on: the frame time is not paused";
  EXPECT_EQ(audio.played, (std::vector<std::string>{"mode race", "pause", "resume"}));
}

TEST_F(FlowRun, ALostSessionAbandonsTheRaceAndReturnsToTheFrontEnd) {
  LoopbackNetworkHub session(1);
  NetworkMessaging host(&session, 1);
  hub = &session;
  boot(&host);
  bootAndLoad();
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 3; }));
  struct Seen {
    int disconnects = 0;
    void on(MessageRecord*) { ++disconnects; }
  } seen;
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&seen, &Seen::on));
  ASSERT_EQ(world.game->getMessageSystem()->subscribe("RACE_FLOW_DISCONNECT", &delegate), 0);
  // Peer 1 is the local device itself, so this run loses its own place in the session.
  session.dropPeer(1);
  ASSERT_TRUE(reach("StateLoading"));
  EXPECT_EQ(mode(), UiFlow::kAbandoned);
  EXPECT_EQ(seen.disconnects, 1);
  ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); }));
  UiScript::queue("loading_complete");
  ASSERT_TRUE(reach("StateSetup"));
  // The world belongs to the fixture and outlives this body, while the delegate and the counter
  // are locals, so the subscription has to go before they do.
  world.game->getMessageSystem()->unsubscribe(delegate.hash, &delegate);
}

TEST_F(FlowRun, APauseWithoutASessionHoldsTheGameTimeUntilTheRaceResumes) {
  boot();
  bootAndLoad();
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 3; }));
  // A reference to the live clock, so later reads see each frame's values; running and held are
  // copies taken from it.
  const GameClock& clock = world.game->getClock();
  frame();
  const float running = clock.gameTime;
  EXPECT_GT(running, 0.0f);
  UiEvents::send("RacePause");
  frame();  // the race state pauses; the application hears it before the next frame
  EXPECT_TRUE(RaceFlowRequests::get().paused);
  EXPECT_TRUE(RaceFlowRequests::get().localInputEnabled);
  // Taken after the frame in which the race state paused, since that frame still moved the time.
  const float held = clock.gameTime;
  for (int i = 0; i < 5; ++i) frame();
  // Exact equality is right here: a held clock adds nothing, while five running frames would add
  // about 0.08 seconds.
  EXPECT_EQ(clock.gameTime, held) << "the game time stands while the pause page is up";
  EXPECT_EQ(clock.paused, 1);
  EXPECT_GT(clock.dt, 0.0f) << "the real delta goes on for what runs while paused";
  UiEvents::send("RaceUnpause");
  // Two frames, as for the pause: in the first the race state resumes and posts its message, and
  // in the second the game time moves again.
  frame();
  frame();
  EXPECT_GT(clock.gameTime, held);
  EXPECT_EQ(clock.paused, 0);
  // One message for the pause and one for the resume, none repeated while the pause lasts.
  EXPECT_EQ(application.messages, 2);
}

TEST_F(FlowRun, ACupsNextRaceMeetsAtTheBarrierAndRacesAgain) {
  boot();
  bootAndLoad();
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 3; }));
  // Set while the first race runs, because the race's end is where the flow chooses between the
  // next race and the front end.
  RaceFlowRequests::get().cupRaceLeft = true;
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(4, 1, false));
  KtCaptureLog log;
  UiScript::queue("PostRaceFinished");
  ASSERT_TRUE(reach("StateLoading"));
  EXPECT_EQ(mode(), UiFlow::kNextCupRace);
  ASSERT_TRUE(runUntil([] { return StateLoading::isWaitingForLoadingComplete(); })) << "no deadlock in mode 3";
  UiScript::queue("loading_complete");
  ASSERT_TRUE(runUntil([&] { return active() == "StateRace" && state<StateRace>("StateRace")->getStep() == 3; }));
  EXPECT_EQ(RaceFlowRequests::get().enterRequests, 2u);
  // The log was opened after the first race had started, so this is the second pass alone. It
  // enters at 20 and joins the usual path at 10, without the loading steps 1 to 9.
  EXPECT_EQ(steps(log, "StateLoading"), (std::vector<int>{20, 10, 11, 27, 28}));
  EXPECT_EQ(RaceEntrants::get().entrants.size(), 1u) << "the entrants stay for the next race";
  EXPECT_TRUE(world.game->isRaceFlowInitialised());
}

// The warning has no button: a device below the minimum never leaves the boot.
TEST_F(FlowRun, ALowSpecDeviceStaysAtTheBootWithItsWarning) {
  boot();
  // Set after boot(), which clears any override through resetStandIns(), and before the first
  // frame, in which the boot state starts to run.
  KtDevice::setMachineNameOverride("iPhone2,1");  // tier 0, not the supported id 3
  KtCaptureLog log;
  frame();
  frame();
  EXPECT_EQ(state<StateBoot>("StateBoot")->getProgress(), StateBoot::kIdle);
  UiScript::queue("BootComplete");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(UiScript::pending(), 1u) << "nobody handles BootComplete";
  EXPECT_EQ(active(), "StateBoot");
  ASSERT_TRUE(log.contains("LowSpecWarning: shown"));
  // First and last match being the same place means one match. With no match both would be npos
  // and equal as well, so the check above has to come first.
  EXPECT_EQ(log.text().find("LowSpecWarning: shown"), log.text().rfind("LowSpecWarning: shown")) << "raised once";
  KtDevice::setMachineNameOverride(nullptr);
}

// While the UI system is installed as the forward, every event sent also reaches the engine UI
// system's handlers, which count as listeners (a console line waits for one).
// A console "loading_complete" stands in for the loading page: once the page has sent it, the
// line is done and no longer holds the lines queued after it.
TEST(UiScriptLines, ALoadingCompleteThePageSentIsDroppedAndTheNextLineGoesOn) {
  // There is no fixture here, so the test clears the shared state itself at both ends.
  resetStandIns();
  UiScript::queue("loading_complete");
  // The second line shows the order: it can come to the front only once the first is gone, and
  // with no handler for it, it then stays as the 1 pending.
  UiScript::queue("RaceQuit");
  UiScript::pump();
  EXPECT_EQ(UiScript::pending(), 2u) << "not waiting, not sent: the line waits";
  (void)UiEvents::send("loading_complete");
  UiScript::pump();
  EXPECT_EQ(UiScript::pending(), 1u);
  EXPECT_FALSE(UiScript::wasDelivered("loading_complete")) << "dropped, not delivered";
  resetStandIns();
}

TEST(UiEventsForward, AnInstalledForwardHearsEverySendAndCountsItsHandlers) {
  struct Forward : UiEventForward {
    std::vector<std::string> sent;
    // The comma records the event first and then returns the count, so a send reports the engine's
    // handlers as engineHandlerCount() does.
    uint32_t sendToEngine(const char* event) override { return sent.emplace_back(event), engineHandlerCount(event); }
    uint32_t engineHandlerCount(const char* event) override { return std::strcmp(event, "QuitGame") == 0 ? 1 : 0; }
  } forward;
  struct Listener {
    int calls = 0;
    void onEvent() { ++calls; }
  } listener;
  resetStandIns();
  // The handler points at a local, and resetStandIns() at the end of the test drops it.
  UiEvents::addHandler("RacePause", UiEvents::Handler::fromMember(&listener, &Listener::onEvent));
  EXPECT_EQ(UiEvents::handlerCount("QuitGame"), 0u);
  UiEventForward::install(&forward);
  EXPECT_EQ(UiEvents::handlerCount("QuitGame"), 1u);
  EXPECT_EQ(UiEvents::handlerCount("RacePause"), 1u);
  // The result adds both sides: "RacePause" has one listener here and none in the engine,
  // "QuitGame" none here and one in the engine, so each gives 1.
  EXPECT_EQ(UiEvents::send("RacePause"), 1u);
  EXPECT_EQ(UiEvents::send("QuitGame"), 1u);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(forward.sent, (std::vector<std::string>{"RacePause", "QuitGame"}));
  // Taken out before the local forward goes out of scope; with it goes the engine's handler, so
  // the same send now counts 0.
  UiEventForward::install(nullptr);
  EXPECT_EQ(UiEvents::send("QuitGame"), 0u);
  resetStandIns();
}

} // namespace

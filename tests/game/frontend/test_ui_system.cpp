// The game's UI system: the order of its steps, inactivity, the freeze switch, binding screens
// to pages, events, quitting, and initialise when the pool runs dry.
#include "ui/system/ui_system.h"

#include "game_page_slots.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "frontend/menu_page.h"
#include "frontend/menu_page_manager.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "hud/osd_page_manager.h"
#include "ui/framework/ui_page.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "overlays/op_fade.h"
#include "overlays/overlay_page_manager.h"
#include "ui/system/ui_flow_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Calls = std::vector<std::string>;

// Runs a UiSystem whose allocations go to a counting pool. Tests call initialise themselves, since
// some need the system before that call or need it to fail. Members are destroyed in reverse
// order, so ui goes before the slots and pools it works with.
class UiSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    UiCallLog::s_calls.clear();
    UiCallLog::s_recording = true;
    ui.allocator = &pool;
  }
  // Shutdown runs first, even when the test has already shut down, because the block count at the
  // end is meaningful only after it. The call log, the event handlers and the touch buffer outlive
  // the fixture, so they are emptied here for the next test.
  void TearDown() override {
    (void)ui.shutdown();
    UiCallLog::s_recording = false;
    UiCallLog::s_calls.clear();
    UiEvents::reset();
    KtTouchEventBuffer::instance().reset();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "shutdown frees every manager";
  }
  // The calls recorded since the last take.
  static Calls take() {
    // Copying and then clearing makes each expected list cover just the steps since the previous
    // take.
    Calls calls = UiCallLog::s_calls;
    UiCallLog::s_calls.clear();
    return calls;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // The input system has its own pool, so its blocks stay out of the count TearDown checks on the
  // other one.
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  GamePageSlots slots;
  UiSystem ui;
};

TEST_F(UiSystemTest, StepsRunInTheirOrder) {
  EXPECT_EQ(ui.runWhenPaused, 1) << "paused, the UI still updates";
  ASSERT_EQ(ui.initialise(), 0);
  // The order nests: managers are made overlay, menu, hud, then the members, then the pages hear
  // onUiInit. The shutdown list below is the mirror image of these three groups, so a step added
  // to one needs its counterpart at the matching place in the other.
  EXPECT_EQ(take(), (Calls{"overlay init", "menu init", "hud init",
                           "social initialise", "popup initialise", "results initialise",
                           "menu onUiInit", "overlay onUiInit", "hud onUiInit", "hud setControlsDrawEnabled",
                           "overlay setControlsDrawEnabled", "menu setControlsDrawEnabled"}));
  ASSERT_NE(MenuPageManager::get(), nullptr);
  EXPECT_FALSE(MenuPageManager::get()->areControlsDrawEnabled()) << "no viewport layout 1: no external display of its own";
  ui.activate();
  EXPECT_EQ(take(), (Calls{"menu loadTweakables", "overlay loadTweakables", "hud loadTweakables", "social activate"}));
  ASSERT_EQ(ui.update(0.25f), 0);
  EXPECT_EQ(ui.getCommon().spinnerAngle, 0.0f) << "without ui.base.spinnerSpeed the spinner rests";
  // These six calls are one full update. Later tests compare against the count 6, so a new
  // per-frame step changes those numbers too.
  EXPECT_EQ(take(), (Calls{"social update", "results update", "hud update", "overlay update",
                           "menu update", "automation update"}));
  ASSERT_EQ(ui.shutdown(), 0);
  EXPECT_EQ(take(), (Calls{"hud onUiShutdown", "overlay onUiShutdown", "menu onUiShutdown", "results shutdown",
                           "popup shutdown", "social shutdown",
                           "hud shutdown", "menu shutdown", "overlay shutdown"}));
  EXPECT_EQ(UiFlowManager::instance(), nullptr);
}

TEST_F(UiSystemTest, WhileInactiveOnlyTheInputStepsAndTouchesStartAfresh) {
  ASSERT_EQ(ui.initialise(), 0);
  UiInput& input = ui.getInput();
  input.attach(nullptr, &inputSystem);
  input.loadTweakables();
  KtTouchEventBuffer& touches = KtTouchEventBuffer::instance();
  // The touch buffer is a process-wide instance, so it is reset before the test appends to it.
  touches.reset();
  touches.setEnabled(true);
  KtTouchEvent began;
  began.phase = KtTouchEvent::kBegan, began.identity = 5, began.x = 0.5f, began.y = 0.5f;
  ASSERT_TRUE(touches.append(began));
  touches.swapFrame();
  ASSERT_EQ(ui.update(0.1f), 0);
  // This second swap has no new event behind it, so the next update sees the same touch carried
  // on, which is what turns it from begun to held.
  touches.swapFrame();
  ui.onLifecycleEvent(1);
  // Drops the calls of the active update above, so the empty check below speaks for the inactive
  // one alone.
  take();
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_TRUE(take().empty()) << "pages, members and automation stand still";
  EXPECT_EQ(input.getTouch(0).phase, UiInput::kHeld) << "the input steps (no thresholds: held at once)";
  // Code 1 made the system inactive and code 0 wakes it. An unrelated code such as 7 must leave
  // the state as it was.
  ui.onLifecycleEvent(7);
  EXPECT_TRUE(ui.isInactive()) << "other codes change nothing";
  ui.onLifecycleEvent(0);
  EXPECT_FALSE(ui.isInactive());
  // Checked before any further update: the wake-up itself clears the touch, so a finger held
  // across the pause is not carried over.
  EXPECT_EQ(input.getTouch(0).phase, 0) << "the touch state starts fresh";
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_EQ(take().size(), 6u);
}

TEST_F(UiSystemTest, TheFreezeSwitchStepsEveryMemberWithZero) {
  ASSERT_EQ(ui.initialise(), 0);
  UiInput& input = ui.getInput();
  input.attach(nullptr, &inputSystem);
  input.loadTweakables();
  KtTouchEventBuffer& touches = KtTouchEventBuffer::instance();
  touches.reset();
  touches.setEnabled(true);
  // a plain page that takes 10 s to come on: its state clock shows the steps the menu pages get
  ASSERT_NE(MenuPageManager::get(), nullptr);
  MenuPage* boot = MenuPageManager::get()->getPage(MenuPageManager::kTest);
  // The whole test steps at most 1.5 s, so with 10 s to come on the page never leaves this state
  // and its clock is not restarted.
  boot->onDuration = 10.0f;
  ASSERT_EQ(MenuPageHistory::instance().pushPage(MenuPageManager::kTest), MenuPageManager::kTest);
  KtTouchEvent began;
  began.phase = KtTouchEvent::kBegan, began.identity = 5, began.x = 0.5f, began.y = 0.5f;
  ASSERT_TRUE(touches.append(began));
  touches.swapFrame();
  ASSERT_EQ(ui.update(0.5f), 0);
  touches.swapFrame();
  ASSERT_EQ(ui.update(0.5f), 0);
  // Two live updates of 0.5 give the page 1.0. The touch below reads 0.5 because its first update
  // starts it at 0 and the second one adds time.
  EXPECT_EQ(boot->getStateTime(), 1.0f);
  EXPECT_EQ(input.getTouch(0).time, 0.5f);
  OverlayPageManager::get().showBaseOverlays();
  auto* fade = static_cast<OP_Fade*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kFade));
  // The fade starts after the live updates, so any elapsed time it shows later could have come
  // only from the frozen one.
  fade->startFade(4.0f, 0xFF000000u, nullptr, -1.0f);
  ui.getDebugOptions().freeze = 1;
  // The timer may have moved in the live updates, so the check compares with its value just before
  // the frozen step and not with 0.
  const float automationTimer = ui.getAutomation().timer;
  ASSERT_EQ(ui.update(0.5f), 0);
  EXPECT_EQ(ui.getAutomation().timer, automationTimer) << "the automation's draw clock stands still";
  EXPECT_EQ(boot->getStateTime(), 1.0f) << "the menu pages step with 0";
  EXPECT_EQ(fade->getElapsed(), 0.0f) << "the overlays step with 0";
  ASSERT_NE(OsdPageManager::get(), nullptr);
  EXPECT_EQ(OsdPageManager::get()->getLastStep(), 0.0f);
  // Two live updates make 1.0 s, so 6 * 1.0 = 6; a third live step of 0.5 would give 9. The speed
  // is still 6 because this test does not call activate, unlike StepsRunInTheirOrder, where the
  // spinner rests.
  EXPECT_NEAR(ui.getCommon().spinnerAngle, 6.0f, 1e-5f) << "6 radians a second until the tweakables are read; frozen, it stands still";
  EXPECT_EQ(input.getTouch(0).time, 0.5f) << "the input's touch is held no longer";
  EXPECT_EQ(UiDebugOptions::instance(), &ui.getDebugOptions());
}

TEST_F(UiSystemTest, TheFirstRaceLastsFromItsLoadToTheFrontEnd) {
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  lead.profile = &profile;
  players.setLeadPlayer(&lead);
  ASSERT_EQ(ui.initialise(), 0);
  UiFlow& flow = UiFlow::instance();
  flow.flowMode = UiFlow::kLoadRace;
  // The first-race state is taken at the update that sees the loading phase, with the profile's
  // completed events still at 0.
  flow.setPhase(UiFlow::kLoading);
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_TRUE(ui.getTutorialFlags().isFirstRace()) << "a player without a completed event";
  flow.setPhase(UiFlow::kRace);
  // The count changes in mid-race on purpose: the state taken at loading must hold, and the
  // tutorial flag is set only when the front end is reached.
  profile.tutorials.completeNoofEvents = 1;
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_FALSE(ui.getTutorialFlags().isDone(0)) << "still the first race";
  flow.setPhase(UiFlow::kFrontEnd);
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_TRUE(ui.getTutorialFlags().isDone(0));
  // UiFlow is a shared instance, so its mode and phase are put back for the tests that follow.
  flow.reset();
}

// Manager 0 is the menu, 1 the overlays and 2 the HUD; -1 means unbound. The answer follows which
// manager knows the page and not the name's prefix: op_custom_event is menu page 11. Page numbers
// count within their manager, so op_fade and op_hud_main are both page 0.
TEST_F(UiSystemTest, AScreenBindsToTheFirstManagerThatKnowsItsPage) {
  ASSERT_EQ(ui.initialise(), 0);
  int screen = 0;
  struct Case {
    const char* name;
    int32_t manager, page;
  } cases[] = {{"mp_boot", 0, 2}, {"op_fade", 1, 0}, {"op_transitions", 1, 21}, {"op_hud_main", 2, 0}, {"op_custom_event", 0, 11},
               {"op_hud", -1, -1}, {"mp_nowhere", -1, -1}};
  for (const Case& c : cases) {
    const UiPageBinding bound = ui.findPage(KtHash::djb2(c.name), &screen);
    EXPECT_EQ(bound.manager, c.manager) << c.name;
    EXPECT_EQ(bound.page, c.page) << c.name;
  }
  // Of the names looked up, op_fade (0) and op_transitions (21) are the two overlays. A failed
  // lookup must not leave the screen in another slot.
  for (int32_t i = 0; i < OverlayPageManager::kPages; ++i)
    EXPECT_EQ(OverlayPageManager::get().getScreen(i) != nullptr, i == 0 || i == 21) << "only the overlays named keep a screen, " << i;
  EXPECT_EQ(static_cast<const void*>(MenuPageManager::get()->getScreen(11)), &screen);
  // The racer's HUD binds for the first player only, and its page is the HUD manager's.
  const UiPageBinding hud = ui.findPlayerPage(KtHash::djb2("op_hud"), 0, &screen);
  EXPECT_EQ(hud.manager, 2);
  EXPECT_EQ(hud.page, 1);
  ASSERT_NE(ui.getBoundPage(hud), nullptr);
  EXPECT_STREQ(ui.getBoundPage(hud)->getPageName(), "op_hud");
  EXPECT_FALSE(ui.findPlayerPage(KtHash::djb2("op_hud"), 1, &screen).isBound());
  // The two lookups do not overlap: op_hud_main is found by findPage but refused here, while
  // op_hud is the reverse.
  EXPECT_FALSE(ui.findPlayerPage(KtHash::djb2("op_hud_main"), 0, &screen).isBound());
  EXPECT_FALSE(ui.findPlayerPage(KtHash::djb2("mp_boot"), 0, &screen).isBound()) << "menu pages have no per-player pages";
}

// The setters work without initialise. Scene 0 is the main one and scene 1 the HUD's, which is
// accepted for player 0 and refused for 1 and -1.
TEST_F(UiSystemTest, ScenesAndTheStageAreKeptOnlyForTheirIds) {
  int stage = 0, main = 0, hud = 0;
  ui.setMainStage(KtHash::djb2("side"), &stage);
  EXPECT_EQ(ui.getMainStage(), nullptr);
  ui.setMainStage(KtHash::djb2("main"), &stage);
  ui.setMainScene(KtHash::djb2("main"), &main);
  ui.setHudScene(KtHash::djb2("hud"), 1, &hud);
  ui.setHudScene(KtHash::djb2("hud"), -1, &hud);
  EXPECT_EQ(ui.getScene(1), nullptr);
  ui.setHudScene(KtHash::djb2("hud"), 0, &hud);
  EXPECT_EQ(ui.getMainStage(), &stage);
  EXPECT_EQ(ui.getScene(0), &main);
  EXPECT_EQ(ui.getScene(1), &hud);
}

TEST_F(UiSystemTest, EventsReachTheirHandlersByTheirFirst31Characters) {
  struct Counter {
    int calls = 0;
    void onEvent() { ++calls; }
  } counter;
  const std::string name = "AnEventWhoseNameIsLongerThan31Characters";
  // The name has 40 characters. The handler is registered under the first 31,
  // "AnEventWhoseNameIsLongerThan31C", and the full name fired below still reaches it, so two
  // events that differ only after that point would share handlers.
  UiEvents::addHandler(name.substr(0, 31).c_str(), UiEvents::Handler::fromMember(&counter, &Counter::onEvent));
  ui.fireUiEvent(name.c_str(), 0);
  ui.fireUiEvent("NobodyListens", 0);
  EXPECT_EQ(counter.calls, 1);
}

TEST_F(UiSystemTest, QuitOutsideARaceOnlyAsksTheApplicationToQuit) {
  // The capture has to exist before the call, or the absence of the message would prove nothing.
  KtCaptureLog log;
  ui.onQuitGame(nullptr);
  EXPECT_EQ(ui.getQuitRequests(), 1u);
  EXPECT_FALSE(log.contains("RACE_FLOW_UNINITIALISE"));
}

TEST_F(UiSystemTest, ListenersOnlySetFlagsAndThePagesHearAtTheNextUpdate) {
  ASSERT_EQ(ui.initialise(), 0);
  take();
  ui.onScreenChange(1);
  // Going inactive and back between two updates leaves the system active, so the next update runs
  // in full.
  ui.onLifecycleEvent(1);
  ui.onLifecycleEvent(0);
  EXPECT_TRUE(ui.isSecondDisplayConnected());
  EXPECT_TRUE(take().empty()) << "nothing runs on the application's thread but the flags";
  ASSERT_EQ(ui.update(0.1f), 0);
  const Calls calls = take();
  ASSERT_GE(calls.size(), 3u);
  // The pages hear of the display before the frame's usual calls, so they already draw for it in
  // that same update.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3),
            (Calls{"hud setControlsDrawEnabled", "overlay setControlsDrawEnabled", "menu setControlsDrawEnabled"}));
  EXPECT_TRUE(MenuPageManager::get()->areControlsDrawEnabled());
  ASSERT_EQ(ui.update(0.1f), 0);
  EXPECT_EQ(take().size(), 6u) << "once per change";
  ui.onScreenChange(0);
  EXPECT_FALSE(ui.isSecondDisplayConnected());
}

TEST_F(UiSystemTest, InitialiseAnswers12WhenAManagerCannotBeMade) {
  // Refuses each of the first four allocations in turn on the same UiSystem, so a failed
  // initialise must also leave it fit for another try. The success after the loop confirms this.
  for (int64_t n = 0; n < 4; ++n) {
    KtCaptureLog log;
    pool.failAt(n);
    EXPECT_EQ(ui.initialise(), KtErr::kNoMemory) << "allocation " << n;
    EXPECT_TRUE(log.contains("UiSystem: no memory")) << n;
    EXPECT_EQ(pool.liveBlocks(), 0u) << "nothing half made stays, allocation " << n;
    EXPECT_EQ(UiFlowManager::instance(), nullptr) << n;
  }
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(ui.initialise(), 0);
}
// Walks the refused allocation forward one at a time until initialise gets through. The bound of
// 200 keeps a system that never succeeds from looping forever.
TEST_F(UiSystemTest, ARefusedAllocationAnywhereInInitialiseLeavesNothingBehind) {
  // the managers, their pages and the members: each allocation in turn refused. An overlay that
  // cannot be built only leaves its slot empty; anything else fails initialise with 12.
  int64_t n = 0;
  uint32_t overlaysMissed = 0;
  for (; n < 200; ++n) {
    // A new capture for each round keeps an earlier round's overlay message from satisfying this
    // round's checks.
    KtCaptureLog log;
    pool.failAt(n);
    const KtErrorCode code = ui.initialise();
    // Nothing was refused, so initialise needs no more than n allocations and the walk is
    // complete. The system stays initialised, and TearDown shuts it down.
    if (!pool.injected()) break;
    // past the overlays the first refusal initialise rides out ends the walk
    if (code == 0 && !log.contains("OverlayPageManager: no memory for op_")) break;
    if (code == 0) {
      // A round that rides out the refusal leaves a running system, which has to be shut down
      // before the block count below can be 0.
      ++overlaysMissed;
      EXPECT_TRUE(log.contains("OverlayPageManager: 30 of 31 overlays built")) << "allocation " << n;
      ASSERT_EQ(ui.shutdown(), 0);
      ui.allocator = &pool;
    } else {
      EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n;
  }
  // One missed overlay per successful round, with 30 of 31 built each time, adds up to 31 rounds.
  EXPECT_EQ(overlaysMissed, 31u);
  EXPECT_GT(n, 30) << "the pages are made in initialise";
  EXPECT_LT(n, 200);
}
} // namespace

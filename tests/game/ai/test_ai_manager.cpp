// The AI manager on the race flow: when the drivers start and stop, the kart events each reaches,
// the "__AI" handle in the game's script state, and the test driver's inputs.
#include "ai_test_race.h"

#include "ai/ai_shortcut_event_node.h"
#include "script/kt_script_context.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/system/ui_automation.h"

#include <lua.hpp>

namespace {
std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> out;
  for (int32_t i = from; i < to; ++i) out.push_back(i);
  return out;
}
} // namespace

// Start mode 1 starts the drivers at the start sequence, 0 at the green light, 2 (before any race) never.
TEST_F(AiTestRace, TheStartModeDecidesWhichFlowEventStartsTheDrivers) {
  const struct {
    int32_t mode;  // -1: no enter record
    std::vector<int32_t> afterBegin, afterStart;
  } kCases[] = {{-1, {}, {}}, {1, range(1, 8), range(1, 8)}, {0, {}, range(1, 8)}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    post("RACE_FLOW_INITIALISE");
    if (c.mode >= 0) enter(c.mode);
    post("RACE_FLOW_BEGIN");
    EXPECT_EQ(activeKarts(), c.afterBegin);
    post("RACE_FLOW_START");
    EXPECT_EQ(activeKarts(), c.afterStart);
    EXPECT_EQ(manager.isUpdating(), true);
    post("RACE_FLOW_UNINITIALISE");
    EXPECT_EQ(activeKarts(), std::vector<int32_t>{});
    EXPECT_FALSE(manager.isUpdating());
  }
}

// A rolling start may begin before every kart is on the grid (a time trial's one kart spawns after
// it): the karts missing at the start sequence get their drivers at the green light, the others
// are not started again.
TEST_F(AiTestRace, ARollingStartsLateKartsGetTheirDriversAtTheGreenLight) {
  for (int32_t i = 5; i < 8; ++i) view.karts[i].present = false;
  post("RACE_FLOW_INITIALISE");
  enter(1);
  post("RACE_FLOW_BEGIN");
  EXPECT_EQ(activeKarts(), range(1, 5));
  for (int32_t i = 5; i < 8; ++i) view.karts[i].present = true;
  KtCaptureLog log;
  post("RACE_FLOW_START");
  EXPECT_EQ(activeKarts(), range(1, 8));
  EXPECT_TRUE(log.contains("AIManagerSystem: drivers start: 5 6 7"));
}

TEST_F(AiTestRace, ARestartPostsAiRestartedOnceEveryDriverIsOff) {
  startRace();
  struct Recorder {
    void onRestarted(MessageRecord*) { seen.push_back(race->activeKarts()); }
    AiTestRace* race;
    std::vector<std::vector<int32_t>> seen;
  } recorder{this, {}};
  auto& seen = recorder.seen;
  MessageDelegate listener(MessageDelegate::Callback::fromMember(&recorder, &Recorder::onRestarted));
  ASSERT_EQ(bus.subscribe("AIRESTARTED", &listener), 0);
  KtCaptureLog log;
  post("RACE_FLOW_RESTART");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::vector<int32_t>{});
  EXPECT_FALSE(manager.isUpdating());
  EXPECT_TRUE(log.contains("AIManagerSystem: drivers stop on RACE_FLOW_RESTART: 1 2 3 4 5 6 7"));
  bus.unsubscribe(listener.hash, &listener);
}

// A player's kart is started only while the UI automation drives every kart.
TEST_F(AiTestRace, APlayersKartStartsOnlyUnderUiAutomation) {
  view.karts[0].state.aiFlag = true;  // as the automation marks every entrant
  startRace();
  EXPECT_FALSE(manager.isDriverActive(0));
  post("RACE_FLOW_UNINITIALISE");
  view.race.uiAutomation = true;
  startRace();
  EXPECT_TRUE(manager.isDriverActive(0));
}

TEST_F(AiTestRace, APodiumAndAFinishingComputerKartSwitchDriversOffAndOn) {
  startRace();
  post("RACE_FLOW_PODIUM_BEGIN");
  EXPECT_EQ(activeKarts(), std::vector<int32_t>{});
  struct {
    MessageRecord header;
    const void* result;
    const void* entrant;
  } finished{{}, nullptr, view.kart(4)};
  bus.post(&finished.header, "RACE_EVENT_DRIVER_FINISHED", sizeof(finished));
  finished.entrant = view.kart(0);  // a player's: stays off
  bus.post(&finished.header, "RACE_EVENT_DRIVER_FINISHED", sizeof(finished));
  EXPECT_EQ(activeKarts(), std::vector<int32_t>{4});
  manager.setDriverActive(4, false);
  post("DISTRIBUTEDAIRESTARTED");
  EXPECT_EQ(activeKarts(), range(1, 8));
  EXPECT_EQ(driver(3).assignedLevel, 50.0f);
}

// Each kart event reaches the driver of the kart it names; an event naming no kart is logged and dropped.
TEST_F(AiTestRace, KartEventsReachTheDriverOfTheirKart) {
  startRace();
  for (uint32_t i = 0; i < AIManagerSystem::kEvents; ++i)
    EXPECT_EQ(bus.getSubscriberCount(MessageSystem::hashName(AIManagerSystem::getEventName(i))), 1u) << i;
  struct {
    MessageRecord header;
    const void* kart;
    int32_t lap;
  } lap{{}, view.kart(3), 2};
  bus.post(&lap.header, "RACE_EVENT_LAP_COUNT_CHANGED", sizeof(lap));
  struct {
    MessageRecord header;
    const void* kart;
    int32_t fromType;
    uint32_t fromIndex;
    uint8_t fromFlags[3];
    int32_t toType;
    uint32_t toIndex;
  } route{{}, view.kart(3), 0, 0, {}, 2, 4};
  bus.post(&route.header, "KARTSWITCHEDROUTE", sizeof(route));
  struct {
    MessageRecord header;
    const void* kart;
  } kart{{}, view.kart(3)};
  bus.post(&kart.header, "KARTENTERTIMEDSECTION", sizeof(kart));
  bus.post(&kart.header, "HATSHORTCUT", sizeof(kart));
  EXPECT_EQ(driver(3).lap, 2);
  EXPECT_EQ(driver(3).routeType, 2);
  EXPECT_EQ(driver(3).routeIndex, 4u);
  EXPECT_EQ(driver(3).inTimedSection, 1);
  EXPECT_EQ(driver(3).hatShortcutRequested, 1);
  bus.post(&kart.header, "KARTEXITTIMEDSECTION", sizeof(kart));
  EXPECT_EQ(driver(3).inTimedSection, 0);
  EXPECT_EQ(driver(2).lap, 0);

  AIShortcutDeactivateEvent close;
  close.shortcutIndex = 3, close.duration = 2.5f;
  bus.post(&close.header, AIShortcutDeactivateEvent::kName, sizeof(close));
  EXPECT_FALSE(world.isShortcutOpen(3));
  AIShortcutActivateEvent open;
  open.shortcutIndex = 3;
  bus.post(&open.header, AIShortcutActivateEvent::kName, sizeof(open));
  EXPECT_TRUE(world.isShortcutOpen(3));

  KtCaptureLog log;
  int32_t stranger = 0;
  kart.kart = &stranger;
  bus.post(&kart.header, "HATSHORTCUT", sizeof(kart));
  bus.post(&lap.header, "RACE_EVENT_LAP_COUNT_CHANGED", sizeof(MessageRecord));  // too short to name one
  EXPECT_TRUE(log.contains("AIManagerSystem: HATSHORTCUT names no kart of the race; ignored"));
  EXPECT_TRUE(log.contains("AIManagerSystem: RACE_EVENT_LAP_COUNT_CHANGED names no kart of the race; ignored"));
}

// Power-ups collected and cleared reach the kart's timing record; hits its driver and its hit count.
TEST_F(AiTestRace, PowerupsAndHitsReachTheKartsDriver) {
  startRace();
  view.karts[5].state.heldPowerup = 4;  // BubbleTrap
  manager.onPowerupCollected(5);
  manager.onPowerupCollected(0);  // a player's kart has no active driver: no record
  const AIPeal& peal = manager.getRaceContext()->getPeal();
  ASSERT_EQ(peal.getRecordCount(), 1u);
  EXPECT_EQ(peal.getRecord(0).driver, &driver(5));
  EXPECT_EQ(peal.getRecord(0).category, 1);
  manager.onPowerupCleared(5);
  EXPECT_EQ(peal.getRecordCount(), 0u);
  manager.onKartHit(5, AIDriver::kBalloon);
  EXPECT_EQ(driver(5).eventTimer, AIDriver::kBalloonLevelTime);
  EXPECT_EQ(manager.getRaceContext()->getPackManager().getEntry(5).hitCount, 1);
}

// A test driver drives its kart (the karts' tests run its script); without one the driver's inputs go.
TEST_F(AiTestRace, ATestDriverOverridesTheDriversInputs) {
  startRace();
  driver(9).getInputs().accelerate = 0.5f;
  AIManagerSystem::Outputs out;
  out.throttle = 0.25f;
  manager.getDriverInputs(nullptr, 9, out);  // no kart 9: its driver never ran, so these are its own
  EXPECT_EQ(out.throttle, 0.5f);
  EXPECT_TRUE(out.forwardFire);
  EXPECT_FALSE(manager.isDriverActive(9));
  manager.setScriptedDriver(9, [](void*, const Kart&, AIManagerSystem::Outputs& o) { o.throttle = 0.75f; }, nullptr);
  EXPECT_TRUE(manager.isDriverActive(9));
  manager.setScriptedDriver(9, nullptr, nullptr);
  EXPECT_FALSE(manager.isDriverActive(9));
  run(0.1f);  // an inactive driver's inputs are the reset ones
  manager.getDriverInputs(nullptr, 9, out);
  EXPECT_EQ(out.throttle, 0.0f);
}

TEST(AIManagerScript, TheHandleIsAUserdataWithTheClassMetatable) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtScriptContextList contexts(&pool);
  KtScriptContext* context = KtScriptContext::create(contexts, 0, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->open(), 0);
  AIManagerSystem manager;
  ASSERT_EQ(manager.publishScriptHandle(*context), 0);
  lua_State* state = context->getState();
  lua_getglobal(state, "__AI");
  ASSERT_EQ(lua_type(state, -1), LUA_TUSERDATA);
  EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), &manager);
  ASSERT_NE(lua_getmetatable(state, -1), 0);
  luaL_getmetatable(state, "AIManagerSystem");
  EXPECT_TRUE(lua_rawequal(state, -1, -2));
  lua_pop(state, 3);

  // A state out of memory answers 12 with a log line instead of ending the process.
  KtCaptureLog log;
  lua_pushnil(state);
  lua_setglobal(state, "__AI");
  pool.failAt(0);
  EXPECT_EQ(manager.publishScriptHandle(*context), KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("AIManagerSystem: Failed to create (ptr) AIManagerSystem"));
  pool.failAt(KtFailingPool::kNever);
  lua_getglobal(state, "__AI");
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_pop(state, 1);
  KtScriptContext::destroyAll(contexts);
}

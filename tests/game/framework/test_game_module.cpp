// GameModule: module resolution, start-up order, activation, the frame, memory warnings,
// race-flow tracking, exit and shutdown order.
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_target.h"
#include "base/app/kt_app_messages.h"
#include "framework/entrants_system.h"
#include "framework/game_data_stores.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_test_world.h"

#include "base/module/kt_find_module.h"
#include "logic/flow/kt_flow_module.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records every call it receives, in one journal shared by all recording systems.
struct Journal {
  std::vector<std::string> calls;
};

// A system that does nothing but note its calls. It keeps plain pointers to the journal and the
// name, so the journal must be declared before the world and the names should be string literals.
class RecordingSystem : public GameSubsystem {
public:
  RecordingSystem(Journal* journal, const char* name, bool enable, bool paused) : m_journal(journal), m_name(name) {
    // Both flags are fixed at construction, so they are settled before addSystem hands the
    // recorder to the module.
    enabled = enable ? 1 : 0;
    runWhenPaused = paused ? 1 : 0;
  }
  void activate() override { note("activate"); }
  KtErrorCode update(float dt) override {
    lastDt = dt;
    note("update");
    return 0;
  }
  void onMemoryWarning() override { note("memory"); }
  KtErrorCode shutdown() override {
    note("shutdown");
    return 0;
  }
  // Stays at -1 until the first update, a value no frame in these tests passes.
  float lastDt = -1;

private:
  // Entries read like "a:update". With one shared list, the order between different systems can be
  // checked as well as the calls of each.
  void note(const char* what) { m_journal->calls.push_back(std::string(m_name) + ":" + what); }
  Journal* m_journal;
  const char* m_name;
};

// Turns the module's static switch on for one scope. The destructor resets it even when an ASSERT
// leaves the test early, so later tests don't inherit the waiting.
struct WaitForGameValues {
  WaitForGameValues() { GameModule::setWaitForGameValues(true); }
  ~WaitForGameValues() { GameModule::setWaitForGameValues(false); }
};

// The names logged for one kind of event ("initialised", "shut down"), in log order.
std::vector<std::string> loggedSystems(const KtCaptureLog& log, const std::string& event) {
  std::vector<std::string> names;
  for (const KtLogLine& line : log.lines()) {
    const std::string& text = line.text;
    const std::string prefix = "GameModule: system ";
    // Takes lines that begin with the prefix and also hold the event, which leaves out the stores'
    // lines and other system messages.
    if (text.compare(0, prefix.size(), prefix) != 0 || text.find(" " + event) == std::string::npos) continue;
    // Skips the system's number. In "GameModule: system 1 GameProfilerSystem initialised" the
    // prefix is 19 characters, the number stands at 19 and the space at 20, so the name starts at
    // 21 and runs to the next space. Names must therefore contain no space.
    size_t nameAt = text.find(' ', prefix.size()) + 1;
    names.push_back(text.substr(nameAt, text.find(' ', nameAt) - nameAt));
  }
  return names;
}

// Makes the recorder on the game module's own heap and hands it over; tests never delete the
// returned pointer. An added system comes after the built-in ones, so it updates after them and is
// the first to be shut down.
RecordingSystem* addRecorder(GameModule* game, Journal* journal, const char* name, bool enable, bool paused) {
  auto* system = ktPoolNew<RecordingSystem>(game->getHeap(), journal, name, enable, paused);
  EXPECT_EQ(game->addSystem(system, name), 0);
  return system;
}
} // namespace

TEST(GameModuleResolution, EveryRequiredModuleMustBeThereWithItsClass) {
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    KtErrorCode expected;
  };
  // Each case replaces one piece of the sample map's text. DebugOSD and Properties are optional,
  // and a DebugOSD of the wrong class counts as absent. ScriptSystem, LocaleModule and
  // WorldControl are required, and a wrong name, class or letter case gives kInvalid.
  const Case cases[] = {
      {"the sample map", "", "", 0},
      {"no DebugOSD", R"("DebugOSD")", R"("NoOSD")", 0},
      {"no Properties", R"("Properties")", R"("NoProperties")", 0},
      {"DebugOSD of another class", R"(name="DebugOSD" type="KtDebugOSDModule")",
       R"(name="DebugOSD" type="KtAnimModule")", 0},
      {"no ScriptSystem", R"("ScriptSystem")", R"("Scripts")", KtErr::kInvalid},
      {"ScriptSystem of another class", R"(name="ScriptSystem" type="KtScriptSystemModule")",
       R"(name="ScriptSystem" type="KtInputSystemModule")", KtErr::kInvalid},
      {"no LocaleModule", R"("LocaleModule")", R"("Locale")", KtErr::kInvalid},
      {"lookup is case-sensitive", R"("WorldControl")", R"("worldControl")", KtErr::kInvalid},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    // A new world for each case, so no module found in one case can satisfy the next.
    GameTestWorld world;
    // An empty "from" stands for the unchanged map; otherwise the text is exchanged before the
    // world starts.
    ASSERT_EQ(world.start(c.from.empty() ? sampleMapOfLinkedModules() : sampleMapWith(c.from, c.to)), 0)
        << c.what;
    ASSERT_NE(world.game, nullptr);
    EXPECT_EQ(world.game->resolveModules(&world.system), c.expected) << c.what;
    if (c.expected == 0) {
      EXPECT_NE(world.game->getKtLocaleModule(), nullptr) << c.what;
      // The pointer is expected in just the two successful cases that leave DebugOSD alone. The
      // std::string on the right makes this a comparison of text, where two char pointers would
      // compare addresses.
      EXPECT_EQ(world.game->getKtDebugOSDModule() != nullptr, c.what == std::string("the sample map") ||
                                                                  c.what == std::string("no Properties"))
          << c.what;
    }
  }
}

TEST(GameModuleStartUp, StoresThenSystemsAreCreatedAndInitialisedInTableOrder) {
  // Has to exist before the boot, because the initialisation order is read back from the log.
  KtCaptureLog log;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  GameModule* game = world.game;
  EXPECT_EQ(GameModule::getInstance(), game);
  ASSERT_EQ(game->getSystemCount(), GameModule::kSystemCount);
  const std::vector<std::string> order = loggedSystems(log, "initialised");
  // A wrong size stops the test here, before the fixed indexes below are used.
  ASSERT_EQ(order.size(), GameModule::kSystemCount);
  const char* const head[] = {"GameProfilerSystem",  "DeviceGameSystem", "network::NetworkSystem", "NetRaceCoordinator",
                              "SaveSystemImplementation", "StateSuspendController", "PlayersSystem", "EntrantsSystem"};
  // The first eight are checked by name and place, the rest by samples further down.
  for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(order[i], head[i]) << i;
  // The log numbers systems from 1 and this list from 0, so index 59 is system 60 and index 62 is
  // system 63.
  EXPECT_EQ(order[59], "GameCrawlerSystem");
  EXPECT_EQ(order[62], "ArtProfileSystem");
  EXPECT_EQ(order.back(), "AnalyticsSystem");
  // The summary line for the stores must come before the first system's line: systems may count on
  // all eight stores being initialised.
  EXPECT_LT(log.text().find("8 data stores initialised"), log.text().find("system 1 GameProfilerSystem"));
  // Every system knows its owner; the stores are initialised and post-initialised in order.
  for (uint32_t i = 0; i < game->getSystemCount(); ++i) EXPECT_EQ(game->getSystem(i)->owner, game);
  // Counts by walking the links, so it tests the chain itself rather than a stored count.
  uint32_t stores = 0;
  for (GameDataStore* store = game->getDataStores().head(); store != nullptr; store = store->next, ++stores)
    EXPECT_EQ(store->flags, GameDataStore::kInitialised | GameDataStore::kPostInitialised);
  EXPECT_EQ(stores, 8u);
  EXPECT_TRUE(
      KtObjectTypeInfo::isA(game->getDataStores().tail()->getType(), &GameDataStoreLocalPublishers::s_typeInfo));
  // The module's own pointer and the global one must be the same bus, since code reaches it both
  // ways.
  EXPECT_NE(game->getMessageSystem(), nullptr);
  EXPECT_EQ(MessageSystem::get(), game->getMessageSystem());
}

TEST(GameModuleStartUp, TypeRecordsNameTheSystems) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  GameModule* game = world.game;
  EXPECT_STREQ(game->getGameVyrnetSystem()->getType()->fullName, "VyrnetSystem");
  // The sample data configures no online service: no client is made, nothing is contacted.
  EXPECT_EQ(game->getGameVyrnetSystem()->coordinator, nullptr);
  EXPECT_STREQ(game->getNetworkSystem()->getType()->fullName, "network::NetworkSystem");
  // isA takes the type first and the wanted ancestor second, and a type also counts as its own
  // ancestor.
  EXPECT_TRUE(KtObjectTypeInfo::isA(game->getRaceManagerSystem()->getType(), &RaceGameSubsystem::s_typeInfo));
  // Systems without a record of their own answer with the base's and are not told apart from it.
  EXPECT_EQ(game->getPlayersSystem()->getType(), &GameSubsystem::s_typeInfo);
  EXPECT_EQ(game->getUiSystem()->getType(), &GameSubsystem::s_typeInfo);
  EXPECT_TRUE(KtObjectTypeInfo::isA(game->getKartSystem()->getType(), &GameSubsystem::s_typeInfo));
  // Shows that the chain reaches one level further, so every type that descends from GameSubsystem
  // is a GameSubsystemBase too.
  EXPECT_TRUE(KtObjectTypeInfo::isA(&GameSubsystem::s_typeInfo, &GameSubsystemBase::s_typeInfo));
  // The paused column: set at construction, the suspend controller's in its initialise.
  EXPECT_TRUE(game->getDeviceGameSystem()->runWhenPaused);
  EXPECT_TRUE(game->getAnalyticsSystem()->runWhenPaused);
  EXPECT_FALSE(game->getKartSystem()->runWhenPaused);
  // This system must also be enabled: a disabled one gets no update, whatever its paused flag
  // says.
  EXPECT_TRUE(game->getStateSuspendController()->runWhenPaused && game->getStateSuspendController()->enabled);
}

TEST(GameModuleFrame, ActivationWaitsForTheGameValuesAndRunsOncePerSystemEnabledOrNot) {
  // The switch is set before the world is built and reset after it has gone.
  WaitForGameValues wait;
  Journal journal;  // outlives the world, whose shutdown still calls the recorders
  GameTestWorld world;
  world.valuesReadyAtBoot = false;
  ASSERT_EQ(world.boot(), 0);
  addRecorder(world.game, &journal, "on", true, false);
  addRecorder(world.game, &journal, "off", false, false);
  world.frame();
  world.frame();
  // Updates don't wait for activation: "on" runs in both frames while loading, and "off" is silent
  // because it is disabled.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"on:update", "on:update"})) << "no activation while loading";
  EXPECT_EQ(world.game->getDataStores().head()->flags & GameDataStore::kActivated, 0);
  // This call activates nothing by itself; the journal fills in the next frame.
  world.game->onGameValuesLoaded();
  journal.calls.clear();
  world.frame();
  world.frame();
  // Traced over two frames: the first activates both recorders in the order they were added, the
  // disabled one included, and then updates "on". The second brings just the update. Activation is
  // thus complete for all systems before any of them updates.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"on:activate", "off:activate", "on:update", "on:update"}));
  for (GameDataStore* store = world.game->getDataStores().head(); store != nullptr; store = store->next)
    EXPECT_NE(store->flags & GameDataStore::kActivated, 0);
}

TEST(GameModuleFrame, OnlyRunWhenPausedSystemsUpdateWhilePausedAndMemoryWarningsReachAll) {
  Journal journal;  // outlives the world, whose shutdown still calls the recorders
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  RecordingSystem* a = addRecorder(world.game, &journal, "a", true, false);
  RecordingSystem* b = addRecorder(world.game, &journal, "b", true, true);
  addRecorder(world.game, &journal, "c", false, true);
  // Gets the activation out of the way, so the journal can be cleared and later entries come from
  // the frames under test.
  world.frame();  // the self-requested activation
  journal.calls.clear();
  world.frame(0.5, true);
  // "a" is enabled but stops during a pause, and "c" would run during a pause but is disabled. An
  // update in a paused frame takes both flags.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b:update"}));
  EXPECT_FLOAT_EQ(b->lastDt, 0.5f) << "paused frames carry the real delta";
  journal.calls.clear();
  // The warning is held until the next frame, where it goes out after all the updates. Unlike an
  // update it also reaches the disabled "c".
  world.game->onMemoryWarning();
  world.frame(0.25, false);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"a:update", "b:update", "a:memory", "b:memory", "c:memory"}));
  EXPECT_FLOAT_EQ(a->lastDt, 0.25f);
  journal.calls.clear();
  world.frame();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"a:update", "b:update"})) << "one warning, one delivery";
}

TEST(GameModuleFrame, TheClockStandsStillWhilePaused) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  GameClock& clock = world.game->getClock();
  world.frame(0.25);
  world.frame(0.5, true);
  // One running frame of 0.25 and one paused frame of 0.5 give a frame count of 2 and a dt of 0.5,
  // but a game time of 0.25. A pause stops the accumulated time and nothing else here.
  EXPECT_EQ(clock.frameCount, 2u);
  EXPECT_FLOAT_EQ(clock.gameTime, 0.25f);
  EXPECT_FLOAT_EQ(clock.dt, 0.5f);
  EXPECT_EQ(clock.paused, 1);
  EXPECT_EQ(GameClock::current(), &clock);
  // No race flow has been started, so the race time is zero although game time has passed.
  EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 0.0f);
}

// Kind 0's first tick, before the systems, asks the transport to flush once they have run.
// The race coordinator makes its message groups and start barrier on the network game pool of
// the application map; without that pool it fails with 14, says so and makes nothing.
TEST(GameModuleSystems, TheRaceCoordinatorNeedsTheNetworkGamePool) {
  for (const bool withPool : {false, true}) {
    SCOPED_TRACE(withPool ? "with the application map" : "without it");
    GameTestWorld world;
    // The map must be loaded before the boot, because the coordinator looks for its pool when it
    // is initialised.
    if (withPool) world.loadApplicationMap();
    KtCaptureLog log;
    // The boot succeeds in both passes: a coordinator without its pool doesn't stop the game from
    // starting.
    ASSERT_EQ(world.boot(), 0);
    NetRaceCoordinator* coordinator = world.game->getNetRaceCoordinator();
    ASSERT_NE(coordinator, nullptr);
    EXPECT_EQ(coordinator->getCategories() != nullptr, withPool);
    EXPECT_EQ(coordinator->getBarrier() != nullptr, withPool);
    EXPECT_EQ(log.contains("NetRaceCoordinator: no pool VYR_NETWORK_GAME in APPLICATION"), !withPool) << log.text();
    KtErrorScope scope;
    // Since the boot doesn't pass the coordinator's failure on, its own result is read by calling
    // initialise directly.
    EXPECT_EQ(coordinator->initialise(), withPool ? 0 : KtErr::kMissingObject);
  }
}

TEST(GameModuleFrame, TheKartKindsTickFlushesTheTransportAfterTheSystems) {
  // Stands in for the transport and counts the flushes asked of it.
  struct FlushCountingLink final : NetRateLimitLink {
    uint32_t flushes = 0;
    float getSendRate() override { return 1.0f; }
    void requestFlush() override { ++flushes; }
  } link;
  GameTestWorld world;
  // the limiter queues on the application map's network pool
  const std::string map = readSourceFile("data/system/memory_map_application.xml");
  // The stream is given the string's bytes by address, so "map" has to stay alive and unchanged
  // until the load is done.
  KtMemoryReadStream stream(map.data(), static_cast<uint32_t>(map.size()));
  KtXmlReader reader(&stream, testPool(), 4096);
  ASSERT_EQ(world.maps.loadMap(reader, 0, 0), 0);
  ASSERT_EQ(world.boot(), 0);
  // The link is a static setting that points at a local object. It is set for a single frame and
  // taken back before that object goes away.
  NetRateLimitManager::setLink(&link);
  world.frame(0.25);
  NetRateLimitManager::setLink(nullptr);
  // One frame gives exactly one flush, and the request is used up by it, as the last line of the
  // test checks.
  EXPECT_EQ(link.flushes, 1u);
  ASSERT_NE(world.game->getNetRateLimitManager(), nullptr);
  EXPECT_FALSE(world.game->getNetRateLimitManager()->isFlushRequested());
}

// The unloads of batch 3 asked for so far.
size_t sharedBatchUnloads(const KtCaptureLog& log) {
  size_t n = 0;
  // The line end is part of the search, so that batch 30 or 31 doesn't count as batch 3.
  for (const KtLogLine& line : log.lines()) n += line.text.find("File groups: unloading batch 3\n") != std::string::npos ? 1 : 0;
  return n;
}

TEST(GameModuleExit, ExitNowUnloadsTheSharedBatchAndEndsARunningRaceFlowOnce) {
  KtCaptureLog log;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  GameModule* game = world.game;
  MessageSystem* bus = game->getMessageSystem();
  int uninitialised = 0;
  uint8_t raceExitSeen = 0;
  // Reads raceExit from inside the handler, because the flag is up just for the length of the post
  // and is 0 again when the test looks afterwards.
  struct Counter {
    int* count;
    uint8_t* exitSeen;
    RaceManagerSystem* manager;
    void onUninitialise(MessageRecord*) {
      ++*count;
      *exitSeen = manager->raceExit;
    }
  } counter{&uninitialised, &raceExitSeen, game->getRaceManagerSystem()};
  // The delegate is bound to the address of "counter", and the bus is given the address of
  // "listener". Both must outlive the subscription, which ends on the last line.
  MessageDelegate listener(MessageDelegate::Callback::fromMember(&counter, &Counter::onUninitialise));
  ASSERT_EQ(bus->subscribe("RACE_FLOW_UNINITIALISE", &listener), 0);

  // Without a race flow: batch 3 starts unloading and nothing is posted.
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "WorldMessages");
  // A name that isn't found and an object of another class both come out as null here, so one
  // check covers both.
  auto* target = dynamic_cast<KtMessageTarget*>(handle.get());
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(target->post(KtExitNowMessage(0)), 0);
  // Posting queues the message, so its effects are looked for after the delivery.
  world.deliverWorldMessages();
  EXPECT_EQ(sharedBatchUnloads(log), 1u);
  EXPECT_EQ(uninitialised, 0);

  MessageRecord record;
  // The bus, unlike the world's queue, delivers during the post: the flag can be checked on the
  // next line.
  bus->post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
  EXPECT_TRUE(game->isRaceFlowInitialised());
  ASSERT_EQ(target->post(KtExitNowMessage(0)), 0);
  world.deliverWorldMessages();
  EXPECT_EQ(uninitialised, 1);
  EXPECT_EQ(raceExitSeen, 1) << "the race-exit flag is up during the post";
  EXPECT_EQ(game->getRaceManagerSystem()->raceExit, 0);
  EXPECT_FALSE(game->isRaceFlowInitialised());
  ASSERT_EQ(target->post(KtExitNowMessage(0)), 0);
  world.deliverWorldMessages();
  EXPECT_EQ(uninitialised, 1) << "a second exitNow posts nothing";
  // Three exits, three unloads, one uninitialise. The unload is asked for on every exit, while the
  // post depends on a running race flow.
  EXPECT_EQ(sharedBatchUnloads(log), 3u);
  // Must come before the listener and the world end, or the bus would keep a pointer to a dead
  // local.
  bus->unsubscribe(listener.hash, &listener);
}

TEST(GameModuleExit, WithoutWorldMessagesInitialisationReportsItsFirstFailure) {
  KtCaptureLog log;
  GameTestWorld world;
  // Uses start and not boot, because boot would bring up the dispatcher whose absence is tested.
  ASSERT_EQ(world.start(), 0);
  // The dispatcher is never initialised, so "WorldMessages" does not exist.
  ASSERT_EQ(world.game->resolveModules(&world.system), 0);
  // The failure doesn't cut the initialisation short. The first error is kept and returned at the
  // end, so a caller can see kFailed with a complete set of systems.
  EXPECT_EQ(world.game->initialise(), KtErr::kFailed);
  EXPECT_TRUE(log.contains("no message target \"WorldMessages\""));
  EXPECT_EQ(world.game->getSystemCount(), GameModule::kSystemCount) << "the later steps still ran";
}

TEST(GameModuleShutdown, SystemsGoInReverseThenStoresFromEightToOne) {
  KtCaptureLog log;
  Journal journal;
  {
    GameTestWorld world;
    ASSERT_EQ(world.boot(), 0);
    // Added as disabled, to show that shutdown reaches systems that never update.
    addRecorder(world.game, &journal, "added", false, false);
    // Drops the start-up lines, leaving the log to the shutdown.
    log.clear();
    ASSERT_EQ(world.game->shutdown(), 0);
    EXPECT_EQ(world.game->getSystemCount(), 0u);
    // The getters answer null after shutdown, so a caller that may run that late has to check
    // them.
    EXPECT_EQ(world.game->getKartSystem(), nullptr);
    EXPECT_EQ(MessageSystem::get(), nullptr) << "the bus ends with store 8";
  }
  // Checked once the world is gone: the explicit shutdown and the world's own end together call
  // the recorder a single time.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"added:shutdown"}));
  const std::vector<std::string> order = loggedSystems(log, "shut down");
  ASSERT_EQ(order.size(), GameModule::kSystemCount + 1);
  // Index 0 is the recorder, which was added last and so goes first. That moves AnalyticsSystem,
  // the last built-in system, to index 1.
  EXPECT_EQ(order[1], "AnalyticsSystem");
  EXPECT_EQ(order.back(), "GameProfilerSystem");
  const std::string text = log.text();
  size_t at = text.find("GameProfilerSystem shut down");
  // Each search starts where the last match was found, so a line out of order isn't found. The
  // starting point is the last system's line, which puts all the stores after all the systems.
  for (int store = 8; store >= 1; --store) {
    size_t next = text.find("store " + std::to_string(store) + " shut down", at);
    ASSERT_NE(next, std::string::npos) << store;
    at = next;
  }
}

TEST(GameClockAlone, WithoutARaceFlowSystemTheRaceTimeIsZeroAndTheClockIsCurrentOnlyWhileItLives) {
  // A precondition: a module left over from another test would supply the race time itself.
  ASSERT_EQ(GameModule::getInstance(), nullptr);
  EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 0.0f);
  {
    GameClock clock;
    EXPECT_EQ(GameClock::current(), &clock);
    KtFrameTime time;
    // The clock is driven by hand with one running frame of 0.125, so it counts one frame and its
    // game time is that same 0.125.
    time.realDelta = 0.125;
    clock.update(time);
    EXPECT_EQ(clock.frameCount, 1u);
    EXPECT_FLOAT_EQ(clock.gameTime, 0.125f);
  }
  // The clock's destructor clears the current pointer, so code that can run without a clock must
  // expect null.
  EXPECT_EQ(GameClock::current(), nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(&GameClock::s_typeInfo, &GameClock::s_typeInfo));
}

TEST(GameModuleStartUp, TheFiveApplicationStatesAreRegisteredWithTheStateMachine) {
  KtCaptureLog log;
  GameTestWorld world;
  ASSERT_EQ(world.start(), 0);
  // The flow module must be running before the game initialises, since the states are registered
  // during that step.
  ASSERT_EQ(world.startFlow(), 0);
  auto* module = ktFindModule<KtFlowModule>(&world.system, "StateMachine");
  ASSERT_NE(module, nullptr);
  KtFlowStateMachine* machine = module->getStateMachine();
  ASSERT_NE(machine, nullptr);
  // A name already taken: reported (17) as the first failure, the other states still go in.
  auto other = [](KtIAllocPool*) -> KtFlowState* { return nullptr; };
  // Takes the name first, so that the game's own registration of StateRace collides with it.
  ASSERT_EQ(machine->registerState(KtInternedName::intern("StateRace"), other), 0);
  // The boot steps are taken one by one because the game's initialise is expected to fail and its
  // exact code matters.
  ASSERT_EQ(world.system.findModule("WorldMsgDisp")->resolveModules(&world.system), 0);
  ASSERT_EQ(world.system.findModule("WorldMsgDisp")->initialise(), 0);
  ASSERT_EQ(world.game->resolveModules(&world.system), 0);
  EXPECT_EQ(world.game->initialise(), KtErr::kAlreadyExists);
  EXPECT_TRUE(log.contains("cannot register the state StateRace"));
  // One state from the test and four from the game: 1 + 4 = 5. The refused one adds nothing.
  EXPECT_EQ(machine->getRegisteredCount(), 5u);
  // StateRace is left out because its factory is the test's own, which returns null.
  for (const char* name : {"StateApp", "StateBoot", "StateSetup", "StateLoading"}) {
    KtFlowStateFactory factory = machine->findFactory(KtInternedName::intern(name));
    ASSERT_NE(factory, nullptr) << name;
    KtFlowState* state = factory(testPool());
    ASSERT_NE(state, nullptr) << name;
    EXPECT_STREQ(state->getName().c_str(), name);
    EXPECT_EQ(state->enter(0.016), 1);
    // The factory made the state on this pool and the caller owns it, so it must go back to the
    // same pool.
    ktPoolDelete(testPool(), state);
  }
}

TEST(GameModuleStartUp, AnExhaustedHeapIsReportedAndShutdownStillFreesWhatWasMade) {
  // The heap runs out at a different depth for each size, so the clean-up is tried with different
  // numbers of systems made.
  for (const char* size : {"1K", "2K", "3K", "4K", "6K"}) {
    KtCaptureLog log;
    std::string map = readSourceFile("data/system/memory_map_update.xml");
    const std::string from = R"(<HEAP name="UPDATE_TASK" size="2M"/>)";
    // If the map's text changed, find would give npos and replace would throw. This check fails
    // with a plain message instead.
    ASSERT_NE(map.find(from), std::string::npos);
    map.replace(map.find(from), from.size(), std::string(R"(<HEAP name="UPDATE_TASK" size=")") + size + "\"/>");
    GameTestWorld world(map);
    ASSERT_EQ(world.start(), 0);
    ASSERT_EQ(world.system.findModule("WorldMsgDisp")->resolveModules(&world.system), 0);
    ASSERT_EQ(world.system.findModule("WorldMsgDisp")->initialise(), 0);
    ASSERT_EQ(world.game->resolveModules(&world.system), 0);
    EXPECT_EQ(world.game->initialise(), KtErr::kNoMemory) << size;
    EXPECT_LT(world.game->getSystemCount(), GameModule::kSystemCount) << size;
    // There are two places to fail, making a system and entering it in the list. Which one is hit
    // depends on the size.
    EXPECT_TRUE(log.contains("cannot list system") || log.contains("cannot make system")) << size;
    // A partly started module must still survive a running and a paused frame.
    world.frame();
    world.frame(0.1, true);
    EXPECT_EQ(world.game->shutdown(), 0) << size;
    KtIAllocPool* heap = world.maps.findPool("UPDATE", "UPDATE_TASK");
    // Zero means that the systems made before the failure, and whatever they took from this heap,
    // were all given back.
    EXPECT_EQ(heap->getUsedSize(), 0u) << size << " bytes left behind";
  }
}

// The game's entrants are blocks of the update map's heap "ENTRANTS", all given back as they go.
TEST(GameModuleStartUp, EntrantsAreMadeOnTheHeapEntrants) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  EntrantsSystem* entrants = world.game->getEntrantsSystem();
  KtIAllocPool* heap = world.maps.findPool("UPDATE", "ENTRANTS");
  ASSERT_NE(heap, nullptr);
  ASSERT_NE(entrants, nullptr);
  EXPECT_EQ(entrants->getHeap(), heap);
  RaceEntrantSlot* entrant = entrants->addEntrant(nullptr);
  ASSERT_NE(entrant, nullptr);
  // Checks the block's address, so an entrant made on some other pool would be noticed even if the
  // heap's counts looked right.
  EXPECT_TRUE(heap->contains(entrant));
  entrants->removeAllEntrants();
  EXPECT_EQ(heap->getUsedSize(), 0u);
}

TEST(GameModuleFrame, WithAGameValueDatabaseActivationWaitsForItsReadiness) {
  // The test makes this database itself, before the world. WaitForGameValues isn't used here: the
  // database being there is what holds the activation back.
  GameValueDatabase values(testPool(), nullptr);
  Journal journal;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  // Disabled, so updates leave no trace and an entry before shutdown can come from activation or a
  // memory warning alone.
  addRecorder(world.game, &journal, "r", false, false);
  world.frame();
  values.onMainDataLoaded();
  world.frame();
  EXPECT_TRUE(journal.calls.empty()) << "the main data alone is not enough";
  values.onOverridesFinished();
  world.frame();
  values.onAbTestValuesApplied();
  world.frame();
  // Two frames have passed since the overrides finished, yet there is one entry: the activation
  // isn't repeated, and the A/B values don't set off another.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"r:activate"}));
}

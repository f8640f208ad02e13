// The input system: player ids, the default context, the choice of maps on a refresh and on a
// connection, disconnects, resolving a map's control set, listeners, and threads.
#include "input_fixture.h"

#include "base/sync/kt_signal.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <atomic>
#include <thread>

namespace {

// Exercises the input system against a scripted pad library, without the module around it. Maps
// are loaded first; connecting a pad or refreshing a player then picks a map and hands control
// sets to a player, and listeners hear sets gained and lost. updateActions carries the pad's
// values into the players' actions, so a test sets values, updates and only then queries. Later
// tests cover lock order between threads and a failure at each early allocation.
class InputSystem : public ::testing::Test {
public:
  InputSystem() : system(&KtMemorySystem::getDefault()) {
    // The test keeps this pointer to script the pad after the system has taken the library, and
    // frees nothing itself.
    pad = makeLibrary("lib_x", "pad_x");
    EXPECT_EQ(system.getDevices().addLibrary(pad), 0);
  }
  // One listener call, copied: assigned is 1 when the player gained the set and 0 when it lost it.
  struct Heard {
    int32_t assigned;
    uint32_t player;
    KtInputControlId set;
  };
  void onAssignment(int32_t assigned, uint32_t player, const KtInputControlId& set) {
    heard.push_back({assigned, player, set});
  }
  // Builds a new listener on each call. Those for the same object and method compare equal, which
  // is what lets a second add be refused and a removal find the first.
  KtInputSystem::AssignmentListener listener() {
    return KtInputSystem::AssignmentListener::fromMember(this, &InputSystem::onAssignment);
  }

  KtInputSystem system;
  ScriptedLibrary* pad;
  std::vector<Heard> heard;
};

TEST_F(InputSystem, AFreshSystemAnswersZero) {
  EXPECT_EQ(system.getConstructResult(), 0);
  // A name that no map binds reads as 0 or false, not as an error.
  EXPECT_EQ(system.getActionValue(KtInputSystem::kDefaultPlayer, nameOf("Fire")), 0.0f);
  EXPECT_FALSE(system.isActionDown(0, nameOf("Fire")));
  EXPECT_EQ(system.getActionValue(-1, nameOf("Fire")), 0.0f) << "the console's default player";
}

// Ids 0, 1 and 2 are given out; once 1 is removed, the next player gets 1, not 3. An id can
// therefore come to mean a different player after a removal.
TEST_F(InputSystem, PlayersTakeTheFirstFreeIdAndTheDefaultStays) {
  uint32_t ids[3];
  for (uint32_t& id : ids) ASSERT_EQ(system.addPlayer(id), 0);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids[2], 2u);
  ASSERT_EQ(system.removePlayer(1), 0);
  // Starts at a value that addPlayer would not give here, so an id that was never written shows
  // up.
  uint32_t again = 99;
  ASSERT_EQ(system.addPlayer(again), 0);
  EXPECT_EQ(again, 1u);
  EXPECT_EQ(system.removePlayer(KtInputSystem::kDefaultPlayer), KtErr::kInvalid);
  EXPECT_NE(system.getContext(KtInputSystem::kDefaultPlayer), nullptr);
  EXPECT_EQ(system.removePlayer(7), KtErr::kNotFound);
}

TEST_F(InputSystem, ARefreshTakesTheFirstOfEqualPrioritiesAndNeverPriorityZero) {
  struct Case {
    const char* first;
    const char* second;
    const char* chosen;
  };
  // Equal priorities 5 and 5 keep the map loaded first, 3 beats 0, and a lone map at 0 is not
  // chosen at all, which leaves an empty name.
  const Case cases[] = {{"5", "5", "First"}, {"0", "3", "Second"}, {"0", nullptr, ""}};
  for (const Case& c : cases) {
    // A new system for each case, since maps and players would otherwise carry over.
    KtInputSystem fresh(&KtMemorySystem::getDefault());
    ScriptedLibrary* lib = makeLibrary("lib_x", "pad_x");
    ASSERT_EQ(fresh.getDevices().addLibrary(lib), 0);
    std::string text = mapText("First", "pad_x", c.first, {{"Fire", "x_first"}});
    if (c.second != nullptr) text += mapText("Second", "pad_x", c.second, {{"Fire", "x_second"}});
    ASSERT_EQ(loadMaps(fresh, text), 0);
    lib->connect(0);
    uint32_t id = 0;
    ASSERT_EQ(fresh.addPlayer(id), 0);
    ASSERT_EQ(fresh.refreshPlayer(id), 0);
    // c_str() can be null when no map was found, and a std::string must not be built from null.
    EXPECT_EQ(std::string(fresh.findBestMapForDevice(nameOf("pad_x")).c_str() ? fresh.findBestMapForDevice(nameOf("pad_x")).c_str() : ""), c.chosen);
    // Only the first map's control is held, so "Fire" is down exactly when the first map was
    // chosen.
    lib->values = {{"x_first", 1.0f}, {"x_second", 0.0f}};
    ASSERT_EQ(fresh.updateActions(), 0);
    const bool firstChosen = std::string(c.chosen) == "First";
    EXPECT_EQ(fresh.isActionDown(id, nameOf("Fire")), firstChosen) << c.first;
  }
}

// The opposite choice to a refresh: of priorities 0 and 9, the connection takes 0. Only x_a is
// held, so "Fire" being pressed shows that "Low" was picked.
TEST_F(InputSystem, AConnectingSetTakesTheLowestMapEvenAtPriorityZero) {
  ASSERT_EQ(loadMaps(system, mapText("Low", "pad_x", "0", {{"Fire", "x_a"}}) + mapText("High", "pad_x", "9", {{"Fire", "x_b"}})), 0);
  // Adding and removing assignment listeners answer 1 for done and 0 for nothing done; these are
  // not error codes.
  EXPECT_EQ(system.addAssignmentListener(listener()), 1);
  EXPECT_EQ(system.addAssignmentListener(listener()), 0) << "no duplicates";
  pad->connect(0);
  // The listener has been called by the time connect returns; no update is needed in between. The
  // same holds for disconnect below.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].assigned, 1);
  EXPECT_EQ(heard[0].player, KtInputSystem::kDefaultPlayer);
  EXPECT_EQ(heard[0].set, pad->setOf(0));
  pad->values = {{"x_a", 1.0f}, {"x_b", 0.0f}};
  ASSERT_EQ(system.updateActions(), 0);
  EXPECT_TRUE(system.isActionPressed(KtInputSystem::kDefaultPlayer, nameOf("Fire")));
  EXPECT_TRUE(system.isControlConnected(pad->setOf(0)));
  pad->disconnect(0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].assigned, 0);
  // The scripted x_a is still 1 here, so the 0 read next comes from the disconnect and not from
  // the pad's value.
  ASSERT_EQ(system.updateActions(), 0);
  EXPECT_EQ(system.getActionValue(KtInputSystem::kDefaultPlayer, nameOf("Fire")), 0.0f) << "its bindings read 0";
  EXPECT_FALSE(system.isControlConnected(pad->setOf(0)));
  EXPECT_EQ(system.removeAssignmentListener(listener()), 1);
  EXPECT_EQ(system.removeAssignmentListener(listener()), 0);
}

// Binding a player to a connected device leaves it that device alone, and the listeners hear the
// sets it lost; a device that is not connected or a player that does not exist is refused.
TEST_F(InputSystem, BindingAPlayerToADeviceKeepsOnlyThatDevice) {
  ASSERT_EQ(loadMaps(system, mapText("Pad", "pad_x", "5", {{"Fire", "x_a"}})), 0);
  pad->connect(0);
  pad->connect(1);
  uint32_t id = 0;
  ASSERT_EQ(system.addPlayer(id), 0);
  ASSERT_EQ(system.refreshPlayer(id), 0);
  KtVector<KtInputControlId> sets(&KtMemorySystem::getDefault());
  (void)sets.setCapacity(0, KtVector<KtInputControlId>::kUnbounded);
  sets.clear();  // the context adds to what the list holds
  ASSERT_EQ(system.getContext(id)->collectControlSets(sets), 0);
  ASSERT_EQ(sets.count(), 2u) << "a refresh takes every connected pad";
  // Added only after the refresh, so heard holds nothing but what the binding causes.
  EXPECT_EQ(system.addAssignmentListener(listener()), 1);
  ASSERT_EQ(system.bindPlayerDevice(id, pad->setOf(1)), 0);
  sets.clear();
  ASSERT_EQ(system.getContext(id)->collectControlSets(sets), 0);
  ASSERT_EQ(sets.count(), 1u);
  EXPECT_EQ(sets[0], pad->setOf(1));
  // The player already held set 1 and keeps it without a call; only the loss of set 0 is told.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].assigned, 0);
  EXPECT_EQ(heard[0].player, id);
  EXPECT_EQ(heard[0].set, pad->setOf(0));

  // Capturing starts here, so the three lines counted below belong to the three refusals.
  KtCaptureLog log;
  EXPECT_EQ(system.bindPlayerDevice(id, pad->setOf(4)), KtErr::kDeviceFailed) << "not connected";
  EXPECT_EQ(system.bindPlayerDevice(id, KtInputControlId{}), KtErr::kDeviceFailed) << "no device";
  EXPECT_EQ(system.bindPlayerDevice(9, pad->setOf(0)), KtErr::kNotFound) << "no such player";
  EXPECT_EQ(log.lines().size(), 3u) << "each refusal says why";
  sets.clear();
  ASSERT_EQ(system.getContext(id)->collectControlSets(sets), 0);
  EXPECT_EQ(sets.count(), 1u) << "a refusal changes nothing";
  EXPECT_EQ(system.removeAssignmentListener(listener()), 1);
}

// With no pad connected the call still succeeds, but the result is only partly filled: the device
// is the first of the map's two names, the library is invalid and the index is -1. A caller has to
// check for this before using the set. Once pad 3 connects, the same call gives its complete id.
TEST_F(InputSystem, ResolvingAControlSetNamesTheFirstDeviceWhenNothingIsConnected) {
  ASSERT_EQ(loadMaps(system, "<ActionMap actionMapName=\"Pad\" deviceName=\"pad_x\" deviceName2=\"pad_y\" priority=\"1\"/>"), 0);
  KtInputControlId out;
  ASSERT_EQ(system.resolveControlSet("Pad", out), 0);
  EXPECT_EQ(out.device, nameOf("pad_x"));
  EXPECT_FALSE(out.library.isValid());
  EXPECT_EQ(out.index, -1);
  pad->connect(3);
  ASSERT_EQ(system.resolveControlSet("Pad", out), 0);
  EXPECT_EQ(out, pad->setOf(3));
  EXPECT_EQ(system.resolveControlSet("Nothing", out), KtErr::kNotFound);
}

TEST_F(InputSystem, RemovingAPlayerTellsItsSetsAfterTheLockIsReleased) {
  ASSERT_EQ(loadMaps(system, mapText("Pad", "pad_x", "2", {{"Fire", "x_a"}})), 0);
  pad->connect(0);
  uint32_t id = 0;
  ASSERT_EQ(system.addPlayer(id), 0);
  ASSERT_EQ(system.setActionMap(id, nameOf("Pad")), 0);
  ASSERT_EQ(system.assignControlSet(id, pad->setOf(0)), 0);
  EXPECT_EQ(system.assignControlSet(id, KtInputControlId{}), KtErr::kDeviceFailed);
  bool lockFree = false;
  // The listener runs inside removePlayer, on the thread that removes. It asks from a second
  // thread because a recursive lock would let its own thread through. If the players lock were
  // still held, join would not return and the test would hang instead of failing.
  struct Probe {
    KtInputSystem* system;
    bool* lockFree;
    void hear(int32_t, uint32_t, const KtInputControlId&) {
      // Another thread could take the lock now: a query from here must not wait for ourselves.
      std::thread other([this] { (void)system->getActionValue(0u, nameOf("Fire")); });
      other.join();
      *lockFree = true;
    }
  } probe{&system, &lockFree};
  (void)system.addAssignmentListener(KtInputSystem::AssignmentListener::fromMember(&probe, &Probe::hear));
  ASSERT_EQ(system.removePlayer(id), 0);
  // Also shows that the listener was called at all, since nothing else sets the flag.
  EXPECT_TRUE(lockFree);
}

// The first load stops with an error at the second "Pad" and keeps the first one. The second load
// passes true and offers "Pad" twice more plus "Touch": both repeats are dropped, the call
// succeeds, and the count goes from 1 to 2.
TEST_F(InputSystem, TheModulePathRefusesADuplicateNameTheAssetPathDropsIt) {
  const std::string twice = mapText("Pad", "pad_x", "2", {{"Fire", "x_a"}}) + mapText("Pad", "pad_x", "3", {{"Fire", "x_b"}});
  EXPECT_EQ(loadMaps(system, twice), KtErr::kAlreadyStarted);
  EXPECT_EQ(system.getActionMapCount(), 1u);
  std::vector<std::string> told;
  struct Ear {
    std::vector<std::string>* told;
    void hear(int32_t, const char* map, KtInternedName device) { told->push_back(std::string(map) + "/" + device.c_str()); }
  } ear{&told};
  ASSERT_EQ(system.addMapListener(KtInputSystem::MapListener::fromMember(&ear, &Ear::hear)), 0);
  uint32_t index = 9;
  EXPECT_EQ(loadMaps(system, twice + mapText("Touch", "touch", "1", {}), true, &index), 0);
  EXPECT_EQ(system.getActionMapCount(), 2u);
  EXPECT_EQ(index, 1u);
  // Listeners hear of the map that was added, not of the dropped repeats.
  EXPECT_EQ(told, (std::vector<std::string>{"Touch/touch"}));
  // Map listeners answer with error codes, 0 for done and kNotFound for a second removal, unlike
  // assignment listeners.
  EXPECT_EQ(system.removeMapListener(KtInputSystem::MapListener::fromMember(&ear, &Ear::hear)), 0);
  EXPECT_EQ(system.removeMapListener(KtInputSystem::MapListener::fromMember(&ear, &Ear::hear)), KtErr::kNotFound);
}

TEST_F(InputSystem, ADuplicateLibraryNameIsRefused) {
  // The clash is on the library name alone; the device name differs.
  EXPECT_EQ(system.getDevices().addLibrary(makeLibrary("lib_x", "other")), KtErr::kAlreadyStarted);
  EXPECT_EQ(system.getDevices().getLibraryCount(), 1u);
  ScriptedLibrary* failing = makeLibrary("lib_y", "pad_y");
  // A library whose notifiers cannot be set is refused as a whole, so the count stays at 1.
  failing->setNotifiersResult = KtErr::kNoMemory;
  EXPECT_EQ(system.getDevices().addLibrary(failing), KtErr::kNoMemory);
  EXPECT_EQ(system.getDevices().getLibraryCount(), 1u);
  ScriptedLibrary* broken = makeLibrary("lib_z", "pad_z");
  ASSERT_EQ(system.getDevices().addLibrary(broken), 0);
  // Set after the library was added, so that only the listing fails.
  broken->failEnumerate = true;
  pad->connect(0);
  KtVector<KtInputControlId> sets(&KtMemorySystem::getDefault());
  (void)sets.setCapacity(0, 16);
  // An error here does not mean an empty list: the sets of the working libraries are in it, and
  // the caller gets both.
  EXPECT_EQ(system.enumerateControlSets(sets), KtErr::kFailed);
  EXPECT_EQ(sets.count(), 1u) << "the others still list theirs";
}

// One thread connects and disconnects while another updates and queries: the players lock is
// always taken before the maps lock, so neither waits on the other for good.
TEST_F(InputSystem, ConnectsOnOneThreadWhileAnotherUpdatesAndQueries) {
  ASSERT_EQ(loadMaps(system, mapText("Pad", "pad_x", "2", {{"Fire", "x_a"}})), 0);
  uint32_t id = 0;
  ASSERT_EQ(system.addPlayer(id), 0);
  pad->values = {{"x_a", 1.0f}};
  std::atomic<bool> stop{false};
  KtSignal done;
  // Mixes calls that change the players, that only read them, and that look up maps, while the
  // main thread connects and disconnects.
  std::thread queries([&] {
    while (!stop.load()) {
      (void)system.updateActions();
      (void)system.isActionDown(KtInputSystem::kDefaultPlayer, nameOf("Fire"));
      (void)system.refreshPlayer(id);
      (void)system.findBestMapForDevice(nameOf("pad_x"));
    }
    done.set();
  });
  for (int i = 0; i < 300; ++i) {
    pad->connect(0);
    pad->disconnect(0);
  }
  stop = true;
  // The limited wait comes before join, so a stuck thread is reported before join blocks on it.
  EXPECT_EQ(done.wait(10000), 0) << "the query thread finished in time";
  queries.join();
}

} // namespace

namespace {

// Allocation N fails, for each N the scenario makes: every failure is a code, never a crash,
// and the system gives back every block it took.
TEST(InputSystemMemory, EveryAllocationFailureIsACodeAndNothingLeaks) {
  const std::string text = mapText("Pad", "pad_x", "2", {{"Fire", "x_a"}, {"Brake", "x_b"}}) +
                           mapText("Low", "pad_x", "1", {{"Fire", "x_c"}});
  // The number of allocations the scenario makes is not fixed here; once n is beyond it, the run
  // goes through without a failure.
  for (int64_t n = 0; n < 200; ++n) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      // The inner block ends the system's life before the pool's live blocks are counted, so what
      // the destructor gives back is included.
      KtInputSystem system(&pool);
      auto* lib = ktPoolNew<ScriptedLibrary>(&pool, "lib_x", "pad_x");
      if (lib == nullptr || system.getDevices().addLibrary(lib) != 0) continue;
      const KtErrorCode loaded = loadMaps(system, text);
      // A load may fail only for lack of memory; any other code would mean the failure was
      // reported as something else.
      EXPECT_TRUE(loaded == 0 || loaded == KtErr::kNoMemory) << n << " " << loaded;
      lib->connect(0);
      uint32_t id = 0;
      // The player's steps run only when there is a player; after a failed add, id names none.
      if (system.addPlayer(id) == 0) {
        (void)system.refreshPlayer(id);
        (void)system.updateActions();
        (void)system.removePlayer(id);
      }
      // Runs whether or not connect found the memory it needed, so a disconnect after a half-made
      // connection is covered too.
      lib->disconnect(0);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n << " failing";
  }
}

} // namespace

// GameRenderModule: registration, removal, the per-frame pass and its delta.
#include "game_test_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
// A frame callback that writes down its name and the delta it was given, in vectors shared by all
// callees of a test, so the trace shows the order of the calls across objects.
struct Callee {
  std::string name;
  std::vector<std::string>* trace;
  std::vector<float>* deltas;
  GameRenderModule* module = nullptr;
  bool removeSelf = false;

  void onFrame(float delta) {
    trace->push_back(name);
    deltas->push_back(delta);
    if (removeSelf) {
      // Runs inside updateStep() on the same thread, so the module has to accept a removal while
      // its own pass is under way.
      EXPECT_EQ(module->removeFrameCallback(callback()), 1);
    }
  }
  GameRenderModule::FrameCallback callback() {
    // Builds a new value at each call. Removal still finds the registration because callbacks
    // compare equal when they name the same object and member.
    return GameRenderModule::FrameCallback::fromMember(this, &Callee::onFrame);
  }
};

struct RenderFixture : ::testing::Test {
  GameTestWorld world;
  GameRenderModule* module = nullptr;
  std::vector<std::string> trace;
  std::vector<float> deltas;

  void SetUp() override {
    ASSERT_EQ(world.start(), 0);
    module = static_cast<GameRenderModule*>(world.system.findModule("GameRender"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GameRenderModule::getInstance(), module);
    // The partner modules are resolved here, but initialise() is left to each test, so that the
    // state before it can be tested too.
    ASSERT_EQ(module->resolveModules(&world.system), 0);
  }
  void frame(double dt, bool paused) {
    KtFrameTime time;
    time.paused = paused;
    time.realDelta = dt;
    // As in the game's clock, a pause stops game time while real time goes on; the callbacks must
    // receive the game delta.
    time.gameDelta = paused ? 0 : dt;
    ASSERT_EQ(module->updateStep(time), 0);
  }
};
} // namespace

TEST_F(RenderFixture, ACallbackRegisteredBeforeInitialiseIsRefused) {
  Callee a{"a", &trace, &deltas};
  EXPECT_EQ(module->addFrameCallback(a.callback()), 0);
  ASSERT_EQ(module->initialise(), 0);
  // The refused callback isn't kept for later either: initialising starts with an empty list.
  EXPECT_EQ(module->getFrameCallbackCount(), 0u);
  EXPECT_EQ(module->addFrameCallback(a.callback()), 1);
}

TEST_F(RenderFixture, CallbacksRunInOrderWithTheGameDeltaWhichIsZeroWhilePaused) {
  ASSERT_EQ(module->initialise(), 0);
  Callee a{"a", &trace, &deltas}, b{"b", &trace, &deltas};
  ASSERT_EQ(module->addFrameCallback(a.callback()), 1);
  ASSERT_EQ(module->addFrameCallback(b.callback()), 1);
  frame(0.25, false);
  frame(0.5, true);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "a", "b"}));
  // 0.25 is exact in a float, so plain equality is enough. The 0.5 of the paused frame must not
  // appear anywhere.
  EXPECT_EQ(deltas, (std::vector<float>{0.25f, 0.25f, 0.0f, 0.0f}));
}

TEST_F(RenderFixture, RemovingTakesTheFirstEqualRegistrationAndReportsAMissingOne) {
  ASSERT_EQ(module->initialise(), 0);
  Callee a{"a", &trace, &deltas}, b{"b", &trace, &deltas};
  ASSERT_EQ(module->addFrameCallback(a.callback()), 1);
  ASSERT_EQ(module->addFrameCallback(b.callback()), 1);
  ASSERT_EQ(module->addFrameCallback(a.callback()), 1);
  KtErrorScope scope;
  Callee never{"never", &trace, &deltas};
  EXPECT_EQ(module->removeFrameCallback(never.callback()), 0);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  // Only one registration goes per call: a, b, a becomes b, a. Taking the last equal one would
  // leave a, b instead.
  EXPECT_EQ(module->removeFrameCallback(a.callback()), 1);
  frame(0.1, false);
  EXPECT_EQ(trace, (std::vector<std::string>{"b", "a"}));
}

TEST_F(RenderFixture, ACallbackThatRemovesItselfMovesTheLaterOnesUpWhileThePassGoesOn) {
  ASSERT_EQ(module->initialise(), 0);
  Callee a{"a", &trace, &deltas, module, true}, b{"b", &trace, &deltas}, c{"c", &trace, &deltas};
  for (Callee* callee : {&a, &b, &c}) ASSERT_EQ(module->addFrameCallback(callee->callback()), 1);
  frame(0.1, false);
  // By position: b moved into a's place and is skipped this pass; c still runs.
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "c"}));
  // The removal outlasts the pass: the list is now b, c, and with nothing moving any more both
  // run.
  trace.clear();
  frame(0.1, false);
  EXPECT_EQ(trace, (std::vector<std::string>{"b", "c"}));
}

// The update thread registers its controls' drawing while the main thread calls the list.
TEST_F(RenderFixture, ThePassRunsWhileAnotherThreadAddsAndRemovesCallbacks) {
  ASSERT_EQ(module->initialise(), 0);
  std::atomic<int> calls{0};
  struct Counter {
    std::atomic<int>* calls;
    void onFrame(float) { calls->fetch_add(1, std::memory_order_relaxed); }
  };
  // The callbacks hold the addresses of these elements, so the vector must not grow or be
  // destroyed while any of them is registered.
  std::vector<Counter> counters(64, Counter{&calls});
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (int round = 0; round < 20; ++round) {
      for (Counter& c : counters) EXPECT_EQ(module->addFrameCallback(GameRenderModule::FrameCallback::fromMember(&c, &Counter::onFrame)), 1);
      for (Counter& c : counters) EXPECT_EQ(module->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(&c, &Counter::onFrame)), 1);
    }
    // Each round ends with an empty list; this last round of adding leaves all 64 registered for
    // the final check.
    for (Counter& c : counters) EXPECT_EQ(module->addFrameCallback(GameRenderModule::FrameCallback::fromMember(&c, &Counter::onFrame)), 1);
    done = true;
  });
  while (!done) frame(0.1, false);
  other.join();
  // Calls made during the concurrent passes depend on timing, so counting starts afresh once the
  // other thread has been joined.
  calls = 0;
  frame(0.1, false);
  EXPECT_EQ(calls.load(), 64) << "every callback added last is called once";
}

TEST_F(RenderFixture, EveryPartnerModuleMustBeThere) {
  GameTestWorld other;
  // Renames one module in the map, so the lookup by its usual name finds nothing and resolving has
  // to report an error.
  ASSERT_EQ(other.start(sampleMapWith(R"("RendererModule")", R"("Renderer")")), 0);
  auto* lonely = static_cast<GameRenderModule*>(other.system.findModule("GameRender"));
  EXPECT_EQ(lonely->resolveModules(&other.system), KtErr::kInvalid);
}

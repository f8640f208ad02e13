// Readiness of the game values: the game module activates exactly once, after the main data
// and the first of the two later completions, in every arrival order and from any thread.
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_readiness.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/sync/kt_semaphore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using C = GameValueReadiness::Completion;

TEST(GameValueReadiness, ActivatesOnceInEveryArrivalOrder) {
  std::vector<C> order = {C::kMainData, C::kOverrides, C::kAbTestValues};
  // next_permutation visits every order only when it begins with the lowest one. Three completions
  // give 3 x 2 x 1 = 6 orders, which the count after the loop confirms.
  std::sort(order.begin(), order.end());
  int orders = 0;
  do {
    ++orders;
    GameValueReadiness readiness;
    bool mainSeen = false;
    bool laterSeen = false;
    int activations = 0;
    for (C completion : order) {
      readiness.complete(completion);
      mainSeen |= completion == C::kMainData;
      laterSeen |= completion != C::kMainData;
      // For the order overrides, main data, A/B values this is false, true, true. The activation
      // count follows as 0, 1, 1, so the third completion must not ask for a second activation.
      const bool expectReady = mainSeen && laterSeen;
      EXPECT_EQ(readiness.isReady(), expectReady);
      // The game thread asks every frame; two frames between completions.
      for (int frame = 0; frame < 2; ++frame) activations += readiness.takeActivationRequest() ? 1 : 0;
      // Of the two frames polled after each completion only the first may receive the request,
      // since taking it also clears it.
      EXPECT_EQ(activations, expectReady ? 1 : 0);
    }
    EXPECT_TRUE(readiness.isReady()) << "ready stays true after all three";
    readiness.complete(C::kOverrides);  // a repeated completion changes nothing
    EXPECT_FALSE(readiness.takeActivationRequest());
    EXPECT_EQ(activations, 1);
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 6);
}

TEST(GameValueReadiness, TheMainDataAloneIsNotEnough) {
  GameValueReadiness readiness;
  // Both later completions come before the main data here. However many of them have arrived,
  // nothing is ready until the main data is there.
  readiness.complete(C::kAbTestValues);
  readiness.complete(C::kOverrides);
  EXPECT_FALSE(readiness.isReady());
  EXPECT_FALSE(readiness.takeActivationRequest());
  readiness.complete(C::kMainData);
  EXPECT_TRUE(readiness.takeActivationRequest());
  EXPECT_TRUE(readiness.wasActivationTaken());
}

TEST(GameValueReadiness, DatabaseReportsReadinessOfTheProcess) {
  // isReady() is static but answers for this object. It has to begin false with a new database,
  // whatever earlier tests in the same process left behind.
  GameValueDatabase db(&KtMemorySystem::getDefault(), nullptr);
  EXPECT_FALSE(GameValueDatabase::isReady());
  db.onMainDataLoaded();
  EXPECT_FALSE(GameValueDatabase::isReady());
  db.onAbTestValuesApplied();
  EXPECT_TRUE(GameValueDatabase::isReady());
  db.onOverridesFinished();
  EXPECT_TRUE(GameValueDatabase::isReady()) << "the third completion does not end readiness";
  // The request is still waiting after all three completions, because nobody asked for it in
  // between.
  EXPECT_TRUE(db.getReadiness().takeActivationRequest());
}

TEST(GameValueReadiness, CompletionsFromThreeThreadsReachTheGameThreadOnce) {
  // The interleaving of the threads is up to the scheduler, so one round proves little; fifty give
  // rare orders a chance.
  for (int round = 0; round < 50; ++round) {
    GameValueReadiness readiness;
    KtSemaphore arrived(0);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (C completion : {C::kMainData, C::kOverrides, C::kAbTestValues}) {
      // The completion is captured by value because the loop variable is gone or changed by the
      // time the thread reads it. The shared objects are captured by reference and outlive the
      // joins below.
      threads.emplace_back([&, completion] {
        // Spinning holds all three threads until go is set, so that their completions land as
        // close together as possible.
        while (!go.load()) {
        }
        readiness.complete(completion);
        (void)arrived.signal(1);
      });
    }
    go.store(true);
    // The game thread polls while the completions land; two game threads would still agree.
    std::atomic<int> activations{0};
    // This poller may take the request or use up its 1000 tries before the completions land.
    // Either outcome is allowed.
    std::thread other([&] {
      for (int i = 0; i < 1000; ++i) activations += readiness.takeActivationRequest() ? 1 : 0;
    });
    for (int i = 0; i < 3; ++i) ASSERT_EQ(arrived.wait(10000), 0);
    // The three signals come after the three complete() calls, so the request exists by now. This
    // call takes it if the other thread did not, which makes the sum exactly 1 in both cases.
    activations += readiness.takeActivationRequest() ? 1 : 0;
    other.join();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(activations.load(), 1) << "round " << round;
    EXPECT_TRUE(readiness.isReady());
  }
}

} // namespace

// GameModule and the game values: in every arrival order of the three completions, the game's
// systems are activated exactly once, on the frame after the main data and the first later
// completion have both arrived, and the values stay ready.
#include "game_test_world.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/game_subsystem.h"
#include "framework/gamevalues/game_value_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ActivationCounter : public GameSubsystem {
public:
  explicit ActivationCounter(int* count) : m_count(count) {}
  void activate() override { ++*m_count; }

private:
  int* m_count;
};

enum Completion { kMain, kOverrides, kAbTest };

void deliver(GameValueDatabase& values, Completion completion) {
  if (completion == kMain) values.onMainDataLoaded();
  if (completion == kOverrides) values.onOverridesFinished();
  if (completion == kAbTest) values.onAbTestValuesApplied();
}

TEST(GameValueActivation, GameModuleActivatesOnceInEveryArrivalOrder) {
  std::vector<Completion> order = {kMain, kOverrides, kAbTest};
  do {
    SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2]);
    GameValueDatabase values(testPool(), nullptr);
    GameTestWorld world;
    ASSERT_EQ(world.boot(), 0);
    int activations = 0;
    auto* counter = ktPoolNew<ActivationCounter>(world.game->getHeap(), &activations);
    ASSERT_EQ(world.game->addSystem(counter, "counter"), 0);
    world.frame();
    EXPECT_EQ(activations, 0) << "a database exists: nothing activates before its values";
    bool main = false, later = false;
    for (Completion completion : order) {
      deliver(values, completion);
      main |= completion == kMain;
      later |= completion != kMain;
      world.frame();
      world.frame();
      EXPECT_EQ(activations, main && later ? 1 : 0);
      EXPECT_EQ(GameValueDatabase::isReady(), main && later);
    }
    EXPECT_TRUE(GameValueDatabase::isReady()) << "all three arrived: still ready";
  } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace

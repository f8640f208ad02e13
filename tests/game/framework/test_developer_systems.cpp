// The developer systems: typed, inert, and the art profiler's delegates never subscribed.
#include "framework/developer_systems.h"

#include <gtest/gtest.h>

// Calls three systems through base pointers, so the type checks and lifecycle calls go through
// GameSubsystem's interface; the second type check rejects a class that merely reports its base's
// type info.
TEST(DeveloperSystems, TakePartInTheLifecycleDoingNothing) {
  GameCrawlerSystem crawler;
  SmoketestSystem smoketest;
  ArtProfileSystem art;
  GameSubsystem* systems[] = {&crawler, &smoketest, &art};
  const char* names[] = {"GameCrawlerSystem", "SmoketestSystem", "ArtProfileSystem"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_TRUE(KtObjectTypeInfo::isA(systems[i]->getType(), &GameSubsystem::s_typeInfo));
    EXPECT_NE(systems[i]->getType(), &GameSubsystem::s_typeInfo);
    EXPECT_EQ(systems[i]->initialise(), 0);
    EXPECT_EQ(systems[i]->update(0.016f), 0);
    EXPECT_EQ(systems[i]->shutdown(), 0);
  }
  // Hash 0 means no message is attached, yet the callback is already bound, so the two states are
  // checked apart.
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(art.getDelegate(d).hash, 0u) << "never subscribed";
    EXPECT_EQ(art.getDelegate(d).priority, MessageDelegate::kLowestPriority);
    EXPECT_FALSE(art.getDelegate(d).callback.isEmpty());
  }
}

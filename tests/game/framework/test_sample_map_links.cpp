// Engine modules over the sample module map, resolved and initialised as start-up does: what
// one module gives another through the map rather than through a test's hand.
#include "game_test_world.h"

#include "base/module/kt_find_module.h"
#include "events/kt_event_node.h"
#include "logic/events/kt_event_module.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/render/kt_renderer_module.h"

namespace {

// Starts the sample module map and checks that the viewport manager, once initialised, has put the
// Splitscreen node factory into the event module's registry, and that its shutdown takes the
// factory out again. The event and renderer modules are brought up before it.
TEST(SampleMapLinks, TheViewportManagerGivesTheEventGraphsTheSplitscreenNode) {
  GameTestWorld world;
  world.loadApplicationMap();
  ASSERT_EQ(world.start(), 0);
  auto* events = ktFindModule<KtEventModule>(&world.system, "EventSystem");
  auto* renderer = ktFindModule<KtRendererModule>(&world.system, "RendererModule");
  auto* viewports = ktFindModule<KtViewportManagerModule>(&world.system, "ViewportManager");
  ASSERT_TRUE(events != nullptr && renderer != nullptr && viewports != nullptr);
  ASSERT_EQ(events->resolveModules(&world.system), 0);
  ASSERT_EQ(events->initialise(), 0);
  KtRendererModule::Setup setup;
  setup.pool = testPool();
  setup.recordCommands = true;
  ASSERT_EQ(renderer->initialiseWith(setup), 0);
  ASSERT_EQ(viewports->resolveModules(&world.system), 0);
  ASSERT_EQ(viewports->initialise(), 0);
  KtEventNodeRegistry* nodes = events->getNodeRegistry();
  ASSERT_NE(nodes, nullptr);
  EXPECT_NE(nodes->findFactory("Splitscreen"), nullptr);
  EXPECT_EQ(viewports->getLayout(), 0u);
  // The viewport manager shuts down while the event module is still up, so the registry can be
  // asked at once whether the factory is gone; the renderer follows, in reverse of the start
  // order.
  EXPECT_EQ(viewports->shutdown(), 0);
  EXPECT_EQ(nodes->findFactory("Splitscreen"), nullptr) << "no graph may reach a manager that is gone";
  EXPECT_EQ(renderer->shutdown(), 0);
}

} // namespace

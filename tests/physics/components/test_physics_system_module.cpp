// The physics module: set-up and its failures, the seven stages' step, callback lists, the
// update queue, "pdr", the debug renderer and the script global.
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/module/kt_module_system.h"
#include "physics/debug/kt_physics_debug_renderer.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"
#include "world/kt_game_object_definitions.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <map>
#include <string>

using PhysicsModule = KtPhysicsModuleTest;

namespace {
// The initialiser fills the rest of the 16 bytes with zeros, so the name is padded as well as
// terminated.
const char kStatic[16] = "StaticPhysics";
} // namespace

TEST(PhysicsModuleSetUp, TheWorldDescriptionHoldsTheDefaultsAndTheFixedValues) {
  KtPhysicsWorldDesc d;
  // No setup is behind the two null arguments, so what is read below is what the module fills in
  // by itself, with the heap passed through.
  KtPhysicsSystemModule::fillWorldDesc(d, nullptr, nullptr, &KtMemorySystem::getDefault());
  EXPECT_EQ(d.gravity.y, -9.81f);
  EXPECT_EQ(d.maxFixedObjects, 1000);
  EXPECT_EQ(d.maxRigidBodies, 1000);
  EXPECT_EQ(d.maxLargeGeoms, 2000);
  EXPECT_EQ(d.maxSmallGeoms, 1000);
  EXPECT_EQ(d.maxConstraints, 1000);
  EXPECT_EQ(d.maxBroadPhaseCollisions, 10000);
  EXPECT_EQ(d.maxContacts, 10000);
  EXPECT_EQ(d.numTriangleCollisionCaches, 100);
  EXPECT_EQ(d.maxBodiesInIsland, 256);
  EXPECT_EQ(d.maxConstraintsInIsland, 1000);
  EXPECT_EQ(d.solverCount3, 6000);
  // The two rates bound the step length: 1/500 gives a shortest step of 0.002 s and 1/15 a longest
  // of about 0.067 s. The clamping cases further down rely on these numbers.
  EXPECT_EQ(d.maxStepRate, 500.0f);
  EXPECT_EQ(d.minStepRate, 15.0f);
  EXPECT_EQ(d.maxSubSteps, 1);
  EXPECT_EQ(d.userSlotCount, 0);
  EXPECT_EQ(d.solverSettings[3].i, 15);
  // This setting is read through the float member and the one before it through the integer
  // member, so each index has its own type.
  EXPECT_EQ(d.solverSettings[7].f, 0.05f);
  EXPECT_EQ(d.contextSettings[0], 40);
  EXPECT_EQ(d.contextSettings[1], 200);
  EXPECT_EQ(d.contextSettings[2], 500);
  EXPECT_EQ(d.contextSettings[3], 10);
  EXPECT_EQ(d.gridMinX, -5000.0f);
  EXPECT_EQ(d.gridMaxZ, 5000.0f);
  EXPECT_EQ(d.simulationCounts[0], 1000);
  EXPECT_EQ(d.simulationCounts[1], 10000);
  EXPECT_EQ(d.smallGeomBlockSize, 100000);
  EXPECT_EQ(d.heap, &KtMemorySystem::getDefault());
}

// Each call leaves out exactly one of the two pointers, so either one missing is enough to refuse,
// and no world is left behind.
TEST(PhysicsModuleSetUp, MissingPoolOrDefinitionsGive14) {
  KtGameObjectDefinitions defs(&KtMemorySystem::getDefault());
  KtPhysicsSystemModule module;
  KtCaptureLog log;
  KtPhysicsSystemSetup s;
  s.definitions = &defs;
  EXPECT_EQ(module.initialiseWith(s), KtErr::kMissingObject);
  s.definitions = nullptr;
  s.pool = &KtMemorySystem::getDefault();
  EXPECT_EQ(module.initialiseWith(s), KtErr::kMissingObject);
  EXPECT_EQ(module.getWorld(), nullptr);
}

// The failing allocation moves one further on each round until a set-up gets through without a
// failure; that round ends the loop.
TEST(PhysicsModuleSetUp, EveryFailedAllocationGives12WithNothingLeft) {
  KtGameObjectDefinitions defs(&KtMemorySystem::getDefault());
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtCaptureLog log;
  int64_t n = 0;
  for (;; ++n) {
    heap.failAt(n);
    // A new module for each round, made after failAt, so no state from the previous failure
    // carries over.
    KtPhysicsSystemModule module;
    KtPhysicsSystemSetup s;
    s.pool = &heap;
    s.definitions = &defs;
    const KtErrorCode code = module.initialiseWith(s);
    if (!heap.injected()) {
      ASSERT_EQ(code, 0) << n;
      EXPECT_NE(defs.findComponentFactory(kStatic), nullptr);
      EXPECT_EQ(module.shutdown(), 0);
      break;
    }
    ASSERT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
    EXPECT_EQ(module.getWorld(), nullptr) << n;
    // The module is still alive here, so initialiseWith itself must have given everything back;
    // the destructor has not run yet.
    EXPECT_EQ(heap.liveBlocks(), 0u) << "allocation " << n;
    // A factory left registered after a failed set-up would let definitions create components for
    // a module without a world.
    EXPECT_EQ(defs.findComponentFactory(kStatic), nullptr) << n;
  }
  // At the end n is the number of allocations a full set-up makes. The bound guards against a
  // sweep that passes because the pool was hardly used.
  EXPECT_GT(n, 5);
  EXPECT_EQ(heap.liveBlocks(), 0u);
  EXPECT_EQ(defs.findComponentFactory(kStatic), nullptr) << "shutdown takes the factory off";
}

namespace {
// Answers lookups from a plain map, so a test decides which names exist and what class stands
// behind them. The map does not own its modules; they are locals of the test.
class FakeModuleSystem : public KtModuleSystem {
public:
  FakeModuleSystem() : KtModuleSystem(&KtMemorySystem::getDefault()) {}
  KtModule* findModule(const char* name) override {
    auto it = modules.find(name);
    return it != modules.end() ? it->second : nullptr;
  }
  std::map<std::string, KtModule*> modules;
};

// A valid module of an unrelated class, for the case where the name is found but the type does not
// fit.
class OtherModule : public KtModule {};
} // namespace

TEST(PhysicsModuleSetUp, EachMissingOrMistypedModuleGives22) {
  FakeModuleSystem system;
  OtherModule other;
  KtPhysicsSystemModule module;
  KtCaptureLog log;
  system.modules["PhysicsSystem"] = &module;
  // Only "PhysicsSystem" is present at this point, so the failure comes from the absent
  // "Application".
  EXPECT_EQ(module.resolveModules(&system), KtErr::kInvalid);
  system.modules["Application"] = &other;
  EXPECT_EQ(module.resolveModules(&system), KtErr::kInvalid) << "of another class";
  // The log has to name the module that was refused, since the code is the same for a missing and
  // a mistyped one.
  EXPECT_TRUE(log.contains("Application")) << log.text();
  KtPhysicsUpdateStage4 stage;
  EXPECT_EQ(stage.resolveModules(&system), 0);
  // The stage has already resolved once; resolving again must look the module up afresh and not
  // settle for the earlier answer.
  system.modules["PhysicsSystem"] = &other;
  EXPECT_EQ(stage.resolveModules(&system), KtErr::kInvalid);
  // resolveModules is skipped on this stage, so initialise has nothing to reach a world through
  // and must refuse.
  KtPhysicsUpdateStage4 unbound;
  EXPECT_EQ(unbound.initialise(), KtErr::kMissingObject) << "no module, no world";
}

TEST_F(PhysicsModule, StagesTurnTheFrameIntoOneClampedStep) {
  const struct {
    double frame;
    // 0.5 s is cut to 1/15, 0.001 s is raised to 1/500, and 1/30 lies between the limits and
    // passes unchanged.
    float step;
  } cases[] = {{0.5, 1.0f / 15.0f}, {0.001, 0.002f}, {1.0 / 30.0, 1.0f / 30.0f}};
  for (const auto& c : cases) {
    frame(c.frame);
    EXPECT_FLOAT_EQ(world().getSimulation()->dt, c.step) << c.frame;
    EXPECT_FALSE(world().isStepInProgress());
  }
  // The last case left dt at 1/30. A step begun for this 0.5 s frame would have set 1/15, so the
  // old value proves that none began.
  frame(0.5, true);
  EXPECT_FLOAT_EQ(world().getSimulation()->dt, 1.0f / 30.0f) << "no step while game time is paused";
  EXPECT_FALSE(world().isStepInProgress());
  KtFrameTime t;
  t.realDelta = 0.1;
  // The stages work through update, once a frame; the sub-step entry point answers with a failure.
  EXPECT_EQ(stage3.updateStep(t), KtErr::kFailed) << "a stage is never sub-stepped";
}

TEST_F(PhysicsModule, AFallingBodyMovesOnlyWhenStageSevenFinishesTheStep) {
  KtPhysicsRigidBody* body = ktMakeSphere(world(), 0.5f, ktTranslation(0, 10, 0));
  KtFrameTime t;
  t.realDelta = 1.0 / 30.0;
  // Stages 1 and 7 are called directly here in place of the fixture's frame, so the world can be
  // examined while the step is open between them.
  ASSERT_EQ(stage1.update(t), 0);
  EXPECT_TRUE(world().isStepInProgress());
  ASSERT_EQ(stage7.update(t), 0);
  EXPECT_FALSE(world().isStepInProgress());
  for (int i = 0; i < 10; ++i) frame(1.0 / 30.0);
  KtMatrix4 m;
  body->getTransform(m);
  EXPECT_LT(m.col[3].y, 10.0f);
  // The world belongs to the fixture, so the body is given back before the world is torn down.
  world().destroyObject(body);
}

// A paused game holds its bodies where they are, and they move on from there once it resumes.
TEST_F(PhysicsModule, AFallingBodyStandsWhileGameTimeIsPausedAndFallsOnAfter) {
  KtPhysicsRigidBody* body = ktMakeSphere(world(), 0.5f, ktTranslation(0, 10, 0));
  for (int i = 0; i < 5; ++i) frame(1.0 / 30.0);
  KtMatrix4 before;
  body->getTransform(before);
  ASSERT_LT(before.col[3].y, 10.0f);
  // Thirty paused frames amount to one second, long enough that any step slipping through would
  // show as a clear drop.
  for (int i = 0; i < 30; ++i) frame(1.0 / 30.0, true);
  KtMatrix4 held;
  body->getTransform(held);
  // Exact equality is right here: with no step, nothing recomputes the position, so no rounding
  // can enter.
  EXPECT_EQ(held.col[3].y, before.col[3].y) << "no step while paused";
  frame(1.0 / 30.0);
  KtMatrix4 after;
  body->getTransform(after);
  EXPECT_LT(after.col[3].y, held.col[3].y);
  // After about six steps of 1/30 s under a gravity of 9.81 the speed is near 2, so one frame
  // falls about 0.065, well inside the 0.5 allowed.
  EXPECT_GT(after.col[3].y, held.col[3].y - 0.5f) << "one frame's fall, not the paused time's";
  world().destroyObject(body);
}

TEST_F(PhysicsModule, CallbackListsRefuseDuplicatesAndKeepOrder) {
  // A local class cannot use the automatic variables of the function around it, so the record is
  // static and is cleared before use.
  static std::string heard;
  struct Listener {
    char tag;
    void onStep(float) { heard += tag; }
  } a{'a'}, b{'b'}, c{'c'};
  using C = KtPhysicsSystemModule::StepCallback;
  const C ca = C::fromMember(&a, &Listener::onStep);
  const C cb = C::fromMember(&b, &Listener::onStep);
  const C cc = C::fromMember(&c, &Listener::onStep);
  ASSERT_EQ(module.addPostStepCallback(ca), 0);
  // A refused duplicate leaves the list as it was, hence the count of one on the next line.
  EXPECT_EQ(module.addPostStepCallback(ca), KtErr::kFailed);
  EXPECT_EQ(module.getPostStepCallbackCount(), 1u);
  ASSERT_EQ(module.addPostStepCallback(cb), 0);
  ASSERT_EQ(module.addPostStepCallback(cc), 0);
  ASSERT_EQ(module.addPreStepCallback(ca), 0);
  EXPECT_EQ(module.removePostStepCallback(cb), 0);
  EXPECT_EQ(module.removePostStepCallback(cb), KtErr::kNotFound);
  // The same callback is in the pre-step and post-step lists at this moment, and the mid-step list
  // still does not know it: the three lists are separate.
  EXPECT_EQ(module.removeMidStepCallback(ca), KtErr::kNotFound);
  heard.clear();
  frame(0.0);  // no step begins, stage 7 still runs its callbacks
  // The first "a" comes from the pre-step list, and the "ac" after it from the post-step list,
  // which keeps its order after "b" was taken out of the middle.
  EXPECT_EQ(heard, "aac");
  EXPECT_EQ(module.removePreStepCallback(ca), 0);
}

TEST_F(PhysicsModule, AnObjectQueuedTwiceUpdatesOnceAfterThoseBetween) {
  static std::string order;
  struct Updatable : KtIPhysicsUpdatable {
    explicit Updatable(char t) : tag(t) {}
    void update(float) override { order += tag; }
    char tag;
  } a('a'), b('b'), c('c');
  ASSERT_EQ(module.requestUpdate(&a), 0);
  ASSERT_EQ(module.requestUpdate(&b), 0);
  // Asking again is accepted, not refused as with the callback lists: the earlier entry gives way
  // to one at the end, so a, b, a, c runs as b, a, c.
  ASSERT_EQ(module.requestUpdate(&a), 0);
  ASSERT_EQ(module.requestUpdate(&c), 0);
  order.clear();
  frame(0.016);
  EXPECT_EQ(order, "bac");
  EXPECT_EQ(module.getUpdateQueueCount(), 0u);
  frame(0.016);
  // The string is not cleared between the two frames, so a leftover entry would show up as extra
  // letters.
  EXPECT_EQ(order, "bac") << "the queue is emptied each frame";
}

TEST_F(PhysicsModule, PdrTwiceTurnsDebugRenderingOffAgain) {
  KtCaptureLog log;
  EXPECT_EQ(module.toggleDebugRendering(), 0);
  EXPECT_TRUE(module.isDebugRendering());
  // The module's flag and the view's own switch must move together in both directions, so both are
  // checked after each toggle.
  EXPECT_TRUE(module.getDebugRenderer()->getView().isEnabled());
  frame(0.016);
  EXPECT_EQ(module.toggleDebugRendering(), 0);
  EXPECT_FALSE(module.isDebugRendering());
  EXPECT_FALSE(module.getDebugRenderer()->getView().isEnabled());
  EXPECT_TRUE(log.contains("Physics debug rendering turned ON")) << log.text();
  EXPECT_TRUE(log.contains("Physics debug rendering turned OFF")) << log.text();
}

TEST_F(PhysicsModule, ADebugRendererWithoutACameraDrawsNothing) {
  KtPhysicsDebugRenderer& renderer = *module.getDebugRenderer();
  EXPECT_EQ(renderer.getDrawDistance(), 50.0f);
  EXPECT_EQ(renderer.getQuadTreeDrawDistance(), 30.0f);
  EXPECT_TRUE(renderer.drawsGroup(0));
  EXPECT_FALSE(renderer.drawsGroup(1));
  // The box gives the renderer something it could draw, so a drawn count of 0 comes from the unset
  // camera and not from an empty world.
  KtPhysicsFixedObject* floor = ktMakeFixedBox(world(), {5, 1, 5, 1}, ktTranslation(0, 0, 0));
  renderer.setEnabled(true);
  frame(0.016);
  renderer.draw();
  EXPECT_FALSE(renderer.isCameraSet());
  EXPECT_EQ(renderer.getView().getDrawnCount(), 0u);
  renderer.setEyePosition({0, 2, 0, 1});
  renderer.setViewProjection(KtMatrix4{});
  EXPECT_TRUE(renderer.isCameraSet());
  // Rendering is switched off before the floor it could draw is destroyed.
  renderer.setEnabled(false);
  world().destroyObject(floor);
}

TEST_F(PhysicsModule, TheScriptGlobalHoldsTheModuleWithItsMetatable) {
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  // luaL_newmetatable stores the table in the registry under its name and also leaves it on the
  // stack; the pop drops only the stack copy, and registerScriptGlobal can still find the table.
  luaL_newmetatable(L, "PhysicsModule");
  lua_pop(L, 1);
  module.registerScriptGlobal(L);
  lua_getglobal(L, "physics");
  ASSERT_TRUE(lua_isuserdata(L, -1));
  // The userdata holds a pointer to the module, not the module itself, so closing the Lua state
  // does not touch the fixture's module.
  EXPECT_EQ(*static_cast<KtPhysicsSystemModule**>(lua_touserdata(L, -1)), &module);
  ASSERT_TRUE(lua_getmetatable(L, -1));
  luaL_getmetatable(L, "PhysicsModule");
  // The registry's table is on top and the global's own metatable is just below it. Raw equality
  // on tables compares identity, so a copy with equal contents would fail.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_close(L);
}

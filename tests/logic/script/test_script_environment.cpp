// "engine" and "__world" over world control with a scripted bundle loader: bundle loads and
// unloads, tracked asset groups whose Lua callbacks run once in list order, argument errors and
// the refusal to assign fields.
#include "world/loading/kt_fake_bundle_loader.h"
#include "world/loading/kt_world_objects_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/app/kt_app_messages.h"
#include "logic/script/kt_bundle_control_component.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_environment_module.h"
#include "logic/script/kt_script_system_module.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_world_control_module.h"

extern "C" {
#include <lua.h>
}

#include <cstring>
#include <string>

namespace {
// The group "nothing", which some tests ask for, is missing here, and that makes it the unknown
// group.
const char* const kGroups = R"(<g>
  <group name="ui"><bundle name="ui_core"/></group>
  <group name="track"><scenesettings guid="0"><b name="track_a"/><b name="track_b"/></scenesettings></group>
</g>)";

// Stands in for the application object that world control asks not to exit.
struct ApplicationObject {
  int32_t on(KtMessage*) { return 0; }
};

// Connects a Lua context with real world control, while a fake loader takes the bundle requests.
// Scripts call engine or __world, world control passes requests to the loader, and frame()
// completes them and lets the callbacks run. Most checks then read a Lua global through text() or
// count the loader's calls.
class ScriptEnvironment : public KtWorldObjectsTest {
protected:
  ScriptEnvironment() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    // Owned by the fixture and deleted last in the destructor, after world control, which sends
    // its questions to this target, has shut down.
    application = new KtMessageTarget(&heap(), &heap(), "application_object");
    EXPECT_EQ(application->addHandler("ExitAllowed", &object, &ApplicationObject::on), 0);
    KtDebugConsole& console = KtDebugConsole::instance();
    // The console is one instance for the whole process and may already be running. ownsConsole
    // records whether it was started here, so that the destructor stops no console that belongs to
    // others.
    if (!console.isInitialised()) {
      EXPECT_EQ(console.initialise(&heap(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
      ownsConsole = true;
    }
    KtWorldControlModule::Pools pools{&heap(), &heap(), &heap(), &heap(), &heap(), &heap()};
    KtWorldControlModule::Partners partners{&module, &builder, nullptr, nullptr, nullptr};
    EXPECT_EQ(control.initialiseWith(pools, partners, &loader, kGroups, static_cast<uint32_t>(std::strlen(kGroups))), 0);
    EXPECT_EQ(scripts.initialiseWith(&heap(), nullptr), 0);
    // Comes last because it is handed the script system and world control, both of which have to
    // be initialised by then.
    EXPECT_EQ(environment.initialiseWith(nullptr, &scripts, &control), 0);
  }
  // Shuts down in reverse order, the environment first because it refers to the other two. Console
  // commands are cleared even when the console is not owned, so that none stays for the next test.
  ~ScriptEnvironment() override {
    (void)environment.shutdown();
    (void)scripts.shutdown();
    (void)control.shutdown();
    (void)KtDebugConsole::instance().clearCommands();
    if (ownsConsole) (void)KtDebugConsole::instance().shutdown();
    delete application;
  }
  KtErrorCode run(const char* text) { return scripts.getScriptContext()->runChunk(text, std::strlen(text), "test"); }
  // Gives an empty string both for a global that is nil and for one that is empty; where nil
  // matters, the scripts use tostring() and get "nil".
  std::string text(const char* global) {
    lua_State* state = scripts.getScriptContext()->getState();
    lua_getglobal(state, global);
    const char* value = lua_tostring(state, -1);
    // Copied before the pop, since Lua may free the string once it is off the stack.
    std::string out = value != nullptr ? value : "";
    lua_pop(state, 1);
    return out;
  }
  // One frame of the game: pending loads complete first so that the step can see them, and
  // messages queued by then are delivered last.
  void frame() {
    loader.completeAll(0);
    control.step(0.016);
    application->processMessages();
  }

  KtFakeBundleLoader loader;
  KtMessageTarget* application = nullptr;
  ApplicationObject object;
  KtWorldControlModule control;
  KtScriptSystemModule scripts;
  KtScriptEnvironmentModule environment;
  bool ownsConsole = false;
};

TEST_F(ScriptEnvironment, EngineLoadsAndUnloadsGlobalBundlesThroughWorldControl) {
  ASSERT_EQ(run("engine:loadBundle('ui_core')"), 0);
  EXPECT_EQ(loader.count("load"), 1u);
  ASSERT_EQ(run("loaded = tostring(engine:isBundleLoaded('ui_core'))"), 0);
  EXPECT_EQ(text("loaded"), "false") << "no storage system here to ask";
  // Lets the requested load complete before the bundle is unloaded.
  frame();
  ASSERT_EQ(run("engine:unloadBundle('ui_core')"), 0);
  EXPECT_EQ(loader.count("unload"), 1u);
  struct Case {
    const char* text;
    const char* logged;
  };
  // The first call uses a dot and passes a plain table as self, which has to be refused by type
  // before the bundle name is used.
  const Case cases[] = {{"engine.loadBundle({}, 'x')", "ScriptEnvModule expected"},
                        {"engine:loadBundle()", "string expected"},
                        {"engine.colour = 1", "Property not found: colour"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    EXPECT_EQ(run(c.text), KtErr::kCannotRun);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

TEST_F(ScriptEnvironment, TrackedGroupCallbacksRunOnceInListOrderAlsoForUnknownGroups) {
  ASSERT_EQ(run("order = '' __world:loadAssetGroup('ui', function() order = order .. 'ui ' end) "
                "__world:loadAssetGroup('nothing', function() order = order .. 'nothing ' end) "
                "__world:loadAssetGroup('track')"),
            0);
  // Three groups were requested, but the one without a callback has nothing to report and is not
  // tracked, which leaves 2. The unknown group counts and has its callback called like the other.
  EXPECT_EQ(control.getTrackedCount(), 2u);
  frame();
  frame();
  EXPECT_EQ(text("order"), "ui nothing ");
  EXPECT_EQ(control.getTrackedCount(), 0u);
  frame();
  EXPECT_EQ(text("order"), "ui nothing ") << "each callback runs once";
  // Unloading reports through a callback in the same way; order still holds the earlier text, so
  // the new word is appended to it.
  ASSERT_EQ(run("__world:unloadAssetGroup('ui', function() order = order .. 'gone' end)"), 0);
  frame();
  frame();
  EXPECT_EQ(text("order"), "ui nothing gone");
}

TEST_F(ScriptEnvironment, AFailingGroupCallbackIsReportedUnderItsNameAndTheRestRun) {
  // The failing callback stands first in the list, so the word from the second shows that the
  // error did not end the round. Both entries are gone afterwards; a failed callback is not tried
  // again.
  ASSERT_EQ(run("order = '' __world:loadAssetGroup('ui', function() error('no ui') end) "
                "__world:loadAssetGroup('nothing', function() order = order .. 'nothing' end)"),
            0);
  frame();
  frame();
  EXPECT_TRUE(log.contains("script: asset group loaded callback: ")) << log.text();
  EXPECT_TRUE(log.contains("no ui")) << log.text();
  EXPECT_EQ(text("order"), "nothing");
  EXPECT_EQ(control.getTrackedCount(), 0u);
}

TEST_F(ScriptEnvironment, WorldRefusesFieldsAndTooFewArguments) {
  struct Case {
    const char* text;
    const char* logged;
  };
  // With a dot, __world is passed by hand and is the only argument. The "2 or 3" in the messages
  // counts this self, then the group name and an optional callback.
  const Case cases[] = {{"__world.level = 2", "Property not found: level"},
                        {"__world.loadAssetGroup(__world)", "Too few args to loadAssetGroup. Expecting 2 or 3."},
                        {"__world.unloadAssetGroup(__world)", "Too few args to unloadAssetGroup. Expecting 2 or 3."},
                        {"__world.startGame({}, 'w')", "StreamingSystem expected"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    EXPECT_EQ(run(c.text), KtErr::kCannotRun);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
  // Reading an unknown field gives nil without an error; only assigning to one raises.
  ASSERT_EQ(run("unknown = tostring(__world.nothing)"), 0);
  EXPECT_EQ(text("unknown"), "nil");
}

TEST_F(ScriptEnvironment, ObjectFunctionsRaiseTheirErrorsAndFindAnObjectsNamespace) {
  lua_State* state = scripts.getScriptContext()->getState();
  KtWorldObjectHandle handle = make("Kart_07", 7);
  ASSERT_NE(handle, nullptr);
  // An object's namespace is the global table that bears its name, so the handle of Kart_07 has to
  // lead to this table.
  ASSERT_EQ(run("Kart_07 = { laps = 4 }"), 0);
  lua_pushlightuserdata(state, handle);
  lua_setglobal(state, "handle");
  ASSERT_EQ(run("laps = __world:getObjectNamespace(handle).laps"), 0);
  EXPECT_EQ(text("laps"), "4");
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"__world:spawnObject('Kart', 1, 2, 3)", "Failed to spawn world object."},  // no object control here
      {"__world:spawnObject('Kart', 1, 2)", "number expected"},
      {"__world:destroyObject('x')", "userdata expected, got string"},
      {"Kart_07 = nil __world:getObjectNamespace(handle)", "Failed to get world object from handle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    EXPECT_EQ(run(c.text), KtErr::kCannotRun);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

TEST_F(ScriptEnvironment, AHandleOfAnObjectThatIsGoneOrOfNoObjectIsRefusedUnread) {
  lua_State* state = scripts.getScriptContext()->getState();
  KtWorldObjectHandle handle = make("Kart_08", 8);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(run("Kart_08 = { laps = 2 }"), 0);
  lua_pushlightuserdata(state, handle);
  lua_setglobal(state, "gone");
  // The address of a plain int, which belongs to no world object. It has to be refused by
  // comparing the pointer, as reading through it would treat foreign memory as an object.
  static int notAnObject = 0;
  lua_pushlightuserdata(state, &notAnObject);
  lua_setglobal(state, "bogus");
  // Lua keeps the old pointer in gone, and the table Kart_08 still exists, so the refusals below
  // come from the handle and not from a missing namespace.
  ASSERT_EQ(module.destroyWithDefinition(handle), 0);
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {{"__world:getObjectNamespace(gone)", "Failed to get world object from handle."},
               {"__world:getObjectNamespace(bogus)", "Failed to get world object from handle."},
               {"__world:destroyObject(gone)", "Failed to destroy world object."},
               {"__world:destroyObject(bogus)", "Failed to destroy world object."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    EXPECT_EQ(run(c.text), KtErr::kCannotRun);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

TEST_F(ScriptEnvironment, BundleControlComponentsLoadIntoTheManualSet) {
  // The fixture started the environment without definitions; it is started again with them so that
  // the component's factory can be found there.
  ASSERT_EQ(environment.shutdown(), 0);
  ASSERT_EQ(environment.initialiseWith(nullptr, &scripts, &control, builder.getDefinitions()), 0);
  KtGameComponentFactory* factory = builder.getDefinitions()->findComponentFactory(
      KtBundleControlComponent::s_typeInfo.shortName);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->owner, control.getObjectBuilderPool());
  auto* component = static_cast<KtBundleControlComponent*>(factory->createComponent());
  ASSERT_NE(component, nullptr);
  // A request made for the script set is filed under the manual bundles, and the global set stays
  // empty.
  ASSERT_EQ(component->request(KtBundleControlComponent::kScriptSet, "scripted"), 0);
  EXPECT_EQ(control.getManualBundles()->getNameCount(), 1u) << "the world waits for it and saves it";
  EXPECT_EQ(control.getGlobalBundles()->getNameCount(), 0u);
  // Returned to the pool that the factory names as its owner. Destroying the component also
  // withdraws its request, so the manual set drops back to 0.
  ktPoolDelete(factory->owner, component);
  EXPECT_EQ(control.getManualBundles()->getNameCount(), 0u);
}

TEST_F(ScriptEnvironment, BundleControlHoldsOneReferenceAndRefusesWhatItNeverLoaded) {
  // Both components work on the same global set, so the test can tell what one of them holds from
  // what the set holds.
  KtBundleControlComponent first(&heap(), control.getGlobalBundles(), scripts.getScriptContext());
  KtBundleControlComponent second(&heap(), control.getGlobalBundles(), scripts.getScriptContext());
  lua_State* state = scripts.getScriptContext()->getState();
  // Lua receives a pointer to an object on this function's stack, so scripts may use first and
  // second only while this test runs.
  KtScriptBinding::pushObject(state, KtBundleControlComponent::kClassName, &first);
  lua_setglobal(state, "first");
  KtScriptBinding::pushObject(state, KtBundleControlComponent::kClassName, &second);
  lua_setglobal(state, "second");
  log.clear();
  // The second call is refused with the code 37 in the log, but it raises no script error, so the
  // chunk still answers 0 and the loader sees one load.
  ASSERT_EQ(run("first:loadBundle('ui_core') first:loadBundle('ui_core')"), 0);
  EXPECT_EQ(loader.count("load"), 1u) << "one reference";
  EXPECT_TRUE(log.contains(", 37)")) << log.text();
  log.clear();
  // The bundle is loaded, but through first. second holds no reference to it, so it is refused
  // with code 2 and the loader gets no unload.
  ASSERT_EQ(run("second:unloadBundle('ui_core')"), 0);
  EXPECT_TRUE(log.contains("nothing was loaded through global")) << log.text();
  EXPECT_TRUE(log.contains(", 2)")) << log.text();
  EXPECT_EQ(loader.count("unload"), 0u);
  frame();
  // One unload is enough after two load calls, because the second of them added no reference.
  ASSERT_EQ(run("first:unloadBundle('ui_core')"), 0);
  EXPECT_EQ(loader.count("unload"), 1u);
}

} // namespace

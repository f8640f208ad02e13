// The input classes in scripts: "__input" reading contexts, "ActionID" names and their
// collection, argument errors before anything is made, component.Input of an object's script
// and the component's methods.
#include "input_module_fixture.h"

#include "logic/input/kt_input_script_bindings.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {
// Drives the input module from Lua: each test starts the module with a script context, runs script
// text through it, and reads the results back as globals or as the error text. Input travels from
// the scripted pad's values through a connect and a frame into the player contexts, which the
// scripts query through "__input" or a component. Block counts on the fixture's pool show whether
// a call left memory behind. The module has to be started before any script uses "__input", and
// shut down before the Lua state is destroyed.
class ScriptedObject : public KtGameComponentHierarchy {
  KT_DECLARE_TYPE()
};
KT_DEFINE_TYPE(ScriptedObject, "ScriptedObject", &KtGameComponentHierarchy::s_typeInfo);

class InputScripts : public InputModuleTest {
public:
  InputScripts() : scriptHeap(4 * 1024 * 1024), contexts(&scriptHeap.heap) {
    context = KtScriptContext::create(contexts, 1, nullptr);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(context->open(), 0);
    state = context->getState();
  }
  // The body runs before the members and the base class are destroyed, so the module still meets a
  // live state. The result is dropped because a test may have shut the module down already.
  ~InputScripts() override {
    (void)module.shutdown();  // before the state goes
    KtScriptContext::destroyAll(contexts);
  }
  // Configuration has to be set before this call, since the module is initialised here. An ASSERT
  // that fails in here leaves only this helper, and the test body goes on.
  void startWithScripts() {
    KtInputModuleSetup s = setup();
    s.scripts = context;
    ASSERT_EQ(module.initialiseWith(s), 0);
    ASSERT_EQ(loadMaps(*module.getInputSystem(), padMap()), 0);
    pad = ktPoolNew<ScriptedLibrary>(&pool.heap, "lib_padios", "pad_ios");
    ASSERT_EQ(module.getInputSystem()->getDevices().addLibrary(pad), 0);
  }
  // Runs text; the error text when it fails, else "".
  std::string run(const std::string& text) {
    // The || keeps lua_pcall from running when the text did not compile. Either failure leaves
    // exactly one message on the stack, so one pop balances it; the message is copied first,
    // because Lua may collect it once it is popped.
    if (luaL_loadstring(state, text.c_str()) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
      std::string error = lua_tostring(state, -1);
      lua_pop(state, 1);
      return error;
    }
    return "";
  }
  // lua_tonumber gives 0 for nil and for booleans, so scripts turn a boolean into 1 or 0 before
  // storing it.
  double number(const char* global) {
    lua_getglobal(state, global);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  // Counts blocks on the fixture's pool, not on scriptHeap, which is the heap the contexts are
  // given.
  uint32_t liveBlocks() {
    KtPoolStatistics statistics;
    EXPECT_EQ(pool.heap.getStatistics(&statistics), 0);
    return statistics.liveCount;
  }

  // buffer stands before heap because members are built in declaration order and heap is given
  // buffer's memory.
  struct ScriptPool {
    explicit ScriptPool(uint32_t size) : buffer(size), heap(buffer.data(), size, KtPoolParams("VYR_SCRIPTING")) {}
    std::vector<uint8_t> buffer;
    KtMemoryHeap heap;
  } scriptHeap;
  // Declared after scriptHeap, so it is built on a finished heap and destroyed before that heap.
  KtScriptContextList contexts;
  KtScriptContext* context = nullptr;
  lua_State* state = nullptr;
};

// The pad reads 1.0 throughout; only the id's name and the player number change. Without a name
// the id gives 0, as "Accelerate" it gives 1 for -1, and the same id gives 0 for player 0.
TEST_F(InputScripts, TheDefaultContextAndNamedActionsReadThroughInput) {
  set("Input.useDefaultDeviceAssignment", "false");
  startWithScripts();
  pad->values["x_a"] = 1.0f;
  pad->connect(0);
  frame();
  ASSERT_EQ(run("id = ActionID.new()\n"
                "before = __input:getActionValue(-1, id)\n"
                "__input:setActionString(id, 'Accelerate')\n"
                "after = __input:getActionValue(-1, id)\n"
                "other = __input:getActionValue(0, id)\n"),
            "");
  EXPECT_EQ(number("before"), 0.0) << "a new ActionID names nothing";
  EXPECT_EQ(number("after"), 1.0) << "-1 reads the default context";
  EXPECT_EQ(number("other"), 0.0) << "player 0's context has no pad";
}

// run reports only raised errors, so the component's player pointer is what shows that an
// assignment took effect.
TEST_F(InputScripts, ModuleMethodsAssignAndUnassign) {
  startWithScripts();
  KtInputComponent* kart = makeComponent("kart", 1);
  ASSERT_EQ(run("__input:assignInput(1, 'kart', 'Preset1', 0)"), "");
  EXPECT_EQ(kart->getPlayer(), player(1));
  ASSERT_EQ(run("__input:unAssignInput(1, 'kart')"), "");
  EXPECT_EQ(kart->getPlayer(), nullptr);
  ASSERT_EQ(run("__input:assignInput(0, 'nobody', 'Preset1', 0)"), "") << "a failed assignment is not a script error";
}

TEST_F(InputScripts, WrongArgumentsRaiseBeforeAnythingIsMade) {
  startWithScripts();
  makeComponent("kart", 1);
  // The id is made before the loop, so its own memory is in every "before" count.
  ASSERT_EQ(run("id = ActionID.new()"), "");
  struct Case {
    const char* call;
    const char* error;
  };
  // The errors are matched as parts of the message. In a colon call Lua leaves the object out of
  // its numbering, so the missing fourth value of assignInput is reported as #4. The last two rows
  // pass a wrong object as self: an ActionID for the module, then the module for a component.
  const Case cases[] = {
      {"__input:getActionValue(-1, 5)", "ActionID expected, got number"},
      {"__input:getActionValue(-1, {})", "ActionID expected"},
      {"__input:getActionValue('x', id)", "number expected"},
      {"__input:setActionString(7, 'Accelerate')", "ActionID expected"},
      {"__input:setActionString(id)", "string expected"},
      {"__input:assignInput(0, 'kart', 'Preset1')", "bad argument #4"},
      {"__input:assignInput(0, 'kart', nil, 0)", "string expected"},
      {"__input:unAssignInput('kart')", "number expected"},
      {"__input.getActionValue(id, -1, id)", "InputModule expected"},
      {"Input.getActionValue(__input, id)", "Input expected"},
  };
  for (const Case& c : cases) {
    const uint32_t before = liveBlocks();
    const std::string error = run(c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    // A Lua error can leave a C function by longjmp, without running destructors, so a block made
    // before the argument check would stay in this count.
    EXPECT_EQ(liveBlocks(), before) << c.call;
  }
  EXPECT_EQ(module.getComponentCount(), 1u);
}

TEST_F(InputScripts, ACollectedActionIdFreesItsNameOnce) {
  startWithScripts();
  // A full collection first, so that garbage from the start does not shrink the count during the
  // test.
  lua_gc(state, LUA_GCCOLLECT, 0);
  const uint32_t before = liveBlocks();
  ASSERT_EQ(run("ids = {}\nfor i = 1, 20 do ids[i] = ActionID.new(); __input:setActionString(ids[i], 'A' .. i) end"), "");
  EXPECT_EQ(liveBlocks(), before + 20);
  // Twenty named ids hold twenty blocks. Finalising the first one twice by hand gives back one
  // block, not two, and naming it again takes none, which leaves 20 - 1 = 19. The collector later
  // finalises that same id once more.
  ASSERT_EQ(run("gc = getmetatable(ids[1]).__gc\ngc(ids[1])\ngc(ids[1])\n"
                "__input:setActionString(ids[1], 'Again')\n"
                "v = __input:getActionValue(-1, ids[1])"),
            "")
      << "a freed ActionID reads as the empty name";
  EXPECT_EQ(number("v"), 0.0);
  EXPECT_EQ(liveBlocks(), before + 19);
  ASSERT_EQ(run("ids = nil\ngc = nil"), "");
  lua_gc(state, LUA_GCCOLLECT, 0);
  EXPECT_EQ(liveBlocks(), before) << "the pool is back after a full collection";
}

TEST_F(InputScripts, TheComponentReadsItsPlayersActions) {
  startWithScripts();
  KtInputComponent* kart = makeComponent("kart", 1);
  KtScriptBinding::pushObject(state, KtInputScriptBindings::kComponentClass, kart);
  lua_setglobal(state, "kart");
  pad->values["x_a"] = 1.0f;
  pad->connect(0);
  frame();
  // Each run makes a new id, so nothing is carried over from the previous read.
  const char* read = "id = ActionID.new()\n__input:setActionString(id, 'Accelerate')\n"
                     "value = kart:getActionValue(id)\npressed = kart:getActionPressed(id) and 1 or 0\n";
  ASSERT_EQ(run(read), "");
  EXPECT_EQ(number("value"), 0.0) << "without a player";
  ASSERT_EQ(module.assignInput(0, "kart", nullptr, 0), 0);
  // No frame runs between the assignment and this read: the component sees its player's current
  // state at once, including the press from the last frame.
  ASSERT_EQ(run(read), "");
  EXPECT_EQ(number("value"), 1.0);
  EXPECT_EQ(number("pressed"), 1.0) << "pressed in the frame it went down";
  frame();
  ASSERT_EQ(run(read), "");
  EXPECT_EQ(number("pressed"), 0.0);
  ASSERT_EQ(module.unAssignInput(0, "kart"), 0);
  ASSERT_EQ(run(read), "");
  EXPECT_EQ(number("value"), 0.0) << "after unassigning";
  // Drops the script's reference while the component still exists.
  lua_pushnil(state);
  lua_setglobal(state, "kart");
}

TEST_F(InputScripts, AnObjectsScriptReachesItsInputComponent) {
  startWithScripts();
  ScriptedObject object;
  KtScriptComponent script(context, KtScriptActivationCallback{});
  script.parent = &object;
  KtComponentInitContext ctx(&pool.heap);
  ASSERT_EQ(ctx.setName("kart"), 0);
  KtComponentAssetResolver resolver(nullptr);
  KtCaptureLog log;
  // The initialise call is expected to fail, yet the object's environment is usable afterwards;
  // the script below reaches it as "kart".
  ASSERT_EQ(script.initialise(ctx, resolver), KtErr::kBadNumber) << "no script asset: an empty environment";
  KtGameComponent* children[2] = {&script, nullptr};
  object.children = children;
  object.childCount = 1;
  KtInputComponent* kart = makeComponent("kart", 1, &object);
  ASSERT_EQ(module.assignInput(0, "kart", nullptr, 0), 0);
  ASSERT_EQ(run("input = kart.component.Input\n"
                "id = ActionID.new()\n__input:setActionString(id, 'Accelerate')\n"
                "value = input:getActionValue(id)\n"),
            "");
  lua_getglobal(state, "input");
  // The script got the very component made above, not a copy of it.
  EXPECT_EQ(KtScriptBinding::checkObject(state, -1, KtInputScriptBindings::kComponentClass), kart);
  lua_pop(state, 1);
  EXPECT_EQ(number("value"), 0.0);
  ASSERT_EQ(run("input = nil"), "");
  // Locals are destroyed in reverse order, so script and the children array are gone before
  // object. A count of 0 keeps its list from naming them.
  object.childCount = 0;
  (void)context->clearGlobal("kart");
}

TEST_F(InputScripts, AfterShutdownInputRaisesInsteadOfReachingTheModule) {
  startWithScripts();
  // keep is a second reference to the same object, so clearing the global "__input" does not take
  // it away; the call itself has to notice the shutdown.
  ASSERT_EQ(run("keep = __input\nid = ActionID.new()"), "");
  ASSERT_EQ(module.shutdown(), 0);
  lua_getglobal(state, "__input");
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_pop(state, 1);
  EXPECT_NE(run("keep:getActionValue(-1, id)").find("shut down"), std::string::npos);
}
} // namespace

// The boot script over the sample module map: run once through the script system's context in
// its own namespace, its coroutines stepped by the frame, its failures returned.
#include "game_test_world.h"

#include "base/module/kt_boot_script_module.h"
#include "base/module/kt_find_module.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_system_module.h"
#include "support/kt_capture_log.h"

extern "C" {
#include <lua.h>
}

namespace {

// Runs a boot script inside a started game world and checks its effects through the Lua state. The
// fixture finds the boot and script modules, then resolves and initialises the boot module by
// hand. Each test gives it a text with setScript and runs it with activate, which uses the text
// up. The script's globals stay in the __boot_script namespace until shutdown, and its coroutines
// move only when step passes frame time to the script module.
class BootScriptRun : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_EQ(world.start(), 0);
    ASSERT_EQ(world.startFlow(), 0);
    boot = ktFindModule<KtBootScriptModule>(&world.system, "BootScript");
    script = ktFindModule<KtScriptSystemModule>(&world.system, "ScriptSystem");
    ASSERT_NE(boot, nullptr);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(boot->resolveModules(&world.system), 0);
    ASSERT_EQ(boot->initialise(), 0) << "the copy comes from VYR_SCRIPTING";
  }
  void step(double seconds) {
    KtFrameTime time;
    // The script module gets this delta directly, so sleeps pass without any real waiting.
    time.realDelta = seconds;
    ASSERT_EQ(script->updateStep(time), 0);
  }

  GameTestWorld world;
  KtBootScriptModule* boot = nullptr;
  KtScriptSystemModule* script = nullptr;
};

TEST_F(BootScriptRun, RunsOnceInItsNamespaceAndItsCoroutinesSleepByTheFrameClock) {
  // The counter shows how often the text ran, and the coroutine asks for 0.5 seconds. Two steps of
  // 0.25 reach that exactly, since both numbers are exact in binary.
  ASSERT_EQ(boot->setScript("runs = (runs or 0) + 1 coro.create(function() coro.yieldAndSleep(0.5) "
                            "trace('boot woke') end)"),
            0);
  KtCaptureLog log;
  EXPECT_EQ(boot->activate(), 0);
  // With the text gone, a second activate succeeds and does nothing, so runs stays at 1.
  EXPECT_EQ(boot->activate(), 0);
  EXPECT_EQ(boot->getScript(), nullptr) << "the copy is freed after its run";
  KtScriptContext* context = script->getScriptContext();
  ASSERT_EQ(context->getPathValue("__boot_script", "runs"), 0);
  EXPECT_EQ(lua_tonumber(context->getState(), -1), 1);
  // The lookup leaves its value on the Lua stack, and the caller has to pop it. The tests do so
  // after a failed lookup as well.
  lua_pop(context->getState(), 1);
  step(0.25);
  EXPECT_FALSE(log.contains("boot woke"));
  step(0.25);
  EXPECT_TRUE(log.contains("boot woke")) << log.text();
  EXPECT_EQ(boot->shutdown(), 0);
  EXPECT_EQ(context->getPathValue("__boot_script", "runs"), KtErr::kMissingObject) << "the namespace is gone";
  lua_pop(context->getState(), 1);
}

TEST_F(BootScriptRun, AnEmptyTextIsNeverRun) {
  ASSERT_EQ(boot->setScript(""), 0);
  EXPECT_EQ(boot->getLength(), 0u);
  EXPECT_EQ(boot->activate(), 0);
  KtScriptContext* context = script->getScriptContext();
  EXPECT_EQ(context->getPathValue("__boot_script", "runs"), KtErr::kMissingObject) << "no namespace was made";
  lua_pop(context->getState(), 1);
}

TEST_F(BootScriptRun, FailuresAreReturnedAndTheCopyIsFreedAllTheSame) {
  struct Case {
    const char* text;
    KtErrorCode code;
  };
  // The first text does not compile and the second compiles but raises an error when run, so the
  // two stages are told apart by their codes.
  const Case cases[] = {{"this is not lua", KtErr::kMissingObject}, {"error('at boot')", KtErr::kCannotRun}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtCaptureLog log;
    ASSERT_EQ(boot->setScript(c.text), 0);
    EXPECT_EQ(boot->activate(), c.code);
    EXPECT_EQ(boot->getScript(), nullptr);
    EXPECT_TRUE(log.contains("the boot script failed")) << log.text();
    EXPECT_EQ(boot->activate(), 0) << "nothing is left to run";
  }
}

} // namespace

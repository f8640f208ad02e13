// The "coro" library and the scheduler: starts, yields, sleeps by the clock, failures that
// stop one update only, and the refusals.
#include "script_fixture.h"

namespace {

TEST_F(ScriptTest, AnEmptyCoroutineReturnsNothingAndIsGoneAfterTheNextUpdate) {
  // select('#') counts the returned values, so it tells no value at all from a single nil.
  ASSERT_EQ(run("n = select('#', coro.create(function() end))"), 0);
  EXPECT_EQ(number("n"), 0);
  ASSERT_EQ(context->getCoroutineCount(), 1u);
  // The function ran to its end inside create, but its record stays listed until the next update
  // removes it.
  EXPECT_EQ(context->getCoroutine(0).state, KtScriptContext::kFinished);
  EXPECT_EQ(context->update(16), 0);
  EXPECT_EQ(context->getCoroutineCount(), 0u);
}

TEST_F(ScriptTest, CreateReturnsTheValuesOfTheFirstYieldAndPassesItsArguments) {
  // The body runs at once, up to its first yield: r is 2 + 3 = 5, and the yielded values become
  // the results of create.
  ASSERT_EQ(run("a, b = coro.create(function(x, y) local r = x + y coroutine.yield(r, 'v') end, 2, 3)"), 0);
  EXPECT_EQ(number("a"), 5);
  EXPECT_EQ(text("b"), "v");
}

TEST_F(ScriptTest, SleepResumesAtTheFirstUpdateItsTimeHasCome) {
  // With the clock at 0, half a second gives a wake time of 500 ms. An update to 499 is too early;
  // one more millisecond reaches 500, which is enough.
  ASSERT_EQ(run("steps = 0 coro.create(function() steps = 1 coro.yieldAndSleep(0.5) steps = 2 "
                "coro.yieldAndSleep(0.0004) steps = 3 end)"),
            0);
  EXPECT_EQ(context->getCoroutine(0).state, KtScriptContext::kSleeping);
  EXPECT_EQ(context->getCoroutine(0).wakeTime, 500u);
  ASSERT_EQ(context->update(499), 0);
  EXPECT_EQ(number("steps"), 1);
  ASSERT_EQ(context->update(1), 0);
  EXPECT_EQ(number("steps"), 2) << "500 ms on";
  // 0.4 ms is cut to 0, so the wake time equals the present clock. The coroutine still gives up
  // its turn and goes on at the next update, even one of 0 ms.
  EXPECT_EQ(context->getCoroutine(0).wakeTime, 500u) << "0.0004 s sleeps 0 ms";
  ASSERT_EQ(context->update(0), 0);
  EXPECT_EQ(number("steps"), 3);
  EXPECT_EQ(context->getCoroutineCount(), 0u);
}

TEST_F(ScriptTest, YieldResumesEveryUpdateWithAliveSetAndYieldUntilWaitsForItsTest) {
  ASSERT_EQ(run("count = 0 ready = false coro.create(function() while true do coro.yield() count = count + 1 "
                "alive = ALIVE end end) coro.create(function() coro.yieldUntil(function() return ready end) "
                "done = true end)"),
            0);
  // create already ran the loop up to its first yield with count at 0, so three updates add
  // exactly three.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(context->update(16), 0);
  EXPECT_EQ(number("count"), 3);
  lua_getglobal(state, "alive");
  EXPECT_TRUE(lua_toboolean(state, -1));
  lua_pop(state, 1);
  EXPECT_TRUE(isNil("done"));
  // The waiting coroutine asks its test function again at an update, so done is not set until the
  // update after this change.
  ASSERT_EQ(run("ready = true"), 0);
  ASSERT_EQ(context->update(16), 0);
  lua_getglobal(state, "done");
  EXPECT_TRUE(lua_toboolean(state, -1));
  lua_pop(state, 1);
}

TEST_F(ScriptTest, AFailingCoroutineStopsTheOthersForThatUpdateOnly) {
  // The first update brings a and b to 1. In the second, a reaches 2 and raises before b has its
  // turn, so b gets to 2 only in the third.
  ASSERT_EQ(run("a = 0 b = 0 coro.create(function() while true do coro.yield() a = a + 1 if a == 2 then "
                "error('bad step') end end end) coro.create(function() while true do coro.yield() b = b + 1 end "
                "end)"),
            0);
  ASSERT_EQ(context->update(16), 0);
  EXPECT_EQ(number("b"), 1);
  KtCaptureLog log;
  EXPECT_EQ(context->update(16), KtErr::kCannotRun);
  EXPECT_TRUE(log.contains("bad step")) << log.text();
  EXPECT_EQ(number("b"), 1) << "the later coroutine waits";
  EXPECT_EQ(context->getCoroutine(0).state, KtScriptContext::kFailed);
  ASSERT_EQ(context->update(16), 0);
  EXPECT_EQ(number("a"), 2) << "the failed one is never resumed again";
  EXPECT_EQ(number("b"), 2);
  EXPECT_EQ(context->getCoroutineCount(), 2u) << "a failed coroutine stays listed";
}

TEST_F(ScriptTest, ACoroutineStartedFromAnotherKeepsTheStartersState) {
  ASSERT_EQ(run("coro.create(function() coro.create(function() coro.yieldAndSleep(2) inner = true end) "
                "coro.yieldAndSleep(1) outer = true end)"),
            0);
  // The outer coroutine is listed first although the inner one yields earlier, so a record is
  // added before its function starts to run.
  ASSERT_EQ(context->getCoroutineCount(), 2u);
  EXPECT_EQ(context->getCoroutine(0).wakeTime, 1000u);
  EXPECT_EQ(context->getCoroutine(1).wakeTime, 2000u);
  ASSERT_EQ(context->update(1000), 0);
  EXPECT_FALSE(isNil("outer"));
  EXPECT_TRUE(isNil("inner"));
  ASSERT_EQ(context->update(1000), 0);
  EXPECT_FALSE(isNil("inner"));
}

TEST_F(ScriptTest, RefusalsRaiseTheirErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // print is a C function and is refused like a number. The last case also runs outside a
  // coroutine, yet it reports the argument, so the argument is checked before the place of the
  // call.
  const Case cases[] = {
      {"coro.yieldAndSleep(0.5)", "Trying to yield when not in a coroutine"},
      {"coro.yield()", "Trying to yield when not in a coroutine"},
      {"coro.create(print)", "createCoroutine expects Lua function as 1st arg"},
      {"coro.create(5)", "createCoroutine expects Lua function as 1st arg"},
      {"coro.yieldAndSleep('soon')", "number expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtCaptureLog log;
    EXPECT_NE(run(c.text), 0);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
}

TEST_F(ScriptTest, AStartThatFailsIsReportedAndLeavesAFailedRecord) {
  KtCaptureLog log;
  // An error during the start goes to the log and is not raised in the script that called create:
  // the chunk succeeds and gets no values.
  ASSERT_EQ(run("n = select('#', coro.create(function() error('at once') end))"), 0);
  EXPECT_EQ(number("n"), 0);
  EXPECT_TRUE(log.contains("Error starting coroutine (Runtime error)")) << log.text();
  EXPECT_EQ(context->getCoroutine(0).state, KtScriptContext::kFailed);
  EXPECT_EQ(context->update(16), 0) << "never resumed";
}

TEST_F(ScriptTest, AFullCoroutineListRefusesTheStartWithTwelve) {
  context->setCoroutineLimit(2);
  KtCaptureLog log;
  // The first two coroutines yield and so keep their places. The third is refused before its
  // function runs, so started stays 2, and the chunk itself goes on without an error.
  ASSERT_EQ(run("started = 0 for i = 1, 3 do coro.create(function() started = started + 1 coro.yield() end) end"),
            0);
  EXPECT_EQ(number("started"), 2);
  EXPECT_EQ(context->getCoroutineCount(), 2u);
  EXPECT_TRUE(log.contains("coroutine list is full")) << log.text();
}

} // namespace

// The script context: prelude, chunks and environments, name paths, calls, refused binary
// chunks, and a state whose every allocation fails in turn.
#include "script_fixture.h"

#include "support/kt_failing_pool.h"

namespace {

TEST_F(ScriptTest, ThePreludeSetsItsGlobalsAndLeavesTheStringLibraryClosed) {
  // The last term, string == nil, fixes that scripts get no string library; trace has to format
  // without it.
  EXPECT_EQ(run("ok = type(__TB) == 'function' and type(__NSMT.__index) == 'function' and type(coro.create) == "
                "'function' and type(coro.yieldUntil) == 'function' and type(trace) == 'function' and "
                "type(table.insert) == 'function' and string == nil"),
            0);
  lua_getglobal(state, "ok");
  EXPECT_TRUE(lua_toboolean(state, -1));
  lua_pop(state, 1);
  // The context pointer is stored as userdata in the global __state, and fromState() must lead
  // back to the same object.
  lua_getglobal(state, "__state");
  EXPECT_EQ(lua_touserdata(state, -1), context);
  lua_pop(state, 1);
  EXPECT_EQ(KtScriptContext::fromState(state), context);
  EXPECT_EQ(context->getId(), 7u);
}

TEST_F(ScriptTest, ChunksAnswerTheirCodesAndLogTheError) {
  struct Case {
    const char* text;
    KtErrorCode code;
    const char* logged;
  };
  // A chunk that does not load, for bad syntax or for being binary, gives kMissingObject; one that
  // loads and then raises gives kCannotRun.
  const Case cases[] = {
      {"x = 1", 0, nullptr},
      {"x = = 1", KtErr::kMissingObject, "does not load"},
      {"error('boom')", KtErr::kCannotRun, "boom"},
      {"\x1bLua\x51\x00", KtErr::kMissingObject, "binary chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtCaptureLog log;
    // strlen stops at the zero byte inside the binary chunk and counts 5, so 2 is added to pass
    // all 7 bytes of the literal, its terminator included.
    EXPECT_EQ(context->runChunk(c.text, std::strlen(c.text) + (c.text[0] == '\x1b' ? 2 : 0), "case"), c.code);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
    // Success and failure alike must leave the stack empty, so no error message may stay behind on
    // it.
    EXPECT_EQ(lua_gettop(state), 0);
  }
}

TEST_F(ScriptTest, AnEnvironmentKeepsItsDefinitionsAndReadsTheGlobalsThrough) {
  ASSERT_EQ(run("shared = 5"), 0);
  // shared is read from the globals as 5, while the assignment of 6 goes into the environment;
  // update() later finds local_value there, although no such global exists.
  const std::string chunk = "local_value = shared + 1\nfunction update() return local_value end";
  ASSERT_EQ(context->runChunkInEnvironment(chunk.data(), chunk.size(), "object_1"), 0);
  EXPECT_TRUE(isNil("local_value")) << "definitions stay in the environment";
  EXPECT_EQ(context->getPathValue("object_1", "local_value"), 0);
  EXPECT_EQ(lua_tonumber(state, -1), 6);
  lua_pop(state, 1);
  ASSERT_EQ(context->callTableFunction("object_1", "update", 0, 1), 0);
  EXPECT_EQ(lua_tonumber(state, -1), 6);
  lua_pop(state, 1);
  // A missing function in an existing table counts as success, which lets objects define only the
  // callbacks they need. A missing table, as in the next call, is an error.
  EXPECT_EQ(context->callTableFunction("object_1", "missing", 0, 0), 0) << "no such function is fine";
  EXPECT_EQ(context->callTableFunction("object_2", "update", 0, 0), KtErr::kMissingObject);
  const std::string failing = "error('in env')";
  EXPECT_EQ(context->runChunkInEnvironment(failing.data(), failing.size(), "object_3"), KtErr::kCannotRun);
  EXPECT_EQ(lua_gettop(state), 0);
  EXPECT_EQ(context->clearGlobal("object_1"), 0);
  EXPECT_TRUE(isNil("object_1"));
}

TEST_F(ScriptTest, NamePathsWalkNestedTablesAndStoreValues) {
  ASSERT_EQ(run("a = { b = { c = 3 } }"), 0);
  const char* path[] = {"a", "b", "c", nullptr};
  ASSERT_EQ(context->walkPath(path), 0);
  EXPECT_EQ(lua_tonumber(state, -1), 3);
  lua_pop(state, 1);
  // The walk stops at "x", which is nil, with "c" still to come. The caller has to pop the nil
  // that is left on top.
  const char* broken[] = {"a", "x", "c", nullptr};
  EXPECT_EQ(context->walkPath(broken), KtErr::kMissingObject);
  EXPECT_TRUE(lua_isnil(state, -1)) << "the nil is left on top";
  lua_pop(state, 1);
  const char* table[] = {"a", "b", nullptr};
  lua_pushnumber(state, 9);
  ASSERT_EQ(context->setPathValue(table, "d"), 0);
  lua_pushnumber(state, 1);
  // The pushed value is consumed on failure too: no pop follows for it, and the stack still has to
  // be empty at the end of the test.
  EXPECT_EQ(context->setPathValue(broken, "d"), KtErr::kMissingObject);
  // The table exists and only the key is missing, hence kNotFound and not kMissingObject; a nil is
  // pushed all the same.
  EXPECT_EQ(context->getPathValue("a", "nothing"), KtErr::kNotFound);
  lua_pop(state, 1);
  ASSERT_EQ(run("d = a.b.d"), 0);
  EXPECT_EQ(number("d"), 9);
  EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(ScriptTest, TraceFormatsInCWithoutTheStringLibrary) {
  KtCaptureLog log;
  EXPECT_EQ(run("trace('%s has %d laps at %.1f, %5.2f%%', 'desert', 3, 2.25, 1.5)"), 0);
  // 2.25 lies exactly halfway and rounds to the even digit, giving 2.2. The width of 5 pads 1.50
  // with one blank, which makes two spaces after the comma.
  EXPECT_TRUE(log.contains("desert has 3 laps at 2.2,  1.50%")) << log.text();
  EXPECT_EQ(run("trace('%d', 'x')"), KtErr::kCannotRun) << "a bad argument is the script's error";
}

// Every allocation of opening a state and running a chunk refused in turn: 12 (or 8 when the
// refusal reaches the error handler), never a crash, and nothing left behind.
TEST(ScriptContextMemory, EachFailingAllocationAnswersTwelveOrEight) {
  ScriptHeap pool;
  int64_t n = 0;
  // Each round refuses allocation n and starts again with a new pool. The loop ends at the first n
  // beyond the last allocation, where nothing was refused and the code has to be 0.
  for (;; ++n) {
    KtFailingPool failing(pool.heap, n);
    KtErrorCode code = 0;
    std::string lastLog;
    {
      KtCaptureLog log;
      // The list and the context made in it end with this inner block, so that the pool can be
      // checked for leftovers afterwards. The log goes too, hence the copy in lastLog.
      KtScriptContextList contexts(&failing);
      KtScriptContext* context = KtScriptContext::create(contexts, 0, nullptr);
      if (context == nullptr) code = KtErr::kNoMemory;
      if (code == 0) code = context->open();
      // Fifty new strings and a growing table make the chunk allocate as well, so refusals also
      // fall into running code and not just into open().
      const std::string text = "t = {} for i = 1, 50 do t[i] = tostring(i) end";
      if (code == 0) code = context->runChunk(text.data(), text.size(), "memory");
      lastLog = log.text();
    }
    EXPECT_TRUE(ktPoolIsEmpty(failing));
    if (!failing.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_TRUE(code == KtErr::kNoMemory || code == KtErr::kCannotRun) << "allocation " << n << ": " << code << " " << lastLog;
  }
  // Guards the loop itself: if it ended after a few rounds, too few allocations would have been
  // counted for the test to mean anything.
  EXPECT_GT(n, 20);
}

// The memory function over a counting pool, one row per Lua request.
TEST(ScriptContextMemory, TheMemoryFunctionKeepsLuasContract) {
  ScriptHeap heap;
  KtFailingPool pool(heap.heap);
  KtScriptContext context(0, &pool);
  struct Row {
    const char* what;
    uint32_t oldSize, newSize;
    bool failNext;
    bool answersNull, sameBlock;
    uint32_t liveAfter;
  };
  // A block of equal size moves and a smaller one stays where it is. When growth is refused the
  // answer is null, but the old block remains valid and still belongs to the caller.
  const Row rows[] = {
      {"same size moves the block", 16, 16, false, false, false, 1},
      {"growth copies the old bytes", 16, 64, false, false, false, 1},
      {"shrink keeps the block", 64, 16, false, false, true, 1},
      {"size 0 frees", 16, 0, false, true, false, 0},
      {"failed growth keeps the old block", 16, 64, true, true, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The count starts at 0, so 1 lets the first allocation below pass and refuses the one made
    // for the growth.
    pool.failAt(row.failNext ? 1 : KtFailingPool::kNever);  // the request after the first
    auto* block = static_cast<uint8_t*>(KtScriptContext::allocate(&context, nullptr, 0, row.oldSize));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.liveBlocks(), 1u) << "a first allocation frees nothing";
    for (uint32_t i = 0; i < row.oldSize; ++i) block[i] = uint8_t(i + 1);
    auto* out = static_cast<uint8_t*>(KtScriptContext::allocate(&context, block, row.oldSize, row.newSize));
    EXPECT_EQ(out == nullptr, row.answersNull);
    if (out != nullptr) {
      EXPECT_EQ(out == block, row.sameBlock);
    }
    // Picks the block that holds the data after the call: the new one if there is one, the old one
    // if growth failed, none if size 0 freed it.
    const uint8_t* kept = out != nullptr ? out : (row.newSize != 0 ? block : nullptr);
    const uint32_t common = row.oldSize < row.newSize ? row.oldSize : row.newSize;
    for (uint32_t i = 0; kept != nullptr && i < common; ++i) ASSERT_EQ(kept[i], uint8_t(i + 1)) << "byte " << i;
    EXPECT_EQ(pool.liveBlocks(), row.liveAfter);
    if (kept != nullptr) (void)KtScriptContext::allocate(&context, const_cast<uint8_t*>(kept), common, 0);
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
}

// raiseError() leaves through Lua's error mechanism and does not come back, so no return value is
// needed here.
int raiseFromBinding(lua_State* state) { KtScriptContext::raiseError(state, "kart 3 has no wheels"); }

TEST_F(ScriptTest, ABindingRaisesItsMessageAsAScriptError) {
  lua_register(state, "failingBinding", &raiseFromBinding);
  KtCaptureLog log;
  EXPECT_EQ(run("before = 1 failingBinding() after = 1"), KtErr::kCannotRun);
  EXPECT_TRUE(log.contains("kart 3 has no wheels")) << log.text();
  EXPECT_EQ(number("before"), 1.0);
  EXPECT_TRUE(isNil("after"));
  // Caught by pcall, the message arrives exactly as raised, without a chunk name or line number in
  // front.
  EXPECT_EQ(run("ok, message = pcall(failingBinding)"), 0);
  EXPECT_EQ(text("message"), "kart 3 has no wheels");
}

} // namespace

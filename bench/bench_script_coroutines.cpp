// The script context's coroutine update: 10,000 coroutines that yield every update, beside a
// plain Lua 5.1 loop of coroutine.resume over as many coroutines.
#include "base/core/memory/kt_memory_system.h"
#include "script/kt_script_context.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>

namespace {
// Both benchmarks create their coroutines in an untimed chunk of Lua and then time one full round
// of resumes per iteration. One drives the round through the script context's update, the other
// through a Lua function called from C. The scripts spell out 10000 themselves, so this constant
// must change along with them.
constexpr int kCoroutines = 10000;

void kovaUpdate(benchmark::State& state) {
  KtScriptContextList contexts(&KtMemorySystem::getDefault());
  KtScriptContext* context = KtScriptContext::create(contexts, 0, nullptr);
  if (context == nullptr || context->open() != 0) return state.SkipWithError("no context");
  const char* text = "ticks = 0 for i = 1, 10000 do coro.create(function() while true do coro.yield() "
                     "ticks = ticks + 1 end end) end";
  if (context->runChunk(text, std::strlen(text), "bench") != 0) return state.SkipWithError("no coroutines");
  for (auto _ : state) {
    if (context->update(16) != 0) return state.SkipWithError("update failed");
  }
  // Each body loops forever, so a lower count means that some coroutine ended.
  if (context->getCoroutineCount() != kCoroutines) state.SkipWithError("coroutines lost");
}

void refResume(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Each coroutine is resumed once on creation and waits at its first yield; every timed resume
  // therefore increments ticks once.
  const char* text = "ticks = 0 cos = {} for i = 1, 10000 do cos[i] = coroutine.create(function() while true do "
                     "coroutine.yield() ticks = ticks + 1 end end) coroutine.resume(cos[i]) end "
                     "function step() local resume = coroutine.resume for i = 1, #cos do resume(cos[i]) end end";
  if (luaL_dostring(L, text) != 0) return state.SkipWithError("no coroutines");
  for (auto _ : state) {
    // The protected call pops the function pushed here, so the Lua stack does not grow between
    // iterations.
    lua_getglobal(L, "step");
    if (lua_pcall(L, 0, 0, 0) != 0) return state.SkipWithError("step failed");
  }
  lua_close(L);
}
} // namespace

BENCHMARK(kovaUpdate)->Name("Kova/coroutines_10k")->Unit(benchmark::kMicrosecond);
BENCHMARK(refResume)->Name("Ref/coroutines_10k")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

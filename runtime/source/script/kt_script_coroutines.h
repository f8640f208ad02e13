// The "coro" library, the coroutine scheduler and the "trace" global of every script context.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtScriptContext;
struct lua_State;

struct KtScriptCoroutines {
  // Sets the global "coro" (create, yield, yieldAndSleep); raises on memory errors.
  static void registerLibrary(lua_State* state, KtScriptContext* context);
  static void registerTrace(lua_State* state);
  // The scheduler's pass, protected: resumes the records due in order.
  [[nodiscard]] static KtErrorCode update(KtScriptContext& context, uint32_t elapsedMs);

private:
  static int create(lua_State* state);
  static int yield(lua_State* state);
  static int yieldAndSleep(lua_State* state);
  static int runScheduler(lua_State* state);
  // Whether state is the thread of the coroutine being resumed.
  static bool isManaged(KtScriptContext* context, lua_State* state);
};

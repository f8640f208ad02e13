// Script tests: a context opened on a measured heap of its own, with helpers that run text and
// read globals back.
#pragma once

#include "base/core/memory/kt_memory_heap.h"
#include "script/kt_script_context.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>
#include <string>
#include <vector>

// Gives script tests a Lua context on a heap of their own: ScriptHeap lends its buffer to the
// heap, and the fixture opens the context there before each test, so scripts can run and leave
// their results in globals.
struct ScriptHeap {
  explicit ScriptHeap(uint32_t size = 4 * 1024 * 1024) : buffer(size), heap(buffer.data(), size, KtPoolParams("VYR_SCRIPTING")) {}
  std::vector<uint8_t> buffer;
  KtMemoryHeap heap;
};

class ScriptTest : public ::testing::Test {
public:
  void SetUp() override {
    context = KtScriptContext::create(contexts, 7, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->open(), 0);
    state = context->getState();
  }
  // The length is passed along, so the text does not depend on a terminating zero.
  KtErrorCode run(const std::string& text) { return context->runChunk(text.data(), text.size(), "test"); }
  // A global that is unset or not a number reads as 0; isNil tells an unset one apart.
  double number(const char* global) {
    lua_getglobal(state, global);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  bool isNil(const char* global) {
    lua_getglobal(state, global);
    const bool nil = lua_isnil(state, -1);
    lua_pop(state, 1);
    return nil;
  }
  std::string text(const char* global) {
    lua_getglobal(state, global);
    const char* value = lua_tostring(state, -1);
    // Copied before the pop, after which Lua may collect the string. A value that is neither
    // string nor number gives "".
    std::string out = value != nullptr ? value : "";
    lua_pop(state, 1);
    return out;
  }

  ScriptHeap pool;
  // Declared after pool, so the contexts are destroyed while their heap still exists.
  KtScriptContextList contexts{&pool.heap};
  KtScriptContext* context = nullptr;
  lua_State* state = nullptr;
};

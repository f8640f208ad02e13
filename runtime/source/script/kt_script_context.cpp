// The script context: its Lua state on a pool, the prelude, chunks, environments and name paths.
#include "script/kt_script_context.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "kt_script_coroutines.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {
// Runs script text in Lua states whose memory comes from a pool. create adds a context to its
// owner's list, open builds the state and runs the prelude, and loading or calling needs that open
// state. load leaves a compiled chunk on the Lua stack, and protectedCall runs it under the
// traceback handler that the prelude stored as __TB. Values and arguments also pass between
// methods on that stack, so each method's effect on it is part of its contract.
constexpr const char* kPreludeChunk =
    "__TB = debug.traceback\n__NSMT = { __index=function(t,k) return _G[k] end }\n";
// The test runs before the first yield, so a condition that already holds returns at once.
constexpr const char* kYieldUntilChunk = "coro.yieldUntil = function(testFn)\nwhile not testFn() do coro.yield() end\nend\n ";

KtErrorCode codeOfStatus(int status, KtErrorCode otherwise) {
  if (status == 0) return 0;
  return status == LUA_ERRMEM ? KtErr::kNoMemory : otherwise;
}

struct Prelude {
  KtScriptContext* context;
  int loadStatus;  // a chunk that did not load: why (lua_error rethrows as a run error)
};

// Runs a Lua chunk of the prelude inside the protected prelude.
void runPreludeChunk(lua_State* state, Prelude& prelude, const char* text) {
  prelude.loadStatus = luaL_loadbuffer(state, text, KtString::length(text), "string");
  // Rethrows the message that the loader left on the stack.
  if (prelude.loadStatus != 0) lua_error(state);
  lua_call(state, 0, 0);
}

void openLibrary(lua_State* state, lua_CFunction open, const char* name) {
  // Lua 5.1 library openers must be called through Lua, with the library name as argument, not as
  // plain C functions.
  lua_pushcfunction(state, open);
  lua_pushstring(state, name);
  lua_call(state, 1, 0);
}

// The prelude, run protected so that a state short of memory reports instead of panicking.
int prelude(lua_State* state) {
  // lua_cpcall passes its user pointer as a light userdata, the only argument.
  Prelude& prelude = *static_cast<Prelude*>(lua_touserdata(state, 1));
  KtScriptContext* context = prelude.context;
  lua_pushlightuserdata(state, context);
  lua_setglobal(state, "__state");
  openLibrary(state, luaopen_base, "");
  openLibrary(state, luaopen_table, LUA_TABLIBNAME);
  openLibrary(state, luaopen_debug, LUA_DBLIBNAME);
  // Needs the debug library opened above, since the chunk reads debug.traceback.
  runPreludeChunk(state, prelude, kPreludeChunk);
  // Must precede the next chunk, which stores yieldUntil in the coro table.
  KtScriptCoroutines::registerLibrary(state, context);
  runPreludeChunk(state, prelude, kYieldUntilChunk);
  KtScriptCoroutines::registerTrace(state);
  return 0;
}

// Stack: chunk, environment name. Makes the environment table and runs the chunk in it.
int runInEnvironment(lua_State* state) {
  lua_newtable(state);
  // Through this metatable, names missing from the environment are read from _G, while the chunk's
  // own global writes stay in the environment.
  lua_getglobal(state, "__NSMT");
  lua_setmetatable(state, -2);
  // One copy is consumed by the global assignment, the other by lua_setfenv.
  lua_pushvalue(state, -1);
  lua_setglobal(state, lua_tostring(state, 2));
  lua_setfenv(state, 1);
  // Drops the name so that the chunk is on top for the call.
  lua_settop(state, 1);
  lua_call(state, 0, 0);
  return 0;
}

int collectGlobal(lua_State* state) {
  lua_pushnil(state);
  lua_setglobal(state, static_cast<const char*>(lua_touserdata(state, 1)));
  // A full collection right away, so whatever only that global kept alive is released now rather
  // than later.
  lua_gc(state, LUA_GCCOLLECT, 0);
  return 0;
}

// Nothing can be done once Lua has nowhere to throw; say why before it ends the process.
int panic(lua_State* state) {
  KtLog::outputArgs("ENGINE", "script: unprotected error: %s\n", lua_tostring(state, -1));
  return 0;
}
} // namespace

KtScriptContextList::~KtScriptContextList() { KtScriptContext::destroyAll(*this); }

KtScriptContext* KtScriptContext::create(KtScriptContextList& owner, uint32_t id, KtIAllocPool* pool) {
  KtIAllocPool* from = pool != nullptr ? pool : owner.m_pool;
  if (owner.m_contexts.count() == owner.m_contexts.capacity()) {
    // Grows by half plus one, so an empty list can grow too: 0, 1, 2, 4, 7. Doing it before the
    // context is built means the append needs no failure path.
    const uint32_t grown = owner.m_contexts.capacity() + owner.m_contexts.capacity() / 2 + 1;
    if (owner.m_contexts.setCapacity(grown, KtVector<KtScriptContext*>::kUnbounded) != 0) {
      (void)KT_FAIL(KtErr::kNoMemory, "script: no room in the context list");
      return nullptr;
    }
  }
  // The pool is passed to the constructor as well, because destroyAll returns each context to its
  // own m_pool, which may differ from the owner's.
  auto* context = ktPoolNew<KtScriptContext>(from, id, from);
  if (context == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "script: no room for context %u", id);
    return nullptr;
  }
  (void)owner.m_contexts.append(context);  // room made above
  return context;
}

void KtScriptContext::destroyAll(KtScriptContextList& owner) {
  for (KtScriptContext* context : owner.m_contexts) ktPoolDelete(context->m_pool, context);
  owner.m_contexts.clear();
  (void)owner.m_contexts.setCapacity(0, 0);
}

KtScriptContext::~KtScriptContext() {
  // Closing the state frees its blocks through allocate, which reads m_pool from this object, so
  // it must happen while the context is still intact.
  if (m_state != nullptr) lua_close(m_state);
  (void)m_coroutines.setCapacity(0, 0);
}

KtScriptContext* KtScriptContext::fromState(lua_State* state) {
  void* user = nullptr;
  // Only states made by open use this allocator, so a match proves that the user pointer is a
  // context. Coroutines share their main state's allocator and resolve to the same context.
  return lua_getallocf(state, &user) == &KtScriptContext::allocate ? static_cast<KtScriptContext*>(user) : nullptr;
}

void* KtScriptContext::allocate(void* user, void* block, size_t oldSize, size_t newSize) {
  KtIAllocPool* pool = static_cast<KtScriptContext*>(user)->m_pool;
  // By Lua's allocator contract a new size of zero means free, and the block may be null.
  if (newSize == 0) {
    if (block != nullptr) ktPoolFree(pool, block);
    return nullptr;
  }
  // Lua 5.1 takes a shrink as one that cannot fail: a block the pool will not shrink in place
  // stays as it is, since Lua may use less than it holds.
  if (block != nullptr && newSize < oldSize) {
    (void)pool->reallocDown(block, static_cast<uint32_t>(newSize));
    return block;
  }
  // The pool takes 32-bit sizes; a larger request fails here instead of being truncated.
  if (newSize > 0xFFFFFFFFu) return nullptr;
  // Growing or the same size: a new block; on failure Lua raises its memory error and the old
  // block stays valid.
  void* fresh = pool->allocateAligned(static_cast<uint32_t>(newSize), 1);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr && oldSize != 0) {
    // Shrinking was handled above, so the old size never exceeds the new block.
    KtMemory::copy(fresh, block, static_cast<uint32_t>(oldSize));
    ktPoolFree(pool, block);
  }
  return fresh;
}

// Does not return, so it may only be called from code that Lua runs under protection.
void KtScriptContext::raiseError(lua_State* state, const char* message) {
  lua_pushstring(state, message);
  (void)lua_error(state);
  __builtin_unreachable();  // lua_error jumps to the protected call
}

KtErrorCode KtScriptContext::open() {
  KT_FAIL_IF(m_state != nullptr, KtErr::kAlreadyStarted, "script: context %u is open already", m_id);
  m_state = lua_newstate(&KtScriptContext::allocate, this);
  KT_FAIL_IF(m_state == nullptr, KtErr::kNoMemory, "script: no room for the state of context %u", m_id);
  lua_atpanic(m_state, &panic);
  Prelude run{this, 0};
  const int status = lua_cpcall(m_state, &prelude, &run);
  if (status == 0) return 0;
  // lua_error turns a failed load into a run error, so the recorded load status takes precedence.
  // If loading ran out of memory, the result is kNoMemory even though status says LUA_ERRRUN.
  const KtErrorCode code = codeOfStatus(run.loadStatus != 0 ? run.loadStatus : status, KtErr::kMissingObject);
  KtLog::outputArgs("ENGINE", "script: the prelude of context %u failed: %s\n", m_id, lua_tostring(m_state, -1));
  lua_close(m_state);
  // A null state lets open be tried again.
  m_state = nullptr;
  return KtError::setLast(code);
}

// On success the compiled chunk is left on top of the stack; on failure nothing is left.
KtErrorCode KtScriptContext::load(const char* text, size_t size, const char* chunkName) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  KT_FAIL_IF(text == nullptr, KtErr::kMissingObject, "script: no text for %s", chunkName);
  // Lua 5.1 runs precompiled chunks unverified: only source text is accepted.
  KT_FAIL_IF(size > 0 && text[0] == LUA_SIGNATURE[0], KtErr::kMissingObject, "script: %s is a binary chunk",
             chunkName);
  const int status = luaL_loadbuffer(m_state, text, size, chunkName);
  if (status == 0) return 0;
  const KtErrorCode code = codeOfStatus(status, KtErr::kMissingObject);
  KtLog::outputArgs("ENGINE", "script: %s does not load: %s\n", chunkName, lua_tostring(m_state, -1));
  lua_pop(m_state, 1);
  return KtError::setLast(code);
}

KtErrorCode KtScriptContext::protectedCall(int argumentCount, int resultCount, const char* name) {
  // This is the slot of the function being called. With 5 values on the stack and 2 arguments it
  // is 3; inserting the handler there moves the function to 4 and the arguments to 5 and 6.
  const int handler = lua_gettop(m_state) - argumentCount;
  lua_getglobal(m_state, "__TB");
  lua_insert(m_state, handler);
  const int status = lua_pcall(m_state, argumentCount, resultCount, handler);
  if (status == 0) {
    // Taking the handler out shifts the results down to where the function was.
    lua_remove(m_state, handler);
    return 0;
  }
  // A script can raise any value, including a table, which has no text to log.
  const char* message = lua_isstring(m_state, -1) ? lua_tostring(m_state, -1) : "(no message)";
  if (name != nullptr)
    KtLog::outputArgs("ENGINE", "script: %s: %s\n", name, message);
  else
    KtLog::outputArgs("ENGINE", "script: %s\n", message);
  lua_pop(m_state, 1);
  lua_remove(m_state, handler);
  return KtError::setLast(codeOfStatus(status, KtErr::kCannotRun));
}

KtErrorCode KtScriptContext::runChunk(const char* text, size_t size, const char* chunkName) {
  if (KtErrorCode code = load(text, size, chunkName)) return code;
  return protectedCall(0, 0);
}

KtErrorCode KtScriptContext::runChunkInEnvironment(const char* text, size_t size, const char* environment) {
  KT_FAIL_IF(environment == nullptr, KtErr::kInvalid, "script: an environment needs a name");
  // Taken before load so that the final lua_settop can restore the stack whether the run succeeds
  // or fails. A closed context is reported by load.
  const int top = m_state != nullptr ? lua_gettop(m_state) : 0;
  if (KtErrorCode code = load(text, size, environment)) return code;
  // The runner goes below the chunk; the name follows it.
  lua_pushcfunction(m_state, &runInEnvironment);
  lua_insert(m_state, -2);
  lua_pushstring(m_state, environment);
  // The two arguments are the chunk and the environment name, in the order runInEnvironment
  // expects.
  const KtErrorCode code = protectedCall(2, 0);
  lua_settop(m_state, top);
  return code;
}

KtErrorCode KtScriptContext::clearGlobal(const char* name) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  // Protected because both the assignment and the collection can run script code that raises
  // errors.
  const int status = lua_cpcall(m_state, &collectGlobal, const_cast<char*>(name));
  if (status == 0) return 0;
  KtLog::outputArgs("ENGINE", "script: clearing %s failed: %s\n", name, lua_tostring(m_state, -1));
  lua_pop(m_state, 1);
  return KtError::setLast(codeOfStatus(status, KtErr::kCannotRun));
}

// For an open context and a non-empty path, exactly one value is left on the stack: the value
// found on success, nil on failure.
KtErrorCode KtScriptContext::walkPath(const char* const* path) {
  KT_FAIL_IF(m_state == nullptr || path == nullptr || path[0] == nullptr, KtErr::kMissingObject,
             "script: no path to walk");
  // Raw reads: a script's metamethods never run unprotected from here.
  lua_pushstring(m_state, path[0]);
  lua_rawget(m_state, LUA_GLOBALSINDEX);
  for (uint32_t i = 1;; ++i) {
    // Tested before the end of the path, so a last name that holds nil also fails.
    if (lua_isnil(m_state, -1)) return KtError::setLast(KtErr::kMissingObject);
    if (path[i] == nullptr) return 0;
    // A path through a non-table ends as a missing one: for a, b with a = 5, the 5 is replaced by
    // nil and the next round returns kMissingObject.
    if (!lua_istable(m_state, -1)) {
      lua_pop(m_state, 1);
      lua_pushnil(m_state);
      continue;
    }
    lua_pushstring(m_state, path[i]);
    lua_rawget(m_state, -2);
    // Drops the parent table, so one value remains at each step.
    lua_remove(m_state, -2);
  }
}

// Expects the value to store on top of the stack and consumes it whether or not the table is
// found.
KtErrorCode KtScriptContext::setPathValue(const char* const* path, const char* key) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  if (walkPath(path) != 0 || !lua_istable(m_state, -1)) {
    lua_pop(m_state, 2);
    return KtError::setLast(KtErr::kMissingObject);
  }
  lua_pushstring(m_state, key);
  // The stack now holds value, table and key, so -3 is the caller's value.
  lua_pushvalue(m_state, -3);
  lua_rawset(m_state, -3);
  lua_pop(m_state, 2);
  return 0;
}

KtErrorCode KtScriptContext::setPathValue(const char* global, const char* key) {
  const char* path[] = {global, nullptr};
  return setPathValue(path, key);
}

KtErrorCode KtScriptContext::getPathValue(const char* global, const char* key) {
  const char* path[] = {global, nullptr};
  if (walkPath(path) != 0 || !lua_istable(m_state, -1)) {
    lua_pop(m_state, 1);
    lua_pushnil(m_state);
    return KtError::setLast(KtErr::kMissingObject);
  }
  lua_pushstring(m_state, key);
  lua_rawget(m_state, -2);
  lua_remove(m_state, -2);
  // kNotFound means the table exists but lacks the key, while a missing table gives
  // kMissingObject. In both cases nil is left as the result.
  return lua_isnil(m_state, -1) ? KtError::setLast(KtErr::kNotFound) : 0;
}

void KtScriptContext::newTable() { lua_newtable(m_state); }

KtErrorCode KtScriptContext::callTableFunction(const char* table, const char* function, int argumentCount, int resultCount) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  const char* path[] = {table, nullptr};
  if (walkPath(path) != 0 || !lua_istable(m_state, -1)) {
    // The arguments are consumed here as well, along with the value that walkPath left.
    lua_pop(m_state, 1 + argumentCount);
    return KtError::setLast(KtErr::kMissingObject);
  }
  lua_pushstring(m_state, function);
  lua_rawget(m_state, -2);
  lua_remove(m_state, -2);
  // A missing function is not an error: the arguments are dropped, no results are pushed and 0 is
  // returned.
  if (!lua_isfunction(m_state, -1)) {
    lua_pop(m_state, 1 + argumentCount);
    return 0;
  }
  // Moves the function below its arguments, as lua_pcall requires; with 2 arguments it goes to
  // index -3.
  lua_insert(m_state, -1 - argumentCount);
  return protectedCall(argumentCount, resultCount);
}

KtErrorCode KtScriptContext::update(uint32_t elapsedMs) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  return KtScriptCoroutines::update(*this, elapsedMs);
}

void KtScriptContext::removeCoroutine(uint32_t index) {
  // Releases the registry reference first, while the entry that holds it still exists; without
  // this the coroutine could never be collected.
  luaL_unref(m_state, LUA_REGISTRYINDEX, m_coroutines[index].ref);
  m_coroutines.remove(index);
}

// The function receives user as a light userdata at index 1, and lua_cpcall discards its results;
// what only names the step in the log.
KtErrorCode KtScriptContext::runProtected(int (*function)(lua_State*), void* user, const char* what) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "script: context %u is not open", m_id);
  const int status = lua_cpcall(m_state, function, user);
  if (status == 0) return 0;
  KtLog::outputArgs("ENGINE", "script: %s failed: %s\n", what, lua_tostring(m_state, -1));
  lua_pop(m_state, 1);
  return KtError::setLast(codeOfStatus(status, KtErr::kCannotRun));
}

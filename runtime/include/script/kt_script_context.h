// One Lua 5.1 state of the script system: allocated from a pool, with the engine's prelude
// (traceback handler, environment metatable, "coro" coroutines, "trace"), chunks run in
// environments, name-path access to nested tables, and coroutines scheduled by a clock.
#pragma once

#include "base/sync/kt_mutex.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

class KtIAllocPool;
class KtScriptContext;
struct lua_State;

// The contexts an owner made, each from the list's pool unless it was given its own.
class KtScriptContextList {
public:
  explicit KtScriptContextList(KtIAllocPool* pool) : m_pool(pool), m_contexts(pool) {}
  ~KtScriptContextList();
  KtScriptContextList(const KtScriptContextList&) = delete;
  KtScriptContextList& operator=(const KtScriptContextList&) = delete;

  KtIAllocPool* getPool() const { return m_pool; }
  uint32_t count() const { return m_contexts.count(); }
  KtScriptContext* get(uint32_t index) const { return m_contexts[index]; }

private:
  friend class KtScriptContext;
  KtIAllocPool* m_pool;
  KtVector<KtScriptContext*> m_contexts;
};

class KtScriptContext {
public:
  enum CoroutineState : uint32_t { kAlive = 0, kStopping = 1, kSleeping = 2, kFinished = 4, kFailed = 5 };
  // One engine-managed coroutine; the thread is kept alive by the registry reference.
  struct Coroutine {
    int32_t ref;
    uint32_t state;
    uint32_t wakeTime;  // clock milliseconds
    lua_State* thread;
  };
  static constexpr int32_t kNoCoroutine = -1;

  // Contexts are made by create and freed by destroyAll.
  KtScriptContext(uint32_t id, KtIAllocPool* pool) : m_id(id), m_pool(pool), m_coroutines(pool) {}
  ~KtScriptContext();
  KtScriptContext(const KtScriptContext&) = delete;
  KtScriptContext& operator=(const KtScriptContext&) = delete;

  // A context appended to owner, allocated from pool (the owner's when null); null (12
  // reported) when the pool or the list has no room.
  [[nodiscard]] static KtScriptContext* create(KtScriptContextList& owner, uint32_t id, KtIAllocPool* pool);
  // Closes every context's state and frees the contexts; the list is left empty.
  static void destroyAll(KtScriptContextList& owner);

  // Creates the state and installs the prelude: 12 when the state or the prelude finds no
  // memory (the context stays unopened), 14 when the prelude does not run.
  [[nodiscard]] KtErrorCode open();
  // Loads and runs a chunk under "__TB": 14 when it does not load (binary chunks are
  // refused: nothing verifies them), 8 when it raises, 12 when memory runs out.
  [[nodiscard]] KtErrorCode runChunk(const char* text, size_t size, const char* chunkName);
  // As runChunk, in a new table stored as the global environment whose misses fall back to
  // the globals ("__NSMT"); the stack is as it was at entry.
  [[nodiscard]] KtErrorCode runChunkInEnvironment(const char* text, size_t size, const char* environment);
  // Sets the global to nil and collects garbage fully.
  [[nodiscard]] KtErrorCode clearGlobal(const char* name);
  // Forgets the environment runChunkInEnvironment made under that name: its global, cleared as above.
  [[nodiscard]] KtErrorCode removeEnvironment(const char* environment) { return clearGlobal(environment); }
  // Pushes the global path[0], then each further field; 14 when a step gives nil (the nil is
  // left on top). path ends with a null entry.
  [[nodiscard]] KtErrorCode walkPath(const char* const* path);
  // table[key] = the value on top, the table found by walking path; pops the value either way.
  [[nodiscard]] KtErrorCode setPathValue(const char* const* path, const char* key);
  [[nodiscard]] KtErrorCode setPathValue(const char* global, const char* key);
  // Pushes global[name][key]; 2 when that is nil (the nil is pushed), 14 without the table.
  [[nodiscard]] KtErrorCode getPathValue(const char* global, const char* key);
  void newTable();
  // Runs function with user as its light userdata argument, protected (its stack is
  // dropped): 12 when memory runs out, 8 when it raises; what names it in the log line.
  [[nodiscard]] KtErrorCode runProtected(int (*function)(lua_State*), void* user, const char* what);
  // Calls the function below the arguments under "__TB"; 8 (text logged, after name when one is
  // given, and dropped) on error.
  [[nodiscard]] KtErrorCode protectedCall(int argumentCount, int resultCount, const char* name = nullptr);
  // global[table][function](arguments): 14 without the table; a field that is no function is
  // popped with the arguments and answers 0.
  [[nodiscard]] KtErrorCode callTableFunction(const char* table, const char* function, int argumentCount, int resultCount);
  // Advances the clock and resumes the coroutines due (a failing one ends the update with 8).
  [[nodiscard]] KtErrorCode update(uint32_t elapsedMs);

  uint32_t getId() const { return m_id; }
  lua_State* getState() const { return m_state; }
  // Held by whoever touches the state: scripts run on the main thread, while world objects
  // whose scripts initialise and are destroyed are made on the update thread.
  KtMutex& getLock() { return m_lock; }
  KtIAllocPool* getPool() const { return m_pool; }
  uint32_t getClock() const { return m_clock; }
  uint32_t getCoroutineCount() const { return m_coroutines.count(); }
  const Coroutine& getCoroutine(uint32_t index) const { return m_coroutines[index]; }
  // Caps the coroutine list (its maximum capacity); starts past it are refused with 12.
  void setCoroutineLimit(uint32_t limit) { m_coroutineLimit = limit; }

  // The context of a state opened by this class (null for any other state).
  static KtScriptContext* fromState(lua_State* state);
  // The memory function of the context's states (Lua 5.1's contract; user is the context): a
  // same-size request moves the block, a shrink keeps the block, a failed growth answers null
  // and keeps the old block.
  static void* allocate(void* user, void* block, size_t oldSize, size_t newSize);
  // Raises a Lua error with the message from inside a binding; it does not return.
  [[noreturn]] static void raiseError(lua_State* state, const char* message);

private:
  friend struct KtScriptCoroutines;
  [[nodiscard]] KtErrorCode load(const char* text, size_t size, const char* chunkName);
  [[nodiscard]] KtErrorCode runLoaded(const char* what);
  void removeCoroutine(uint32_t index);

  uint32_t m_id;
  KtIAllocPool* m_pool;
  lua_State* m_state = nullptr;
  KtMutex m_lock;
  uint32_t m_clock = 0;
  KtVector<Coroutine> m_coroutines;
  int32_t m_current = kNoCoroutine;
  uint32_t m_coroutineLimit = KtVector<Coroutine>::kUnbounded;
};

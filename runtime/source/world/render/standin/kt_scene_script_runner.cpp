// The scene script runner over Lua 5.1 with a pool allocator.
#include "world/render/standin/kt_scene_script_runner.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/render/standin/kt_vram_budget_tracker.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <cstring>

namespace {
// Lua's allocator contract over a pool: realloc by copy, the old size known to the caller.
void* poolAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* pool = static_cast<KtIAllocPool*>(ud);
  // A new size of zero is how Lua asks for a free, and ptr may be null then.
  if (nsize == 0) {
    if (ptr != nullptr) (void)pool->deallocate(ptr);  // Lua frees; nothing to report to
    return nullptr;
  }
  // Refuses sizes the 32-bit cast below would cut: 0x100000010 would otherwise become a 16-byte
  // block.
  if (nsize > 0xFFFFFFF0u) return nullptr;
  void* fresh = pool->allocateAligned(static_cast<uint32_t>(nsize), 8);
  // The old block is left as it was, because Lua goes on using it when a resize fails.
  if (fresh == nullptr) return nullptr;
  if (ptr != nullptr) {
    // Copies the smaller of the two sizes: growing from 32 to 64 bytes copies 32, shrinking back
    // copies 32 as well.
    std::memcpy(fresh, ptr, osize < nsize ? osize : nsize);
    (void)pool->deallocate(ptr);  // moved; nothing to report to
  }
  return fresh;
}
} // namespace

KtSceneScriptRunner::KtSceneScriptRunner(KtIAllocPool* pool, KtStorageManager* storage)
    : m_pool(pool), m_storage(storage) {
  // Everything Lua holds comes from this pool, and lua_close gives it back in the destructor, so
  // the pool must outlive the runner.
  m_state = lua_newstate(&poolAlloc, pool);
  if (m_state == nullptr) {
    KtLog::outputArgs("ENGINE", "renderer: no room for the Lua state\n");
    return;
  }
  // Only these three libraries are opened, so scripts have no io, os or table functions. Clearing
  // the stack afterwards drops what the openers leave on it.
  luaopen_base(m_state);
  luaopen_string(m_state);
  luaopen_math(m_state);
  lua_settop(m_state, 0);
  lua_pushstring(m_state, "renderer");
  lua_setglobal(m_state, "stateName");
}

KtSceneScriptRunner::~KtSceneScriptRunner() {
  if (m_state != nullptr) lua_close(m_state);
}

void KtSceneScriptRunner::setMode(int32_t mode) {
  if (m_state == nullptr) return;
  // Sets a global that scripts read, so call this before the run that should see it.
  lua_pushinteger(m_state, mode);
  lua_setglobal(m_state, "mode");
}

KtErrorCode KtSceneScriptRunner::runText(const char* text, uint32_t size, const char* chunkName) {
  KT_FAIL_IF(m_state == nullptr, KtErr::kMissingObject, "renderer: no Lua state");
  if (luaL_loadbuffer(m_state, text, size, chunkName) != 0) {
    KtLog::outputArgs("ENGINE", "renderer: %s does not compile: %s\n", chunkName, lua_tostring(m_state, -1));
    // Takes the error message off again, so repeated failures do not fill the Lua stack. The
    // message must be logged before this, while the stack still holds it.
    lua_pop(m_state, 1);
    return KtError::setLast(KtErr::kMissingObject);
  }
  // Counts scripts that compiled, including those that then fail while running.
  ++m_runs;
  if (lua_pcall(m_state, 0, 0, 0) != 0) {
    KtLog::outputArgs("ENGINE", "renderer: %s failed: %s\n", chunkName, lua_tostring(m_state, -1));
    lua_pop(m_state, 1);
    return KtError::setLast(KtErr::kCannotRun);
  }
  return 0;
}

KtErrorCode KtSceneScriptRunner::runFile(const char* name) {
  KT_FAIL_IF(m_storage == nullptr, KtErr::kNotFound, "renderer: no storage to read %s", name);
  char path[256];
  std::snprintf(path, sizeof(path), "renderer_scripts/%s", name);
  char* text = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = ktRenderReadWholeFile(*m_storage, path, m_pool, text, size)) return code;
  const KtErrorCode code = runText(text, size, name);
  // Freed whether or not the script ran; runText is finished with the text by then.
  ktPoolFree(m_pool, text);
  return code;
}

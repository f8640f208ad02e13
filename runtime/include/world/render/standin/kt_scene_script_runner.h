// Stand-in for the renderer pipeline's scene script runner: a Lua state named "renderer" that
// runs "renderer_scripts/<name>" read whole through the storage manager. The pipeline's runner
// replaces it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtStorageManager;
struct lua_State;

class KtSceneScriptRunner {
public:
  // The state's memory comes from pool; storage may be null (every run then answers 2).
  KtSceneScriptRunner(KtIAllocPool* pool, KtStorageManager* storage);
  ~KtSceneScriptRunner();
  KtSceneScriptRunner(const KtSceneScriptRunner&) = delete;
  KtSceneScriptRunner& operator=(const KtSceneScriptRunner&) = delete;

  bool isValid() const { return m_state != nullptr; }
  // 14 when the text does not compile, 8 when it raises an error; the file's code when unreadable.
  [[nodiscard]] KtErrorCode runFile(const char* name);
  [[nodiscard]] KtErrorCode runText(const char* text, uint32_t size, const char* chunkName);
  // The global "mode" the scripts see: 0 set-up, 1 resize.
  void setMode(int32_t mode);
  uint32_t getRuns() const { return m_runs; }

private:
  KtIAllocPool* m_pool;
  KtStorageManager* m_storage;
  lua_State* m_state = nullptr;
  uint32_t m_runs = 0;
};

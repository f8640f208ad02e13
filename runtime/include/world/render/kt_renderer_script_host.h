// The renderer module's script host: the script context "renderer" on which the pipeline scripts
// under "renderer_scripts/" run.
#pragma once

#include "base/core/kt_error.h"
#include "script/kt_script_context.h"

#include <cstdint>

class KtIAllocPool;
class KtStorageManager;

class KtRendererScriptHost {
public:
  // The state's memory comes from allocator; storage may be null (every run then answers 2).
  KtRendererScriptHost(KtIAllocPool* allocator, KtStorageManager* storage);
  ~KtRendererScriptHost();
  KtRendererScriptHost(const KtRendererScriptHost&) = delete;
  KtRendererScriptHost& operator=(const KtRendererScriptHost&) = delete;

  // The context when its state opened, else null.
  KtScriptContext* getContext() const { return m_context; }
  // Reads "renderer_scripts/<fileName>" whole and runs it: 0, 14 when it does not compile, 8
  // when it raises (the Lua message logged), the read's code when the file cannot be read.
  [[nodiscard]] KtErrorCode runScript(const char* fileName);
  // The same on text already in memory, named chunkName.
  [[nodiscard]] KtErrorCode runText(const char* text, uint32_t size, const char* chunkName);

private:
  KtIAllocPool* m_allocator;
  KtStorageManager* m_storage;
  KtScriptContextList m_contexts;
  KtScriptContext* m_context = nullptr;
};

// The renderer's script host: one context "renderer", its scripts read whole through storage.
#include "world/render/kt_renderer_script_host.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/render/kt_render_file_reader.h"

#include <cstdio>

namespace {
constexpr uint32_t kRendererContextId = 0x72656e64;  // "rend"
}

// m_context is set only once open() has answered 0, so a non-null m_context means a context that
// can run chunks; runText relies on that.
KtRendererScriptHost::KtRendererScriptHost(KtIAllocPool* allocator, KtStorageManager* storage)
    : m_allocator(allocator), m_storage(storage), m_contexts(allocator) {
  KtScriptContext* context = KtScriptContext::create(m_contexts, kRendererContextId, nullptr);
  if (context == nullptr) return;  // logged
  // no state: every run answers 14 with a log line
  if (context->open() == 0) m_context = context;
}

// Destroys through m_contexts and not m_context, which stays unset when open() failed.
KtRendererScriptHost::~KtRendererScriptHost() { KtScriptContext::destroyAll(m_contexts); }

// The file's text lives in the pool for this call only; the result is held in a local so that the
// text is freed whether the run succeeds or fails.
KtErrorCode KtRendererScriptHost::runScript(const char* fileName) {
  KT_FAIL_IF(m_storage == nullptr, KtErr::kNotFound, "renderer: no storage to read %s", fileName);
  char path[1024];
  const int length = std::snprintf(path, sizeof(path), "renderer_scripts/%s", fileName);
  // snprintf answers the length it wanted, so 1024 or more means a cut path. The prefix takes 17
  // characters, which leaves 1006 for fileName.
  KT_FAIL_IF(length < 0 || length >= int(sizeof(path)), KtErr::kOutOfDomain, "renderer: script path too long");
  char* text = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = ktRenderReadWholeFile(*m_storage, path, m_allocator, text, size)) return code;
  const KtErrorCode code = runText(text, size, fileName);
  ktPoolFree(m_allocator, text);
  return code;
}

KtErrorCode KtRendererScriptHost::runText(const char* text, uint32_t size, const char* chunkName) {
  KT_FAIL_IF(m_context == nullptr, KtErr::kMissingObject, "renderer: no script state to run %s", chunkName);
  // Held until runChunk returns. The null check has to come first, since the lock belongs to the
  // context.
  KtMutexLock lock(m_context->getLock());
  return m_context->runChunk(text, size, chunkName);
}

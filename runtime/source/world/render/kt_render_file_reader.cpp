// Whole-file reads for the renderer through the storage manager.
#include "world/render/kt_render_file_reader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_vram_budgets.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"

namespace {
constexpr uint32_t kReadWaitMs = 10000;
} // namespace

// A file that cannot be read counts as no budgets and returns 0, but text that was read and fails
// to load returns its error.
KtErrorCode ktRnLoadVramBudgets(KtRnVramBudgets& budgets, KtStorageManager& storage, const char* path) {
  (void)budgets.loadText("<vram_budgets/>", 15);  // empty whether or not the file is read
  // The same pool has to serve both the read and the free below.
  KtIAllocPool* pool = budgets.getAllocator() != nullptr ? budgets.getAllocator() : &KtMemorySystem::getDefault();
  char* text = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = ktRenderReadWholeFile(storage, path, pool, text, size)) {
    KtLog::outputArgs("RENDER", "vram budgets: %s not read (code %d), no budgets\n", path, code);
    return 0;
  }
  const KtErrorCode code = budgets.loadText(text, size);
  // The budgets must not keep pointers into text, which goes back to the pool here whether or not
  // loading worked.
  ktPoolFree(pool, text);
  return code;
}

// On success the caller owns out and frees it to pool; on failure out stays null and size 0.
KtErrorCode ktRenderReadWholeFile(KtStorageManager& storage, const char* path, KtIAllocPool* pool, char*& out,
                                  uint32_t& size) {
  out = nullptr;
  size = 0;
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  storage.readFile(request, path, pool, &buffer, 0, 0, 2, 1, 16);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "no request to read %s", path);
  if (request->wait(kReadWaitMs) != 0) {
    if (buffer.data != nullptr) ktPoolFree(pool, buffer.data);
    return KT_FAIL(KtErr::kTimedOut, "reading %s timed out", path);
  }
  const KtErrorCode code = request->getStatus();
  if (code != 0) {
    if (buffer.data != nullptr) ktPoolFree(pool, buffer.data);
    return code;
  }
  out = static_cast<char*>(buffer.data);
  // size leaves out the terminator: a 15-byte file gives size 15, with the zero at out[15].
  size = static_cast<uint32_t>(request->getBytes());
  if (out != nullptr) out[size] = '\0';  // the one extra byte asked for above
  return 0;
}

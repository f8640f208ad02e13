// Files the renderer reads whole through the storage manager: its scripts and resource packs,
// and "vram_budgets.xml".
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtRnVramBudgets;
class KtStorageManager;

// Reads a whole file into a pool block (NUL added); 12, 60 when the wait runs out, or the
// request's code. The caller frees out with ktPoolFree.
[[nodiscard]] KtErrorCode ktRenderReadWholeFile(KtStorageManager& storage, const char* path, KtIAllocPool* pool,
                                                char*& out, uint32_t& size);
// The budget table from path with the table's allocator: a file that cannot be read leaves the
// table empty and is no error; otherwise the table's loadText code.
[[nodiscard]] KtErrorCode ktRnLoadVramBudgets(KtRnVramBudgets& budgets, KtStorageManager& storage, const char* path);

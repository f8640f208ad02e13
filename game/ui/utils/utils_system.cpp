// The utils system: its pool, found once at initialisation.
#include "ui/utils/utils_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "game_module.h"

// Registers the utilities' game system, keeps the newest instance in a process-wide pointer and
// finds its pool through the owning module. A missing link on the way there yields a null pool,
// which initialiseWith turns into the error.
KT_DEFINE_TYPE(UtilsSystem, "UtilsSystem", &GameSubsystem::s_typeInfo);

namespace {
UtilsSystem* g_utils = nullptr;
} // namespace

UtilsSystem::UtilsSystem() {
  runWhenPaused = 1;
  g_utils = this;
}

UtilsSystem::~UtilsSystem() {
  // A newer system may have taken the pointer since, and destroying this older one must not clear
  // it.
  if (g_utils == this) g_utils = nullptr;
}

GameSubsystem* UtilsSystem::make(KtIAllocPool* heap) { return ktPoolNew<UtilsSystem>(heap); }

UtilsSystem* UtilsSystem::get() { return g_utils; }

KtErrorCode UtilsSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  return initialiseWith(maps != nullptr ? maps->findPool("UPDATE", "UTILS") : nullptr);
}

KtErrorCode UtilsSystem::initialiseWith(KtIAllocPool* pool) {
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "UtilsSystem: no UTILS pool in the UPDATE memory map");
  allocator = pool;
  return 0;
}

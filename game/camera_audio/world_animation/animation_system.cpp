// The animation system: its pools.
#include "camera_audio/world_animation/animation_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"

KT_DEFINE_TYPE(AnimationSystem, "AnimationSys", &GameSubsystem::s_typeInfo);

GameSubsystem* AnimationSystem::make(KtIAllocPool* heap) { return ktPoolNew<AnimationSystem>(heap); }

KtErrorCode AnimationSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  systemModulesPool = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr;
  kartsPool = maps != nullptr ? maps->findPool("UPDATE", "KARTS") : nullptr;
  enabled = 1;
  return 0;
}

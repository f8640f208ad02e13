// The perks' game system's type record and maker.
#include "progression/perks/perks_system.h"

#include "base/core/memory/kt_pool_new.h"

KT_DEFINE_TYPE(PerksSystem, "PerksSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* PerksSystem::make(KtIAllocPool* heap) { return ktPoolNew<PerksSystem>(heap); }

// The factories of the kart presentation components that the kart system makes available:
// "KartSkinTest", "KartAnimTTest" (which makes nothing), "KartDriver", "KartDriverEvents" and
// "KartEvents". The ghost's factory is not among them.
#pragma once

#include "base/core/kt_error.h"
#include "world/kt_game_component.h"

class KartSystem;
class KtGameObjectDefinitions;
class KtIAllocPool;

// A registered type that no component ever has: its factory answers null.
class KartAnimTTest : public KtGameComponent {
  KT_DECLARE_TYPE()
};

namespace KartPresentationFactories {
// Registers the five over pool (each unregistered first, so a second call lists them once);
// the first failing code.
[[nodiscard]] KtErrorCode registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KartSystem* system);
void unregisterAll(KtGameObjectDefinitions* defs);
} // namespace KartPresentationFactories

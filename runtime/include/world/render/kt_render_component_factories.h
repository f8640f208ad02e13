// Registers and removes the factories of every render-side component with the game-object
// definitions (model, multi-model, hierarchical model, the four lights, particle effect).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGameObjectDefinitions;
class KtIAllocPool;
class KtRnCommandChannel;

namespace KtRenderComponentFactories {
[[nodiscard]] KtErrorCode registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* allocator, uint32_t maxModels,
                                      KtRnCommandChannel& channel);
void unregisterAll(KtGameObjectDefinitions* defs);
} // namespace KtRenderComponentFactories

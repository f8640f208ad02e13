// A particle effect as a world object of its own, made from the "ParticleEffect" template: the
// race's effect pools and the objects that carry an effect of their own (a repair's) make them.
#pragma once

#include "world/kt_world_object_module.h"

#include <cstdint>

class KtIAllocPool;
class RaceObjectControl;
struct KtMatrix4;

struct ParticleEffectObject {
  static constexpr const char* kParticlePack = "vaid://vyr_package/particles/default.ppk";
  // An object of the default pack playing effectName at transform (started at once when
  // autoStart is 1); null when it could not be described or made.
  static KtWorldObjectHandle make(RaceObjectControl* control, KtIAllocPool* heap, const char* effectName,
                                  uint32_t autoStart, const KtMatrix4& transform);
};

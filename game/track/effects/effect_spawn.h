// Spawning an effect's world object: instance data "WorldObject" (the identity transform) plus
// one component's properties, built in a 1024-byte arena on the stack so that spawning takes
// nothing from the game heaps beyond what the world-object control keeps.
#pragma once

#include "base/core/kt_error.h"
#include "world/kt_world_object_module.h"

#include <initializer_list>

class KtWorldObjectControlModule;

struct EffectProperty {
  const char* name;
  const char* type;  // a value type name: "uint64", "dstring", "uint8"
  const char* text;
};

struct EffectComponentValues {
  const char* component;
  std::initializer_list<EffectProperty> properties;
};

namespace EffectSpawn {
// Spawns from templateName with the component's properties; out stays null on failure.
[[nodiscard]] KtErrorCode spawn(KtWorldObjectControlModule* control, const char* templateName, const char* component,
                                std::initializer_list<EffectProperty> properties, KtWorldObjectHandle& out);
// The same with the properties of several components.
[[nodiscard]] KtErrorCode spawn(KtWorldObjectControlModule* control, const char* templateName,
                                std::initializer_list<EffectComponentValues> components, KtWorldObjectHandle& out);
} // namespace EffectSpawn

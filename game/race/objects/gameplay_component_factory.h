// The factory of one gameplay component class: it makes the component on its kind's heap with
// the kind's manager, and the component links itself into the manager's registry.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class KtGameObjectDefinitions;
struct KtMatrix4;

// The transform of the world object a component belongs to; null without one.
const KtMatrix4* gameplayObjectTransform(const KtGameComponent& component);

template <class Component, class Manager>
class GameplayComponentFactory : public KtGameComponentFactory {
public:
  GameplayComponentFactory() : KtGameComponentFactory(Component::s_typeInfo) {}
  // Null when the heap is exhausted (or was never found).
  KtGameComponent* createComponent() override { return ktPoolNew<Component>(owner, manager); }

  Manager* manager = nullptr;
};

// One factory to register: the factory and the heap it makes from.
struct GameplayFactoryEntry {
  KtGameComponentFactory* factory;
  KtIAllocPool* heap;
};

namespace GameplayFactories {
// Registers the entries in order; the first failure's code (those before it stay registered).
[[nodiscard]] KtErrorCode registerAll(KtGameObjectDefinitions& definitions, const GameplayFactoryEntry* entries, uint32_t count);
void unregisterAll(KtGameObjectDefinitions& definitions, const GameplayFactoryEntry* entries, uint32_t count);
} // namespace GameplayFactories

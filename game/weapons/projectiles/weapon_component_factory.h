// A component factory that makes one weapon class in the owner pool over the weapons system and
// physics world the race gave it; the class registers it with the world's definitions.
#pragma once

#include "base/core/memory/kt_pool_new.h"
#include "world/kt_game_component.h"
#include "world/kt_game_object_definitions.h"

class KtPhysicsWorld;
class RaceSystemWeapons;

template <class Weapon>
class WeaponComponentFactory : public KtGameComponentFactory {
public:
  WeaponComponentFactory() : KtGameComponentFactory(Weapon::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<Weapon>(owner, weapons, world); }
  // Registered anew (an earlier registration is dropped first) with the system and world to use.
  KtErrorCode registerWith(KtGameObjectDefinitions& definitions, RaceSystemWeapons* system, KtPhysicsWorld* physics, KtIAllocPool* heap) {
    weapons = system;
    world = physics;
    (void)definitions.unregisterComponentFactory(this);  // absent is fine
    return definitions.registerComponentFactory(this, heap);
  }
  RaceSystemWeapons* weapons = nullptr;
  KtPhysicsWorld* world = nullptr;
};

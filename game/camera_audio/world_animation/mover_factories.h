// The component factories of the race's moving objects; the manager registers them and is the
// owner the components it makes report to.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class KtGameObjectDefinitions;
class MoverManagerSystem;

// Makes one class of component in the owner pool, handing it the manager.
class MoverComponentFactory : public KtGameComponentFactory {
public:
  using Make = KtGameComponent* (*)(KtIAllocPool* pool, MoverManagerSystem* manager);
  MoverComponentFactory(const KtObjectTypeInfo& type, Make maker) : KtGameComponentFactory(type), make(maker) {}
  KtGameComponent* createComponent() override { return make(owner, manager); }

  Make make;
  MoverManagerSystem* manager = nullptr;
};

struct MoverFactories {
  static constexpr uint32_t kCount = 12;
  MoverFactories();
  // Every factory on defs with pool as the owner pool; the first failure's code (the ones
  // registered before it stay).
  [[nodiscard]] KtErrorCode registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, MoverManagerSystem* manager);
  void unregisterAll(KtGameObjectDefinitions& defs);

  MoverComponentFactory settings, basic, spinner, spline, node, collection, fountain, lilyPad, clip, multiClip, spawner,
      travellator;
  MoverComponentFactory* all[kCount];
  uint32_t registered = 0;
};

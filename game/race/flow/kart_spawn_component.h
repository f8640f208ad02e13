// A grid slot the track places ("KartSpawn" component): the racer on that slot gets its kart built
// here. Listed with the kart spawner while its object is active.
#pragma once

#include "race/flow/kart_spawn_system.h"
#include "world/kt_game_component.h"

class KtGameObjectDefinitions;
class KtIAllocPool;

class KartSpawnComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit KartSpawnComponent(KartSpawnSystem* system) : m_system(system) {}
  // "GridIndex" (12, no slot, when absent).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Takes the object's transform as the spawn transform and lists the point; a point the spawner
  // refuses (full, or no slot) is reported there and the object still activates.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  KartSpawnSystem::SpawnPoint point;

private:
  KartSpawnSystem* m_system;
  bool m_listed = false;
};

namespace KartSpawnFactory {
// The component factory over pool, its points listed with system (may be null: nothing listed).
[[nodiscard]] KtErrorCode registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KartSpawnSystem* system);
void unregisterFactory(KtGameObjectDefinitions& defs);
} // namespace KartSpawnFactory

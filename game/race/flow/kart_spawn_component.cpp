// The placed spawn point: its grid slot, its transform and its factory.
#include "race/flow/kart_spawn_component.h"

#include "base/core/kt_error.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

KT_DEFINE_TYPE(KartSpawnComponent, "KartSpawn", &KtGameComponent::s_typeInfo);

static_assert(sizeof(KtMatrix4) == sizeof(KartSpawnSystem::SpawnPoint::transform), "a spawn transform is the object's matrix");

KtErrorCode KartSpawnComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t grid = static_cast<int32_t>(KartSpawnSystem::kNoGridIndex);
  (void)KtRenderPropertyReader::readInt(ctx.sources, "GridIndex", grid);
  point.gridIndex = static_cast<uint32_t>(grid);  // a negative index is far past the grid: refused when listed
  return 0;
}

KtErrorCode KartSpawnComponent::activate() {
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    std::memcpy(point.transform, &static_cast<KtWorldObjectComponent*>(parent)->transform, sizeof(point.transform));
  if (m_system == nullptr || m_listed) return 0;
  // An index past the grid is still listed (at the end); only a full list drops the point.
  m_listed = m_system->addSpawnPoint(&point) != KtErr::kNoMemory;
  return 0;
}

KtErrorCode KartSpawnComponent::deactivate() {
  if (m_listed && m_system != nullptr) (void)m_system->removeSpawnPoint(&point);
  m_listed = false;
  return 0;
}

namespace {
class SpawnFactory : public KtGameComponentFactory {
public:
  SpawnFactory() : KtGameComponentFactory(KartSpawnComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<KartSpawnComponent>(owner, system); }
  KartSpawnSystem* system = nullptr;
};

// Made at first use: the type record it copies its name from is filled by a static initialiser.
SpawnFactory& factory() {
  static SpawnFactory made;
  return made;
}
} // namespace

KtErrorCode KartSpawnFactory::registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KartSpawnSystem* system) {
  unregisterFactory(defs);
  factory().system = system;
  return defs.registerComponentFactory(&factory(), pool);
}

void KartSpawnFactory::unregisterFactory(KtGameObjectDefinitions& defs) { (void)defs.unregisterComponentFactory(&factory()); }

// The moving race objects' factories, each making its class in the owner pool.
#include "camera_audio/world_animation/mover_factories.h"

#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/animation_mover_component.h"
#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/mover_multi_anim_component.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "camera_audio/world_animation/node_movers.h"
#include "camera_audio/world_animation/spline_mover_component.h"
#include "camera_audio/world_animation/travellator_zone_component.h"
#include "camera_audio/world_animation/weapon_spawner_component.h"
#include "world/kt_game_object_definitions.h"

namespace {
template <class C>
KtGameComponent* makeOwned(KtIAllocPool* pool, MoverManagerSystem* manager) {
  return ktPoolNew<C>(pool, manager, pool);
}
KtGameComponent* makeSettings(KtIAllocPool* pool, MoverManagerSystem*) { return ktPoolNew<MoverBaseComponent>(pool); }
KtGameComponent* makeNode(KtIAllocPool* pool, MoverManagerSystem* manager) { return ktPoolNew<MoverNodeComponent>(pool, manager); }
KtGameComponent* makeCollection(KtIAllocPool* pool, MoverManagerSystem*) { return ktPoolNew<CollectionComponent>(pool, pool); }
// Without the animation module there is nothing to play the clips.
KtGameComponent* makeMultiClip(KtIAllocPool* pool, MoverManagerSystem* manager) {
  return manager != nullptr && manager->animModule != nullptr ? ktPoolNew<MoverMultiAnimComponent>(pool, *manager->animModule, manager, pool)
                                                              : nullptr;
}
KtGameComponent* makeTravellator(KtIAllocPool* pool, MoverManagerSystem* manager) {
  auto* zone = ktPoolNew<TravellatorZoneComponent>(pool, manager, pool);
  if (zone != nullptr && manager != nullptr && manager->addTravellator(zone) != 0) {
    ktPoolDelete(pool, zone);
    return nullptr;
  }
  return zone;
}
} // namespace

MoverFactories::MoverFactories()
    : settings(MoverBaseComponent::s_typeInfo, &makeSettings), basic(BasicMoverComponent::s_typeInfo, &makeOwned<BasicMoverComponent>),
      spinner(SpinnerMoverComponent::s_typeInfo, &makeOwned<SpinnerMoverComponent>),
      spline(SplineMoverComponent::s_typeInfo, &makeOwned<SplineMoverComponent>), node(MoverNodeComponent::s_typeInfo, &makeNode),
      collection(CollectionComponent::s_typeInfo, &makeCollection), fountain(FountainComponent::s_typeInfo, &makeOwned<FountainComponent>),
      lilyPad(LillypadComponent::s_typeInfo, &makeOwned<LillypadComponent>),
      clip(AnimationMoverComponent::s_typeInfo, &makeOwned<AnimationMoverComponent>),
      multiClip(MoverMultiAnimComponent::s_typeInfo, &makeMultiClip),
      spawner(WeaponSpawnerComponent::s_typeInfo, &makeOwned<WeaponSpawnerComponent>),
      travellator(TravellatorZoneComponent::s_typeInfo, &makeTravellator),
      all{&settings, &basic, &spinner, &spline, &node, &collection, &fountain, &lilyPad, &clip, &multiClip, &spawner, &travellator} {}

KtErrorCode MoverFactories::registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, MoverManagerSystem* manager) {
  for (MoverComponentFactory* factory : all) {
    factory->manager = manager;
    (void)defs.unregisterComponentFactory(factory);  // absent is fine
    if (KtErrorCode code = defs.registerComponentFactory(factory, pool)) return code;
    ++registered;
  }
  return 0;
}

void MoverFactories::unregisterAll(KtGameObjectDefinitions& defs) {
  for (MoverComponentFactory* factory : all) (void)defs.unregisterComponentFactory(factory);
  registered = 0;
}

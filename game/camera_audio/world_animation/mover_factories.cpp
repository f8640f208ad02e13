// The moving race objects' factories, each making its class in the owner pool.
#include "camera_audio/world_animation/mover_factories.h"

#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "camera_audio/world_animation/node_movers.h"
#include "camera_audio/world_animation/spline_mover_component.h"
#include "world/kt_game_object_definitions.h"

namespace {
template <class C>
KtGameComponent* makeOwned(KtIAllocPool* pool, MoverManagerSystem* manager) {
  return ktPoolNew<C>(pool, manager, pool);
}
KtGameComponent* makeSettings(KtIAllocPool* pool, MoverManagerSystem*) { return ktPoolNew<MoverBaseComponent>(pool); }
KtGameComponent* makeNode(KtIAllocPool* pool, MoverManagerSystem* manager) { return ktPoolNew<MoverNodeComponent>(pool, manager); }
KtGameComponent* makeCollection(KtIAllocPool* pool, MoverManagerSystem*) { return ktPoolNew<CollectionComponent>(pool, pool); }
} // namespace

MoverFactories::MoverFactories()
    : settings(MoverBaseComponent::s_typeInfo, &makeSettings), basic(BasicMoverComponent::s_typeInfo, &makeOwned<BasicMoverComponent>),
      spinner(SpinnerMoverComponent::s_typeInfo, &makeOwned<SpinnerMoverComponent>),
      spline(SplineMoverComponent::s_typeInfo, &makeOwned<SplineMoverComponent>), node(MoverNodeComponent::s_typeInfo, &makeNode),
      collection(CollectionComponent::s_typeInfo, &makeCollection), fountain(FountainComponent::s_typeInfo, &makeOwned<FountainComponent>),
      lilyPad(LillypadComponent::s_typeInfo, &makeOwned<LillypadComponent>),
      all{&settings, &basic, &spinner, &spline, &node, &collection, &fountain, &lilyPad} {}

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

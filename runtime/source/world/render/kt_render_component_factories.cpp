// The render-side component factories in registration order.
#include "world/render/kt_render_component_factories.h"

#include "base/core/memory/kt_pool_new.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "world/render/kt_light_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_particle_effect_component.h"

namespace {
// The factories that live beside the model classes' own: made here, freed at unregisterAll.
struct OtherFactories {
  explicit OtherFactories(KtRnCommandChannel& channel)
      : hierModel(channel), keyDir(channel), point(channel), spot(channel), proj(channel), particle(channel) {}
  KtHierarchicalModelComponentFactory hierModel;
  KtLightComponentFactory<KtKeyDirLightComponent> keyDir;
  KtLightComponentFactory<KtPointLightComponent> point;
  KtLightComponentFactory<KtSpotLightComponent> spot;
  KtLightComponentFactory<KtProjLightComponent> proj;
  KtParticleEffectComponentFactory particle;
  // The pool this struct itself came from, set right after creation because unregisterAll needs it
  // for the delete.
  KtIAllocPool* pool = nullptr;
};

// Null until registerAll and again after unregisterAll, which returns early on it.
OtherFactories* g_others = nullptr;
} // namespace

// A failed registration returns its code at once and undoes nothing: g_others and the factories
// registered before it stay until unregisterAll or the next registerAll.
KtErrorCode KtRenderComponentFactories::registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* allocator,
                                                    uint32_t maxModels, KtRnCommandChannel& channel) {
  // Clears an earlier set first; otherwise a second call would overwrite g_others and lose the
  // only pointer to the old factories.
  unregisterAll(&defs);
  g_others = ktPoolNew<OtherFactories>(allocator, channel);
  KT_FAIL_IF(g_others == nullptr, KtErr::kNoMemory, "renderer: no room for the component factories");
  g_others->pool = allocator;
  if (KtErrorCode code = defs.registerComponentFactory(&g_others->hierModel, allocator)) return code;
  if (KtErrorCode code = KtModelComponent::createFactory(defs, allocator, maxModels, channel)) return code;
  if (KtErrorCode code = KtMultiModelComponent::createFactory(defs, allocator, maxModels, channel)) return code;
  KtGameComponentFactory* rest[] = {&g_others->keyDir, &g_others->point, &g_others->spot, &g_others->proj,
                                    &g_others->particle};
  for (KtGameComponentFactory* factory : rest)
    if (KtErrorCode code = defs.registerComponentFactory(factory, allocator)) return code;
  return 0;
}

// Accepts a null defs: the unregister calls in the loop are then skipped, yet the g_others
// factories are still freed.
void KtRenderComponentFactories::unregisterAll(KtGameObjectDefinitions* defs) {
  KtModelComponent::destroyFactory(defs);
  KtMultiModelComponent::destroyFactory(defs);
  // The two model classes' factories are handled above this check, since they do not live in
  // g_others.
  if (g_others == nullptr) return;
  KtGameComponentFactory* all[] = {&g_others->hierModel, &g_others->keyDir, &g_others->point,
                                   &g_others->spot,      &g_others->proj,   &g_others->particle};
  for (KtGameComponentFactory* factory : all)
    if (defs != nullptr) (void)defs->unregisterComponentFactory(factory);  // not registered is fine
  // Comes after the loop because the factories are members of g_others: freeing it first would
  // leave defs with pointers into released memory.
  ktPoolDelete(g_others->pool, g_others);
  g_others = nullptr;
}

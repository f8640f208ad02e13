// The kart system's presentation step, after every kart has moved: controls reach the networks
// in the same frame they were written.
#include "kart/kart_system.h"

#include "game_module.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_skinning_test.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "render/kt_renderer.h"
#include "world/render/kt_renderer_module.h"

// Runs one frame of kart animation in a fixed order: controllers, drivers, networks, root motion,
// driver transforms. The controllers go first because the drivers mirror their controls, and both
// must be written before the networks consume them. What depends on the new poses follows the
// network updates.
void KartSystem::updatePresentation(float dt) {
  const KtRendererModule* module = owner != nullptr ? owner->getKtRendererModule() : nullptr;
  const KtRenderer* renderer = module != nullptr ? module->getRenderer() : nullptr;
  // Decided before the networks run, because wheel placement asks the system whether scenes are
  // drawn. A missing renderer counts as drawing.
  m_drawsScenes = renderer == nullptr || renderer->drawsScenes();
  ComponentList* controllers = m_lists[0];
  ComponentList* drivers = m_lists[1];
  if (controllers != nullptr)
    for (KtGameComponent* c : *controllers) static_cast<KartSkinningTest*>(c)->update(dt);
  if (drivers != nullptr)
    for (KtGameComponent* c : *drivers)
      if (static_cast<KartDriverComponent*>(c)->kart != nullptr) static_cast<KartDriverComponent*>(c)->update();
  if (owner != nullptr && owner->getKtAnimMorphemeModule() != nullptr) (void)owner->getKtAnimMorphemeModule()->updateNetworks(dt);
  if (animationModule != nullptr) (void)animationModule->updateNetworks(dt);
  if (controllers != nullptr)
    for (KtGameComponent* c : *controllers)
      if (static_cast<KartSkinningTest*>(c)->kart != nullptr) static_cast<KartSkinningTest*>(c)->captureRootMotion();
  // Comes last, so a driver is placed after its kart's root motion has been captured.
  if (drivers != nullptr)
    for (KtGameComponent* c : *drivers)
      if (static_cast<KartDriverComponent*>(c)->kart != nullptr) static_cast<KartDriverComponent*>(c)->updateTransform();
}

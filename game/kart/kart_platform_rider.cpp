// Riding platforms: registration by the wheel probes and the carried body.
#include "kart/kart_platform_rider.h"

#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "kart/kart.h"
#include "physics/kt_physics_object.h"

KartPlatformRider::KartPlatformRider(Kart* owner) : IParentTransformListener(owner), m_kart(owner) {}

ParentTransformBroadcaster* KartPlatformRider::platformOf(KtGameComponentHierarchy* object) {
  if (object == nullptr) return nullptr;
  if (auto* mover = static_cast<MoverBaseComponent*>(KtGameObjectInstance::findComponent(object, &MoverBaseComponent::s_typeInfo)))
    return &mover->broadcaster;
  auto* pad = static_cast<LillypadComponent*>(KtGameObjectInstance::findComponent(object, &LillypadComponent::s_typeInfo));
  return pad != nullptr ? &pad->broadcaster : nullptr;
}

void KartPlatformRider::update() {
  ParentTransformBroadcaster* found = nullptr;
  for (const KartWheelContact& probe : m_kart->getPhysics().probes) {
    if (probe.valid == 0 || probe.platform == nullptr) continue;
    // Computer karts cast half their rays a frame: an older ray's platform is only trusted while
    // it is the one ridden (a platform that goes tells its riders, so that one still exists).
    if (probe.age != 0.0f && probe.platform != platform) continue;
    found = probe.platform;
    break;
  }
  if (found == platform) return;
  leave();
  if (found != nullptr) found->addListener(this);
  platform = found;
}

void KartPlatformRider::leave() {
  if (platform != nullptr) (void)platform->removeListener(this);
  platform = nullptr;
}

void KartPlatformRider::parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) {
  // Only the device that simulates the kart moves it; the others follow its messages.
  if (!m_kart->isLocal() || m_kart->getPhysics().body == nullptr) return;
  KtMatrix4 inverse, change, body;
  if (KtMatrix4::invert(inverse, previous) != 0) return;
  KtMatrix4::multiply(change, next, inverse);
  KtMatrix4::multiply(body, change, m_kart->getPhysics().getTransform());
  m_kart->getPhysics().setTransform(body);
}

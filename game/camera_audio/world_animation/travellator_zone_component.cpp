// Walkways: the zone's riders gathered once each and shifted by speed x dt along its forward axis.
#include "camera_audio/world_animation/travellator_zone_component.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/parent_transform_broadcaster.h"
#include "framework/kart_view.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "world/events/kt_event_component.h"
#include "world/events/kt_world_object_node.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstring>

// While active, each update turns the static body's overlap query into a list of distinct kart
// riders, then sends each of them one transform change holding the shift. Events steer it: start
// and stop flip the active flag, and a speed event replaces the value read at initialise. Update
// does nothing unless initialise has found the static physics, and the zone hears start and stop
// only once activate has run.
KT_DEFINE_TYPE(TravellatorZoneComponent, "Travellator", &KtGameComponent::s_typeInfo);

TravellatorZoneComponent::~TravellatorZoneComponent() {
  if (manager != nullptr) (void)manager->removeTravellator(this);
}

KtErrorCode TravellatorZoneComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(name, ctx.name != nullptr ? ctx.name : "", sizeof(name));
  staticPhysics =
      static_cast<KtStaticPhysicsComponent*>(KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo));
  // Leaves before events is looked up, so after this failure activate adds no listeners and update
  // returns at once.
  if (staticPhysics == nullptr) return KT_FAIL(KtErr::kBadNumber, "Travellator %s: no static physics (it moves nothing)", name);
  events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  // Heard from here on, not from activate, so a speed event counts even before activation; it can
  // also supply a speed when the read of "Speed" below fails.
  if (events != nullptr) (void)events->addListener(kChangeSpeed, KtEventComponent::Listener::fromMember(this, &TravellatorZoneComponent::onEvent));
  uint8_t waits = 0;
  if (KtRenderPropertyReader::readByte(ctx.sources, "EventActivated", waits) && waits != 0) active = 0;
  if (!KtRenderPropertyReader::readFloat(ctx.sources, "Speed", Speed))
    return KT_FAIL(KtErr::kBadNumber, "Travellator %s: no Speed", name);
  return 0;
}

KtErrorCode TravellatorZoneComponent::activate() {
  // deactivate leaves the listeners in place, so the flag keeps a second activation from adding
  // them twice.
  if (events != nullptr && !m_listening) {
    const auto listener = KtEventComponent::Listener::fromMember(this, &TravellatorZoneComponent::onEvent);
    (void)events->addListener(kActivate, listener);
    (void)events->addListener(kDeactivate, listener);
    m_listening = true;
  }
  return 0;
}

KtErrorCode TravellatorZoneComponent::onEvent(uint32_t eventId, KtWorldObjectNode* sender) {
  if (eventId == kActivate) active = 1;
  else if (eventId == kDeactivate) active = 0;
  else if (eventId == kChangeSpeed) {
    const float* bound = sender != nullptr ? sender->getSetup().findData<const float>(kSpeedData) : nullptr;
    if (bound == nullptr) return 0;  // the event carries no "Speed": the speed stays
    float speed = 0.0f;
    std::memcpy(&speed, bound, sizeof(speed));
    // A NaN or infinity would spread through step into every rider's shift; a negative speed
    // passes and carries riders backwards.
    if (std::isfinite(speed)) Speed = speed;
  }
  return 0;
}

void TravellatorZoneComponent::update(double dt) {
  // Cleared first, so that each early return below reports no riders moved.
  moved = 0;
  if (active == 0 || staticPhysics == nullptr || staticPhysics->getFixedObject() == nullptr) return;
  KtMatrix4 body;
  staticPhysics->getFixedObject()->getTransform(body);
  const float step = Speed * static_cast<float>(dt);
  // Column 2 is the forward axis: with (0, 0, 1), Speed 2 and dt 0.5 the shift is (0, 0, 1).
  const KtVector4 d{body.col[2].x * step, body.col[2].y * step, body.col[2].z * step, 0.0f};
  KtVector<KtPhysicsGeometry*> overlaps(&KtMemorySystem::getDefault());
  if (overlaps.setCapacity(0, 64) != 0 || staticPhysics->getOverlappingGeometries(overlaps, 3) != 0) return;
  IParentTransformListener* taken[kMaxListeners];
  uint32_t count = 0;
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    auto* owner = reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData());
    if (owner == nullptr || owner == parent) continue;
    Kart* kart = KartView::on(owner);
    if (kart == nullptr) continue;
    IParentTransformListener* listener = KartView::get()->platformRiderOf(*kart);
    bool seen = false;
    for (uint32_t j = 0; j < count && !seen; ++j) seen = taken[j] == listener;
    if (seen) continue;  // a rider with two geometries in the zone moves once
    // Tested after the duplicate check, so a full list raises the error only for a new rider. With
    // 8-byte pointers there is room for 128.
    if (count == kMaxListeners) {
      (void)KtError::setLast(KtErr::kNoMemory);  // the stack list is full: this rider is dropped
      continue;
    }
    taken[count++] = listener;
  }
  KtMatrix4 next;
  next.col[3] = KtVector4{d.x, d.y, d.z, 1.0f};
  // The two matrices differ only in their translation column, so the rider is shifted and not
  // turned.
  for (uint32_t i = 0; i < count; ++i) taken[i]->parentTransformChanged(KtMatrix4{}, next);
  moved = count;
}

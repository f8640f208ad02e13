// Fountains fire their jets by race time; lily pads sink under karts and rise after them.
#include "camera_audio/world_animation/fountain_component.h"

#include "base/text/kt_hash.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/kart_view.h"
#include "world/events/kt_event_component.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstdio>

// Drives two kinds of pond object through event components. A fountain is switched by start and
// stop events and, while active, turns elapsed time into a walk round its jet slots, firing two
// per step. A lily pad is a four-state machine that looks for karts among its transform listeners
// and moves its parent object down and up. Fountains join the manager for their whole lifetime,
// lily pads only between activate and deactivate.
KT_DEFINE_TYPE(FountainComponent, "Fountain", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(LillypadComponent, "Lillypad", &KtGameComponent::s_typeInfo);

// The names count from 1, so slot 0 is "Jet01". They are hashed on the first call, with a zero
// first entry meaning not yet built, and slots past the end wrap round.
uint32_t FountainEvents::jet(uint32_t slot) {
  static uint32_t hashes[FountainComponent::kJets] = {};
  if (hashes[0] == 0) {
    for (uint32_t k = 0; k < FountainComponent::kJets; ++k) {
      char name[8];
      std::snprintf(name, sizeof(name), "Jet%02u", k + 1);
      hashes[k] = KtHash::djb2(name);
    }
  }
  return hashes[slot % FountainComponent::kJets];
}

FountainComponent::FountainComponent(MoverManagerSystem* owner, KtIAllocPool* pool) : m_manager(owner) {
  (void)pool;
  if (m_manager != nullptr) (void)m_manager->addFountain(this);
}

FountainComponent::~FountainComponent() {
  if (m_manager != nullptr) (void)m_manager->removeFountain(this);
}

// A parent without an event component is no error: the fountain is set up but gets no start or
// stop events.
KtErrorCode FountainComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  events = parent != nullptr ? static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo)) : nullptr;
  if (events == nullptr) return 0;
  const auto listener = KtEventComponent::Listener::fromMember(this, &FountainComponent::onEvent);
  (void)events->addListener(FountainEvents::kStart, listener);
  (void)events->addListener(FountainEvents::kStop, listener);
  return 0;
}

KtErrorCode FountainComponent::onEvent(uint32_t eventId, KtWorldObjectNode*) {
  active = eventId == FountainEvents::kStart ? 1 : 0;
  return 0;
}

void FountainComponent::update(double dt) {
  // Time stands still while stopped, so a restarted fountain goes on from the slot it had reached.
  if (active == 0) return;
  const double old = time;
  time += dt;
  // A slot lasts half a second. Going from 0.9 s to 1.6 s moves from slot 1 to slot 3, so slots 1
  // and 2 fire: the old one is included, the new one waits until it is left.
  uint32_t c = static_cast<uint32_t>(std::fmod(std::trunc(old * 2.0), double(kJets)));
  const uint32_t e = static_cast<uint32_t>(std::fmod(std::trunc(time * 2.0), double(kJets)));
  // Tested with != rather than <, because the walk may wrap from the last slot to 0.
  for (; c != e; c = (c + 1) % kJets) {
    if (events == nullptr) continue;
    events->fireOutputs(FountainEvents::jet(c));
    events->fireOutputs(FountainEvents::jet((c + 12) % kJets));
  }
}

KtErrorCode LillypadComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  events = parent != nullptr ? static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo)) : nullptr;
  namespace R = KtRenderPropertyReader;
  bool complete = R::readFloat(ctx.sources, "timeToLower", timeToLower);
  // The read stands before && so that it still happens when an earlier property was missing.
  complete = R::readFloat(ctx.sources, "distanceToLower", distanceToLower) && complete;
  complete = R::readFloat(ctx.sources, "delayBeforeRise", delayBeforeRise) && complete;
  complete = R::readFloat(ctx.sources, "timeToRise", timeToRise) && complete;
  state = kUp;
  KT_FAIL_IF(!complete, KtErr::kBadNumber, "Lillypad %s: a property is missing, 0 used", ctx.name != nullptr ? ctx.name : "");
  return 0;
}

KtErrorCode LillypadComponent::activate() {
  if (m_manager != nullptr) (void)m_manager->addLilyPad(this);
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) {
    const KtVector4& t = static_cast<KtWorldObjectComponent*>(parent)->transform.col[3];
    // The height that placeAtDepth measures from. As depths are taken from here and not from the
    // current position, repeated updates do not add up.
    restPosition = KtVector4{t.x, t.y, t.z, 0.0f};
  }
  MoverBaseComponent::pointBodyAt(parent);
  return 0;
}

KtErrorCode LillypadComponent::deactivate() {
  broadcaster.releaseListeners();
  if (m_manager != nullptr) (void)m_manager->removeLilyPad(this);
  return 0;
}

KtErrorCode LillypadComponent::destroy(KtGameObjectDefinitions& defs) {
  events = nullptr;
  return KtGameComponent::destroy(defs);
}

// The scan ends at the first empty slot, so it relies on the listeners being packed from the
// front.
bool LillypadComponent::hasKart() const {
  // no kart type without a kart made
  const KartView* view = KartView::get();
  for (uint32_t i = 0; view != nullptr && i < ParentTransformBroadcaster::kMaxListeners && broadcaster.listeners[i] != nullptr; ++i) {
    const KtGameComponent* owner = broadcaster.listeners[i]->owner;
    if (owner != nullptr && KtObjectTypeInfo::isA(owner->getType(), view->kartType())) return true;
  }
  return false;
}

void LillypadComponent::placeAtDepth(float depth) {
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return;
  auto* object = static_cast<KtWorldObjectComponent*>(parent);
  object->transform.col[3].y = restPosition.y - depth;
  // Comes after the new height is written, so that listeners reading the transform see where the
  // pad is now.
  object->notifyListeners();
}

void LillypadComponent::update(float dt) {
  stateTime += dt;
  const bool kart = hasKart();
  switch (state) {
  case kUp:
    if (!kart) break;
    // Leaving kUp in the same step keeps this to one firing per descent, however long the kart
    // stays.
    if (events != nullptr) events->fireOutputs(kPadTriggered);
    state = kLowering;
    stateTime = 0.0f;
    break;
  case kLowering: {
    float r = stateTime / timeToLower;
    if (!(r <= 1.0f)) r = 1.0f;  // past the time, or no time at all (not a number)
    placeAtDepth(r * distanceToLower);
    // A pad that has started down goes all the way even if the kart leaves; with a kart on it, it
    // stays in this state at full depth.
    if (r >= 1.0f && !kart) state = kDownWaiting, stateTime = 0.0f;
    break;
  }
  case kDownWaiting:
    // Starting at the full lowering time makes the ratio 1, so the pad stays at the bottom instead
    // of jumping up to sink again.
    if (kart) state = kLowering, stateTime = timeToLower;
    else if (delayBeforeRise <= stateTime) state = kRising, stateTime = 0.0f;
    break;
  default: {
    const float r = stateTime / timeToRise;
    // past the time, or no time at all (not a number): fully up
    const float v = !(r <= 1.0f) ? 0.0f : 1.0f - r;
    placeAtDepth(v * distanceToLower);
    if (kart) {
      state = kLowering;
      if (events != nullptr) events->fireOutputs(kPadTriggered);
      // Converts the current depth into lowering time so the pad turns round without a jump. With
      // timeToRise 4 and timeToLower 2, a kart landing 1 s into the rise finds v = 0.75; lowering
      // resumes at 1.5 s, which is again 0.75 of the depth.
      stateTime = v * timeToLower;
    }
    if (v == 0.0f) state = kUp, stateTime = 0.0f;
    break;
  }
  }
}

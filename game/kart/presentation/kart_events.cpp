// Network events of the driver and the kart, and the kart's forced visibility.
#include "kart/presentation/kart_events.h"

#include "camera_audio/audio/audio_game_system.h"
#include "framework/game_stand_in_systems.h"
#include "kart/kart.h"
#include "kart/kart_holder.h"
#include "kart/kart_system.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_skinning_test.h"
#include "world/render/kt_model_component.h"

#include <cstring>

// Turns animation network events into audio, boosts, bubble bursts and held-kart handling, and
// lets a bus message show or hide a kart's wheels and body. Both components look up their siblings
// once in initialise, start listening in activate and stop in deactivate. From then on the network
// calls onEvent, which works through the cached sibling pointers. Those may be null, so the
// handlers test them before use.
KT_DEFINE_TYPE(KartDriverEvents, "KartDriverEvents", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KartEvents, "KartEvents", &KtGameComponent::s_typeInfo);

namespace {
template <class T>
T* sibling(KtGameComponent& c) {
  // Looks among the components of the same parent object, by the type info of T, which is what
  // makes the downcast valid.
  return static_cast<T*>(KtGameObjectInstance::findComponent(c.parent, &T::s_typeInfo));
}
} // namespace

KtErrorCode KartDriverEvents::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = sibling<KtMorphemeComponent>(*this);
  driver = sibling<KartDriverComponent>(*this);
  return 0;
}

KtErrorCode KartDriverEvents::activate() {
  if (network != nullptr) (void)network->addEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartDriverEvents::onEvent));
  return 0;
}

KtErrorCode KartDriverEvents::deactivate() {
  if (network != nullptr) (void)network->removeEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartDriverEvents::onEvent));
  return 0;
}

void KartDriverEvents::onEvent(const KtMorphemeEvent* event) {
  // The driver's kart is set when the driver body is linked to a kart controller and cleared when
  // it is unlinked, so events outside that span are dropped.
  if (driver == nullptr || event == nullptr || driver->kart == nullptr) return;
  (void)AudioGameSystem::onKartEvent(driver->kart, event->word2);
}

KtErrorCode KartEvents::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = sibling<KtMorphemeComponent>(*this);
  kart = sibling<Kart>(*this);
  return 0;
}

KtErrorCode KartEvents::activate() {
  if (network != nullptr) (void)network->addEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartEvents::onEvent));
  // The delegate is a member, so deactivate can hand the same one back. Only the subscription's
  // code is returned.
  if (MessageSystem* bus = MessageSystem::get()) return bus->subscribe("FORCEKARTVIS", &forceVisDelegate);
  return 0;
}

KtErrorCode KartEvents::deactivate() {
  if (network != nullptr) (void)network->removeEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartEvents::onEvent));
  if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(forceVisDelegate.hash, &forceVisDelegate);
  return 0;
}

void KartEvents::onEvent(const KtMorphemeEvent* event) {
  if (event == nullptr || kart == nullptr) return;
  switch (event->word2) {
  case 51: kart->startQueuedBoost(); break;
  case 154:
    // The colour is taken from the bubble's kind before the bubble is hidden; keep this order.
    kart->getVfx().playBubbleBurst(bubbleBurstColour(kart->getBubbleKind()));
    kart->hideBubble();
    kart->getAudio().postEvent(65, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
    break;
  case 157: kart->getBottleRocketEffect().onLaunchEvent(); break;
  case 194:
    if (KartHolder* holder = KartHolder::of(*kart)) holder->onHeldKartEvent(event->word2);
    break;
  default: break;
  }
}

uint32_t KartEvents::bubbleBurstColour(int32_t kind) {
  // Kind 7 gives 1, kind 8 gives 0, and another kind such as 3 falls through to 2.
  if (kind == 0 || kind == 7) return 1;  // the ricochet bubbles
  if (kind == 1 || kind == 8) return 0;  // the homing ones
  return 2;
}

void KartEvents::onForceKartVis(MessageRecord* record) {
  // The payload after the record header is five bytes, a 4-byte kart index and a 1-byte visible
  // flag. A shorter record is ignored.
  if (record == nullptr || record->size < sizeof(MessageRecord) + 5 || kart == nullptr) return;
  uint32_t index = 0;
  uint8_t visible = 0;
  // Copied bytewise, so the payload needs no alignment.
  std::memcpy(&index, reinterpret_cast<const uint8_t*>(record) + sizeof(MessageRecord), 4);
  std::memcpy(&visible, reinterpret_cast<const uint8_t*>(record) + sizeof(MessageRecord) + 4, 1);
  KartSystem* kartSystem = system != nullptr ? system : KartSystem::get();
  // The index in the record picks the kart, and a component whose own kart is a different one does
  // nothing.
  if (kartSystem == nullptr || kartSystem->getKart(static_cast<int32_t>(index)) != kart) return;
  if (kart->getModel() != nullptr) {
    const int32_t wheels = kart->getModel()->findMeshGroup("wheels");
    if (wheels >= 0) kart->getModel()->setMeshGroupVisible(static_cast<uint32_t>(wheels), visible != 0 ? 1 : 0);
  }
  KartSkinningTest* controller = kart->getAnimation();
  if (controller == nullptr) return;
  // Showing clears the hide counts and hiding raises them, so one show undoes several hides.
  // Neither touches the meshes until refreshBodyMeshes below.
  if (visible != 0) controller->showBodyMeshes();
  else controller->hideBodyMeshes();
  controller->refreshBodyMeshes();
}

// Star pickups as players see and hear them: the star's effect amount and effects, and its cues.
#include "race/objects/star_pickups.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value_curve.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_flow_messages.h"
#include "race/flow/race_flow_system.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "world/kt_world_object_component.h"

#include <algorithm>
#include <cstdint>

KT_DEFINE_TYPE(StarPickupVisual, "StarVisual", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(StarPickupAudible, "StarAudible", &KtGameComponent::s_typeInfo);

namespace {
constexpr uint32_t kCoinSpawnEffect = 0;
constexpr uint32_t kCoinPickupEffect = 1;

// Looks for the network component on the same parent object. When it is null, activate and
// deactivate link nothing and the component hears of no star events.
StarPickupNetwork* networkOf(const KtGameComponent& component) {
  return component.parent != nullptr
             ? static_cast<StarPickupNetwork*>(KtGameObjectInstance::findComponent(component.parent, &StarPickupNetwork::s_typeInfo))
             : nullptr;
}

void playEffect(uint32_t kind, const KtGameComponent& owner) {
  RaceSystemVFXSpawner* spawner = RaceSystemVFXSpawner::get();
  const KtMatrix4* transform = gameplayObjectTransform(owner);
  // Effects are optional: without a spawner or a transform nothing plays, and play's result is
  // dropped, so the caller's state change stands either way.
  if (spawner != nullptr && transform != nullptr) (void)spawner->play(kind, reinterpret_cast<uintptr_t>(&owner), 1, *transform);
}
} // namespace

// Binds the delegates once, so activate has only to link the listeners. The manager's list refers
// to this object until the destructor removes it.
StarPickupVisual::StarPickupVisual(StarPickupManager* owner) : manager(owner) {
  availableListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupVisual::onAvailable);
  collectedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupVisual::onCollected);
  if (manager != nullptr) manager->visuals.add(this);
}

StarPickupVisual::~StarPickupVisual() {
  if (manager != nullptr) manager->visuals.remove(this);
}

KtErrorCode StarPickupVisual::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = networkOf(*this);
  return 0;
}

KtErrorCode StarPickupVisual::activate() {
  if (network != nullptr) {
    network->onCollected.link(&collectedListener);
    network->onAvailable.link(&availableListener);
  }
  state = kAlive;
  return 0;
}

// Undoes activate's links; the listeners are members, so the network's lists must let go of them
// before this object dies.
KtErrorCode StarPickupVisual::deactivate() {
  if (network != nullptr) {
    network->onCollected.unlink(&collectedListener);
    network->onAvailable.unlink(&availableListener);
  }
  return 0;
}

// Also cuts short a collection in progress: with the state back at kAlive, update returns early
// and the amounts set here stay.
void StarPickupVisual::onAvailable(Entrant*) {
  state = kAlive;
  effectAmount[0] = manager != nullptr ? manager->values.aliveAmount : 0.0f;
  effectAmount[1] = 1.0f;
  effectAmount[2] = effectAmount[3] = 0.0f;
  playEffect(kCoinSpawnEffect, *this);
}

void StarPickupVisual::onCollected(Entrant*) {
  state = kCollecting;
  timer = 0.0f;
  playEffect(kCoinPickupEffect, *this);
}

void StarPickupVisual::update(float dt) {
  if (state != kCollecting || manager == nullptr) return;
  const StarPickupValues& v = manager->values;
  timer += dt;
  // With a collectingTime of 0.5 and a timer of 0.2, t is 0.4. A time of zero or less gives 1,
  // which avoids the division and goes straight to the curve's end.
  const float t = v.collectingTime > 0.0f ? std::clamp(timer / v.collectingTime, 0.0f, 1.0f) : 1.0f;
  const float e = v.collectingAnimation != nullptr ? std::clamp(GameValueCurve::sample(*v.collectingAnimation, t), 0.0f, 1.0f) : 0.0f;
  effectAmount[0] = e;
  effectAmount[1] = v.deadColourScale;
  effectAmount[2] = effectAmount[3] = 0.0f;
  // Tested after the amounts are written, so they are left at their t = 1 values once kDead stops
  // further updates. A timer exactly equal to collectingTime runs one more update.
  if (v.collectingTime < timer) state = kDead;
}

StarPickupAudible::StarPickupAudible(StarPickupManager* owner) : manager(owner) {
  availableListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupAudible::onAvailable);
  collectedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupAudible::onCollected);
  if (manager != nullptr) manager->audibles.add(this);
}

StarPickupAudible::~StarPickupAudible() {
  if (manager != nullptr) manager->audibles.remove(this);
}

KtErrorCode StarPickupAudible::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = networkOf(*this);
  return 0;
}

KtErrorCode StarPickupAudible::activate() {
  if (network != nullptr) {
    network->onAvailable.link(&availableListener);
    network->onCollected.link(&collectedListener);
  }
  return 0;
}

KtErrorCode StarPickupAudible::deactivate() {
  if (network != nullptr) {
    network->onAvailable.unlink(&availableListener);
    network->onCollected.unlink(&collectedListener);
  }
  return 0;
}

void StarPickupAudible::onAvailable(Entrant*) {
  RaceFlowSystem* flow = RaceFlowSystem::get();
  // Stars that come alive before the race runs make no sound.
  if (flow == nullptr || flow->getRaceFlowState() < static_cast<int32_t>(eRaceRunning)) return;
  post(kSpawnCue, 409, 3, nullptr);
}

void StarPickupAudible::onCollected(Entrant* entrant) {
  if (entrant == nullptr) return;
  const float now = GameClock::getRaceTime();
  const float resetTime = manager != nullptr ? manager->values.resetTime : 0.0f;
  // The chain is kept on the entrant, so it carries over from star to star. With a resetTime of 2,
  // a first pickup at 10.0 and more at 11.5 and 14.0 give counts of 1, 2 and 1: the gap of 1.5
  // keeps the chain and 2.5 breaks it, as would exactly 2.
  uint32_t chain = entrant->starChainCount;
  if (now - entrant->starChainTime >= resetTime) chain = 0;
  entrant->starChainCount = chain + 1;
  entrant->starChainTime = now;
  // Set before post, which sends it as the chain parameter.
  lastChain = chain + 1;
  post(chain == 0 ? kFirstCollectCue : kChainCollectCue, 215, 1, entrant);
}

void StarPickupAudible::post(int32_t cue, int32_t secondId, int32_t mode, Entrant* entrant) {
  lastCue = cue;
  AudioEventPlayer* player = AudioEventPlayer::get();
  // the pooled object may have gone to another owner since the last cue
  const uint32_t tag = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
  // Runs on the first cue or when the held object's owner tag no longer matches. The position is
  // set just here, so an object still owned is reused without being moved.
  if ((soundObject == nullptr || soundObject->owner != tag) && manager != nullptr && manager->audioObjects != nullptr) {
    soundObject = manager->audioObjects->acquire(tag);
    const KtMatrix4* transform = gameplayObjectTransform(*this);
    if (player != nullptr && soundObject != nullptr && transform != nullptr) player->moveSoundObject(soundObject->object, transform->col[3]);
  }
  AudioSoundObject* object = soundObject != nullptr ? soundObject->object : nullptr;
  // By now lastCue and the sound object are updated, so a missing player loses just the sound.
  if (player == nullptr) return;
  // Goes out before the event so that the cue starts with the current count; the spawn cue carries
  // no chain.
  if (cue != kSpawnCue) player->setParameter(kChainParameter, static_cast<float>(lastChain), entrant, object);
  (void)player->postEvent(cue, 409, secondId, 409, 5, mode, 3, entrant, nullptr, 0, object, 1);
}

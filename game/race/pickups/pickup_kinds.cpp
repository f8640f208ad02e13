// The pick-up kinds (power-up button, floating power-up, fuel), giving a collection its reward,
// and the component factories of the pick-ups and the finish line.
#include "race/pickups/pickup_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_math.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/powerups/powerup_kind.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "network/net_message_send_policy.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/pickups/pickup_net_messages.h"
#include "race/pickups/race_system_pickup.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "weapons/powerups/powerup_manager.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_world_object_component.h"
#include "race/race_system_fuel.h"

#include <algorithm>
#include <cmath>

// Each kind builds on the base's activation and then hooks into its frame: an available pick-up
// animates and tests for karts, and a collected one fades and counts down to its return. A
// collection runs in a fixed order: the collector is stored, the state changes, then the reward
// hook reads that collector. The kinds share the base's state, timers and shader parameters.
// Rewards that belong to one player are given only on the machine that simulates the kart, while
// posts, effects and logs happen wherever the collection is applied.
KT_DEFINE_TYPE(PowerupPickup, "PowerupPickup", &PickupComponentBase::s_typeInfo);
KT_DEFINE_TYPE(FloatingPowerupPickup, "FloatPowerupPickup", &PickupComponentBase::s_typeInfo);
KT_DEFINE_TYPE(FuelPickup, "FuelPickup", &PickupComponentBase::s_typeInfo);

namespace {
constexpr uint32_t kFuelSpawnEffect = 8;
constexpr uint32_t kFuelDespawnEffect = 9;
constexpr int32_t kPerkPowerupPickup[2] = {57, 58};
constexpr int32_t kPerkFuelPickup = 59;
constexpr uint32_t kGestureGetPickup = 8;

// A zero or negative time becomes 0.001, so dividing by it stays finite and the ramp is done after
// one ordinary frame: min(0.001, 0.016) / 0.001 = 1.
float guarded(float time) { return time > 0.0f ? time : 0.001f; }

// A checked downcast: null for no parent or a parent of another type, so callers must test the
// result.
KtWorldObjectComponent* worldObject(KtGameComponentHierarchy* parent) {
  return parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
             ? static_cast<KtWorldObjectComponent*>(parent)
             : nullptr;
}
} // namespace

// Takes the kart from the collector, which must be set before the call. The giver stays null, and
// without a message bus nothing is sent.
void PickupComponentBase::postPickup(int32_t kind, bool withSelf) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  PickupPostRecord record;
  record.kind = kind;
  record.kart = collector;
  record.pickup = withSelf ? this : nullptr;
  bus->post(&record, "PICKUP", sizeof(record));
}

// The post goes out before the collector is tested, so listeners can receive a record whose kart
// is null.
void PickupComponentBase::givePowerup() {
  postPickup(1, true);
  Kart* kart = collector;
  if (kart == nullptr) return;
  KtLog::outputArgs("GAME", "Pickups: kart %d collects pick-up %d\n", kart->getIndex(), placementId);
  // From here on only the machine simulating the kart acts. A collection reaches every peer, and
  // without this test each of them would give a power-up and post the perk events.
  if (!simulatedHere(*kart)) return;
  for (int32_t id : kPerkPowerupPickup) postPerkEvent(kart->getEntrant(), id);
  PowerupManager* manager = PowerupManager::get();
  RaceManager* race = RaceManager::get();
  const bool session = NetworkMessaging::get().isSessionActive();
  // A non-zero answer replaces the random roll with one homing projectile. That path has to ask
  // for the gesture itself, and does so only when the power-up was really given.
  if (race != nullptr && race->firstEventTutorial.checkFirstPickup(kart->getEntrant(), kart->raceFlowState(), session) != 0) {
    if (manager != nullptr && manager->givePowerup(*kart, kHomingProjectile, 1, 0) != 0) kart->requestGesture(kGestureGetPickup, 0, 3.0f);
  } else if (manager != nullptr) {
    (void)manager->rollPowerup(*kart, kPowerupNone);  // a kind taken asks for the gesture itself
  }
  KtLog::outputArgs("GAME", "Pickups: kart %d holds %s\n", kart->getIndex(),
                    PowerupManager::getKindName(kart->getPowerupModule().heldKind));
}

KtErrorCode PowerupPickup::activate() {
  if (KtErrorCode code = PickupComponentBase::activate()) return code;
  // The layout of the object decides where the star lives: with a multi-model its parameters go to
  // starParams, otherwise to the two extra parameters of the single model. setStar later makes the
  // same choice by testing starModel.
  starModel = parent != nullptr ? static_cast<KtMultiModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtMultiModelComponent::s_typeInfo))
                                : nullptr;
  // Clears the handles of an earlier activation before the lookups, whose failures are ignored;
  // setStar skips a handle that is not valid.
  starParams[0] = starParams[1] = KtModelShaderParameter();
  if (starModel != nullptr) {
    (void)Utils::findSubModelShaderParamByName(starModel, 1, "pickup_star", "m_effectAmountStar", &starParams[0]);
    (void)Utils::findSubModelShaderParamByName(starModel, 1, "pickup_star", "m_effectColour", &starParams[1]);
    // Built from a fresh matrix rather than from the current root, so activating twice with an
    // offset of 0.5 still raises the star by 0.5 and not by 1.
    KtMatrix4 raised;
    raised.col[3].y += PickupTuning::get().starHeightOffset;
    starModel->setRootMatrix(1, raised);
  } else if (model != nullptr) {
    (void)Utils::findShaderParamByName(model, "pickup_star", "m_effectAmountStar", &params[kExtraAmount]);
    (void)Utils::findShaderParamByName(model, "pickup_star", "m_effectColour", &params[kExtraColour]);
  }
  if (owner != nullptr) setStar(1, owner->getColourState(scheme).object);
  // Set after the base's activation, so the game value replaces any respawn time the placed object
  // brought along.
  respawnTime = PickupTuning::get().powerupRespawn;
  respawnTimer = respawnTime;
  return 0;
}

// Index 0 is the amount and 1 the colour, for both places the star can live in.
void PowerupPickup::setStar(uint32_t which, const float (&value)[4]) {
  if (starModel == nullptr) {
    setParam(which == 0 ? kExtraAmount : kExtraColour, value);
    return;
  }
  // one four-float value: the count is of 16-byte values
  if (starParams[which].isValid()) starModel->setShaderParameter(1, starParams[which], value, 1);
}

bool PowerupPickup::poseButton() {
  KtIPoseContainer* poses = model != nullptr ? static_cast<KtIPoseContainer*>(model) : static_cast<KtIPoseContainer*>(starModel);
  KtSkeletonInstance* pose = poses != nullptr ? poses->getPose() : nullptr;
  const int32_t bone = pose != nullptr ? pose->findBone("pickup_button", true) : -1;
  // Without a pose the bone is -1, so the first test also keeps the second from dereferencing
  // null.
  if (bone < 0 || pose->getLocalMatrices() == nullptr) return false;
  KtMatrix4 local = pose->getLocalMatrices()[bone];
  // Taken only once, because from the first pose on the bone's translation is the one written
  // below. It serves the log, not the pose.
  if (restKnown == 0) restAt = local.col[3], restKnown = 1;  // the model's own place for the bone
  // the rotation and scale stay; only the translation follows the press
  const KtVector4 up = Utils::normalise(KtVector4{local.col[1].x, local.col[1].y, local.col[1].z, 0.0f});
  // The translation is written outright, not added to the present one, so posing every frame does
  // not drift. The axis is normalised, so bone scale does not change the depth: up (0, 2, 0) with
  // a depression of 0.05 gives (0, -0.05, 0).
  local.col[3] = {-up.x * depression, -up.y * depression, -up.z * depression, 1.0f};
  pose->setLocalMatrix(static_cast<uint32_t>(bone), local);
  // World matrices derive from the local ones, so they are rebuilt after the write and before the
  // container is told that its pose changed.
  pose->updateWorldMatrices();
  poses->markPoseDirty();
  logPress(pose->getLocalMatrices()[bone]);
  return true;
}

// Called with every pose, but prints once per object, when a collected button has reached full
// depth. With a tuning depth of 0 the first collected frame already counts as pressed.
void PowerupPickup::logPress(const KtMatrix4& local) {
  if (pressLogged != 0 || state != kCollected || depression < PickupTuning::get().buttonDepression) return;
  pressLogged = 1;
  // + 0 prints a zero pressed along a zero axis as 0.00, not -0.00
  KtLog::outputArgs("GAME", "Pickups: pick-up %d's button bone is pressed from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)\n",
                    placementId, static_cast<double>(restAt.x + 0.0f), static_cast<double>(restAt.y + 0.0f),
                    static_cast<double>(restAt.z + 0.0f), static_cast<double>(local.col[3].x + 0.0f),
                    static_cast<double>(local.col[3].y + 0.0f), static_cast<double>(local.col[3].z + 0.0f));
}

// Runs before the state's update, so the star's glow and the button's depth shown here are those
// the previous frame worked out.
void PowerupPickup::preUpdate(float) {
  setStar(0, {objectGlow, 1.0f, 1.0f, 1.0f});
  if (owner != nullptr) setStar(1, owner->getColourState(scheme).object);
  (void)poseButton();
}

KtErrorCode FloatingPowerupPickup::activate() {
  if (KtErrorCode code = PickupComponentBase::activate()) return code;
  if (model != nullptr) {
    (void)Utils::findShaderParamByName(model, "pickup_float", "m_effectAmountSphere", &params[kExtraAmount]);
    (void)Utils::findShaderParamByName(model, "pickup_float", "m_effectColour", &params[kExtraColour]);
  }
  respawnTime = PickupTuning::get().floatRespawn;
  respawnTimer = 0.0f;
  // A scale of 0 makes the object start invisible and grow in through updateAvailable.
  spawnTimer = collectTimer = bobTimer = scale = bobHeight = 0.0f;
  return 0;
}

// Replaces the base's collect instead of calling it, so the tests here are the only ones for this
// kind. They apply only in role 0, which decides; other roles carry out a decision already made
// and must not refuse it.
bool FloatingPowerupPickup::collect(Kart& kart) {
  if (netGameRole() == 0 && (state != kAvailable || kart.hasFinished() || kart.isRaceOver() || kart.getBottleRocketEffect().active))
    return false;
  playCollectFeedback(kart);
  // Must come before the hooks: givePowerup reads the collector and gives nothing while it is
  // null.
  collector = &kart;
  onCollected();
  state = kCollected;
  pressTimer = 0.0f;
  // a fresh one starts with its timer at 0, which would bring it back the frame after its first
  // collection: it waits its respawn time like every later one
  if (respawnTimer <= 0.0f) respawnTimer = respawnTime;
  afterCollected();
  // Sent only from role 0. The peers' handlers call collect again in another role, so the message
  // is not echoed.
  if (netGameRole() == 0) sendCollect(kart, false);
  return true;
}

// Takes the object away without reward, effect or message. updateCollected then shrinks it and
// brings it back after the usual respawn time.
void FloatingPowerupPickup::hide() {
  state = kCollected;
  respawnTimer = respawnTime;
  collector = nullptr;
}

void FloatingPowerupPickup::updateAvailable(float dt) {
  const PickupTuning& t = PickupTuning::get();
  const float spawn = guarded(t.floatSpawn);
  spawnTimer = std::min(spawn, spawnTimer + dt);
  // With a spawn time of 0.5, a timer at 0.1 gives a scale of 0.2; the timer stops at the spawn
  // time, so the scale holds at 1.
  scale = KtMath::clamp01(spawnTimer / spawn);
  kartTest();
  // kartTest may have collected the pick-up just now. Going on would draw it as available for one
  // more frame.
  if (state != kAvailable) return;
  bobTimer += dt;
  // Keeps the timer finite, since the sine of infinity is not a number.
  if (bobTimer >= 1e38f) bobTimer = 0.0f;
  // The object keeps its base position; only what its listeners draw bobs.
  KtWorldObjectComponent* object = worldObject(parent);
  if (object != nullptr) {
    // The position is restored from the base each frame and the bob goes onto a copy, so offsets
    // never add up and the object itself stays where it was placed.
    object->transform.col[3] = baseTransform.col[3];
    KtMatrix4 shown = object->transform;
    // No bob until fully grown. With an amount of 0.2 and a speed of 2, a timer of 0.785 gives 0.2
    // * sin(1.57), about 0.2 at the top.
    bobHeight = scale >= 1.0f ? t.floatBounceAmount * std::sin(t.floatBounceSpeed * bobTimer) : 0.0f;
    shown.col[3].y += bobHeight;
    for (uint32_t i = 0; i < object->childCount; ++i)
      if (auto* listener = static_cast<KtITransformListener*>(object->children[i]->getInterface(&KtITransformListener::s_typeInfo)))
        listener->onTransformChanged(shown);
  }
  setParam(kExtraAmount, {scale, 1.0f, 1.0f, 1.0f});
  if (owner != nullptr) {
    setParam(kExtraColour, owner->getColourState(scheme).cylinder);
  }
}

void FloatingPowerupPickup::updateCollected(float dt) {
  const PickupTuning& t = PickupTuning::get();
  respawnTimer = std::max(0.0f, respawnTimer - dt);
  collectTimer = std::min(t.floatCollect, collectTimer + dt);
  if (respawnTimer <= 0.0f) {
    // Zeroing collectTimer lets the next shrink start from full size, and refilling respawnTimer
    // here means the next collection finds it ready.
    collectTimer = 0.0f, state = kAvailable, respawnTimer = respawnTime, bobTimer = 0.0f;
    logRespawn();
    return;
  }
  // With a collect time of 0.5, a timer at 0.125 leaves 0.75 of the size. A collect time of 0
  // gives 0 at once instead of dividing by it.
  const float shrink = 1.0f - (t.floatCollect > 0.0f ? collectTimer / t.floatCollect : 1.0f);
  setParam(kExtraAmount, {shrink, 1.0f, 1.0f, 1.0f});
  if (owner != nullptr) setParam(kExtraColour, owner->getColourState(scheme).cylinder);
}

KtErrorCode FuelPickup::activate() {
  if (KtErrorCode code = PickupComponentBase::activate()) return code;
  refuelling = 0;
  pressTimer = 0.0f;  // the fade-in starts from nothing
  // The sound object is moved first, so that the spawn cue plays at the pick-up's place.
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, baseTransform.col[3]);
  postCue(kCueFuelSpawn);
  if (model != nullptr) (void)Utils::findShaderParamByName(model, "pickup_refuel", "m_effectAmount", &params[kExtraAmount]);
  return 0;
}

bool FuelPickup::collect(Kart& kart) {
  // Saved before the base runs, because afterCollected overwrites pressTimer and needs to know how
  // far the fade-in had come.
  fadeAtCollection = pressTimer;
  return PickupComponentBase::collect(kart);
}

// Only the current collector can end the refuelling; a release naming another kart, or coming
// after the respawn, changes nothing yet still returns true.
bool FuelPickup::release(Kart& kart) {
  if (state == kCollected && collector == &kart) refuelling = 0;
  return true;
}

void FuelPickup::updateAvailable(float dt) {
  const float spawn = PickupTuning::get().fuelSpawn;
  pressTimer = std::min(spawn, pressTimer + dt);
  // Written before the kart test, since a collection turns pressTimer from the fade-in's clock
  // into the fade-out's.
  setParam(kExtraAmount, {spawn > 0.0f ? KtMath::clamp01(pressTimer / spawn) : 1.0f, 1.0f, 0.0f, 0.0f});
  kartTest();
}

// Carries the visible amount over into the fade-out. With fuelSpawn 2, fuelDespawn 1 and a fade-in
// stopped at 0.5, pressTimer becomes (1 - 0.25) * 1 = 0.75, which shows as 0.25, just what was
// visible before.
void FuelPickup::afterCollected() {
  const PickupTuning& t = PickupTuning::get();
  Kart* kart = collector;
  if (kart == nullptr) return;
  // Fuel is added as a share of the tank: 25 of 100 adds 0.25. A capacity of 0 adds none and
  // avoids the division.
  if (t.fuelTankCapacity > 0.0f) RaceSystemFuel::addFuel(kart, t.refuelAmount / t.fuelTankCapacity);
  // the fade-out starts as far along as the fade-in had not got
  pressTimer = t.fuelSpawn > 0.0f ? (1.0f - KtMath::clamp01(fadeAtCollection / t.fuelSpawn)) * t.fuelDespawn : 0.0f;
  state = kCollected;
  refuelling = 1;
  // The full value also marks a countdown that has not begun; updateCollected compares against it.
  respawnTimer = t.fuelRespawn;
  if (RaceSystemVFXSpawner* spawner = RaceSystemVFXSpawner::get())
    (void)spawner->play(kFuelDespawnEffect, reinterpret_cast<uintptr_t>(this), 1, baseTransform);
  if (AudioEventPlayer* player = AudioEventPlayer::get())
    for (int32_t cue : {kCueRefuel, kCueRefuelDone})
      (void)player->postEvent(cue, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone, 8, 1, 2, kart->getEntrant(), nullptr, 0,
                              nullptr, 1);
  postPickup(0, false);
  KtLog::outputArgs("GAME", "Pickups: kart %d collects pick-up %d (fuel)\n", kart->getIndex(), placementId);
  if (simulatedHere(*kart) && kart->getEntrant() != nullptr) {
    postPerkEvent(kart->getEntrant(), kPerkPowerupPickup[0]);
    postPerkEvent(kart->getEntrant(), kPerkFuelPickup);
  }
}

// Answers true when the overlap query fails, so a failed query prolongs the wait instead of
// releasing a kart that may still be inside.
bool FuelPickup::collectorInside() const {
  if (collector == nullptr || overlapSource == nullptr) return false;
  alignas(16) uint8_t storage[1024];
  KtMemoryAllocOnly scratch(storage, sizeof(storage), KtPoolParams("PICKUP_SCRATCH"));
  // Declared after the scratch allocator so that it is destroyed first. The 64 pointers it
  // reserves take 512 of the 1024 bytes with 8-byte pointers.
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  if (overlaps.setCapacity(64, 64) != 0 || overlapSource->getOverlappingGeometries(overlaps, 7) != 0) return true;  // keep waiting
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
    // Any geometry of the kart counts, since the search goes from the touched object to its kart
    // component.
    if (object != nullptr && KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo) == collector) return true;
  }
  return false;
}

void FuelPickup::updateCollected(float dt) {
  const PickupTuning& t = PickupTuning::get();
  // Only the machine simulating the collector watches for it leaving. The message comes back
  // through onReleaseMessage to release, which clears refuelling and so stops further sends.
  if (refuelling != 0 && collector != nullptr && simulatedHere(*collector) && !collectorInside()) {
    PickupNetMessage message(PickupNetMessage::kRelease);
    message.kartIndex = KartNetMessages::getKartNetIndex(collector);
    message.placementId = placementId;
    (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy{0, NetMessageSendPolicy::kHost});
    // delivered here too: it ends the refuelling everywhere
    NetworkMessaging::get().sendToHost(message.header.id, PickupNetMessages::encode(message), PickupNetMessage::kChannel, true);
  }
  pressTimer = std::min(t.fuelDespawn, pressTimer + dt);
  const bool faded = !(t.fuelDespawn > 0.0f) || pressTimer >= t.fuelDespawn;
  setParam(kExtraAmount, {t.fuelDespawn > 0.0f ? 1.0f - KtMath::clamp01(pressTimer / t.fuelDespawn) : 0.0f, 1.0f, 0.0f, 0.0f});
  // The countdown needs a finished fade and a released kart. With fuelRespawn 5 the timer stays at
  // 5 while the kart refuels, and after the release a frame of 0.016 takes it to 4.984.
  if (!faded || (refuelling != 0 && respawnTimer >= t.fuelRespawn)) return;
  respawnTimer = std::max(0.0f, respawnTimer - dt);
  if (respawnTimer > 0.0f) return;
  // The same timer now drives the fade-in, so it has to be 0 before updateAvailable runs.
  pressTimer = 0.0f;
  state = kAvailable;
  if (RaceSystemVFXSpawner* spawner = RaceSystemVFXSpawner::get())
    (void)spawner->play(kFuelSpawnEffect, reinterpret_cast<uintptr_t>(this), 1, baseTransform);
  postCue(kCueFuelSpawn);
  logRespawn();
}

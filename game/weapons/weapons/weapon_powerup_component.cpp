// The weapon base: its life cycle in the pool, platform tracking, ribbons and the clash report.
#include "weapons/weapons/weapon_powerup_component.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_platform_rider.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_ray_query.h"
#include "framework/gamevalues/game_value_collection.h"
#include "track/effects/distance_effect_component.h"
#include "track/effects/ribbon_effect.h"
#include "ui/utils/utils_material.h"
#include "world/render/kt_model_component.h"
#include "world/kt_world_object_store.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_contact_rules.h"

#include <cmath>
#include <cstdio>

// Carries a pooled weapon through its shared life cycle and leaves the behaviour to virtual slots.
// Activation registers and places it, the spawn context fills in owner and identity and launches
// it, update runs the clock, the platform probe and the class's state, and despawn marks it before
// handing it back to the pool. Platform tracking runs through parentPlatform and parentDelta: the
// probe subscribes to a platform, its callback writes the movement, and updateState can use it
// before update clears it. World access goes through the system's object control, which may be
// null, so it is tested before use.
KT_DEFINE_TYPE(WeaponPowerupComponent, "WeaponPowerup", &IManagedObject::s_typeInfo);

namespace {
// The platform under a point: the first world object the ray meets that carries a mover or a pad.
ParentTransformBroadcaster* physicsPlatformProbe(void* context, const KtVector4& from, const KtVector4& to) {
  KtPhysicsRayQuery query;
  query.setWorld(static_cast<KtPhysicsWorld*>(context));
  KtPhysicsRayResult hit;
  // The world is tested first, so without one no ray is cast. A hit without a geometry counts as
  // no platform.
  if (query.world == nullptr || query.castRayObjects(from, to, hit, 3) == 0 || hit.hitGeometry == nullptr) return nullptr;
  return KartPlatformRider::platformOf(reinterpret_cast<KtGameComponentHierarchy*>(hit.hitGeometry->getUserData()));
}
} // namespace

void WeaponEffectValues::load(const char* weapon, const char* effect) {
  char key[128];
  std::snprintf(key, sizeof(key), "weapon.VFX.%s.%s.effectName", weapon, effect);
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  // An entry can exist without a value, so both are tested before the read. The copy is bounded by
  // the name's 32 bytes.
  KtString::copyBounded(name, entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : "", sizeof(name));
  static const char* const kAxes[3] = {"offsetX", "offsetY", "offsetZ"};
  for (uint32_t a = 0; a < 3; ++a) {
    std::snprintf(key, sizeof(key), "weapon.VFX.%s.%s.%s", weapon, effect, kAxes[a]);
    offset[a] = RaceSystemWeapons::gameValue(key);
  }
}

void WeaponEffectValues::bindHandles(ParticleEffectHandle* handles, const WeaponEffectValues* values, uint32_t count) {
  // Both arrays must hold at least count elements, matched by index.
  for (uint32_t e = 0; e < count; ++e) WeaponPowerupComponent::initEffectHandle(handles[e], values[e].name);
}

// The offset follows the frame's rotation, and its scale if the axes have one. For an unrotated
// frame at (10, 0, 5), offsets 0, 1, 2 give (10, 1, 7).
KtMatrix4 WeaponEffectValues::placed(const KtMatrix4& frame) const {
  KtMatrix4 at = frame;
  for (int c = 0; c < 3; ++c) {
    at.col[3].x += frame.col[c].x * offset[c];
    at.col[3].y += frame.col[c].y * offset[c];
    at.col[3].z += frame.col[c].z * offset[c];
  }
  at.col[3].w = 1.0f;
  return at;
}

// One log serves all weapons, created on the first call. It is a ring: the 33rd entry overwrites
// slot 0. Its weapon pointers keep nothing alive, so an entry may outlast the weapon it names.
WeaponActionLog& WeaponActionLog::get() {
  static WeaponActionLog log;
  return log;
}

WeaponPowerupComponent::WeaponPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : IParentTransformListener(this), system(weapons != nullptr ? weapons : RaceSystemWeapons::get()), physicsWorld(world) {
  // the projectiles' tags only meet once a weapon exists
  WeaponContactRules::install();
}

WeaponPowerupComponent::~WeaponPowerupComponent() {
  // The platform holds this weapon as a listener and would otherwise call into freed memory.
  // parentGone clears the pointer when the platform goes first.
  if (parentPlatform != nullptr) (void)parentPlatform->removeListener(this);
  if (system != nullptr) system->forget(this);
}

void* WeaponPowerupComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  // With several bases, each base part can sit at its own address. The cast must happen before the
  // pointer becomes void*, or the caller would read the wrong part as the interface.
  if (interfaceType == &KartHolder::s_typeInfo) return static_cast<KartHolder*>(this);
  // the listener has no type record of its own: the component's answers for it
  return interfaceType == &WeaponPowerupComponent::s_typeInfo ? static_cast<IParentTransformListener*>(this) : nullptr;
}

KtMatrix4 WeaponPowerupComponent::activeTransform() const {
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  // While the object exists its transform is read afresh from the control, so lastTransform may be
  // stale and serves only as the fallback.
  if (control != nullptr && instance != nullptr && instance->object != nullptr) return control->getTransform(instance->object);
  return lastTransform;
}

void WeaponPowerupComponent::initEffectHandle(ParticleEffectHandle& handle, const char* effectName) {
  KartSystem* karts = KartSystem::get();
  KartEffects* pool = karts != nullptr ? karts->getEffects() : nullptr;
  // The release comes before the pool is replaced, while the handle still refers to the pool its
  // instance came from. Without a kart system the handle ends up with no pool.
  handle.release();
  handle.init(effectName, 0);
  handle.pool = pool != nullptr ? &pool->pool() : nullptr;
}

void WeaponPowerupComponent::releaseEffectHandle(ParticleEffectHandle& handle) { handle.release(); }

void WeaponPowerupComponent::setEffectPlaying(ParticleEffectHandle& handle, bool play) {
  if (play) handle.play(false);
  else handle.stop(false);
}

void WeaponPowerupComponent::loadArbitrationInfluences(WeaponArbitrationInfluences& out, const char* instanceName, const char* suffix) {
  char path[96];
  if (suffix != nullptr) std::snprintf(path, sizeof(path), "weapon_projectile_arbitration.%s", suffix);
  else std::snprintf(path, sizeof(path), "weapon_projectile_arbitration");
  const GameValueCollection found =
      GameValueCollection(GameValueDatabase::instance(), path, "state_arbitration").findInstanceByName(instanceName != nullptr ? instanceName : "");
  // These are pointers to the entries, not copies of their values, and out does not own them.
  out.stickyFirst = found.getField("sticky.firstInfluence");
  out.stickySecond = found.getField("sticky.secondInfluence");
  out.nonStickyFirst = found.getField("nonSticky.firstInfluence");
  out.nonStickySecond = found.getField("nonSticky.secondInfluence");
}

DistanceEffectComponent* WeaponPowerupComponent::findDistanceEffect() const {
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  // a weapon made by a pool asks the pool's control when its system has none
  if (control == nullptr && instance != nullptr && instance->pool != nullptr && instance->pool->system != nullptr)
    control = instance->pool->system->getObjectControl();
  KtWorldObjectHandle object = instance != nullptr ? instance->object : nullptr;
  KtGameComponent* found = nullptr;
  // Room for one component is offered, so a single match is enough; found is read only when the
  // count is not zero.
  if (control == nullptr || object == nullptr || control->findComponents(object, &DistanceEffectComponent::s_typeInfo, &found, 1) == 0)
    return nullptr;
  return static_cast<DistanceEffectComponent*>(found);
}

KtErrorCode WeaponPowerupComponent::activate() {
  age = 0.0f;
  // Looked up before the virtual calls below, so a class's setTransform, startNetworkSync and
  // initEffects can already use it.
  distanceEffect = findDistanceEffect();
  if (system != nullptr) system->registerWeapon(this);
  setTransform(activeTransform());
  startNetworkSync();
  initEffects();
  return 0;
}

KtErrorCode WeaponPowerupComponent::deactivate() {
  // Runs first, while the ribbons, the registration and the distance effect are still in place for
  // the class's own cleanup.
  onDeactivating();
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  for (uint32_t i = 0; i < ribbonCount; ++i)
    if (control != nullptr && ribbonInstances[i] != nullptr) control->destroy(ribbonInstances[i]);
  // The old handles stay in the array, but entries from ribbonCount on are not valid. The next
  // ribbon overwrites slot 0.
  ribbonCount = 0;
  if (system != nullptr) (void)system->unregisterWeapon(this);
  stopNetworkSync();
  distanceEffect = nullptr;  // it goes with the object
  return 0;
}

void WeaponPowerupComponent::applySpawnContext(const WOSSSpawnContext& context) {
  launch = context.toLaunchRecord();
  ownerKart = launch.owner;
  age = 0.0f;
  // isOwnerLocal compares this with the local peer, so it must be set before launchWeapon, where a
  // class may ask who simulates the weapon.
  ownerPeerId = context.ownerId;
  ownerSequence = context.sequence;
  // A pooled weapon still carries the marks of its last flight. Without clearing both, the contact
  // rules would pass it over and resolveWeaponHit would ignore the next hit on it.
  removing = 0;
  finalState = 0;
  KtLog::outputArgs("GAME", "Weapons: %s spawned for kart %d (owner %u sequence %u)\n", RaceSystemWeapons::typeName(weaponType),
                    launch.owner != nullptr ? launch.owner->getIndex() : -1, ownerPeerId, ownerSequence);
  if (system != nullptr) system->trackForCleanup(this);
  // Comes last, so the class's launch sees the complete record, owner and identity, and a weapon
  // that ends during launch is already tracked.
  launchWeapon();
}

void WeaponPowerupComponent::reset() {
  // The class tidies up while its flight's state is intact; resetState then puts the start values
  // in. The launch record and the removing mark stay until the next spawn context.
  clearState();
  if (system != nullptr) system->clearDebugCameraSlots(this), system->untrack(this);
  age = 0.0f;
  resetState();
  setTransform(activeTransform());
}

void WeaponPowerupComponent::prepareForReuse() {
  age = 0.0f;
  resetState();
  if (instance != nullptr) setTransform(activeTransform());
}

void WeaponPowerupComponent::update(float dt) {
  // Advanced first, so updateState sees an age that already includes this step.
  age += dt;
  if (distanceEffect != nullptr) distanceEffect->update();
  // Probing before updateState lets the class work with the platform that is under the weapon now.
  if (followParent != 0) probePlatform();
  updateState(dt);
  // Cleared once used: a platform that rose by 0.5 lifts the weapon by 0.5 in one update, instead
  // of again in each later one.
  parentDelta = KtMatrix4();
}

void WeaponPowerupComponent::parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) {
  parentMoved = 1;
  parentDelta = KtMatrix4();
  // Only the translation is kept; a turn of the platform leaves the axes at identity. From (4, 0,
  // 10) to (4, 0.5, 10) the delta is (0, 0.5, 0).
  parentDelta.col[3] = {next.col[3].x - previous.col[3].x, next.col[3].y - previous.col[3].y, next.col[3].z - previous.col[3].z, 1.0f};
}

void WeaponPowerupComponent::probePlatform() {
  const KtMatrix4 at = activeTransform();
  const KtVector4 from = at.col[3];
  // Down means against the weapon's own up axis, so a tilted weapon probes along its tilt. Upright
  // at (0, 5, 0) with unit axes, the ray ends at (0, 3, 0).
  const KtVector4 to{from.x - 2.0f * at.col[1].x, from.y - 2.0f * at.col[1].y, from.z - 2.0f * at.col[1].z, 1.0f};
  ParentTransformBroadcaster* found =
      m_platformProbe != nullptr ? m_platformProbe(m_platformProbeContext, from, to) : physicsPlatformProbe(physicsWorld, from, to);
  // Staying on the same platform changes nothing, which keeps the weapon from being added as a
  // listener again on each update.
  if (found == parentPlatform) return;
  // The old platform is left before the new one is joined, so the weapon listens to one at most. A
  // probe that finds nothing ends with no platform.
  if (parentPlatform != nullptr) (void)parentPlatform->removeListener(this);
  if (found != nullptr) found->addListener(this);
  parentPlatform = found;
}

void WeaponPowerupComponent::setParentTracking(bool on) {
  // Drops movement not yet used, so the next updateState is not shifted by a platform the weapon
  // no longer follows.
  if (!on) parentDelta = KtMatrix4();
  if (parentPlatform != nullptr) (void)parentPlatform->removeListener(this);
  // Cleared when switching on as well: the next probe then sees a change and subscribes afresh.
  parentPlatform = nullptr;
  followParent = on ? 1 : 0;
}

bool WeaponPowerupComponent::isOwnerLocal() const {
  const uint32_t local = NetworkMessaging::get().localPeerId();
  // Local peer 0 means offline, where each weapon is simulated here. Otherwise peer 3 owns a
  // weapon launched by 3, but not one launched by 2.
  return local == 0 || local == ownerPeerId;
}

void WeaponPowerupComponent::despawn() {
  // Set before anything else and even without a pool, since the contact rules skip a weapon from
  // this moment on.
  removing = 1;
  WeaponActionLog::get().add('R', this, nullptr);
  if (instance == nullptr) return;  // not pooled: only marked
  // An instance already released is not reported again, and a quiet one is reported only while
  // frame traces are on.
  if (instance->released == 0 && (instance->quiet == 0 || KtLog::frameTraces()))
    KtLog::outputArgs("GAME", "Weapons: %s of kart %d ends after %.2f s\n", RaceSystemWeapons::typeName(weaponType),
                      launch.owner != nullptr ? launch.owner->getIndex() : -1, static_cast<double>(age));
  // The qualified name is needed because the despawn declared in this class hides the base's
  // version with a parameter.
  IManagedObject::despawn(false);
}

KtWorldObjectHandle WeaponPowerupComponent::spawnRibbonEffect(const char* effectName) {
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  KtIAllocPool* heap = system != nullptr ? system->getWeaponHeap() : nullptr;
  if (control == nullptr || heap == nullptr || effectName == nullptr) return nullptr;
  KtValueMap properties(heap);
  KtIValueContainer* sets[2] = {};
  const char* const names[2] = {"WorldObject", "RibbonComponent"};
  for (int i = 0; i < 2; ++i) {
    if (properties.createContainer(1, 0, sets[i]) != 0) sets[i] = nullptr;
    else if (properties.addContainer(KtShortName(names[i]), sets[i]) != 0) sets[i]->destroy(), sets[i] = nullptr;
  }
  KtWorldObjectHandle made = nullptr;
  if (sets[0] != nullptr && sets[1] != nullptr) {
    KtOwnedValue transform(*KtValueType::findByName(KtShortName("matrix4")));
    const KtMatrix4 identity;
    transform.set(&identity);
    char name[16] = {};
    // At most 15 characters are copied and the zeroed array supplies the terminator, so a name of
    // 20 loses its last five.
    for (uint32_t i = 0; i < 15 && effectName[i] != 0; ++i) name[i] = effectName[i];
    const KtValueType* text = KtValueType::findByName(KtShortName("dstring"));
    if (sets[0]->addValueCopy(KtShortName("transform"), transform) == 0 && text != nullptr &&
        sets[1]->addValueFromText(KtShortName("effectName"), *text, name) == 0)
      made = control->make("RibbonEffect", &properties);
  }
  // a ribbon that was not made is not kept: deactivation would pass its empty handle to destroy
  if (made == nullptr || ribbonCount == kMaxRibbons) {
    // With all four slots taken the new ribbon is destroyed at once: deactivate destroys only
    // those in the array, so an unlisted one would stay in the world.
    if (made != nullptr) control->destroy(made);
    return nullptr;
  }
  ribbonInstances[ribbonCount++] = made;
  return made;
}

bool WeaponPowerupComponent::setBloomModifier(KtModelComponent* model, const char* part, float value, int32_t tier) {
  if (tier < kBloomTier || model == nullptr || part == nullptr) return false;
  KtModelShaderParameter bloom;
  if (!Utils::findShaderParamByName(model, part, "m_bloomModifier", &bloom)) return false;
  Utils::setShaderParam(model, bloom, KtVector4{value, 0.0f, 0.0f, 0.0f});
  return true;
}

bool WeaponPowerupComponent::setBloomModifier(const char* part, float value) {
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  KtWorldObjectHandle object = instance != nullptr ? instance->object : nullptr;
  KtGameComponent* model = nullptr;
  // the control reads the object (a recorded one answers none)
  if (control == nullptr || object == nullptr || control->findComponents(object, &KtModelComponent::s_typeInfo, &model, 1) == 0) return false;
  return setBloomModifier(static_cast<KtModelComponent*>(model), part, value, KtApplication::performanceTier());
}

RibbonComponent* WeaponPowerupComponent::findRibbonComponent(KtWorldObjectHandle object) {
  // The search starts at the object's root, so a handle without one has nothing to search.
  if (object == nullptr || object->root == nullptr) return nullptr;
  return static_cast<RibbonComponent*>(KtGameObjectInstance::findComponent(object->root, &RibbonComponent::s_typeInfo));
}

// Passing false for positioned withholds only the position; the sound object itself still goes to
// the player.
void WeaponPowerupComponent::postCue(AudioSoundObject* object, int32_t cue, bool positioned) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || object == nullptr) return;
  (void)player->postEvent(cue, AudioEventPlayer::kNone, cue, AudioEventPlayer::kNone, 8, 1, 2, nullptr, positioned ? &object->position : nullptr, 0,
                          object, 1);
}

void WeaponPowerupComponent::reportWeaponClash(const WeaponPowerupComponent& other) {
  if (other.weaponType == kWeaponSafetyCar) {  // no clash is sent: the car just ends what it meets
    KtLog::outputArgs("GAME", "Weapons: %s of kart %d meets the SafetyCar of kart %d\n", RaceSystemWeapons::typeName(weaponType),
                      launch.owner != nullptr ? launch.owner->getIndex() : -1,
                      other.launch.owner != nullptr ? other.launch.owner->getIndex() : -1);
    return;
  }
  // At age 2 against 5 this weapon is second; at 5 against 2 the other is, unless it is a bottle
  // rocket.
  const bool selfSecond = age <= other.age || other.weaponType == kWeaponBottleRocket;
  // The distance is measured to the kart of the second party's owner, so without that kart nothing
  // is logged or sent.
  Kart* reference = selfSecond ? launch.owner : other.launch.owner;
  if (reference == nullptr) return;
  // The physics transform is preferred where the kart has a body; otherwise its world transform
  // stands in.
  const KtVector4 kart = reference->getPhysics().body != nullptr ? reference->getPhysics().getTransform().col[3] : reference->getWorldTransform()->col[3];
  const KtVector4 at = getPosition();
  // Measured from this weapon's position, whichever party is second. A gap of (3, 0, 4) gives 5.
  const float distance = std::sqrt((kart.x - at.x) * (kart.x - at.x) + (kart.y - at.y) * (kart.y - at.y) + (kart.z - at.z) * (kart.z - at.z));
  KtLog::outputArgs("GAME", "Weapons: %s of kart %d and %s of kart %d clash\n", RaceSystemWeapons::typeName(weaponType),
                    launch.owner != nullptr ? launch.owner->getIndex() : -1, RaceSystemWeapons::typeName(other.weaponType),
                    other.launch.owner != nullptr ? other.launch.owner->getIndex() : -1);
  // The two calls differ only in order: the first party's owner and kind precede the second's, and
  // the distance is the same.
  if (selfSecond)
    PowerupMessageHandlers::sendWeaponClash(other.launch.owner, launch.owner, other.launch.kind, launch.kind, distance);
  else
    PowerupMessageHandlers::sendWeaponClash(launch.owner, other.launch.owner, launch.kind, other.launch.kind, distance);
}

void WeaponPowerupComponent::onGeometryContact(WeaponPowerupComponent* weapon, const KtPhysicsContact& contact, uint32_t frameStamp,
                                               bool isNew) {
  // a geometry can still report after its weapon went back to the pool
  if (weapon == nullptr || !weapon->isLive()) return;
  weapon->onContact(contact, frameStamp, isNew);
}

void WeaponPowerupComponent::onHeldKartEvent(uint32_t eventId) { WeaponActionLog::get().add('E', this, nullptr, eventId); }

void WeaponPowerupComponent::resolveWeaponHit(WeaponPowerupComponent* a, WeaponPowerupComponent* b) {
  // Only the first hit on b counts; later ones change nothing and are not logged until a new spawn
  // context clears the mark. The striking weapon a is left unchanged, and removing either one is
  // up to the caller.
  if (a == nullptr || b == nullptr || b->finalState != 0) return;
  b->finalState = 1;
  WeaponActionLog::get().add('H', a, b);
}

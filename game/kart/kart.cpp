// The kart component's life (initialise, destroy, activation), its entrant link, its start
// transform and the queries other game code reads.
#include "kart/kart.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "database/database.h"
#include "framework/gamevalues/game_value_database.h"
#include "database/driver_database_entries.h"
#include "game_module.h"
#include "kart/presentation/blue_bubble_aim_assist.h"
#include "kart/presentation/kart_skinning_test.h"
#include "race_mode_state.h"
#include "database/race_mode_table.h"
#include "kart/kart_state_view.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_ray_query.h"
#include "kart/kart_effects_glue.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_hits.h"
#include "kart/kart_holder.h"
#include "framework/input/force_feedback_system.h"
#include "base/math/kt_math.h"
#include "kart/kart_net_messages.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/entrants_system.h"
#include "framework/network/net_message_send_policy.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "physics/components/kt_physics_system_module.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_value.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/loading/kt_exist_component.h"
#include "world/render/kt_model_component.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Runs a kart from component set-up to teardown and puts it back in place when it respawns,
// restarts or loses the track. Initialise links the entrant, loads the parameters that depend on
// it, then starts the member modules; activate places the physics body, and destroy undoes the
// set-up while the entrant link still holds. The reset family is layered: resetTo moves body and
// handling, resetState rebuilds what is derived from the body, reset adds gameplay state, and the
// respawn calls wrap that in a begin, finish and end step. Speed queries split on m_local: a local
// kart answers from its handling, a replica from its physics body and the flags received from
// peers.
KT_DEFINE_TYPE(Kart, "Kart", &KtGameComponent::s_typeInfo);

namespace {
constexpr const char* kSwitchedRouteEvent = "KARTSWITCHEDROUTE";

// The row of name in the kart table; -1 when absent or without a table.
int32_t kartTableRow(const char* name) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&KartInfoDatabaseEntry::s_typeInfo) : nullptr;
  // Names are compared exactly, case included, and the first matching row wins. A missing table or
  // an empty name skips the loop and falls through to -1.
  for (uint32_t i = 0; table != nullptr && name != nullptr && name[0] != 0 && i < table->entries.count(); ++i)
    if (std::strcmp(table->entries[i]->getName(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Leaves w out, so it can measure matrix columns and plane normals whatever their fourth component
// holds.
float length3(const KtVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The entrant a spawner handed over. Only the spawn set counts: a pointer read from template or
// instance data (files) would point anywhere, so it is refused with a log line.
Entrant* racerOf(const KtComponentPropertySources& sources) {
  const KtShortName name("racerPointer");
  const KtValue* spawned = sources.spawnSet != nullptr ? sources.spawnSet->findValue(name) : nullptr;
  char text[32] = {};
  if (spawned == nullptr || spawned->toText(text, sizeof(text)) != 0) {
    if (sources.findProperty(name) != nullptr)
      KtLog::warning("GAME", "Kart: \"racerPointer\" from object data is ignored; entrants come with a spawn\n");
    return nullptr;
  }
  // Base 0 lets the text be decimal or 0x-prefixed hexadecimal. Text that is no number parses as
  // 0, which gives a null entrant.
  return reinterpret_cast<Entrant*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 0)));
}
} // namespace

// The route delegate is only bound to its handler here; initialise subscribes it. The physics
// world may still be null at this point, in which case initialise asks the kart system for one.
Kart::Kart(GameModule* module)
    : gameModule(module),
      progress(&KtMemorySystem::getDefault()),
      netSmoothing(NetPhysicsSmoothing::kKartPhysics, true, &KtMemorySystem::getDefault()),
      switchedRouteDelegate(MessageDelegate::Callback::fromMember(this, &Kart::onSwitchedRoute)) {
  KtPhysicsSystemModule* physics = module != nullptr ? module->getKtPhysicsSystemModule() : nullptr;
  physicsWorld = physics != nullptr ? physics->getWorld() : nullptr;
  parameters.reset();
  KartStateView::install();  // the areas below read karts through it
}

Kart::~Kart() {
  ktPoolDelete(m_trackerPool, aimAssist);  // a kart never destroyed still gives it back
  // destroy zeroes the hash after unsubscribing, so a kart that was destroyed properly does not
  // unsubscribe a second time here.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && switchedRouteDelegate.hash != 0)
    bus->unsubscribe(switchedRouteDelegate.hash, &switchedRouteDelegate);
}

// The result is a void pointer, so the cast to the listener base has to happen here: that base may
// sit at another address than the start of the kart, and the caller cannot correct for it.
void* Kart::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

// Only a failure of the base class is returned. Everything after it, such as a missing kart
// system, physics body or bubble model, leaves the kart running with less and still returns 0.
KtErrorCode Kart::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Kept so that resetState can find the chase camera that targets this object.
  std::memcpy(objectKey, ctx.id.bytes, sizeof(objectKey));
  KartSystem* system = KartSystem::get();
  // The answer is a count or a code; being listed is what tells them apart.
  const int32_t registered = system != nullptr ? system->registerKart(this) : KtErr::kMissingObject;
  if (system == nullptr || system->getKart(kartIndex) != this)  // the kart runs on, but nothing steps it
    KtLog::warning("GAME", "Kart: not registered with the kart system (code %d); it will not be stepped\n",
                   system != nullptr ? registered : KtErr::kMissingObject);
  // Must come before the parameter load, the class row, m_local and the tags, since all of them
  // are worked out from the entrant.
  setEntrant(racerOf(ctx.sources), true, true);
  entrantId = entrant != nullptr ? entrant->id : 0;
  if (entrant != nullptr) classIndex = kartTableRow(entrant->kartName);
  gameObject = parent;
  if (parent != nullptr)
    model = static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo));
  KartParameterTable::load(parameters, entrant);
  idleLimit = GameValueDatabase::findValue("kart_input.idleTime");  // lives as long as the karts' database
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  // Level over 30 with no clamp: level 15 gives 0.5, level 30 gives 1. A kart without a player
  // gets 0.
  parameters.classBlend = player != nullptr ? static_cast<float>(player->level) / 30.0f : 0.0f;
  // A kart without an entrant counts as local, so it runs its own handling and the speed queries
  // read from there.
  m_local = entrant == nullptr || !entrant->isRemote();
  // Second chance for a world the constructor could not get. It has to precede initialiseMembers,
  // which creates the physics body only when a world is present.
  if (physicsWorld == nullptr && system != nullptr) physicsWorld = system->getPhysicsWorld();
  if (system != nullptr) trace = system->newKartTrace;
  // Without a world object as parent the transform keeps its earlier value.
  if (const KtMatrix4* placed = getObjectTransform()) worldTransform = *placed;
  KartEffectsGlue::initialise(*this, nullptr);
  initialiseMembers();
  hornMuted = false;
  forceFeedback = gameModule != nullptr ? gameModule->getForceFeedbackSystem() : nullptr;
  // Patterns are looked up once and cached by effect number. A null entry is allowed: starting or
  // stopping that effect then sends nothing to the feedback system.
  for (uint32_t i = 0; i < kFeedbackEffectCount; ++i)
    forceFeedbackEffects[i] = forceFeedback != nullptr ? forceFeedback->findPattern(forceFeedbackName(i)) : nullptr;
  if (system != nullptr && system->worldObjectControl != nullptr) {
    const int32_t bubbles = effectModels.spawnBubbles(*system, kartIndex);
    KtLog::outputArgs("GAME", "Kart %d: %d of 3 bubble models\n", kartIndex, bubbles);
    if (system->spawnSlipstreamModel(effectModels.slipstream) != 0) {
      KtLog::warning("GAME", "Kart %d: no slipstream model\n", kartIndex);
    } else {
      effectModels.prepareSlipstream();
    }
  }
  // Only a player on this device gets an aim assist; AI karts and remote players go without. The
  // null test keeps a repeated call from allocating a second one.
  if (player != nullptr && player->remote == 0 && aimAssist == nullptr) {
    KtIAllocPool* pool = system != nullptr && system->getStatePool() != nullptr ? system->getStatePool() : &KtMemorySystem::getDefault();
    aimAssist = ktPoolNew<BlueBubbleAimAssist>(pool, physicsWorld, pool);
    if (aimAssist != nullptr) aimAssist->initialise(this);
    // Remembered because the object must go back to the pool it came from, and that may be either
    // the state pool or the default memory system.
    m_trackerPool = pool;
  }
  if (MessageSystem* bus = MessageSystem::get()) (void)bus->subscribe(kSwitchedRouteEvent, &switchedRouteDelegate);
  applyTags();
  KartSystem::logKart(*this);
  return 0;
}

// Needs gameObject and entrant to be set already. The opposite tag is removed before the right one
// is added, so that an object which already carries the other tag does not end up with both. An
// object without an exist component is left untagged.
void Kart::applyTags() {
  auto* exist = gameObject != nullptr
                    ? static_cast<KtExistComponent*>(KtGameObjectInstance::findComponent(gameObject, &KtExistComponent::s_typeInfo))
                    : nullptr;
  if (exist == nullptr) return;
  const bool human = entrant != nullptr && entrant->player != nullptr;
  (void)exist->removeTag(KtShortName(human ? "aikart" : "playerkart"));
  (void)exist->addTag(KtShortName(human ? "playerkart" : "aikart"));  // a refusal is logged; triggers then skip the kart
}

// The members in their fixed order; the kart's progress and race position before the ghost
// flags, the states last.
void Kart::initialiseMembers() {
  note(KartTraceStep::Effects);
  bottleRocketEffect.initialise(*this);
  tailwindEffect.initialise(*this);
  positionAdvanceEffect.initialise(*this);
  note(KartTraceStep::HandlingState);
  // Without a physics world the kart stays where it was placed; its other parts still run.
  if (physicsWorld != nullptr && physics.initialise(this, physicsWorld, &parameters) != 0)
    KtLog::outputArgs("GAME", "Kart %d: no physics body; the kart stays where it was placed\n", kartIndex);
  (void)handling.initialise(this, &parameters);  // always 0
  note(KartTraceStep::PowerupModule);
  powerupModule.initialise(*this);
  note(KartTraceStep::Damage);
  damage.initialise(*this);
  note(KartTraceStep::Fuel);
  fuelModule.initialise(*this);
  note(KartTraceStep::InputAssist);
  note(KartTraceStep::Tutorial);
  tutorialModule.initialise(*this);
  note(KartTraceStep::Warning);
  powerupWarningModule.initialise(*this);
  note(KartTraceStep::Vfx);
  note(KartTraceStep::Input);
  input.initialise(this);
  audio.initialise(this);
  note(KartTraceStep::Material);
  materialModule.initialise(*this);
  note(KartTraceStep::Battery);
  batteryPoint.initialise(*this);
  note(KartTraceStep::Jostle);
  jostleModule.initialise(*this);
  note(KartTraceStep::Progress);
  progress.initialise(this, nullptr);
  note(KartTraceStep::RacePosition);
  racePosition.initialise(this, nullptr);
  note(KartTraceStep::GhostFlags);
  ghostFlags.initialise(*this);
  note(KartTraceStep::DamageValues);
  note(KartTraceStep::StatesCreate);
  KartSystem* system = KartSystem::get();
  (void)states.create(system != nullptr && system->getStatePool() != nullptr ? system->getStatePool() : &KtMemorySystem::getDefault(),
                      this);  // logged; the kart runs without states
}

// Not the exact reverse of initialiseMembers: sound goes first and the states last, while
// progress, race position and handling are shut down before the physics body.
void Kart::shutdownMembers() {
  audio.shutdown();
  note(KartTraceStep::Battery);
  batteryPoint.shutdown();
  note(KartTraceStep::Warning);
  powerupWarningModule.shutdown();
  note(KartTraceStep::Tutorial);
  tutorialModule.shutdown();
  note(KartTraceStep::InputAssist);
  note(KartTraceStep::Fuel);
  fuelModule.shutdown();
  note(KartTraceStep::Damage);
  damage.shutdown();
  note(KartTraceStep::PowerupModule);
  powerupModule.shutdown();
  note(KartTraceStep::EffectsStop);
  bottleRocketEffect.stop();
  tailwindEffect.stop();
  positionAdvanceEffect.stop();
  note(KartTraceStep::HandlingState);
  progress.shutdown();
  racePosition.shutdown();
  handling.shutdown();
  physics.shutdown();
  note(KartTraceStep::GhostFlags);
  ghostFlags.shutdown();
  note(KartTraceStep::Material);
  materialModule.shutdown();
  note(KartTraceStep::Jostle);
  jostleModule.shutdown();
  note(KartTraceStep::StatesDestroy);
  states.destroy();
}

KtErrorCode Kart::destroy(KtGameObjectDefinitions& defs) {
  // An object whose later components fail is destroyed without ever being activated, so the
  // deactivation's unregistering never runs: the list must not keep a kart about to be freed.
  if (KartSystem* system = KartSystem::get()) (void)system->unregisterKart(this);  // an unlisted kart is fine
  ktPoolDelete(m_trackerPool, aimAssist);
  aimAssist = nullptr;
  // Has to run before setEntrant clears the link: stopping an effect needs the entrant's player,
  // and without one the call returns early and the effect would keep running.
  for (uint32_t i = 0; i < kFeedbackEffectCount; ++i) stopForceFeedbackEffect(i);
  shutdownMembers();
  KartEffectsGlue::shutdown(*this);
  // Clears the entrant's pointer back to this kart, so it does not go on pointing at a kart that
  // is going away.
  setEntrant(nullptr, false, true);
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && switchedRouteDelegate.hash != 0)
    bus->unsubscribe(switchedRouteDelegate.hash, &switchedRouteDelegate);
  // Tells the destructor that the subscription has already been dropped.
  switchedRouteDelegate.hash = 0;
  effectModels.destroy();
  return KtGameComponent::destroy(defs);
}

KtErrorCode Kart::activate() {
  if (audio.kart == nullptr) audio.initialise(this);  // a deactivation let its sound objects go
  // The object may have been moved since initialise, so its placement is read again before the
  // physics body is activated with it.
  if (const KtMatrix4* placed = getObjectTransform()) worldTransform = *placed;
  physics.activate(worldTransform);
  (void)netSmoothing.initialise();  // always 0
  // Gives snapToGround a usable place even before the kart has recorded any other safe position.
  lastSafeTransform = worldTransform;
  groundTime = 0.0f;
  for (float& slot : overtake) slot = -1.0f;
  batteryPoint.findAttachPoint();  // the object's points are read by now
  return 0;
}

KtErrorCode Kart::deactivate() {
  platformRider.leave();
  audio.shutdown();
  physics.deactivate();
  // The pose belongs to a sibling component that may go first: bound again on the next frame.
  if (skinning == &rig) skinning = nullptr;
  rig = KartWheelHubs();
  // Lets the wheel hubs be looked for again after the next activation, as the rig found before was
  // just discarded.
  rigLooked = false;
  if (KartSystem* system = KartSystem::get()) (void)system->unregisterKart(this);  // an unlisted kart is fine
  return 0;
}

// The first transform ever received becomes the place respawn returns to; later ones leave it
// alone. Each call also works out the scale as the lengths of the three axis columns, so a rotated
// object scaled by 2 still yields 2: an axis of (0, 0, 2) has length 2 whichever way it points.
void Kart::onTransformChanged(const KtMatrix4& transform) {
  if (m_firstTransform) {
    resetTransform = transform;
    m_firstTransform = false;
  }
  objectScale = KtMatrix4();
  objectScale.col[0].x = length3(transform.col[0]);
  objectScale.col[1].y = length3(transform.col[1]);
  objectScale.col[2].z = length3(transform.col[2]);
}

// Points into the parent itself, so the result holds only while the parent lives and follows its
// later moves. Null without a parent or when the parent is not a world object.
const KtMatrix4* Kart::getObjectTransform() const {
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return nullptr;
  return &static_cast<const KtWorldObjectComponent*>(parent)->transform;
}

namespace {
// A name's position is its effect number, so order matters: effect 0 is "collision", effect 3
// "boost". The cached patterns use the same numbers, and the cue check in stopForceFeedbackEffect
// relies on these very pointers.
constexpr const char* kFeedbackNames[Kart::kFeedbackEffectCount] = {
    "collision", "take_damage", "racing_line_stage", "boost", "boost_short", "boost_long", "boost_startline",
    "start_wheelspin", "collision_bubble", "slipstream", "pickup", "off_road", "rumble_strip", "pit_repair",
    "kart_damaged", "bottle_rocket", "tailwind_collision"};
}

const char* Kart::forceFeedbackName(uint32_t effect) { return effect < kFeedbackEffectCount ? kFeedbackNames[effect] : nullptr; }

// True guarantees that both entrant and its player are non-null, which the start and stop calls
// rely on when they read the player's local index without another check.
bool Kart::hasFeedbackDevice() const {
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  return player != nullptr && player->remote == 0 && (player->input != nullptr || entrant->inputContext != nullptr);
}

void Kart::setForceFeedbackEffect(uint32_t effect, float strength) {
  if (effect >= kFeedbackEffectCount || !hasFeedbackDevice()) return;
  // The cue is recorded even when the data has no pattern for the effect, so readers of the cues
  // still see it.
  cues.forceFeedback = kFeedbackNames[effect];
  cues.forceFeedbackStrength = strength;
  // data without the pattern shakes nothing
  if (forceFeedback != nullptr && forceFeedbackEffects[effect] != nullptr)
    forceFeedback->startEffect(entrant->player->localIndex, forceFeedbackEffects[effect], 0);
}

void Kart::stopForceFeedbackEffect(uint32_t effect) {
  if (effect >= kFeedbackEffectCount || !hasFeedbackDevice()) return;
  // Compares pointers, not text, which works because the cue was taken from the same table.
  // Stopping an older effect leaves the cue of a newer one in place.
  if (cues.forceFeedback == kFeedbackNames[effect]) cues.forceFeedback = nullptr;
  if (forceFeedback != nullptr && forceFeedbackEffects[effect] != nullptr)
    forceFeedback->stopEffect(entrant->player->localIndex, forceFeedbackEffects[effect]);
}

// A replica runs no drive state of its own: the peers' reversing flag says.
bool Kart::drivesBackward() const { return m_local ? handling.driveState.driveDirection == KartDriveState::kReverse : reversing; }

// For a replica, the reverse flag stored here decides drivesBackward and with it the sign of
// getSpeed. The horn is not stored: each call with it set posts one honk.
void Kart::applyNetworkInput(bool accelerate, bool brake, bool reverse, bool horn) {
  accelerating = accelerate;
  braking = brake;
  reversing = reverse;
  if (horn) KartHits::postHonkHorn(this);
}

// Signed along the kart. The replica's body only gives a length, so the sign comes from the
// reversing flag: a body moving at 20 with the flag set reads -20.
float Kart::getSpeed() const {
  if (m_local) return handling.localVelocity.z;
  const float speed = Utils::length(physics.getLinearVelocity());
  return drivesBackward() ? -speed : speed;
}

// The negated comparison also turns a NaN top speed into 0. Only a local kart is clamped: 55 over
// a top of 50 gives 1 locally and 1.1 on a replica, and a local speed of -10 gives 0.
float Kart::speedOver(float speed, float top) const {
  if (!(top > 0.0f)) return 0.0f;
  return m_local ? KtMath::clamp(speed / top, 0.0f, 1.0f) : speed / top;
}

// A local kart rolling backwards reads 0 here, since its signed speed is clamped from below;
// getAbsSpeedRatio keeps the magnitude.
float Kart::getSpeedRatio() const {
  return speedOver(m_local ? handling.localVelocity.z : Utils::length(physics.getLinearVelocity()), getMaxForwardSpeed());
}

float Kart::getAbsSpeedRatio() const {
  return speedOver(m_local ? std::fabs(handling.localVelocity.z) : Utils::length(physics.getLinearVelocity()), getMaxForwardSpeed());
}

// Going backwards is measured against the top reverse speed instead, so a kart reversing flat out
// reads about 1 rather than a small share of its forward top speed.
float Kart::getDirectionalSpeedRatio() const {
  if (!drivesBackward()) return getAbsSpeedRatio();
  const float speed = m_local ? std::fabs(handling.localVelocity.z) : Utils::length(physics.getLinearVelocity());
  return speedOver(speed, parameters.getFloat(KartParam::handling_KCSV_maximumSpeedBackwards));
}

// Example with a pending displacement: the handling moves at 20 in the direction of the body, the
// displacement is 0.1 long and dt is 0.02. The displacement accounts for 0.1 / 0.02 = 5, so the
// result is 15. Without a displacement, or with dt not above 0, the plain forward speed is
// returned and the division is avoided.
float Kart::getSpeedForAI(float dt) const {
  if (!m_local) return getSpeed();
  if (!handling.hasPendingDisplacement || !(dt > 0.0f)) return handling.localVelocity.z;
  // the handling's speed along the way the body moves, less what the displacement adds
  const KtVector4 v = physics.getLinearVelocity();
  const float length = Utils::length(v);
  // A body at rest has no direction to project on, so the share along it is taken as 0 instead of
  // dividing by zero.
  const float along = length > 0.0f ? Utils::dot(handling.velocity, v) / length : 0.0f;
  return along - Utils::length(handling.pendingDisplacementA) / dt;
}

// The body's velocity projected on its third axis, so sideways sliding does not count and
// reversing is negative. In the air it is 0 whatever the motion.
float Kart::getForwardVelocity() const {
  if (physics.inAir != 0) return 0.0f;
  return Utils::dot(physics.getLinearVelocity(), physics.getTransform().col[2]);
}

void Kart::getPhysicsTransform(KtMatrix4& out) const { out = physics.getTransform(); }

// Rotation comes from the visual orientation, not the body's. The position follows the blended
// transform while a blend is running and the body once its time is used up.
void Kart::getGroundAlignedTransform(KtMatrix4& out) const {
  HandlingMath::quaternionToRows(KtVector4{visualOrientation.x, visualOrientation.y, visualOrientation.z, visualOrientation.w}, out);
  out.col[3] = blendTimeRemaining > 0.0f ? blendedTransform.col[3] : physics.getTransform().col[3];
}

float Kart::getBoostSpeedModifier() const {
  return getMaxForwardSpeed() * KartParameterTable::getModifier(KartModifierKind::BoostMedium, KartModifierField::MaxSpeed);
}

// Passing the entrant already held does nothing, not even a new link. The old entrant is released
// before the new one is told, and each flag lets the caller leave that side's back pointer alone;
// destroy, for instance, passes no new entrant and only unlinks the old one.
void Kart::setEntrant(Entrant* newEntrant, bool linkNew, bool unlinkOld) {
  if (newEntrant == entrant) return;
  if (unlinkOld && entrant != nullptr) entrant->setKart(nullptr);
  entrant = newEntrant;
  if (linkNew && entrant != nullptr) entrant->setKart(this);
}

// Hides are counted: a flag of 1 takes one hide back, any other value adds one. Two hides
// therefore need two shows, and a surplus show stops at 0 instead of cancelling a later hide.
// reset clears the count outright.
void Kart::forceVisible(int32_t flag) {
  if (flag != 1) {
    ++hideCounter;
  } else if (hideCounter > 0) {
    --hideCounter;
  }
}

void Kart::loadParameters() { KartParameterTable::load(parameters, entrant); }

// Moves the kart without resetting its handling, unlike resetTo. The object's transform is written
// directly, so the change handler is called by hand to bring objectScale up to date.
void Kart::teleportTo(const KtMatrix4& transform) {
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    static_cast<KtWorldObjectComponent*>(parent)->transform = transform;
  onTransformChanged(transform);
  worldTransform = transform;
  physics.setTransform(transform);
  resetThisFrame = true;
  notePlacement(kTeleport);
}

// Moves the body and clears its motion, but does not write the parent object's transform. Wheel
// contacts are invalidated because they describe the ground at the old place.
void Kart::resetTo(const KtMatrix4& transform) {
  worldTransform = transform;
  physics.setTransform(transform);
  physics.reset();
  // A reset kart is in the air: its first step falls the same whatever the handling last set
  // (a kart that was on the ground had its gravity off), so a reset leaves no trace of before.
  physics.setGravityScale(KartHandling::kAirGravityScale);
  physics.activate(transform);
  handling.reset();
  handling.setVelocity(KtVector4{});
  for (KartWheelContact& contact : physics.ground) contact.valid = 0;
  resetThisFrame = true;
}

// The transform may refer to a member of this kart: snapToGround passes lastSafeTransform and
// restartForRace passes worldTransform. Giving either of them another value partway through would
// change the target as well.
void Kart::reset(const KtMatrix4& transform, bool silent) {
  finished = false;
  note(KartTraceStep::EffectsStop);
  bottleRocketEffect.stop();
  hideCounter = 0;
  speedLimits.hazardSlowTime = 0.0f;
  note(KartTraceStep::Battery);
  batteryPoint.reset();
  note(KartTraceStep::StatesReset);
  states.reset();
  resetBoostRecord();
  note(KartTraceStep::Jostle);
  jostleModule.reset();
  if (animation != nullptr) {
    // the networks hear "reset" on both sides of the presentation's own reset
    animation->sendRequest(KartAnimRequest::kReset, 1);
    animation->resetPresentation();
    animation->sendRequest(KartAnimRequest::kReset, 1);
  }
  // Must precede resetState, which derives the visual orientation and up vector from the physics
  // body and would otherwise take them from the old place.
  resetTo(transform);
  resetState();
  notePlacement(kRespawn);
  lastSafeTransform = transform;
  // a reset ends the slipstream; the perks hear of it once (event 166, flag 39 lowered)
  if (entrant != nullptr) {
    entrant->powerupDisplay.slipstream = 0;
    if (slipstreaming != 0) {
      entrant->setReadablePerkFlag(39, false);
      entrant->perkMachine.handleEvent(PerkEvent{166, entrant, nullptr});
    }
  }
  // Cleared only after the test above, which needs the old value to tell the perks just once that
  // a running slipstream has ended.
  slipstreaming = slipstreamMastered = 0;
  slipstreamTime = 0.0f;
  lastWallContactTime = -1.0f;
  lastKartContactTime = -1.0f;
  lastWeaponHitTime = 0.0f;
  clearSplineJump();
  bumpResetCounter();
  netSmoothing.reset();  // states from before the reset no longer pull the kart back
  netSendTicket.requestSend();  // the new state goes out with the next kart-state send
  useHeld = false;
  useHoldTime = 0.0f;
  // a weapon still holding the kart would go on blocking its boosts, hits and physics
  KartHolder::releaseOnReset(*this);
  // Silent leaves out only the log line and the message; all state above has been reset either
  // way.
  if (silent) return;
  KtLog::outputArgs("GAME", "Kart %d: reset at (%.1f, %.1f, %.1f)\n", kartIndex, static_cast<double>(transform.col[3].x),
                    static_cast<double>(transform.col[3].y), static_cast<double>(transform.col[3].z));
  if (MessageSystem* bus = MessageSystem::get()) {
    // The header comes first so that its address stands for the whole message, and the size passed
    // covers the fields after it. Receivers cast back in the same way, as onSwitchedRoute does.
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, this};
    bus->post(&message.header, "KARTRESETTRIGGERED", sizeof(message));
  }
}

// Rebuilds what is derived from the body: upright ground normal, visual orientation and visual up.
// The up vector gets w 0, as it is a direction. A chase camera following this object is reset too,
// so it does not carry on from the old place.
void Kart::resetState() {
  snap = true;
  if (m_local) clearSplineJump();
  groundNormal = KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  const KtMatrix4 body = physics.getTransform();
  const KtVector4 q = HandlingMath::matrixToQuaternion(body);
  visualOrientation = KtQuaternion{q.x, q.y, q.z, q.w};
  physics.reset();
  handling.reset();
  visualUp = KtVector4{body.col[1].x, body.col[1].y, body.col[1].z, 0.0f};
  const CameraSystem* cameras = CameraSystem::get();
  if (CameraChaseComponent* chase = cameras != nullptr ? cameras->findChaseComponentForTarget(objectKey) : nullptr) chase->resetLogics();
}

// First part of a respawn, before the kart is moved. It takes back one hide itself and also
// announces the visibility by message, with the kart given by its index.
void Kart::beginRespawn() {
  forceVisible(1);
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      uint32_t kart;
      uint8_t visible;
    } message{{}, static_cast<uint32_t>(kartIndex), 1};
    bus->post(&message.header, "FORCEKARTVIS", sizeof(message));
  }
  respawned = true;
  netGhost = false;
  idle = false;
  note(KartTraceStep::GhostFlags);
  ghostFlags.reset();
  note(KartTraceStep::Material);
  materialModule.reset();
  materialModule.setMode(1);
}

// Runs after reset, so damage and collision groups are restored with the kart already at its new
// place.
void Kart::finishRespawn() {
  handling.startHandled = false;
  note(KartTraceStep::DamageRestore);
  damage.restore(true, true);
  physics.restoreCollisionGroups();
}

void Kart::endRespawn() {
  const int32_t timeTrial = RaceModeTable::getCachedIndex(6);  // "Time Trial"
  // The first test matters when the race mode table has no such row: otherwise an unset current
  // mode could match the missing index and pass for a time trial.
  if (timeTrial != RaceModeTable::kNone && currentRaceModeIndex() == timeTrial)
    if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->setAllRaceStates2();
  note(KartTraceStep::Jostle);
  jostleModule.reset();
}

// Returns to the first transform the object ever received. The reset is silent, so no
// KARTRESETTRIGGERED goes out from here.
void Kart::respawn() {
  beginRespawn();
  reset(resetTransform, true);
  finishRespawn();
  if (animation != nullptr) animation->sendRequest(KartAnimRequest::kMagicBottleEnd, 1);
  endRespawn();
}

// A time trial resets the kart where it stands, with log and message; the other modes send it back
// to its first transform through respawn. Damage and collision groups are restored here as well,
// because the time trial path does not go through finishRespawn.
void Kart::restartForRace() {
  clearHolder();
  raceStarted = false;
  note(KartTraceStep::EffectsStop);
  bottleRocketEffect.stop();
  tailwindEffect.stop();
  positionAdvanceEffect.stop();
  note(KartTraceStep::Progress);
  progress.reset();
  note(KartTraceStep::RacePosition);
  racePosition.reset();
  note(KartTraceStep::DamageRestore);
  damage.restore(true, true);
  note(KartTraceStep::PowerupModule);
  powerupModule.reset();
  note(KartTraceStep::Fuel);
  fuelModule.reset();
  physics.restoreCollisionGroups();
  powerupEffectActive = false;
  const int32_t timeTrial = RaceModeTable::getCachedIndex(6);  // "Time Trial"
  if (timeTrial != RaceModeTable::kNone && currentRaceModeIndex() == timeTrial) {
    reset(worldTransform, false);
    handling.startHandled = false;
  } else {
    respawn();
  }
  if (bubbleActive) bubbleVisible = bubbleActive = false;
}

// Places the kart on the main route by distance and lane. Each lane stands 3 further back, lane 0
// is moved towards one side plane and the others towards the other. The failure returns come
// before beginRespawn, so a failed call leaves the kart untouched.
void Kart::resetOnTrack(TrackSpaceVolume* hint, float distance, uint8_t lane) {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  TrackSpace* space = system != nullptr ? system->getTrackSpace(0) : progress.trackSpace;
  if (space == nullptr) space = progress.trackSpace;
  const float length = space != nullptr ? space->getVolumeListLength(TrackSpaceVolumeList::kMain, 0) : 0.0f;
  if (!(length > 0.0f)) {
    KtLog::warning("GAME", "Kart %d: no main route to stand on; the kart stays where it is\n", kartIndex);
    return;
  }
  // Into [0, L): the route's end itself lies in no volume.
  float d = std::fmod(distance - 3.0f * static_cast<float>(lane), length);
  // fmod keeps the sign of its first argument: distance 2 in lane 1 on a route of 1000 gives -1,
  // which becomes 999 here. A tiny negative value can round up to the full length when added,
  // which the next line turns into 0.
  if (d < 0.0f) d += length;
  if (!(d < length)) d = 0.0f;
  TrackSpaceVolume* volume = space->findVolumeAtDistance(d, hint);
  KtMatrix4 transform;
  if (volume == nullptr || space->getTransformAtDistance(transform, d, volume) == 0) {
    KtLog::warning("GAME", "Kart %d: no volume at distance %.2f; the kart stays where it is\n", kartIndex, d);
    return;
  }
  // The plane's w is its offset, not part of the direction, so it is dropped and only the normal
  // is used.
  KtVector4 side = volume->getTrackSidePlane(lane != 0 ? 1u : 0u);
  side.w = 0.0f;
  const float n = length3(side);
  // Scales the normal to a shift of exactly 3 whatever its length: a normal of length 2 gives a
  // step of 1.5. A zero normal means no sideways shift.
  const float step = n > 0.0f ? 3.0f / n : 0.0f;
  transform.col[3].x += side.x * step;
  // The extra 0.1 lifts the kart slightly above the route position.
  transform.col[3].y += side.y * step + 0.1f;
  transform.col[3].z += side.z * step;
  beginRespawn();
  reset(transform, true);
  // Comes after the reset because the lap is set from the current position, which must already be
  // the new one.
  progress.setLapAtCurrentPosition(0);
  finishRespawn();
  endRespawn();
}

void Kart::snapToGround() {
  handling.groundProbe.airTime = 0.0f;
  airSoundPlayed = false;
  // A reference, so the corrections below change lastSafeTransform itself and not a copy.
  KtMatrix4& safe = lastSafeTransform;
  if (physicsWorld != nullptr) {
    const KtVector4 p = safe.col[3];
    const KtVector4 up = safe.col[1];
    // The ray runs from 3 above to 3 below along the transform's own up axis, not the world's, so
    // it also meets the surface on banked or steep track.
    const KtVector4 from = Utils::add(p, Utils::scale(up, 3.0f));
    const KtVector4 to = Utils::sub(p, Utils::scale(up, 3.0f));
    KtPhysicsRayQuery query;
    query.setWorld(physicsWorld);
    KtPhysicsRayResult hit;
    // The kart's own boxes stay out of the ray.
    if (physics.worldBox != nullptr) physics.worldBox->setRayQueryable(0);
    if (physics.kartBox != nullptr) physics.kartBox->setRayQueryable(0);
    const int32_t found = query.castRay(KtVector4{from.x, from.y, from.z, 1.0f}, KtVector4{to.x, to.y, to.z, 1.0f}, hit,
                                        KartPhysics::kRayGroup);
    // Both boxes are made visible to rays again right after the cast and before the result is
    // examined, so a miss does not leave the kart hidden from later queries.
    if (physics.worldBox != nullptr) physics.worldBox->setRayQueryable(1);
    if (physics.kartBox != nullptr) physics.kartBox->setRayQueryable(1);
    if (found != 0) {
      const KtVector4 n = hit.hitNormal;
      // Tilts the kart onto the surface but keeps its heading. With normal (0, 1, 0) and forward
      // (0, 0, 1), right becomes (1, 0, 0), forward stays (0, 0, 1) and up is (0, 1, 0). On a
      // slope, forward is bent into the surface plane.
      const KtVector4 right = Utils::normalise(Utils::cross(n, safe.col[2]));
      const KtVector4 forward = Utils::normalise(Utils::cross(right, n));
      const KtVector4 newUp = Utils::normalise(Utils::cross(forward, right));
      const float lift = parameters.getFloat(KartParam::physics_KG_physicsExtremeElementsMinSurfaceHeight);
      safe.col[0] = right;
      safe.col[1] = newUp;
      safe.col[2] = forward;
      // Raised along the new up axis by the configured height, so the kart stands off the surface
      // instead of in it.
      safe.col[3] = Utils::add(hit.hitPosition, Utils::scale(newUp, lift));
      safe.col[3].w = 1.0f;
    }
  }
  KartHolder::releaseOnReset(*this);
  jostleModule.reset();
  // Without ground under it the kart still goes to the transform as it was. In a session every
  // device resets its copy from the teleport message (this one too); alone the kart resets here,
  // at the exact transform.
  if (netGameRole() != 2) KartNetMessages::sendKartTeleport(this, safe);
  else reset(safe, false);
}

void Kart::onSwitchedRoute(MessageRecord* record) {
  // The size is checked before the cast, so a shorter record is never read past its end. The
  // message names its kart, and each kart reacts only to its own.
  if (record == nullptr || record->size < sizeof(KartSwitchedRouteMessage)) return;
  const auto* message = reinterpret_cast<const KartSwitchedRouteMessage*>(record);
  // off a shortcut (route type 2) onto the main route, or onto a boosting route
  if (message->kart == this && message->from.type == 2 && (message->to.type == 0 || message->to.flags[0] != 0))
    requestGesture(11, 0, 10.0f);  // "takeShortcut"
}

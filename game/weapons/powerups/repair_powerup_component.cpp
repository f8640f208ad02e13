// The repair object's phases: spawning, active (the kart slowed and safe), ending, idle.
#include "weapons/powerups/repair_powerup_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_game_system.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_state.h"
#include "weapons/spawning/particle_effect_object.h"
#include "world/render/kt_particle_effect_component.h"

#include <algorithm>
#include <cmath>

// Runs one repair on a kart through timed phases, each started by update when the one before has
// run out. A spawn sets the spawning phase, setKart and start tie the object to a kart, and update
// then moves it with the kart, finishes the repair after the active phase and despawns after the
// ending phase. The kart's damage record points back to the repair that owns it, and the release
// and finish steps check that link before they touch the record. reset handles both a finished and
// an interrupted run.
KT_DEFINE_TYPE(RepairPowerupComponent, "RepairPowerup", &IManagedObject::s_typeInfo);

namespace {
float gameTime() {
  const GameClock* clock = GameClock::current();
  return clock != nullptr ? clock->gameTime : 0.0f;
}

float readValue(const char* name) { return KartParameterTable::readNumber(GameValueDatabase::findValue(name)); }
} // namespace

// One set shared by all repair objects. Phase lengths are copied when a phase begins, so a reload
// changes only later phases, while the speed and offset values are read every frame.
RepairPowerupComponent::Values& RepairPowerupComponent::values() {
  static Values s_values;
  return s_values;
}

void RepairPowerupComponent::loadValues() {
  Values& v = values();
  v.activeTime = readValue("powerups.repair.vfx_active_time");
  v.speedModifier = readValue("powerups.repair.speed_modifier");
  v.spawnTime = readValue("powerups.repair.spawn_time");
  v.killTime = readValue("powerups.repair.kill_time");
  v.particleY = readValue("powerups.repair.particleYOffset");
  v.particleZ = readValue("powerups.repair.particleZOffset");
}

// Prefers the spawn system of the pool this object came from, and falls back to the current one.
// Null when there is neither, which the callers here check before moving or destroying objects.
RaceObjectControl* RepairPowerupComponent::control() const {
  const WorldObjectSpawnSystem* spawns = instance != nullptr && instance->pool != nullptr ? instance->pool->system : WorldObjectSpawnSystem::get();
  return spawns != nullptr ? spawns->getObjectControl() : nullptr;
}

KtParticleEffectComponent* RepairPowerupComponent::particles() const {
  RaceObjectControl* objects = control();
  KtGameComponent* found = nullptr;
  if (effect == nullptr || objects == nullptr || objects->findComponents(effect, &KtParticleEffectComponent::s_typeInfo, &found, 1) == 0)
    return nullptr;
  return static_cast<KtParticleEffectComponent*>(found);
}

KtErrorCode RepairPowerupComponent::activate() {
  if (KtErrorCode code = IManagedObject::activate()) return code;
  // An effect that is still held is kept, so activating twice does not make a second one.
  if (effect == nullptr)
    effect = ParticleEffectObject::make(control(), &KtMemorySystem::getDefault(), "D_Car_Pit_02", 0, KtMatrix4());
  return 0;
}

KtErrorCode RepairPowerupComponent::deactivate() {
  if (RaceObjectControl* objects = control(); objects != nullptr && effect != nullptr) objects->destroy(effect);
  // Cleared even when there was no control to destroy it through, so the next activate makes a new
  // one.
  effect = nullptr;
  return IManagedObject::deactivate();
}

// Does not set the kart: setKart has to come before start, or start leaves every damage record
// untouched.
void RepairPowerupComponent::applySpawnContext(const WOSSSpawnContext&) {
  phaseTimer = 0.0f;
  phase = kSpawning;
  phaseLength = values().spawnTime;
  activeEndTime = -1.0f;
  endTime = 0.0f;
}

void RepairPowerupComponent::start(int32_t value) {
  startValue = value;
  if (kart != nullptr) {
    kart->getDamage().canTakeDamage = false;
    kart->getDamage().repairSource = this;
    kart->getDamage().startRepair(value != 0 ? 2 : 1);
    if (AudioGameSystem* audio = AudioGameSystem::get()) audio->startRepairSound(kart->getEntrant());
    KtLog::outputArgs("GAME", "Damage: kart %d repair starts (%s)\n", kart->getIndex(), value != 0 ? "power-up" : "pit");
  }
  // Only the timer restarts; the phase and its length stay as the spawn set them.
  phaseTimer = 0.0f;
  if (KtParticleEffectComponent* p = particles()) {
    // The animation is asked for only when the effect component was found.
    if (kart != nullptr) kart->getHandling().animation.request(38);
    p->start();
  }
}

// Needs a kart; update checks for it before calling.
void RepairPowerupComponent::followKart() {
  const KtMatrix4& at = *kart->getWorldTransform();
  if (RaceObjectControl* objects = control(); objects != nullptr && instance != nullptr) objects->setTransform(instance->object, at);
  const Values& v = values();
  kart->applySpeedMultiplier(v.speedModifier);
  const KtVector4& velocity = kart->getHandling().velocity;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // With a modifier of 0.5 and a top speed of 40, a kart above 20 also brakes harder. An engine
  // value of 10 and a super value of 30 triple its deceleration; an engine value of 0 leaves it
  // unchanged instead of dividing by it.
  if (speed > v.speedModifier * kart->getMaxForwardSpeed()) {
    const float engine = kart->getParameters().getFloat(KartParam::handling_KCSV_decelerationEngine);
    kart->getHandling().decelerationMultiplier() *= engine != 0.0f ? kart->getParameters().getFloat(KartParam::handling_KCSV_decelerationSuper) / engine : 1.0f;
  }
  RaceObjectControl* objects = control();
  if (effect == nullptr || objects == nullptr) return;
  KtMatrix4 placed = at;
  for (int i = 0; i < 3; ++i) {
    float* p = &placed.col[3].x;
    // The offsets run along the kart's own second and third axes, so the effect keeps its place
    // when the kart turns or tilts. On an unrotated kart, offsets of 1 and 2 move it by (0, 1, 2).
    p[i] += v.particleY * (&at.col[1].x)[i] + v.particleZ * (&at.col[2].x)[i];
  }
  objects->setTransform(effect, placed);
}

void RepairPowerupComponent::enterPhase(int32_t next, float length) {
  phaseTimer = 0.0f;
  phase = next;
  phaseLength = length;
}

void RepairPowerupComponent::releaseKart(bool finishRepair) {
  // a newer repair of the same kart may have replaced this one: its record is left alone
  if (kart == nullptr || kart->getDamage().repairSource != this) return;
  // Reached only when the run was cut short; after a full run the repair has already been
  // finished.
  if (finishRepair) kart->getDamage().finishRepair(false);
  kart->getDamage().canTakeDamage = true;
  kart->getDamage().repairSource = nullptr;
}

void RepairPowerupComponent::update(float dt) {
  if (kart != nullptr) followKart();
  phaseTimer = std::min(phaseLength, phaseTimer + dt);
  // A phase of length 0 is over at once. One call changes phase at most once, and time beyond the
  // end is dropped: 0.95 plus 0.1 in a phase of 1.0 stops at 1.0, and the next starts from 0.
  const float p = phaseLength > 0.0f ? std::clamp(phaseTimer / phaseLength, 0.0f, 1.0f) : 1.0f;
  if (p < 1.0f) return;
  if (phase == kSpawning) {
    enterPhase(kActive, values().activeTime);
    // Must follow enterPhase, since it adds the length of the new phase.
    endTime = activeEndTime = gameTime() + phaseLength;
  } else if (phase == kActive) {
    // If a newer repair has taken over the kart, this one finishes nothing and just runs out its
    // phases.
    if (kart != nullptr && kart->getDamage().repairSource == this) {
      kart->getDamage().finishRepair(true);
      // the kart stays safe, and this its repair, until the ending phase is over
      kart->getDamage().canTakeDamage = false;
      kart->getDamage().repairSource = this;
      if (AudioGameSystem* audio = AudioGameSystem::get()) audio->finishRepairSound(kart->getEntrant(), false);
      KtLog::outputArgs("GAME", "Damage: kart %d repaired (damage %.2f)\n", kart->getIndex(), static_cast<double>(kart->getDamage().getDamageRatio()));
    }
    if (KtParticleEffectComponent* effectParticles = particles()) effectParticles->stop();
    endTime = 0.0f;
    activeEndTime = -1.0f;
    enterPhase(kEnding, values().killTime);
  } else if (phase == kEnding) {
    releaseKart(false);
    kart = nullptr;
    despawn(true);
  }
}

// In the ending or idle phase the effect is killed outright; earlier, the kart is released first
// and the effect only stopped. idle comes last because it clears the phase and kart this choice
// depends on.
void RepairPowerupComponent::reset() {
  if (phase == kEnding || phase == kIdle) {
    if (KtParticleEffectComponent* p = particles()) p->kill();
  } else {
    releaseKart(true);
    if (KtParticleEffectComponent* p = particles()) p->stop();
  }
  idle();
}

void RepairPowerupComponent::idle() {
  phaseTimer = 0.0f;
  phase = kIdle;
  phaseLength = 0.0f;
  kart = nullptr;
  activeEndTime = -1.0f;
  endTime = 0.0f;
}

// The handling damage state: component placement, the model it loads, impacts, running wear
// and the handling penalties that follow.
#include "physics/vehicle/kt_handling_damage_state.h"

#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "physics/collision/kt_physics_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace KtPhysicsMath;

// Tracks how damaged the parts of a car are, as levels where 0 is intact and 1 is the worst, and
// turns them into factors that weaken the handling. Damage comes from impacts, from the wear that
// step adds, or from setting a component directly; recomputeOutputs then maps the levels through
// ramps of the loaded model into m_outputs. Code that changes a level must call it afterwards, or
// the outputs lag behind. One output feeds back: the radiator's temperature factor drives engine
// damage in step. Random draws in reset use the model's limits, so a newly loaded model affects
// them only at the next reset.
KtHandlingDamageState::KtHandlingDamageState() { reset(); }

namespace {
// Turns the 0-for-success code into a bool, so that several reads can be chained with && and stop
// at the first failure.
bool readFloatFound(const KtIXmlTreeNode* e, const char* name, float& out) { return e->getAttributeFloat(name, out) == 0; }

// A model name is one file below "cars/": no folders, so it cannot reach elsewhere.
bool isPlainName(const char* name) {
  return name[0] != 0 && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr && strcmp(name, "..") != 0 &&
         strcmp(name, ".") != 0;
}
} // namespace

// Places the five component boxes, then loads the car's own model, or the standard one if the car
// names none or its file fails. Without a loader the boxes are still placed and the file name is
// still kept.
void KtHandlingDamageState::loadModel(const KtHandlingDamageFileLoader& loader, KtIAllocPool* pool,
                                      const KtIXmlTreeNode* damageRoot, const KtVector4& carOffset) {
  const KtIXmlTreeNode* handling = damageRoot != nullptr ? damageRoot->findChild("HANDLINGDAMAGE") : nullptr;
  char path[256] = {};
  if (handling != nullptr) {
    // The order must match the box indexes that start at kGearboxBox, because the position in this
    // list picks the box.
    static const char* const kNames[5] = {"GEARBOX", "DRIVESHAFT", "TURBO", "RADIATOR", "EXHAUST"};
    for (uint32_t i = 0; i < 5; ++i) {
      const KtIXmlTreeNode* e = handling->findChild(kNames[i]);
      if (e == nullptr) continue;
      float c[3], s[3];
      // an element without all six values places nothing
      const bool complete = readFloatFound(e, "m_centre_x", c[0]) && readFloatFound(e, "m_centre_y", c[1]) &&
                            readFloatFound(e, "m_centre_z", c[2]) && readFloatFound(e, "m_size_x", s[0]) &&
                            readFloatFound(e, "m_size_y", s[1]) && readFloatFound(e, "m_size_z", s[2]);
      if (!complete) {
        KtLog::warning("PHYSICS", "HANDLINGDAMAGE <%s> lacks one of its six values: not placed\n", kNames[i]);
        continue;
      }
      KtDamageComponentBox& box = m_boxes[kGearboxBox + i];
      box.centre = {c[0] + carOffset.x, c[1] + carOffset.y, c[2] + carOffset.z, 1.0f + carOffset.w};
      // The size is a half extent, since impactCloseness spans centre minus size to centre plus
      // size: centre 1.0 with size 0.25 covers 0.75 to 1.25. The car offset therefore moves the
      // centre only.
      box.size = {s[0], s[1], s[2], 1.0f};
      box.placed = 1;
    }
    const KtIXmlTreeNode* misc = handling->findChild("MISC");
    const char* name = misc != nullptr ? misc->getAttributeValue("m_damage_file_name") : nullptr;
    if (name != nullptr) {
      snprintf(path, sizeof(path), "cars/%s.hdm", name);
      // the state keeps the first 31 characters
      memcpy(m_modelFileName, path, sizeof(m_modelFileName) - 1);
      // The copy takes a fixed number of bytes, so a longer path arrives without its terminator.
      m_modelFileName[sizeof(m_modelFileName) - 1] = 0;
      if (!isPlainName(name)) {
        KtLog::warning("PHYSICS", "handling damage model name \"%s\" is not a plain file name\n", name);
        // An empty path skips the car's own file and leads to the standard model; m_modelFileName
        // still shows the refused name.
        path[0] = 0;
      }
    }
  }
  if (loader.load == nullptr) return;
  if (path[0] != 0 && m_model.loadFile(pool, path, loader) == 0) return;
  if (path[0] != 0) KtLog::warning("PHYSICS", "handling damage model %s not loaded: using %s\n", path, kStandardModel);
  if (m_model.loadFile(pool, kStandardModel, loader) != 0)
    KtLog::warning("PHYSICS", "handling damage model %s not loaded: the model stays cleared\n", kStandardModel);
}

namespace {

// Maps a level to an effect: 0 below start, then a straight rise to 1 at a level of 1. With start
// 0.2, a level of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
float ramp(float x, float start) {
  if (x < start) return 0.0f;
  if (start > 1.0f) return 1.0f;
  // A start of exactly 1 leaves no span to divide by. With larger starts handled above, the
  // divisor below stays positive.
  if (start == 1.0f) return 0.0f;
  return KtMath::clamp01((x - start) / (1.0f - start));
}
} // namespace

// Unlike ramp, this effect begins with a jump. With start 0.15, full 0.95 and least 0.1, a level
// just below 0.15 gives 0, 0.15 gives 0.1, and 0.55 gives 0.1 + 0.9 * 0.5 = 0.55.
float KtHandlingDamageState::wheelRamp(float x) const {
  const float start = m_model.wheel.damageToStartBaseEffect;
  const float full = m_model.wheel.damageToHaveFullEffect;
  const float least = m_model.wheel.damageMinEffect;
  if (x < start) return 0.0f;
  if (start > full) return 1.0f;
  if (full == start) return 0.0f;
  return least + (1.0f - least) * KtMath::clamp01((x - start) / (full - start));
}

float KtHandlingDamageState::getWheelEffect(uint32_t wheel) const { return wheel < 4 ? wheelRamp(m_wheel[wheel]) : 0.0f; }

// Wheel boxes are the first four entries of m_boxes and share their index with m_suspension. Until
// a box is placed, damageBox ignores it, so that wheel's suspension takes no impact damage.
void KtHandlingDamageState::setWheelBox(uint32_t wheel, const KtVector4& centre, const KtVector4& size) {
  if (wheel > 3) return;
  m_boxes[wheel].centre = centre;
  m_boxes[wheel].size = size;
  m_boxes[wheel].placed = 1;
}

void KtHandlingDamageState::setEventCallback(EventCallback callback, void* context) {
  m_eventCallback = callback;
  m_eventContext = context;
}

// The three multipliers are multiplied together, so a 0 in one of them stops impact, brake, engine
// heat and gearbox wear. Wheel damage taken from visual deformation does not use them.
void KtHandlingDamageState::setDamageMultiplier(uint32_t which, float value) {
  if (which < 3) m_multiplier[which] = value;
}

void KtHandlingDamageState::setDownforceFactor(uint32_t which, float value) {
  if (which >= 2) return;
  m_downforce[which] = value;
  recomputeOutputs();
}

void KtHandlingDamageState::reset() {
  m_downforce[0] = m_downforce[1] = 1.0f;
  // The two lists go in step and fix the layout of m_persistent, 24 floats in all: components at 0
  // to 5, wheels at 6 to 9, suspension at 10 to 13, brakes at 14 to 17, lock scales at 18 and 19,
  // misalignment at 20 to 23. A changed order or count shifts the groups after it.
  float* levels[] = {m_component, m_wheel, m_suspension, m_brake, m_lockScale, m_misalign};
  const uint32_t counts[] = {6, 4, 4, 4, 2, 4};
  for (uint32_t g = 0, at = 0; g < 6; at += counts[g], ++g)
    for (uint32_t i = 0; i < counts[g]; ++i) levels[g][i] = m_persistent != nullptr ? m_persistent[at + i] : 0.0f;
  // draws in a fixed order: misalignment of wheels 0 to 3, then the lock scales of 2 and 3
  for (uint32_t i = 0; i < 4; ++i)
    if (m_wheel[i] == 0.0f) m_misalign[i] = m_model.wheel.maxMisalignAngle * (2.0f * m_random.nextUnit() - 1.0f);
  // The draw lies between 1 and maxWheelLockScale: 0.5 with a limit of 0.6 gives 1 + 0.5 * -0.4 =
  // 0.8. Suspension that comes back damaged keeps its stored scale and uses up no random number.
  for (uint32_t i = 0; i < 2; ++i)
    if (m_suspension[2 + i] == 0.0f) m_lockScale[i] = 1.0f + m_random.nextUnit() * (m_model.suspension.maxWheelLockScale - 1.0f);
  // No gear is remembered, so the next step treats a gear other than -1 as a change, with the
  // window and the damage that go with it.
  m_lastGear = -1;
  m_gearChangeWindow = 0.0f;
  m_upsideDown = 0;
  recomputeOutputs();
  m_pendingEvent = kNoEvent;
  m_eventArgument = 0;
  m_wheelEventsAllowed = 1;
}

// Gives 1 inside the box and falls in a straight line to 0 at impactSphereRadius from its surface:
// with radius 0.5, a point 0.2 away gives 0.6. Point and box must both be in body space.
float KtHandlingDamageState::impactCloseness(const KtDamageComponentBox& box, const KtVector4& p) const {
  const float* c = &box.centre.x;
  const float* s = &box.size.x;
  const float* q = &p.x;
  float d2 = 0.0f;
  for (uint32_t a = 0; a < 3; ++a) {
    // Clamping axis by axis finds the nearest point of the box; an axis on which the point lies
    // within the box adds no distance.
    const float nearest = std::min(std::max(q[a], c[a] - s[a]), c[a] + s[a]);
    d2 += (q[a] - nearest) * (q[a] - nearest);
  }
  if (d2 == 0.0f) return 1.0f;  // inside the box
  const float radius = m_model.general.impactSphereRadius;
  const float d = std::sqrt(d2);
  // The negated test also sends a NaN distance to 0. As d is above 0 here, a radius of 0 returns
  // before the division.
  if (!(d <= radius)) return 0.0f;
  return 1.0f - d / radius;
}

void KtHandlingDamageState::damageBox(uint32_t box, float& target, KtDamageStrength& strength, float severity,
                                      const KtVector4& p) {
  if (m_boxes[box].placed == 0) return;
  const float e = impactCloseness(m_boxes[box], p);
  if (e <= 0.0f) return;
  const float k = m_multiplier[0] * m_multiplier[1] * m_multiplier[2];
  float amount = severity * e * k * strength.damageScale;
  // One draw picks between three outcomes: with major 0.1 and minor 0.3, a draw below 0.1 applies
  // the major scale, one from there up to 0.4 the minor scale, and the rest neither. Boxes that
  // are not placed or out of reach have returned already and use up no random number.
  const float u = m_random.nextUnit();
  if (u < strength.chanceOfMajorDamage) amount *= m_model.general.majorDamageScale;
  else if (u < strength.chanceOfMajorDamage + strength.chanceOfMinorDamage) amount *= m_model.general.minorDamageScale;
  target = std::min(1.0f, target + amount);
}

// Returns 1 once the impulse passes the threshold, even if no box was within reach, and 0 without
// a car, with damage disabled or for a weaker hit.
int32_t KtHandlingDamageState::applyImpact(const KtVector4& worldPoint, const KtVector4&, float impulse, int32_t kind) {
  if (m_car == nullptr || m_disabled != 0) return 0;
  const float m = m_car->mass;
  const bool landing = kind == kLanding;
  const float minAcc = landing ? m_model.general.minLandAccToCauseDamage : m_model.general.minCollisionAccToCauseDamage;
  const float maxAcc = landing ? m_model.general.maxLandAccToCauseDamage : m_model.general.maxCollisionAccToCauseDamage;
  if (impulse <= m * minAcc) return 0;
  // For mass 1000 and limits 2 and 10, an impulse of 2000 does nothing, 5000 gives 0.5, and 10000
  // or more gives 1. Severity is not measured from the lower limit, so it starts near 0.2 in this
  // case.
  const float severity = std::min(1.0f, impulse / (m * maxAcc));
  const KtVector4 p = toLocalPoint(m_car->bodyTransform, worldPoint);
  for (uint32_t i = 0; i < 4; ++i) damageBox(i, m_suspension[i], m_model.suspension.strength, severity, p);
  damageBox(kDriveShaftBox, m_component[kDriveShaft], m_model.driveShaft.strength, severity, p);
  if (kind != kLanding) {
    if (m_car->turboFitted != 0) damageBox(kTurboBox, m_component[kTurbo], m_model.turbo.strength, severity, p);
    damageBox(kRadiatorBox, m_component[kRadiator], m_model.radiator.strength, severity, p);
  }
  damageBox(kExhaustBox, m_component[kExhaust], m_model.exhaust.strength, severity, p);
  // The gearbox can be hit only during the window that step opens after a gear change.
  if (m_gearChangeWindow > 0.0f) damageBox(kGearboxBox, m_component[kGearbox], m_model.gearbox.strength, severity, p);
  recomputeOutputs();
  return 1;
}

// Adds one tick of wear. The outputs are recomputed after the last change of a level and before
// wheel events go out, so a callback finds them up to date.
void KtHandlingDamageState::step(float dt) {
  if (m_car == nullptr || !m_car->isReady() || m_disabled != 0) return;
  const KtHandlingDamageCar& car = *m_car;
  // Suspension force times time is an impulse, entered as a landing at each wheel's box centre.
  // The time is capped so that a long frame does not pass for a hard landing: 50000 over 0.05
  // counts as 1000, not 2500.
  const KtVector4 up = car.bodyTransform.col[1];
  for (uint32_t i = 0; i < 4; ++i)
    (void)applyImpact(transform(car.bodyTransform, m_boxes[i].centre), up, std::min(dt, 0.02f) * car.wheels[i].suspensionForce, kLanding);
  const KtHandlingDamageModel::Wheel& w = m_model.wheel;
  if (w.damageScaleFromVisual != 0.0f) {
    for (uint32_t i = 0; i < 4; ++i) {
      // The scale is in degrees and the factor turns it into radians: with 27, an angle of 0.2356
      // gives 0.5.
      const float a = std::fabs(car.wheels[i].deformationAngle) / (w.damageScaleFromVisual * 0.0174533f);
      KtVector4 shift = car.wheels[i].displacement;
      if (car.bodySecondState == 1) shift = sub(shift, scale(car.bodySecondStateOffset, car.bodySecondStateScale));
      const float b = length3(shift) / w.damageScaleFromVisualDisplacement;
      // The worse of angle and shift counts, and the outer max keeps the level from falling when
      // the deformation gets smaller.
      m_wheel[i] = std::max(m_wheel[i], KtMath::clamp01(std::max(a, b)));
    }
  }
  const float k = m_multiplier[0] * m_multiplier[1] * m_multiplier[2];
  for (uint32_t i = 0; i < 4; ++i) {
    const float force = car.wheels[i].brakeForce;
    // Wear needs a force above the minimum, but its rate follows the whole force: with a maximum
    // of 4000, a force of 3000 adds 0.75 * k per second.
    if (force > m_model.brake.minForceToCauseDamage)
      m_brake[i] = std::min(1.0f, m_brake[i] + std::min(1.0f, force / m_model.brake.maxForceToCauseDamage) * k * dt);
  }
  for (KtDamageStrength* s : {&m_model.driveShaft.strength, &m_model.turbo.strength, &m_model.suspension.strength,
                              &m_model.wheel.strength, &m_model.radiator.strength, &m_model.exhaust.strength,
                              &m_model.gearbox.strength})
    s->normaliseChances();
  const float heat = m_outputs.temperatureFactor;
  float& engine = m_component[kEngine];
  // the engine heats up towards the radiator's factor; damage it already has (a wrecked body
  // sets it to 1) is kept rather than cooled back down to that factor
  if (engine < heat) engine = std::min(heat, engine + m_model.engine.engineTemperatureIncreaseRate * k * dt);
  // The flag holds through a roll: it clears only when the up axis no longer points down and the
  // car has almost stopped turning.
  if (up.y < 0.0f) m_upsideDown = 1;
  else if (m_upsideDown != 0 && car.angularSpeedSquared < 0.1f) m_upsideDown = 0;
  if (car.overRev > 0.0f)
    m_component[kGearbox] = std::min(1.0f, m_component[kGearbox] + car.overRev * m_model.gearbox.overrevvingDamageRate * k * dt);
  if (car.gear == m_lastGear) {
    m_gearChangeWindow = std::max(0.0f, m_gearChangeWindow - dt);
  } else {
    m_lastGear = car.gear;
    m_gearChangeWindow = m_model.gearbox.timeVulnerableAfterGearChange;
    m_component[kGearbox] = std::min(1.0f, m_component[kGearbox] + m_model.gearbox.damagePerGearChange * k);
  }
  recomputeOutputs();
  // A waiting event blocks wheel reports until m_pendingEvent is back at kNoEvent.
  if (m_pendingEvent != kNoEvent) return;
  for (uint32_t i = 0; i < 4; ++i) {
    if (car.wheels[i].detached == 0) continue;
    if (m_eventCallback == nullptr || m_eventContext == nullptr || m_eventsEnabled == 0 || m_wheelEventsAllowed == 0) break;
    // Set before the call so that the callback can clear it; if it does, the loop goes on to the
    // next detached wheel, otherwise it stops.
    m_pendingEvent = 4;
    m_eventArgument = static_cast<uint8_t>(i);
    m_eventCallback(m_eventContext, 4, static_cast<int32_t>(i), 1);
    if (m_pendingEvent != kNoEvent) break;
  }
}

void KtHandlingDamageState::setComponentDamage(uint32_t index, float value) {
  if (index >= kComponentCount) return;
  // a car without a turbo never damages one
  if (index == kTurbo && (m_car == nullptr || m_car->turboFitted == 0)) return;
  m_component[index] = KtMath::clamp01(value);
  recomputeOutputs();
}

void KtHandlingDamageState::raiseEvent(int32_t type, int32_t argument) {
  const bool allowed = type == 3 || type == 5 || type == 6 || type == 7 || (type == 4 && m_wheelEventsAllowed != 0);
  if (!allowed || m_eventCallback == nullptr || m_eventContext == nullptr || m_eventsEnabled == 0) return;
  // A type is not raised again while it is pending, but a different type takes the pending one's
  // place.
  if (type == m_pendingEvent || m_car == nullptr || !m_car->isReady()) return;
  m_pendingEvent = type;
  m_eventArgument = static_cast<uint8_t>(argument);
  m_eventCallback(m_eventContext, type, argument, 3);
}

// Works out the outputs from the levels and the model without building on their old values, so
// repeated calls give the same result.
void KtHandlingDamageState::recomputeOutputs() {
  const KtHandlingDamageModel& m = m_model;
  KtHandlingDamageOutputs& o = m_outputs;
  o.upsideDownCopy = m_upsideDown;
  o.engineCutoutScale = m.engine.maxEngineCutoutScale * ramp(m_component[kEngine], m.engine.damageToStartCuttingOut);
  o.steeringWobbleScale = std::min(2.0f, m.wheel.maxSteerWobbleScale * wheelRamp(std::max(m_wheel[2], m_wheel[3])));
  o.temperatureFactor = KtMath::clamp01(m.radiator.maxEngineTemperatureIncrease * ramp(m_component[kRadiator], m.radiator.damageToStartEffect));
  o.gearboxEffect = m.gearbox.maxGearboxEffect * ramp(m_component[kGearbox], m.gearbox.damageToStartEffect);
  // The three losses are added before the clamp: 0.3, 0.1 and 0.2 leave a factor of 0.4, and a
  // total above 1 leaves 0.
  o.powerFactor = 1.0f - KtMath::clamp01(m.engine.maxEnginePowerLoss * ramp(m_component[kEngine], m.engine.damageToStartBaseEffect) +
                                 m.exhaust.maxPowerLossPercent * ramp(m_component[kExhaust], m.exhaust.damageToStartEffect) +
                                 m.turbo.maxTurboLossPercent * ramp(m_component[kTurbo], m.turbo.damageToStartEffect));
  o.driveShaftFactor = KtMath::clamp01(1.0f - m.driveShaft.maxPowerLossPercent * ramp(m_component[kDriveShaft], m.driveShaft.damageToStartEffect));
  for (uint32_t i = 0; i < 2; ++i)
    o.lockFactor[i] = (m_lockScale[i] - 1.0f) * ramp(m_suspension[2 + i], m.suspension.damageToStartEffect) + 1.0f;
  o.fixedFactor = 1.0f;
  o.downforceFactor[0] = m_downforce[0];
  o.downforceFactor[1] = m_downforce[1];
  for (uint32_t i = 0; i < 4; ++i) {
    KtHandlingDamageOutputs::Wheel& w = o.wheels[i];
    if (m_car == nullptr) {
      w = KtHandlingDamageOutputs::Wheel{};
      continue;
    }
    const float effect = wheelRamp(m_wheel[i]);
    w.springFactor = KtMath::clamp01(1.0f - m.suspension.maxDamageSpringLoss * ramp(m_suspension[i], m.suspension.damageToStartEffect));
    w.brakeFactor = KtMath::clamp01(1.0f - m.brake.maxBrakeLossPercent * ramp(m_brake[i], m.brake.damageToStartEffect));
    w.rotationalResistance = KtMath::clamp01(m.wheel.maxRotationalResistance * effect);
    w.wobbleAngle = m.wheel.maxWobbleAngle * effect;
    // The angle was drawn in reset and keeps its direction; damage only brings it out.
    w.misalignAngle = m_misalign[i] * effect;
    w.fullyDamaged = m_wheel[i] >= m.wheel.damageToHaveFullEffect ? 1 : 0;
  }
}

// Pedals, clutch and gearbox of a simulated car.
#include "physics/vehicle/kt_car_transmission.h"

#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <algorithm>
#include <cmath>

// Fills the ratio table and derives the shift speeds from the engine's torque curve. A ratio here
// is road speed per engine speed and wheel radius, so ratio * engine speed * radius is the speed
// in that gear.
void KtCarTransmission::setupGearbox(const KtHandlingParameterSet& p, const KtCarEngine& engine, float radius) {
  const float forward[8] = {p.gear_1st, p.gear_2nd, p.gear_3rd, p.gear_4th, p.gear_5th, p.gear_6th, p.gear_7th, p.gear_8th};
  for (float& r : ratios) r = 0.0f;
  forwardGearCount = 0;
  for (int32_t n = 1; n <= 8; ++n) {
    ratios[n] = forward[n - 1];
    // Ends up as the highest gear with a positive ratio, not the number of such gears.
    if (ratios[n] > 0.0f) forwardGearCount = n;
  }
  ratios[kReverse] = p.gear_reverse;
  clutchLiftRate = p.clutch_lift_rate;
  clutchGearTime = p.clutch_gear_time;
  autoClutchFullPoint = p.auto_clutch_full_point;
  autoClutchZeroPoint = p.auto_clutch_zero_point;
  throttleOffTime = p.gear_change_throttle_off_time;
  throttleOnTime = p.gear_change_throttle_on_time;
  reverseToFirstSpeed = p.reverse_to_1st_transition_speed;
  switchF = p.switch_f;
  switchG = p.switch_g;
  for (int32_t n = 0; n < 11; ++n) upShiftSpeeds[n] = downShiftSpeeds[n] = 0.0f;
  for (int32_t n = 1; n <= 9; ++n) {
    const float a = ratios[n];
    if (!(a > 0.0f)) continue;
    // Stands for no up-shift; it stays when there is no usable next gear or the torque search
    // finds nothing.
    upShiftSpeeds[n] = 10000.0f;
    const float b = ratios[n + 1];
    if (!(b > 0.0f) || n + 1 == kReverse) continue;
    // the first engine speed down from the limit where this gear still out-pulls the next
    for (float c = 0.98f * engine.revLimit; c >= 1.0f; c -= 1.0f) {
      // c * a / b is the engine speed in the next gear at the same road speed. With a = 0.08, b =
      // 0.1 and c = 700 the next gear turns at 560; if the test passes there, radius 0.3 gives a
      // shift speed of 16.8.
      if (engine.torqueAt(c) > 0.99f * engine.torqueAt(c * a / b)) {
        upShiftSpeeds[n] = a * c * radius;
        break;
      }
    }
  }
  upShiftSpeeds[kReverse] = 10000.0f;
  // The 5 percent gap below the up-shift speed keeps the box from hunting between two gears; the
  // multiples then move it.
  for (int32_t n = 2; n <= 10; ++n) downShiftSpeeds[n] = 0.95f * upShiftSpeeds[n - 1];
  downShiftSpeeds[2] *= p.gear_1st_downshift_multiple;
  for (int32_t n = 3; n <= 9; ++n) downShiftSpeeds[n] *= p.gear_all_downshift_multiple;
  if (ratios[kReverse] != 0.0f) downShiftSpeeds[kReverse] *= p.gear_all_downshift_multiple;
}

void KtCarTransmission::addTime(float dt) {
  sinceGearChange += dt;
  sinceUpShift += dt;
  sinceDownShift += dt;
}

// Copies the player's controls into the effective ones that the clutch code reads and changes, so
// it has to run before runClutchAndGears. In reverse with swapped pedals the brake pedal drives
// the car.
void KtCarTransmission::applyPedals(const KtCarControl& c, const KtCarTransmissionInputs& in) {
  const bool swapped = gear == kReverse && modes.swapPedalsInReverse != 0;
  effectiveThrottle = swapped ? c.brake : c.throttle;
  effectiveBrake = swapped ? c.throttle : c.brake;
  effectiveHandbrake = c.handbrake;
  extra = c.extra;
  steering = previousSteering = c.steering;
  const bool clutchDown = modes.automaticClutch == 0 && c.clutch == 1.0f;
  // Holds a nearly stationary car on its handbrake when nothing is driving it, provided all wheels
  // are on the ground.
  if (in.speed < 0.5f && ((effectiveThrottle == 0.0f && effectiveBrake == 0.0f) || gear == kNeutral || clutchDown) &&
      in.allWheelsOnGround != 0)
    effectiveHandbrake = 1;
}

// Raises the clutch pedal gradually but presses it at once; 1 is fully pressed. Below an engine
// speed band the clutch is pressed, above it released: at idle 100 the band is 105 to 125, so 115
// gives 0.5. In first and reverse more throttle moves the band towards the auto-clutch points.
void KtCarTransmission::runAutomaticClutch(KtCarControl& c, const KtCarTransmissionInputs& in, float dt) {
  c.clutch = std::max(0.0f, c.clutch - clutchLiftRate * dt);
  if (effectiveHandbrake != 0) c.clutch = 1.0f;
  const float w = in.idleSpeed;
  float high = 1.25f * w, low = 1.05f * w;
  if (gear == 1 || gear == kReverse) {
    const float t = std::clamp((effectiveThrottle - 0.3f) / 0.7f, 0.0f, 1.0f);
    high = 1.5f * w + t * (w * autoClutchZeroPoint - 1.5f * w);
    low = 1.25f * w + t * (w * autoClutchFullPoint - 1.25f * w);
  }
  const float engage = high != low ? std::clamp((high - in.engineSpeed) / (high - low), 0.0f, 1.0f)
                                   : (in.engineSpeed <= low ? 1.0f : 0.0f);
  c.clutch = std::max(c.clutch, engage);
  if (sinceGearChange < clutchGearTime) c.clutch = 1.0f;
  if (sinceUpShift < throttleOffTime) effectiveThrottle = 0.0f;
  // Comes after the up-shift cut, so full throttle wins when both timers are still running.
  if (sinceDownShift < throttleOnTime) effectiveThrottle = 1.0f;
}

// With six gears and heavy damage, fifth becomes sixth on the way up and fourth on the way down.
int32_t KtCarTransmission::skipDamaged(int32_t next, int32_t direction) const {
  // a badly damaged box has lost its second-highest gear
  if (gearboxDamage > 0.8f && next == forwardGearCount - 1 && next >= 1) return next + direction;
  return next;
}

// Runs the clutch, lets the automatic box file its requests, then settles on one target gear.
// Later sources override earlier ones: step requests, then selectNow, then requestedGear. Requests
// are cleared once read, so each acts once.
void KtCarTransmission::runClutchAndGears(KtCarControl& c, const KtCarTransmissionInputs& in, float dt,
                                          KtCarRandom& random) {
  starter = c.starter;
  if (modes.automaticClutch != 0) runAutomaticClutch(c, in, dt);
  if (in.engineSpeed < in.idleSpeed && reserve > 0.0f && effectiveThrottle > 0.5f) starter = 1;
  const bool dead = engineDead != 0.0f;
  if (dead) resetControls(c);
  if (modes.automaticGearbox != 0) {
    // The player's own shift requests are dropped here, so what follows sees those of the
    // automatic box.
    c.gearUp = c.gearDown = 0;
    c.requestedGear = 0;
    runAutomaticGearbox(c, in);
  }
  int32_t next = gear;
  // Damage can come while the lost gear is engaged; this moves the car out of it without a
  // request.
  if (gearboxDamage > 0.8f && gear == forwardGearCount - 1) next = gear + 1;
  if (c.gearDown != 0) {
    c.gearDown = 0;
    if (next == kNeutral && ratios[kReverse] != 0.0f) next = kReverse;
    else if (next == 1) next = kNeutral;
    else if (next > 1 && next < kReverse) {
      next -= 1;
      sinceDownShift = 0.0f;
    }
    next = skipDamaged(next, -1);
  }
  if (c.gearUp != 0) {
    c.gearUp = 0;
    if (next == kReverse) {
      next = kNeutral;
    } else if (next + 1 < kReverse && ratios[next + 1] > 0.0f) {
      if (next >= 1) sinceUpShift = 0.0f;
      next += 1;
    }
    next = skipDamaged(next, +1);
  }
  if (c.selectNow != kNone) {
    next = c.selectNow;
    c.selectNow = kNone;
  }
  const int32_t r = c.requestedGear;
  // 1 to 8 and 10 ask for that gear if it exists, 9 asks for neutral, a negative number for
  // reverse, and 0 for nothing.
  if (r > 0 && r != 9 && r <= 10 && ratios[r] != 0.0f && (r <= forwardGearCount || r == kReverse)) next = r;
  else if (r == 9) next = kNeutral;
  else if (r < 0 && ratios[kReverse] != 0.0f) next = kReverse;
  c.requestedGear = 0;
  if (next != gear) {
    shiftWasAutomatic = modes.automaticGearbox != 0 && modes.swapPedalsInReverse == 0 ? 1 : 0;
    changeGear(next, in.speed, c.clutch, random);
  }
  // Repeated after the gear logic because a request may have changed the gear that resetControls
  // set.
  if (dead) {
    c.starter = 0;
    starter = 0;
    effectiveThrottle = 0.0f;
    gear = 1;
  }
}

void KtCarTransmission::resetControls(KtCarControl& c) {
  c.starter = 0;
  c.throttle = 0.0f;
  c.brake = 1.0f;
  c.clutch = 0.0f;
  gear = 1;
}

// Restarts the shift timer and queues the events; the gear changes whichever event is sent. queued
// keeps one shift from sending two events to the same queue.
void KtCarTransmission::changeGear(int32_t newGear, float speed, float clutchPedal, KtCarRandom& random) {
  sinceGearChange = 0.0f;
  bool queued = false;
  if (modes.automaticClutch == 0 && newGear != kNeutral && clutchPedal == 0.0f) {
    (void)events.push(kEventNoClutch);  // a full queue drops it
    queued = true;
  }
  if (gear < newGear && gear != kReverse && newGear != 1 && newGear != kReverse) {
    // Drawn on each such up-shift, even with no damage, so removing it would shift the random
    // sequence for later users. Damage 0.75 gives a limit of 128 out of 256, an even chance.
    const int32_t r = random.nextRandom() & 0xff;
    const float x = gearboxDamage;
    if (x > 0.5f && static_cast<float>(r) < (x - 0.5f) * 2.0f * 256.0f) {
      if (!queued) (void)events.push(kEventNoClutch);
      queued = true;
    } else if (speed >= 2.0f) {
      (void)engineEvents.push(1);
    }
  }
  if (!queued && newGear != kNeutral && (speed < 2.0f || newGear < gear)) (void)events.push(kEventLowSpeedOrDown);
  gear = newGear;
}

// Compares road speed with the shift speeds and files gearUp or gearDown for runClutchAndGears.
// Changes between first and reverse are written to gear directly, so they bypass changeGear and
// its events.
void KtCarTransmission::runAutomaticGearbox(KtCarControl& c, const KtCarTransmissionInputs& in) {
  float road = in.forwardSpeed;
  if (gear >= 1 && gear <= 8) {
    const float e = in.engineSpeed * ratios[gear] * in.drivenRadius;
    const float f = in.forwardSpeed;
    const float a = in.slipAllowance;
    // Wheelspin may move the figure by no more than the slip allowance: at 20 with 0.1, an
    // engine-side 30 counts as 22. The min and max keep the bounds in order when the car rolls
    // backwards.
    if (e > 0.0f) road = std::clamp(e, std::min((1.0f - a) * f, (1.0f + a) * f), std::max((1.0f - a) * f, (1.0f + a) * f));
    else road = e;
  }
  if (sinceGearChange > 0.2f && gear >= 1 && gear <= 8) {
    // In top gear with the gear below lost, that lost gear's lower threshold is used, as the shift
    // will drop two gears.
    const int32_t from = gear == forwardGearCount && gearboxDamage > 0.8f ? gear - 1 : gear;
    const float down = downShiftSpeeds[from] * in.burstFactor;
    // with switch_f a plain down-shift request as well: its search for a gear has no end rule
    if (road < down && in.tractionFigure < 1.0f) {
      if (gear > 1) {
        c.gearDown = 1;
        sinceGearChange = 0.0f;
      }
    } else if (road > upShiftSpeeds[gear] * in.burstFactor ||
               (in.revLimit > 0.0f && in.engineSpeed / in.revLimit > 10.95f && in.tractionFigure > 10.0f)) {
      c.gearUp = 1;
      sinceGearChange = 0.0f;
    }
  }
  if (modes.swapPedalsInReverse != 0) {
    if (gear == kNeutral) gear = 1;
    // Reads the raw pedals, not the swapped ones. The 0.05 margin stops the gear flipping when
    // both are pressed about equally.
    if (in.speed < 3.0f && c.brake > c.throttle + 0.05f && switchG == 0 && gear != kReverse && ratios[kReverse] != 0.0f) {
      gear = kReverse;
      shiftWasAutomatic = 0;
    }
    if (in.speed < reverseToFirstSpeed && (gear == kNeutral || gear == kReverse) && c.throttle > c.brake + 0.05f) {
      gear = 1;
      shiftWasAutomatic = 0;
    }
  }
}

// The kart's drive direction, gears and revs.
#include "kart/kart_drive_state.h"

#include "base/math/kt_math.h"
#include "framework/gamevalues/game_value.h"
#include "kart/kart_parameter_table.h"

#include <cmath>

namespace {
// Each update turns the pedals and signed speed into a drive direction, a gear and engine revs.
// The order matters: the direction selects the speed limit, the limit scales the gear change
// points, and the resulting gear's speed band places the revs. Without a direction there is no
// gear, and the revs follow the throttle alone.
constexpr float kDefaultTopRevs = 11000.0f;

// Gives a borrowed pointer to the first element, so the list must outlive its use. A null or empty
// list gives null and count 0, as element 0 may not be touched there.
template <typename T>
const T* listOf(const KtVector<T>* list, uint32_t& count) {
  count = list != nullptr ? list->count() : 0;
  return count != 0 ? &(*list)[0] : nullptr;
}

float topRevs(const KartDriveParameters& params) { return params.maxRevSpeed > 0.0f ? params.maxRevSpeed : kDefaultTopRevs; }
} // namespace

KartDriveParameters KartDriveParameters::read(const KartClassParameters& params) {
  using namespace KartParam;
  KartDriveParameters out;
  out.gearShiftDelay = params.getFloat(handling_KCSV_gearShiftDelay);
  out.maxForwardSpeed = params.getMaxForwardSpeed();
  out.maxBackwardSpeed = params.getFloat(handling_KCSV_maximumSpeedBackwards);
  out.changeUp = listOf(GameValueFloatList::getList(KartClassParameters::getValue(audio_KEA_audioAltChangeUpSpeeds)), out.changeUpCount);
  out.changeDown = listOf(GameValueFloatList::getList(KartClassParameters::getValue(audio_KEA_audioAltChangeDownSpeeds)), out.changeDownCount);
  out.minRevs = listOf(GameValueIntList::getList(KartClassParameters::getValue(audio_KEA_audioAltGearMinRevRange)), out.minRevCount);
  out.maxRevs = listOf(GameValueIntList::getList(KartClassParameters::getValue(audio_KEA_audioAltGearMaxRevRange)), out.maxRevCount);
  out.idleRpm = params.getFloat(audio_KEA_idleRpm);
  out.maxRpm = params.getFloat(audio_KEA_maxRpm);
  out.revAcceleration = params.getFloat(startline_KG_startLineRevSpeedAcceleration);
  out.revDeceleration = params.getFloat(startline_KG_startLineRevSpeedDeceleration);
  out.maxRevSpeed = params.getFloat(startline_KG_startLineMaxRevSpeed);
  return out;
}

// Assigning a fresh object returns every other field to its default, so a field that must survive
// a reset has to be saved here as armed is.
void KartDriveState::reset() {
  const bool keepArmed = armed;
  *this = KartDriveState();
  armed = keepArmed;
}

int32_t KartDriveState::reportedGear(const KartDriveParameters& params) const {
  if (driveDirection == kNone || gear == 0) return 1;
  // There is one gear more than change-up points: five points make six gears, and none leaves gear
  // 1.
  const int32_t last = static_cast<int32_t>(params.changeUpCount) + 1;
  return gear < last ? gear : last;
}

void KartDriveState::update(const KartPedals& pedals, const KartDriveParameters& params, float dt) {
  // Sampled before the ramp changes. Releasing the throttle drops a positive ramp to 0 or below at
  // once, so throttleJustReleased holds for a single update.
  const bool wasRamped = pedalRamp > 0.0f;
  pedalRamp = pedals.throttle > 0.0f ? KtMath::clamp(pedalRamp + dt, 0.0f, 1.0f) : KtMath::clamp(pedalRamp - dt, -1.0f, 0.0f);
  throttleJustReleased = wasRamped && pedals.throttle <= 0.0f;
  const float p = pedals.throttle - pedals.brake;
  const float s = pedals.signedSpeed;
  // For a kart that is not local the direction is left as it stands, while gears and revs are
  // still worked out from it.
  if (pedals.local) updateDirection(p, s, params, dt);
  pedalWithDirection = (p > 0.0f && driveDirection == kForward) || (p < 0.0f && driveDirection == kReverse);
  pedalAgainstDirection = (p < 0.0f && driveDirection == kForward) || (p > 0.0f && driveDirection == kReverse);
  speedLimit = driveDirection == kForward ? params.maxForwardSpeed : (driveDirection == kReverse ? params.maxBackwardSpeed : 0.0f);
  const float speed = std::fabs(s);
  updateGears(speed, p, params, dt);
  updateRevs(pedals, speed, params, dt);
}

void KartDriveState::updateDirection(float p, float s, const KartDriveParameters& params, float dt) {
  const float speed = std::fabs(s);
  // Near standstill the direction is given up once the kart has all but stopped or its motion
  // disagrees with the pedals, for example still rolling forward at 0.05 with the brake pressed.
  if (speed < 0.1f && (speed < 1e-4f || (s > 0.0f) != (p > 0.0f)) && driveDirection != kNone) {
    directionTimer -= dt;
    if (directionTimer != 0.0f) setDirection(kNone, params.gearShiftDelay);
  }
  int32_t select = kNone;
  if (std::fabs(p) < 0.05f) {
    if (speed < 0.05f) directionTimer = 0.0f;
  } else if (driveDirection == kReverse) {
    // Opposite pedal selects nothing while a direction is held; it must first pass through kNone.
    if (p < -0.05f) select = kReverse;
  } else if (driveDirection == kForward) {
    if (p > 0.05f) select = kForward;
  } else if (armed) {
    // From kNone a direction is chosen only when armed, so an unarmed local kart does not pull
    // away.
    select = p > 0.05f ? kForward : (p < -0.05f ? kReverse : kNone);
  }
  if (select != kNone) setDirection(select, params.gearShiftDelay);
}

void KartDriveState::updateGears(float speed, float p, const KartDriveParameters& params, float dt) {
  changedUp = false;
  changedDown = false;
  if (driveDirection == kNone) {
    gear = 0;
    gearSpeedHigh = 1e38f;
    gearSpeedLow = -1e38f;
    return;
  }
  if (gear == 0) {  // the first frame of motion
    gear = 1;
    // A huge time lets the first shift happen without the half-second wait.
    gearTimer = 1e38f;
  } else {
    gearTimer += dt;
  }
  const bool forward = (driveDirection == kForward && p > 0.0f) || (driveDirection == kReverse && p < 0.0f);
  const uint32_t index = static_cast<uint32_t>(gear - 1);
  // Change points are fractions of the speed limit. With a limit of 40 and changeUp[1] at 0.7,
  // gear 2 shifts up above 28, and only while the pedal pushes along the direction. A down-shift
  // needs no pedal. At most one shift happens per update.
  if (gearTimer > 0.5f && index < params.changeUpCount && speedLimit * params.changeUp[index] < speed && forward) {
    ++gear;
    gearTimer = 0.0f;
    changedUp = true;
  } else if (gearTimer > 0.5f && gear >= 2 && static_cast<uint32_t>(gear - 2) < params.changeDownCount &&
             speedLimit * params.changeDown[gear - 2] >= speed) {
    --gear;
    gearTimer = 0.0f;
    changedDown = true;
  }
  // The gear's speed band: from the change-down point below it to its change-up point.
  const uint32_t g = static_cast<uint32_t>(gear - 1);
  // Uses the gear after any shift. At a limit of 40, gear 2 with a change-down of 0.4 and a
  // change-up of 0.7 spans 16 to 28.
  gearSpeedLow = g >= 1 && g - 1 < params.changeDownCount ? speedLimit * params.changeDown[g - 1] : 0.0f;
  gearSpeedHigh = g < params.changeUpCount ? speedLimit * params.changeUp[g] : speedLimit;
}

void KartDriveState::updateRevs(const KartPedals& pedals, float speed, const KartDriveParameters& params, float dt) {
  const float idle = params.idleRpm;
  const float top = topRevs(params);
  if (driveDirection != kNone) {
    const float span = gearSpeedHigh - gearSpeedLow;
    // Position within the band: 22 in a band of 16 to 28 gives 0.5. An empty band gives 0 and
    // avoids the division.
    const float e = span > 0.0f ? KtMath::clamp((speed - gearSpeedLow) / span, 0.0f, 1.0f) : 0.0f;
    const uint32_t g = static_cast<uint32_t>(reportedGear(params) - 1);
    if (g < params.minRevCount && g < params.maxRevCount) {
      const float lo = static_cast<float>(params.minRevs[g]);
      const float hi = static_cast<float>(params.maxRevs[g]);
      rpm = lo + e * (hi - lo);
      // In first gear the revs climb from idle as the throttle is held, over one second: idle
      // 2000, band revs 6000 and a ramp of 0.25 give 3000.
      if (g == 0 && pedalRamp > 0.0f) rpm = idle + pedalRamp * (rpm - idle);
    } else {
      rpm = idle + e * (top - idle);
    }
  } else {
    // On the start line a rev speed integrates the pedal.
    const float rate = pedals.throttle > 0.0f ? 2.0f * params.revAcceleration : params.revDeceleration;
    revSpeed = KtMath::clamp(revSpeed + dt * rate, -params.maxRevSpeed, params.maxRevSpeed);
    // The upper bound never falls below idle, which keeps the clamp range valid.
    rpm = KtMath::clamp(rpm + revSpeed * dt + 0.5f * rate * dt * dt, idle, params.maxRpm > idle ? params.maxRpm : idle);
  }
  const int32_t last = static_cast<int32_t>(params.changeUpCount) + 1;
  // Time spent near top revs in the last gear builds up to 30. The step is a sixtieth of what was
  // built, so it drains in about 60 updates whatever dt is.
  if (!throttleJustReleased && reportedGear(params) == last && rpm >= top - 500.0f) {
    revBoost = KtMath::clamp(revBoost + dt, 0.0f, 30.0f);
    revBoostStep = revBoost / 60.0f;
  } else {
    revBoost = KtMath::clamp(revBoost - revBoostStep, 0.0f, 30.0f);
  }
}

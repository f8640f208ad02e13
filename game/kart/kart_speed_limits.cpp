// The kart's speed limits: each source's modifiers folded into the handling's multipliers, in a
// fixed order so the frame's result never depends on which source came first.
#include "kart/kart_speed_limits.h"

#include "kart/kart.h"
#include "kart/kart_handling.h"
#include "kart/kart_parameter_table.h"
#include "progression/entrants/entrant.h"

#include <cmath>

namespace {
// Works out how far damage, the slipstream, the ground and power-up hits change a kart's limits
// for one frame. compose() gathers speed, acceleration, turning and deceleration factors in locals
// and applies them to the handling's multipliers at the end; stepHitReaction() applies its own in
// the same way while a reaction lasts. Most are multiplied in, so the multipliers must start
// afresh each frame or the factors pile up. The slow-down clocks live here, the reaction's clock
// on the kart.
float modifier(KartModifierKind kind, KartModifierField field) { return KartParameterTable::getModifier(kind, field); }

// The decelerations' ratio to the engine's (1 without an engine deceleration).
float decelerationRatio(const Kart& kart, KartParam::Slot slot) {
  const float engine = kart.getParameters().getFloat(KartParam::handling_KCSV_decelerationEngine);
  // An engine deceleration of 10 and a slot of 15 give 1.5; the zero test avoids a division by
  // zero.
  return engine != 0.0f ? kart.getParameters().getFloat(slot) / engine : 1.0f;
}
} // namespace

void KartSpeedLimits::stepTimers(float dt) {
  if (hazardSlowTime > 0.0f) hazardSlowTime -= dt;
  if (wheelSpinSlowTime > 0.0f) wheelSpinSlowTime -= dt;
}

void KartSpeedLimits::compose(Kart& kart, float dt) {
  const KartDamageLimits damage = kart.getDamage().getLimits(kart.aiActive);
  float speed = damage.speed, accel = damage.acceleration, turn = damage.turning;
  // Chrome cancels damage only: this comes before the slipstream and the ground, whose factors
  // still apply.
  if (kart.getEntrant() != nullptr && kart.getEntrant()->score.chrome != 0) speed = accel = turn = 1.0f;
  if (kart.isSlipstreaming()) {
    float k = 1.0f;
    if (kart.getEntrant() != nullptr)
      k = kart.getEntrant()->playModifierData.getValue(PlayModifierData::kSlipstreamSpeedBonus) *
          KartHandling::perkValue("locomotion.multiplier_slipstream_speed_bonus");
    accel *= k * modifier(KartModifierKind::Slipstream, KartModifierField::Acceleration);
    speed *= k * modifier(KartModifierKind::Slipstream, KartModifierField::MaxSpeed);
    turn *= modifier(KartModifierKind::Slipstream, KartModifierField::Turning);
  }
  float factor = 1.0f;
  const float manual = decelerationRatio(kart, KartParam::handling_KCSV_decelerationManual);
  // In the air no ground slow-down applies, and offRoadTime neither grows nor clears, so a hop
  // over rough ground does not restart its delay.
  if (kart.getPhysics().inAir == 0) {
    // The order decides which one counts: a hazard hides a wheel-spin start, and either hides
    // rough ground, so their factors never stack.
    if (hazardSlowTime > 0.0f) {
      accel *= modifier(KartModifierKind::HazardSlower, KartModifierField::Acceleration);
      speed *= modifier(KartModifierKind::HazardSlower, KartModifierField::MaxSpeed);
      turn *= modifier(KartModifierKind::HazardSlower, KartModifierField::Turning);
      factor = manual;
    } else if (wheelSpinSlowTime > 0.0f) {
      accel *= modifier(KartModifierKind::WheelSpinStart, KartModifierField::Acceleration);
      speed *= modifier(KartModifierKind::WheelSpinStart, KartModifierField::MaxSpeed);
      turn *= modifier(KartModifierKind::WheelSpinStart, KartModifierField::Turning);
    } else if (kart.offRoad) {
      offRoadTime += dt;
      if (offRoadTime > KartHandling::perkValue("speed_penalty.timer_multiplier_slowing_surface")) {
        // The perks scale the loss, not the modifier: a modifier of 0.6 is a loss of 0.4, and perk
        // values of 0.5 and 1 make it 0.2, leaving speed at 0.8. The clamp keeps the result from
        // turning negative or into a gain.
        float rough = KartHandling::perkValue("speed_penalty.multiplier_slowing_surface") * KartHandling::perkValue("speed_penalty.multiplier") *
                      (1.0f - modifier(KartModifierKind::RoughGround, KartModifierField::MaxSpeed));
        rough = std::fmax(0.0f, std::fmin(1.0f, rough));
        speed *= 1.0f - rough;
        accel *= modifier(KartModifierKind::RoughGround, KartModifierField::Acceleration);
        turn *= modifier(KartModifierKind::RoughGround, KartModifierField::Turning);
        const float super = decelerationRatio(kart, KartParam::handling_KCSV_decelerationSuper);
        // Compared with the already reduced limit: with a top speed of 30 and speed at 0.8, the
        // super deceleration acts above 24 and the manual one up to it.
        factor = std::fabs(kart.getHandling().localVelocity.z) <= speed * kart.getMaxForwardSpeed() ? manual : super;
      }
    } else {
      offRoadTime = 0.0f;
    }
  }
  // Comes last so that it lifts every reduction above: 0.8 becomes 1, while a gain of 1.2 stays.
  if (kart.isSplineJumpActive()) {
    speed = std::fmax(speed, 1.0f), accel = std::fmax(accel, 1.0f), turn = std::fmax(turn, 1.0f);
    factor = 1.0f;
  }
  KartHandling& handling = kart.getHandling();
  kartApplySpeedFloor(handling.multipliers, speed);
  handling.accelerationMultiplier() *= accel;
  handling.turnMultiplier() *= turn;
  handling.decelerationMultiplier() *= factor;
}

void KartSpeedLimits::stepHitReaction(Kart& kart, float dt) {
  if (kart.getHitReaction() == 0) return;
  kart.hitReactionTime -= dt;
  if (kart.hitReactionTime <= 0.0f) {
    // Must run before the reaction is cleared below, as the test reads it. The return then leaves
    // this frame free of the hit's modifiers.
    if (kart.getHitReaction() == 2 && kart.getEntrant() != nullptr) kart.getEntrant()->perkMachine.handleEvent(PerkEvent{97, kart.getEntrant(), nullptr});
    kart.hitReaction = 0;
    kart.hitReactionTime = 0.0f;
    return;
  }
  const bool bubbled = kart.getHitReaction() == 2 || kart.isBubbleActive();
  const KartModifierKind kind = bubbled ? KartModifierKind::PowerupHitReactionBubbled : KartModifierKind::PowerupHitReaction;
  KartHandling& handling = kart.getHandling();
  float factor = 1.0f;
  if (bubbled) {
    handling.throttleInput = handling.brakeInput = 0.0f;
  } else if (handling.localVelocity.z > modifier(kind, KartModifierField::MaxSpeed) * kart.getMaxForwardSpeed()) {
    factor = decelerationRatio(kart, KartParam::handling_KCSV_decelerationSuper);
  }
  kartApplySpeedFloor(handling.multipliers, modifier(kind, KartModifierField::MaxSpeed));
  handling.accelerationMultiplier() *= modifier(kind, KartModifierField::Acceleration);
  handling.turnMultiplier() *= modifier(kind, KartModifierField::Turning);
  handling.decelerationMultiplier() *= factor;
}

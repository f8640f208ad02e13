// The selector's power-up and boost decisions: the boost window, the held power-up's use (aimed
// at the peal's target or in defence against what is near) and the drift boost's release.
#include "ai/ai_action_selector.h"

#include "ai/ai_abilities.h"
#include "ai/ai_driver.h"
#include "ai/ai_race_context.h"
#include "ai/ai_vector_ops.h"

#include <cmath>

using namespace AIVec;

namespace {
// The values are compared with the kart's heldPowerup, and decidePowerup rejects numbers from 19
// up. A new kind must raise that bound too.
enum Kind : int32_t {
  kRicochet = 0, kHoming = 1, kEnergy = 2, kSafetyCar = 3, kBubbleTrap = 4, kOverdrive = 5, kWetWeather = 6,
  kTripleRicochet = 7, kTripleHoming = 8, kTripleOverdrive = 9, kTripleBubbleTrap = 10, kBalloon = 11, kBounce = 12,
  kTailwind = 13, kStatic = 14, kTeleport = 15, kRainCloud = 16, kBottleRocket = 17, kRepair = 18
};
// One bit per nearby category, so nearbyWithin can test several at once. Categories 0, 1 and 3
// make kThreats 1 + 2 + 8 = 11; tailwind karts are left out because they are checked at a shorter
// range.
constexpr uint32_t kProjectiles = 1u << AINearbyEntry::kProjectile, kTraps = 1u << AINearbyEntry::kTrap;
constexpr uint32_t kTailwindKarts = 1u << AINearbyEntry::kTailwindKart, kBounceKarts = 1u << AINearbyEntry::kBounceKart;
constexpr uint32_t kThreats = kProjectiles | kTraps | kBounceKarts;
constexpr float kPi = 3.14159265f;

// A hint that is absent reads the same as one set to false.
bool hint(const AIHintSet& hints, AIHintSet::Hint which) {
  bool on = false;
  return hints.getBool(which, on) && on;
}
} // namespace

// Allows boosting only after all three angles have stayed within their limits for the validation
// time. An unsteady frame restarts the wait: with a timer of 0.5 and the last unsteady frame at
// clock 10.0, boosts are allowed from 10.5. boostUse and decideDriftBoost read the result.
void AIActionSelector::updateBoostWindow() {
  const AIActionExecutor& e = driver->executor;
  const bool steady = std::fabs(e.getSteeringAngle()) <= tuning(AITuning::kEngageBoostSteeringAngleMax) &&
                      std::fabs(e.getTurnAngle()) <= tuning(AITuning::kEngageBoostCurrentTurnAngleMax) &&
                      std::fabs(e.getFurtherTurnAngle()) <= tuning(AITuning::kEngageBoostFurtherTurnAngleMax);
  if (steady) {
    boostAllowed = clock - boostMark >= static_cast<double>(tuning(AITuning::kEngageBoostValidationTimer)) ? 1 : 0;
  } else {
    boostMark = clock;
    boostAllowed = 0;
  }
}

// Decision 0 holds the power-up, 1 uses it or fires ahead, and 2 fires behind. The targeted choice
// goes first, and the defensive one runs only if that left 0. Both fields are cleared before the
// early exits, so nothing carries over from the previous call.
void AIActionSelector::decidePowerup() {
  AIActionSelection& s = sel();
  s.powerupDecision = 0;
  s.followKart = -1;
  const AIHintSet& hints = driver->perception.getHints();
  AIKartState kart;
  AIKartPose pose;
  AIRaceView* v = view();
  if (hint(hints, AIHintSet::kDontUsePickup) || driver->perception.getTrackNode() == nullptr || !kartState(kart)) return;
  if (v->getKartPose(driver->kartIndex, pose) && (pose.hitReaction || pose.teleporting)) return;
  if (kart.tutorialStage >= 1) {
    s.powerupDecision = 3;
    return;
  }
  // A trapped kart skips the ready and kind checks below: the kart state alone tells whether the
  // power-up works here.
  if (kart.trapped) {
    s.powerupDecision = kart.useWhileTrapped ? 1 : 0;
    return;
  }
  if (!kart.powerupReady || kart.heldPowerup < 0 || kart.heldPowerup >= 19) return;
  const AIPeal* peal = driver->raceContext != nullptr ? &driver->raceContext->getPeal() : nullptr;
  if (peal != nullptr && peal->isReady(driver->kartIndex)) decideTargeted(kart.heldPowerup, peal->hasBeenReadyLong(driver->kartIndex));
  if (s.powerupDecision == 0) decideDefensive(kart.heldPowerup);
}

// Called only with a race context and a ready peal, so the context is used unchecked. readyLong
// loosens the aiming demands, which keeps a driver from holding a power-up while waiting for a
// perfect shot.
void AIActionSelector::decideTargeted(int32_t kind, bool readyLong) {
  AIActionSelection& s = sel();
  const int32_t target = driver->raceContext->getPeal().getTarget(driver->kartIndex);
  AIKartState kart;
  (void)kartState(kart);
  const float targeting = driver->getAbility(AIAbility::kPickupTargeting);
  switch (kind) {
  case kRicochet:
  case kTripleRicochet: s.powerupDecision = aimedShot(readyLong); break;
  case kHoming:
  case kTripleHoming: s.powerupDecision = homingShot(readyLong); break;
  case kEnergy: {
    // A skilled driver waits for a better line: targeting 1 gives the narrow cone and 0 the wide
    // one. With limits 0.1 and 0.5, targeting 0.75 gives 0.1 + 0.25 * 0.4 = 0.2.
    const float cone = kAimConeNarrow + (1.0f - targeting) * (kAimConeWide - kAimConeNarrow);
    s.powerupDecision = targetInCone(target, kAimRange, cone) || (kart.perkFlags >> 4 & 1u) != 0 ? 1 : (readyLong ? 1 : 0);
    break;
  }
  case kSafetyCar:
  case kWetWeather:
  case kStatic:
  case kRepair:
  case kRainCloud: s.powerupDecision = 1; break;
  case kBubbleTrap:
  case kTripleBubbleTrap: s.powerupDecision = draw() < kBubbleForwardChance ? 1 : 2; break;
  case kOverdrive:
  case kTripleOverdrive:
  case kTailwind: s.powerupDecision = boostUse(); break;
  case kBalloon: s.powerupDecision = 2; break;
  case kBounce: s.powerupDecision = bounceUse(readyLong); break;
  case kTeleport: s.powerupDecision = s.action == AIActionSelection::kFollowLinePit ? 0 : 1; break;
  case kBottleRocket: s.powerupDecision = hint(driver->perception.getHints(), AIHintSet::kDontUseBoost) ? 0 : 1; break;
  default: break;
  }
}

// Settles a shot that has waited too long. With a dump value of 0.3, a draw of 0.25 clears the
// held power-up and returns 0; a draw of 0.6 keeps it, and a second draw then picks the direction.
int32_t AIActionSelector::discardOrFire(bool backwardsOnly) {
  if (draw() <= driver->raceContext->getPeal().getDump(driver->kartIndex)) {
    if (AIRaceView* v = view()) v->clearHeldPowerup(driver->kartIndex);
    return 0;
  }
  if (backwardsOnly) return 2;
  return draw() < 0.5f ? 1 : 2;
}

// lead is positive when the target is ahead. A target far enough back is fired at without a cone
// test; one ahead must be inside both the distance band and the cone.
int32_t AIActionSelector::aimedShot(bool readyLong) {
  const int32_t target = driver->raceContext->getPeal().getTarget(driver->kartIndex);
  AIKartState self, other;
  if (target >= 0 && kartState(self) && view()->getKartState(target, other)) {
    const float lead = other.raceDistance - self.raceDistance;
    if (lead < kLagMax) return 2;
    if (lead >= kLeadMin && lead <= kLeadMax) {
      // Set before the cone test, so the target to follow is known even while the kart is not yet
      // lined up for the shot.
      sel().followKart = target;
      const float cone = kAimConeNarrow + (1.0f - driver->getAbility(AIAbility::kPickupTargeting)) * (kAimConeWide - kAimConeNarrow);
      if (targetInCone(target, kAimRange, cone)) return 1;
    }
  }
  return readyLong ? discardOrFire(false) : 0;
}

// Needs no cone and has no upper distance limit, unlike aimedShot. Firing backwards requires bit 3
// of the perk flags.
int32_t AIActionSelector::homingShot(bool readyLong) {
  const int32_t target = driver->raceContext->getPeal().getTarget(driver->kartIndex);
  AIKartState self, other;
  const bool backwards = kartState(self) && (self.perkFlags >> 3 & 1u) != 0;
  if (target >= 0 && view()->getKartState(target, other)) {
    const float lead = other.raceDistance - self.raceDistance;
    if (lead > kLeadMin) return 1;
    if (lead < kLagMax && backwards) return 2;
  }
  if (!readyLong) return 0;
  const int32_t fired = discardOrFire(false);
  // Only the discard result of discardOrFire counts here. Its random direction is replaced by the
  // one the perk allows, so a 2 becomes 1 without the perk.
  return fired == 0 ? 0 : (backwards ? 2 : 1);
}

// The forbidding hint beats the permitting one, and either beats the driver's own judgement. A
// negative packBandFactor, set by AIRaceContext::spread for a driver too far ahead of its human,
// holds the boost back.
int32_t AIActionSelector::boostUse() const {
  const AIHintSet& hints = driver->perception.getHints();
  if (hint(hints, AIHintSet::kDontUseBoost)) return 0;
  if (hint(hints, AIHintSet::kUseBoost)) return 1;
  return driver->packBandFactor >= 0.0f && boostAllowed != 0 ? 1 : 0;
}

int32_t AIActionSelector::bounceUse(bool readyLong) {
  const int32_t target = driver->raceContext->getPeal().getTarget(driver->kartIndex);
  if (target < 0) return readyLong ? 1 : 0;
  const float a = driver->getAbility(AIAbility::kRaceModeElimination);
  if (targetInCone(target, kBounceReach, kBounceConeMin + a * (kBounceConeMax - kBounceConeMin))) return 1;
  AIKartState kart;
  // After a long wait it is used without a target in reach, unless the kart is known to be in a
  // zone.
  return readyLong && !(kartState(kart) && kart.inZone) ? 1 : 0;
}

bool AIActionSelector::targetInCone(int32_t target, float range, float halfAngle) const {
  AIKartPose other;
  AIRaceView* v = view();
  if (target < 0 || v == nullptr || !v->getKartPose(target, other)) return false;
  const AIPerception& p = driver->perception;
  const KtVector3 to = sub(point(other.world.col[3]), p.getPosition());
  const float distance = std::sqrt(dot(to, to));
  if (!(distance <= range)) return false;
  // A half angle of pi covers every direction. At distance 0 there is no direction to test, and
  // the division below would fail.
  if (halfAngle >= kPi || distance == 0.0f) return true;
  const float c = dot(scale(to, 1.0f / distance), normalise(p.getForward()));
  // Rounding can push the cosine slightly past 1, where acos gives NaN and the comparison would
  // reject a target straight ahead.
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) <= halfAngle;
}

// Compares squared distances to avoid a square root, limit included: range 8 accepts up to 64.
bool AIActionSelector::nearbyWithin(uint32_t categories, float range) const {
  uint32_t count = 0;
  const AINearbyEntry* nearby = driver->perception.getNearby(count);
  for (uint32_t i = 0; i < count; ++i)
    if ((categories >> nearby[i].category & 1u) != 0 && nearby[i].distanceSquared <= range * range) return true;
  return false;
}

// Each kind has its own ability threshold, below which the driver does not defend itself. Kinds
// without a case are left to the targeted choice.
void AIActionSelector::decideDefensive(int32_t kind) {
  AIActionSelection& s = sel();
  const float d = driver->getAbility(AIAbility::kPickupDefensive);
  const AIPerception& p = driver->perception;
  switch (kind) {
  case kRicochet:
  case kTripleRicochet: {
    if (d < 0.65f) return;
    uint32_t count = 0;
    const AINearbyEntry* nearby = p.getNearby(count);
    const KtVector3 forward = normalise(p.getForward());
    const float cosCone = std::cos(kAimConeNarrow);
    // Cosines are compared instead of angles. With a cosine limit of 0.98, 0.99 fires ahead, -0.99
    // fires behind and 0.5 is ignored. The first match in list order decides, not the nearest.
    for (uint32_t i = 0; i < count; ++i) {
      if (nearby[i].category != AINearbyEntry::kProjectile || nearby[i].distanceSquared > kAimRange * kAimRange) continue;
      const KtVector3 to = normalise(sub(nearby[i].position, p.getPosition()));
      const float c = dot(to, forward);
      if (c >= cosCone) return void(s.powerupDecision = 1);
      if (-c >= cosCone) return void(s.powerupDecision = 2);
    }
    return;
  }
  case kBubbleTrap:
  case kTripleBubbleTrap:
  case kBalloon:
    if (d >= 0.5f && nearbyWithin(kProjectiles, 80.0f)) s.powerupDecision = 2;
    return;
  case kBounce:
    if (d >= 0.55f && nearbyWithin(kThreats, 8.0f)) s.powerupDecision = 1;
    return;
  case kTailwind:
  case kBottleRocket:
    if (d < 0.8f || hint(p.getHints(), AIHintSet::kDontUseBoost)) return;
    // A threat at 15 triggers this, but a tailwind kart at 15 does not, as it has to be within 10.
    if (nearbyWithin(kThreats, 20.0f) || nearbyWithin(kTailwindKarts, 10.0f)) s.powerupDecision = 1;
    return;
  case kStatic:
    if (d >= 0.9f && nearbyWithin(kThreats, 20.0f)) s.powerupDecision = 1;
    return;
  case kTeleport:
    if (d >= 0.7f && (nearbyWithin(kThreats, 20.0f) || nearbyWithin(kTailwindKarts, 10.0f))) s.powerupDecision = 1;
    return;
  default: return;
  }
}

// Has to follow updateBoostWindow, whose boostAllowed it reads, and decidePowerup, which would
// otherwise overwrite the decision cleared at the end.
void AIActionSelector::decideDriftBoost() {
  AIActionSelection& s = sel();
  driftBoostLevel = 0;
  s.releaseBoost = 0;
  AIKartState kart;
  if (!kartState(kart)) return;
  const float high = tuning(AITuning::kDriftHighThreshold);
  const float ratio = high != 0.0f ? kart.driftCharge / high : 0.0f;
  // Defaults for drift levels outside 1 to 3: no panic for a charge ratio of 0 or more, and
  // satisfied only above the high threshold.
  float panic = 0.0f, satisfied = 1.0f;
  switch (kart.driftLevel) {
  case 1: panic = driver->getAbility(AIAbility::kLowDriftBoostPanic), satisfied = driver->getAbility(AIAbility::kLowDriftBoostSatisfied); break;
  case 2:
    panic = driver->getAbility(AIAbility::kMediumDriftBoostPanic), satisfied = driver->getAbility(AIAbility::kMediumDriftBoostSatisfied);
    break;
  case 3: panic = driver->getAbility(AIAbility::kHighDriftBoostPanic), satisfied = driver->getAbility(AIAbility::kHighDriftBoostSatisfied); break;
  default: break;
  }
  // With high 100, low 40, satisfied 0.9 and panic 0.3, a charge of 95 gives level 3, 50 gives 2,
  // 35 gives 0, and 20 gives 1 unless boosts are locked.
  if (ratio > satisfied) {
    driftBoostLevel = 3;
  } else if (kart.driftCharge > tuning(AITuning::kDriftLowThreshold)) {
    driftBoostLevel = 2;
  } else if (!kart.boostLocked && ratio < panic) {
    driftBoostLevel = 1;
  }
  const AIHintSet& hints = driver->perception.getHints();
  bool release = false;
  if (hint(hints, AIHintSet::kDontUseBoost)) {
    release = false;
  } else if (hint(hints, AIHintSet::kUseBoost)) {
    // The hint releases at any level but 0 and ignores the steering window.
    release = driftBoostLevel != 0;
  } else {
    // Level 2 is held back, since the charge is worth something but has not yet reached what
    // satisfies the driver.
    release = (driftBoostLevel == 1 || driftBoostLevel == 3) && boostAllowed != 0;
  }
  if (!release) return;
  s.releaseBoost = 1;
  // Keeps a held boost from being spent in the same frame as the drift boost.
  if (kart.powerupReady && (kart.heldPowerup == kOverdrive || kart.heldPowerup == kTailwind)) s.powerupDecision = 0;
}

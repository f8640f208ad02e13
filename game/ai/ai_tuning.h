// The kart tuning values the driving routines read, by a small index: the race view answers each
// for one kart (class-blended where the value has two classes), so a frame never looks a name up.
#pragma once

#include <cstdint>

enum class AITuning : uint32_t {
  kScaleThrottle, kScaleSteering, kMaxSteeringInput, kOffPathDistance, kPredictionDistance, kPredictionDistanceMax,
  kPredictionDistanceModifier, kSteeringDistanceMin, kSteeringDistanceMax, kSteeringDistanceSpeedMin,
  kSteeringDistanceSpeedMax, kSteeringDistanceModifier, kSteeringDistanceWetModifier, kSteeringDistanceOffPathModifier,
  kSteeringDistanceOffPathMax, kVelocityInfluenceInsideMax, kVelocityInfluenceOutsideMax, kVelocityInfluenceCurve,
  kVelocityInfluenceModifier, kAdditionalAngleModifier, kAttractorDistanceMin, kAttractorDistanceMax,
  kAttractorDistanceSpeedMin, kAttractorDistanceSpeedMax, kAttractorDistanceModifier, kMinCornerAngle, kMinCornerSpeed,
  kMaxCornerAngle, kMaxCornerSpeed, kMinWetCornerAngle, kMinWetCornerSpeed, kMaxWetCornerAngle, kMaxWetCornerSpeed,
  kRaceSpeedTarget, kMaxSpeedModifier, kTurnSpeedModifier, kAccelerationModifier, kBoostTurnSpeedModifier,
  kSplineJumpIntegralTime, kSplineJumpDerivativeTime, kSplineJumpGain, kEngageBoostFurtherDistance,
  kRepellerAngleModifier, kRepellerAngleDistance, kRepellerAngleDeadZone, kRepellerAngleMax, kThresholdBraking,
  kThresholdFullBrakes, kRaceSpeedBlended, kEngageBoostSteeringAngleMax,
  kEngageBoostCurrentTurnAngleMax, kEngageBoostFurtherTurnAngleMax, kEngageBoostValidationTimer, kDriftLowThreshold,
  kDriftHighThreshold, kCount
};

// The game value's name under the kart's tuning ("ai.speed.AI_scaleThrottle").
const char* aiTuningName(AITuning key);
// The key of a name; kCount for none.
AITuning aiTuningOf(const char* name);

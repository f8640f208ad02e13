// The names of the kart tuning values the driving routines read.
#include "ai/ai_tuning.h"

#include <cstring>

namespace {
// Translates between tuning keys and the dotted names of the game values, in both directions, over
// one shared table. The table is positional: the name at index i belongs to the key whose value is
// i, so one function indexes it and the other searches it and returns the index. A new value
// therefore needs its name here and its key in the enum at the same position.
const char* const kNames[] = {
    "ai.speed.AI_scaleThrottle", "ai.steering.AI_scaleSteering", "ai.steering.AI_maxSteeringInput",
    "ai.offpath.AI_offPathDistance", "ai.prediction.AI_predictionDistance", "ai.prediction.AI_predictionDistanceMax",
    "ai.prediction.AI_predictionDistanceModifier", "ai.steering.AI_steeringDistanceMin",
    "ai.steering.AI_steeringDistanceMax", "ai.steering.AI_steeringDistanceSpeedMin",
    "ai.steering.AI_steeringDistanceSpeedMax", "ai.steering.AI_steeringDistanceModifier",
    "ai.steering.AI_steeringDistanceWetModifier", "ai.steering.AI_steeringDistanceOffPathModifier",
    "ai.steering.AI_steeringDistanceOffPathMax", "ai.steering.AI_steeringVelocityInfluenceInsideMax",
    "ai.steering.AI_steeringVelocityInfluenceOutsideMax", "ai.steering.AI_steeringVelocityInfluenceCurve",
    "ai.steering.AI_steeringVelocityInfluenceModifier", "ai.steering.AI_steeringAdditionalAngleModifier",
    "ai.attractors.AI_attractorSteeringDistanceMin", "ai.attractors.AI_attractorSteeringDistanceMax",
    "ai.attractors.AI_attractorSteeringDistanceSpeedMin", "ai.attractors.AI_attractorSteeringDistanceSpeedMax",
    "ai.attractors.AI_attractorSteeringDistanceModifier", "ai.handling.AI_minCornerAngle",
    "ai.handling.AI_minCornerSpeed", "ai.handling.AI_maxCornerAngle", "ai.handling.AI_maxCornerSpeed",
    "ai.handling.AI_minWetCornerAngle", "ai.handling.AI_minWetCornerSpeed", "ai.handling.AI_maxWetCornerAngle",
    "ai.handling.AI_maxWetCornerSpeed", "ai.speed.AI_raceSpeedTarget", "ai.speed.AI_maxSpeedModifier",
    "ai.steering.AI_turnSpeedModifier", "ai.speed.AI_accelerationModifier", "ai.steering.AI_boostTurnSpeedModifier",
    "ai.spline.AI_splineJumpIntegralTime", "ai.spline.AI_splineJumpDerivativeTime", "ai.spline.AI_splineJumpGain",
    "ai.boost.AI_engageBoostFurtherDistance", "ai.repellers.AI_repellerAngleModifier",
    "ai.repellers.AI_repellerAngleDistance", "ai.repellers.AI_repellerAngleDeadZone", "ai.repellers.AI_repellerAngleMax",
    "ai.speed.AI_thresholdBraking", "ai.speed.AI_thresholdFullBrakes", "ai.speed.AI_raceSpeedBlended",
    "ai.boost.AI_engageBoostSteeringAngleMax", "ai.boost.AI_engageBoostCurrentTurnAngleMax",
    "ai.boost.AI_engageBoostFurtherTurnAngleMax", "ai.boost.AI_engageBoostValidationTimer",
    "driftboost.DBP_lowBoostThreshold", "driftboost.DBP_highBoostThreshold",
};
// This catches a name too few or too many, but not two names swapped; a swap compiles and makes
// both keys answer with each other's value.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<uint32_t>(AITuning::kCount));
} // namespace

// kCount and larger cast values give an empty string, so callers get a valid pointer for any key.
const char* aiTuningName(AITuning key) {
  const uint32_t i = static_cast<uint32_t>(key);
  return i < static_cast<uint32_t>(AITuning::kCount) ? kNames[i] : "";
}

// An exact, case-sensitive linear search: "ai.steering.AI_scaleSteering" matches at index 1 and
// gives kScaleSteering. A null name fails the loop condition before strcmp can read it.
AITuning aiTuningOf(const char* name) {
  for (uint32_t i = 0; name != nullptr && i < static_cast<uint32_t>(AITuning::kCount); ++i)
    if (std::strcmp(kNames[i], name) == 0) return static_cast<AITuning>(i);
  return AITuning::kCount;
}

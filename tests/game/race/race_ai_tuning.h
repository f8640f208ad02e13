// The computer drivers' tuning for the race fixture: the kart tuning values the line following
// reads (one class, or both where the kart table has two) and the avoidance of other karts, sized
// for the test track's 12 m road, its 80 m bends and karts of 20 to 24 m/s.
#pragma once

namespace RaceAiTuning {
struct Value {
  const char* key;
  const char* text;
  bool twoClasses;
};
inline const Value kKartValues[] = {
    {"ai.speed.AI_scaleThrottle", "5.0", false},
    {"ai.speed.AI_thresholdBraking", "-1.0", false},
    {"ai.speed.AI_thresholdFullBrakes", "-6.0", false},
    {"ai.steering.AI_scaleSteering", "2.5", false},
    {"ai.steering.AI_maxSteeringInput", "1.0", false},
    {"ai.offpath.AI_offPathDistance", "4.0", false},
    {"ai.prediction.AI_predictionDistance", "15.0", false},
    {"ai.prediction.AI_predictionDistanceMax", "30.0", false},
    {"ai.prediction.AI_predictionDistanceModifier", "0.5", false},
    {"ai.steering.AI_steeringDistanceMin", "8.0", false},
    {"ai.steering.AI_steeringDistanceMax", "14.0", true},
    {"ai.steering.AI_steeringDistanceSpeedMin", "5.0", false},
    {"ai.steering.AI_steeringDistanceSpeedMax", "25.0", false},
    {"ai.steering.AI_steeringDistanceModifier", "1.0", false},
    {"ai.steering.AI_steeringDistanceWetModifier", "1.2", false},
    {"ai.steering.AI_steeringDistanceOffPathModifier", "0.5", false},
    {"ai.steering.AI_steeringDistanceOffPathMax", "20.0", false},
    {"ai.attractors.AI_attractorSteeringDistanceMin", "6.0", false},
    {"ai.attractors.AI_attractorSteeringDistanceMax", "12.0", false},
    {"ai.attractors.AI_attractorSteeringDistanceSpeedMin", "5.0", false},
    {"ai.attractors.AI_attractorSteeringDistanceSpeedMax", "25.0", false},
    {"ai.attractors.AI_attractorSteeringDistanceModifier", "1.0", false},
    {"ai.handling.AI_minCornerAngle", "0.4", false},
    {"ai.handling.AI_minCornerSpeed", "22.0", false},
    {"ai.handling.AI_maxCornerAngle", "1.2", false},
    {"ai.handling.AI_maxCornerSpeed", "12.0", false},
    {"ai.speed.AI_raceSpeedTarget", "30.0", true},
    {"ai.speed.AI_maxSpeedModifier", "1.0", true},
    {"ai.steering.AI_turnSpeedModifier", "1.0", false},
    {"ai.speed.AI_accelerationModifier", "1.0", false},
    {"ai.steering.AI_boostTurnSpeedModifier", "1.0", false},
    {"ai.boost.AI_engageBoostFurtherDistance", "20.0", false},
    {"ai.repellers.AI_repellerAngleModifier", "1.0", false},
    {"ai.repellers.AI_repellerAngleDistance", "10.0", false},
    {"ai.repellers.AI_repellerAngleDeadZone", "0.02", false},
    {"ai.repellers.AI_repellerAngleMax", "0.5", false},
    {"ai.speed.AI_raceSpeedBlended", "28.0", true},
    // boosts only on the straights, held steady for half a second
    {"ai.boost.AI_engageBoostSteeringAngleMax", "0.25", false},
    {"ai.boost.AI_engageBoostCurrentTurnAngleMax", "0.35", false},
    {"ai.boost.AI_engageBoostFurtherTurnAngleMax", "0.6", false},
    {"ai.boost.AI_engageBoostValidationTimer", "0.5", false},
};
// Every other kart within 25 m ahead is a repeller once it comes within 1.5 s.
inline const Value kAvoidance[] = {
    {"ai_dev.avoidance.avoidance_0.range_sqr", "625.0", false},
    {"ai_dev.avoidance.avoidance_0.max_response", "3.0", false},
    {"ai_dev.avoidance.avoidance_0.sensitivity", "0.0", false},
    {"ai_dev.avoidance.avoidance_0.priority", "1", false},
    {"ai_dev.avoidance.avoidance_0.max_radius", "2.0", false},
    {"ai_dev.avoidance.avoidance_0.radius_extension", "0.5", false},
    {"ai_dev.avoidance.self.radius", "1.0", false},
    {"ai_dev.avoidance.self.time_horizon", "1.5", false},
    {"ai_dev.avoidance.self.force_distance", "10.0", false},
    {"ai_dev.avoidance.offset_angles.repel", "45.0", false},
    {"ai_dev.avoidance.offset_angles.attract", "90.0", false},
    {"ai_dev.avoidance.offset_angles.sensitive", "45.0", false},
};
} // namespace RaceAiTuning

// The test karts' tuning, shared by the kart fixture and the kart benchmark: every value the
// physics object and the handling read, with two classes where the table has them.
#pragma once

#include "framework/gamevalues/game_value.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace KartTestTuningTable {
// The test karts' tuning: key, class-0 text, class-1 text (null for one-class keys), type code
// (0: a number, typed by setValue).
struct Tuning {
  // The name without its instance prefix; forEachKartTestTuning puts "_kart.Common_0." or
  // "_kart.Interpolated_0." in front.
  const char* key;
  const char* value;
  // Being non-null is what moves a key from the Common instance to the Interpolated pair, so
  // giving a key a class-1 text also changes the full name its class-0 text is stored under.
  const char* second;
  // Zero is kept as the mark for a number whose type comes from its text. A curve must name its
  // code, because its text is not examined.
  uint8_t code;
};
// The way a number is written fixes its type: "8" is published as an integer and "8.0" as a float.
// Keep the decimal point when editing a float entry, or the same key changes type. The table is an
// inline variable, so the fixture and the benchmark share one definition when linked together.
inline const Tuning kTuning[] = {
    {"handling.KCSV_acceleration", "20.0", nullptr, 0},
    {"handling.KCSV_decelerationEngine", "6.0", nullptr, 0},
    {"handling.KCSV_decelerationManual", "30.0", nullptr, 0},
    {"handling.KCSV_gearShiftDelay", "0.2", nullptr, 0},
    {"handling.KCSV_maximumSpeedBackwards", "8.0", nullptr, 0},
    {"handling.KCSV_maximumSpeedForwards", "20.0", "24.0", 0},
    {"handling.KCSV_turnSpeed", "90.0", "100.0", 0},
    {"handling.KCSV_verticalAcceleration", "10.0", nullptr, 0},
    {"handling.KCSV_turnSpeedGraph", "0,1,0.9,0.7", nullptr, GameValueCode::kXYCurve},
    {"handling.KCSV_accelerationGraph", "0,1", nullptr, GameValueCode::kXYCurve},
    {"handling.KCSV_decelerationEngineGraph", "0,1", nullptr, GameValueCode::kXYCurve},
    {"handling.KCSV_decelerationManualGraph", "0,1", nullptr, GameValueCode::kXYCurve},
    {"handling.KCSV_turnSpeedLerpGraph", "0,1", nullptr, GameValueCode::kXYCurve},
    {"handling.KCSV_stdMinGrip", "60.0", nullptr, 0},
    {"handling.KCSV_stdMaxGrip", "20.0", nullptr, 0},
    {"handling.KCSV_stdSlipAngle", "30.0", nullptr, 0},
    {"handling.KCSV_turnSpeedLerp", "0.2", nullptr, 0},
    {"handling.KCSV_turnSpeedLerpRelease", "0.3", nullptr, 0},
    {"audio.KEA_idleRpm", "1000.0", nullptr, 0},
    {"audio.KEA_maxRpm", "12000.0", nullptr, 0},
    {"collision.KCol_kartToKartResponseSpeedDropOff", "10.0", nullptr, 0},
    {"air.KG_inAirTestAheadForGroundTime", "1.0", nullptr, 0},
    {"air.KG_inAirTestNumTestSteps", "8", nullptr, 0},
    {"air.KG_inAirFallingAngleOrientationTime", "0.5", nullptr, 0},
    {"air.KG_inAirUpSpeedToConsiderFalling", "0.5", nullptr, 0},
    {"air.GLOBAL_inAirTurnRate", "1.0", nullptr, 0},
    {"air.GLOBAL_inAirSidewaysForce", "5.0", nullptr, 0},
    {"physics.KG_physicsExtremeElementsMinSpeed", "10.0", nullptr, 0},
    {"physics.KG_physicsExtremeElementsMinSurfaceHeight", "0.05", nullptr, 0},
    {"physics.KG_physicsWheelFloorTestStartOffset", "0.5", nullptr, 0},
    {"physics.KG_physicsWheelFloorTestLength", "1.2", nullptr, 0},
    {"physics.KG_physicsWheelSkidDistance", "0.2", nullptr, 0},
    {"physics.KG_physicsGeometryHalfWidth", "0.6", nullptr, 0},
    {"physics.KG_physicsGeometryHalfHeight", "0.25", nullptr, 0},
    {"physics.KG_physicsGeometryHalfLength", "0.9", nullptr, 0},
    {"physics.KG_physicsGeometryShellRadius", "0.02", nullptr, 0},
    {"physics.KG_physicsGeoOffsetY", "0.45", nullptr, 0},
    {"suspension.GLOBAL_groundUpForceSpringStiffness", "5.0", nullptr, 0},
    {"suspension.GLOBAL_groundUpForceSpringDamping", "0.5", nullptr, 0},
    {"global.GLOBAL_maxspeedForGraphs", "30.0", nullptr, 0},
    {"startline.KG_startLineMaxRevSpeed", "11000.0", nullptr, 0},
    {"drift.KD_minAccelerator", "0.5", nullptr, 0},
    {"drift.KD_engageVelocity", "12.0", nullptr, 0},
    {"drift.KD_disengageVelocity", "8.0", nullptr, 0},
    {"drift.KD_minHeight", "2.0", nullptr, 0},
    {"drift.KD_driftLockMinSlipToEnter", "0.28", nullptr, 0},
    {"drift.KD_driftLockMinSlipToEnterOnStraight", "0.8", "0.9", 0},
    {"drift.KD_driftLockMinSlipToExit", "0.2", nullptr, 0},
    {"drift.KD_driftLockEnterTime", "0.2", nullptr, 0},
    {"drift.KD_driftLockExitTime", "0.3", nullptr, 0},
    {"drift.KD_driftLockSlipAngleTransitionTime", "0.25", nullptr, 0},
    {"drift.KD_driftLockMinGrip", "60.0", nullptr, 0},
    {"drift.KD_driftLockMaxGrip", "20.0", nullptr, 0},
    {"drift.KD_driftLockMaxLateralPush", "5.0", nullptr, 0},
    {"drift.KD_driftLockWetMinGrip", "15.0", nullptr, 0},
    {"drift.KD_driftLockWetMaxGrip", "5.0", nullptr, 0},
    {"drift.KD_driftLockWetMaxLateralPush", "8.0", nullptr, 0},
    {"drift.KD_turnAmountAgainstDrift", "0.3", nullptr, 0},
    {"drift.KD_turnAmountNeutral", "0.5", nullptr, 0},
    {"drift.KD_turnAmountInteroDrift", "1.0", nullptr, 0},
    {"drift.KD_driftLockExtraGfxRotation", "10.0", nullptr, 0},
    {"startline.KG_startLineRevSpeedAcceleration", "40000.0", nullptr, 0},
    {"startline.KG_startLineRevSpeedDeceleration", "-20000.0", nullptr, 0},
    {"startline.KG_startLineBoostWindowBeforeGo", "0.3", nullptr, 0},
    {"startline.KG_startLineBoostWindowAfterGo", "0.25", nullptr, 0},
};
} // namespace KartTestTuningTable

// Calls set(full name, type code, text) for every value: one-class keys under the "Common"
// instance, two-class keys under both "Interpolated" instances, and the instance masks.
template <typename Set>
void forEachKartTestTuning(Set&& set) {
  using namespace KartTestTuningTable;
  set("_kart._Common_instancebitmask0_", GameValueCode::kUnsigned, "0x1");
  set("_kart._Interpolated_instancebitmask0_", GameValueCode::kUnsigned, "0x3");
  // The masks set just before tell which instances exist: 0x1 has bit 0 for Common_0, and 0x3 has
  // bits 0 and 1 for Interpolated_0 and Interpolated_1. A third class would need another bit in
  // the mask as well as another column in the table.
  for (const Tuning& t : kTuning) {
    const bool number = t.code == 0;
    // Types each text by itself, so the two classes of a key are judged separately. "20.0" and
    // "-20000.0" contain a point and become floats, while "8" becomes an integer; a non-zero table
    // code is passed through unchanged.
    auto codeOf = [&](const char* text) {
      return !number ? t.code : (std::strchr(text, '.') != nullptr ? GameValueCode::kFloat : GameValueCode::kInt);
    };
    // For example, handling.KCSV_turnSpeed has two texts, so it is set as
    // _kart.Interpolated_0.handling.KCSV_turnSpeed with 90.0 and then under Interpolated_1 with
    // 100.0. handling.KCSV_acceleration has one and is set once, under Common_0, with 20.0.
    const std::string key = t.second != nullptr ? std::string("_kart.Interpolated_0.") + t.key : std::string("_kart.Common_0.") + t.key;
    set(key.c_str(), codeOf(t.value), t.value);
    // The name passed here is a temporary string that ends with the call, so set must copy or hash
    // it and not keep the pointer. KartTestWorld::setTyped hashes it.
    if (t.second != nullptr) set((std::string("_kart.Interpolated_1.") + t.key).c_str(), codeOf(t.second), t.second);
  }
}

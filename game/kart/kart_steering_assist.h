// The steering assist of a human player's kart: just after the player steers, it nudges the
// steering toward the directions the nearby AI racing splines allow, through a PID controller
// whose strength ramps in when the assist switches on and fades once the player stops steering.
#pragma once

#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
struct GameValueEntry;

class KartSteeringAssist {
public:
  static constexpr uint32_t kMaxResults = AIWorldSystem::kMaxNearbySplines;
  // The tuning fields, in their stored order.
  enum Parameter : uint32_t {
    kMaxSplineCurvature, kInputFactor, kDirectionFactor, kPositionFactor, kGain, kGainRamp, kMaxCorrection,
    kProportion, kIntegral, kDerivative, kMaxDistanceForMultipleSplines, kTimeToTurnOn, kPathLookAheadDistance,
    kTimeToTurnOff, kParameterCount
  };

  // Stores the kart, resolves the tuning and clears the error terms.
  void initialise(Kart* owner);
  // Only ioSteer changes, and only while the kart has tutorial controls.
  void apply(float& ioMaxYawRate, float& ioSteer, float dt);
  // The nearby splines, the allowed heading range, the mode and the strength.
  void updateQuery();
  // The player moved the steering away from neutral this frame.
  void noteSteering() { steerChanged = true; }
  float parameter(Parameter which) const;

  // The debug page's lines, one a call (the dashboard prints them).
  template <typename Print>
  void printPage(Print&& print) const {
    print("dpTangent: %.3f", static_cast<double>(dpTangent));
    print("m_assistMode: %d, m_turnOnTransitionTween=%.3f", m_assistMode, static_cast<double>(m_turnOnTransitionTween));
    print("m_steeringInput: %.3f", static_cast<double>(m_steeringInput));
    print("m_error = %.3f", static_cast<double>(m_error));
    print("m_steeringCorrection: %.3f", static_cast<double>(m_steeringCorrection));
    print("m_totalSteering: %.3f", static_cast<double>(m_totalSteering));
    print("m_numQueryResults: %d", m_numQueryResults);
  }

  KtVector4 position;
  KtVector4 axes[3];
  Kart* kart = nullptr;
  float m_steeringCorrection = 0.0f;
  float m_totalSteering = 0.0f;
  float m_error = 0.0f;
  float previousError = 0.0f;
  float errorIntegral = 0.0f;
  float errorDerivative = 0.0f;
  float pidOutput = 0.0f;
  AINearbySpline queryResults[kMaxResults];
  SplinePoint lookAheadSamples[kMaxResults];
  int32_t m_numQueryResults = 0;
  float dpTangent = 0.0f;
  int32_t m_assistMode = 0;
  float m_steeringInput = 0.0f;
  float turnOnTime = 0.0f;
  float m_turnOnTransitionTween = 0.0f;
  float lastSteerTime = 0.0f;
  KtVector4 referenceTangent;
  KtVector4 minDirection;
  float minDot = 0.0f;
  KtVector4 maxDirection;
  float maxDot = 0.0f;
  const GameValueEntry* parameters[kParameterCount] = {};
  bool tutorialControls = false;  // the player's controller asks for the assist
  bool steerChanged = false;      // the input moved the steering this frame

private:
  void switchOff();
};

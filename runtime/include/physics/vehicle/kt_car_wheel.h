// One wheel of a simulated car: set up from its axle's handling parameters, then kept by the
// wheel and suspension code of the car step.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

struct KtHandlingParameterSet;
struct KtSurfaceMechanics;

class KtCarWheel {
public:
  static constexpr float kAmbientBrakeTemperature = 293.15f;
  static constexpr float kHotBrakeTemperature = 923.15f;

  // axle 0 front, 1 rear; another axle copies nothing and gets grip 1.
  void setup(void* ownerData, const KtHandlingParameterSet& parameters, int32_t axle, void* car, int32_t index);
  void reset();
  // Keeps the angle within +-100 pi by one turn a step.
  void advanceSpin(float dt);
  // Warms towards 923.15 K while braking, cools towards 293.15 K otherwise.
  void updateBrakeTemperature(float brakeInput, float dt);

  bool hasContact() const { return contact != nullptr; }
  const KtSurfaceMechanics* getContact() const { return contact; }
  float getSpinAngle() const { return spinAngle; }
  void getVisualSteering(float& sine, float& cosine) const {
    sine = visualSteerSin;
    cosine = visualSteerCos;
  }

  void* ownerData = nullptr;
  void* car = nullptr;
  int32_t index = 0;
  float damping = 0.0f;
  float fastBump = 0.0f, fastRebound = 0.0f, slowRebound = 0.0f;
  float damperZoneDivision = 0.0f;
  float radius = 0.0f;
  float brakeTorque = 0.0f;
  float inertia = 0.0f;
  float maxHeightAsRead = 0.0f;
  float maxHeight = 0.0f;  // working: at least 0.3
  float minHeight = 0.0f;
  float suspensionStrength = 0.0f;
  float antiRoll = 0.0f;
  float grip = 0.0f;
  float toeIn = 0.0f;
  float rollingResistance = 0.0f;
  uint8_t wheelSwitch = 0;
  uint8_t rearAxle = 0;
  float visualXvLimit = 0.0f;
  float ambientTemperature = 0.0f;  // kelvin, from the handling parameters
  float workingValue = 0.0f;

  float brakeTemperature = kAmbientBrakeTemperature;
  float tyreTemperature[3] = {};
  float steerCos = 1.0f, steerSin = 0.0f;
  float visualSteerCos = 1.0f, visualSteerSin = 0.0f;
  float previousSteerSin = 0.0f;  // the steering sine of the last update
  const KtSurfaceMechanics* contact = nullptr;
  float contactValues[2] = {};
  float spinAngle = 0.0f;
  float spinRate = 0.0f;
  KtVector4 orientation = {0.0f, 1.0f, 0.0f, 0.0f};
};

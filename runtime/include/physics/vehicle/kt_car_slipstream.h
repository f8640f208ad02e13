// The shelter one car gives the cars behind it: a drag factor between 0.5 and 1 per car,
// computed once a frame before the cars step.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

// The car record's fields the slipstream reads, and its result.
struct KtSlipstreamCar {
  uint8_t active = 0;
  KtVector4 position;
  KtVector4 forward;
  KtVector4 side;
  float speed = 0.0f;
  uint8_t slipstreamSwitch = 0;
  float slipstreamValue = 0.0f;  // must be 0 to take part while the switch is clear
  int32_t gear = 0;
  float upShiftSpeed = 0.0f;  // of the current gear; 0 in the top gear
  float engineSpeed = 0.0f;
  float maxEngineSpeed = 0.0f;
  float factor = 1.0f;  // the result; 1 no shelter
};

namespace KtCarSlipstream {
void updateSlipstream(KtSlipstreamCar* cars, uint32_t count);
} // namespace KtCarSlipstream

// What a spline-jump trigger sends along its spline besides karts (the safety car). The riding
// component answers getInterface for this type.
#pragma once

#include "base/core/kt_object_type_info.h"

class SplineAnimationComponent;

class SplineJumpRider {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~SplineJumpRider() = default;
  virtual void startJump(SplineAnimationComponent* spline, float duration) = 0;
};

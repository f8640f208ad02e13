// A transform decomposed into translation, rotation and scale.
#pragma once

#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector3.h"

struct KtTransformTRS {
  KtVector3 translation;
  KtQuaternion rotation;
  KtVector3 scale;

  static const KtTransformTRS identity;  // no translation, no rotation, unit scale
  static const KtTransformTRS zero;      // all 48 bytes zero
};
static_assert(sizeof(KtTransformTRS) == 48);

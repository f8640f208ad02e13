// Axis-aligned bounding box.
#pragma once

#include "base/math/kt_vector3.h"

struct KtBoundingBox {
  KtVector3 min;
  KtVector3 max;
};

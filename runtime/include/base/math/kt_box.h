// Axis-aligned boxes as (minimum, maximum) vec4 pairs with w = 1: the empty box, merging and
// the bounds of a box taken through a matrix.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cfloat>

struct KtBox {
  // Empty: merging anything into it gives that thing.
  KtVector4 min{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  KtVector4 max{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};

  bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  // Per-component minimum and maximum; w stays 1.
  static void merge(KtBox& into, const KtBox& other);
  // The bounds of the eight corners of box taken through m. An empty box stays empty.
  static void transform(KtBox& out, const KtBox& box, const KtMatrix4& m);
};

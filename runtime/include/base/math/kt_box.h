// Axis-aligned boxes as (minimum, maximum) vec4 pairs with w = 1: the empty box, merging and
// the bounds of a box taken through a matrix.
#pragma once

#include "base/math/kt_matrix4.h"

#include <algorithm>
#include <cfloat>

struct KtBox {
  // Empty: merging anything into it gives that thing.
  KtVector4 min{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  KtVector4 max{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};

  bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  // Per-component minimum and maximum; w stays 1.
  static void merge(KtBox& into, const KtBox& other) {
    into.min = {std::min(into.min.x, other.min.x), std::min(into.min.y, other.min.y),
                std::min(into.min.z, other.min.z), 1.0f};
    into.max = {std::max(into.max.x, other.max.x), std::max(into.max.y, other.max.y),
                std::max(into.max.z, other.max.z), 1.0f};
  }
  // The bounds of the eight corners of box taken through m. An empty box stays empty.
  static void transform(KtBox& out, const KtBox& box, const KtMatrix4& m);
  // The same by all eight corners, for projective matrices.
  static void transformCorners(KtBox& out, const KtBox& box, const KtMatrix4& m);
};

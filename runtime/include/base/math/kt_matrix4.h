// Column-major 4x4 float matrix; points transform as column vectors (m x v).
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

struct KtTransformTRS;

// Element (row i, column j) is column j's lane i; column 3 holds the translation.
struct alignas(16) KtMatrix4 {
  KtVector4 col[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // The identity, for references that need one to fall back on.
  static const KtMatrix4 kIdentity;

  // out = a x b. out may be a or b.
  static void multiply(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b);
  // out = m x v over all four lanes, no division by w. out may be v.
  static void transformVector4(KtVector4& out, const KtMatrix4& m, const KtVector4& v);
  // General inverse by cofactors. A singular m (zero or non-finite determinant) gives the identity
  // and 22, reported, instead of non-finite elements. out may be m.
  [[nodiscard]] static KtErrorCode invert(KtMatrix4& out, const KtMatrix4& m);
  // Translation, rotation and scale of an affine m (shear dropped, reflection moved into z scale).
  static void decompose(KtTransformTRS& out, const KtMatrix4& m);
  // Writes columns 0-2 of Rx(x) Ry(y) Rz(z); column 3 is left untouched.
  static void makeRotationFromEuler(KtMatrix4& out, const KtVector4& angles);
};
inline const KtMatrix4 KtMatrix4::kIdentity{};
static_assert(sizeof(KtMatrix4) == 64);

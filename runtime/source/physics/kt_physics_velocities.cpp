// The velocities that bring a kinematic body to a placement within one step.
#include "physics/kt_physics.h"

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <algorithm>
#include <cmath>

namespace {
// Element (row, column) of a column-major matrix.
float at(const KtMatrix4& m, int row, int column) { return (&m.col[column].x)[row]; }
} // namespace

int32_t KtPhysics::velocitiesToReach(KtVector4& outLinear, KtVector4& outAngular, const KtMatrix4& current,
                                     const KtMatrix4& target, float dt) {
  outLinear = KtVector4{0.0f, 0.0f, 0.0f, 0.0f};
  outAngular = KtVector4{0.0f, 0.0f, 0.0f, 0.0f};
  if (!(dt > 0.0f)) return 1;
  const float inv = 1.0f / dt;
  outLinear = KtVector4{(target.col[3].x - current.col[3].x) * inv, (target.col[3].y - current.col[3].y) * inv,
                        (target.col[3].z - current.col[3].z) * inv, 0.0f};
  // R = target x transpose(current) turns the current orientation into the target's
  float r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += at(target, i, k) * at(current, j, k);
      r[i][j] = sum;
    }
  const float cosine = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
  const float angle = std::acos(cosine);
  const float axis[3] = {r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};  // 2 sin(angle) x axis
  const float twiceSine = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (angle == 0.0f || twiceSine == 0.0f) return 1;  // no turn, or half a turn without a defined axis
  const float scale = angle / twiceSine * inv;
  outAngular = KtVector4{axis[0] * scale, axis[1] * scale, axis[2] * scale, 0.0f};
  return 1;
}

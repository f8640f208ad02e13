// Box merging and transformation.
#include "base/math/kt_box.h"

#include <algorithm>
#include <cmath>

void KtBox::transform(KtBox& out, const KtBox& box, const KtMatrix4& m) {
  // Corners of an empty box are +-FLT_MAX: through a matrix they would turn into infinities.
  if (box.isEmpty()) {
    out = KtBox{};
    return;
  }
  if (m.col[0].w != 0.0f || m.col[1].w != 0.0f || m.col[2].w != 0.0f || m.col[3].w != 1.0f) {
    transformCorners(out, box, m);
    return;
  }
  // Affine: the centre goes through the matrix and the half extent through its absolute
  // values, the same bounds as the eight corners at a third of the work.
  const float cx = (box.min.x + box.max.x) * 0.5f, cy = (box.min.y + box.max.y) * 0.5f,
              cz = (box.min.z + box.max.z) * 0.5f;
  const float ex = (box.max.x - box.min.x) * 0.5f, ey = (box.max.y - box.min.y) * 0.5f,
              ez = (box.max.z - box.min.z) * 0.5f;
  const KtVector4 &a = m.col[0], &b = m.col[1], &c = m.col[2], &t = m.col[3];
  const float centre[3] = {a.x * cx + b.x * cy + c.x * cz + t.x, a.y * cx + b.y * cy + c.y * cz + t.y,
                           a.z * cx + b.z * cy + c.z * cz + t.z};
  const float extent[3] = {std::fabs(a.x) * ex + std::fabs(b.x) * ey + std::fabs(c.x) * ez,
                           std::fabs(a.y) * ex + std::fabs(b.y) * ey + std::fabs(c.y) * ez,
                           std::fabs(a.z) * ex + std::fabs(b.z) * ey + std::fabs(c.z) * ez};
  out.min = {centre[0] - extent[0], centre[1] - extent[1], centre[2] - extent[2], 1.0f};
  out.max = {centre[0] + extent[0], centre[1] + extent[1], centre[2] + extent[2], 1.0f};
}

void KtBox::transformCorners(KtBox& out, const KtBox& box, const KtMatrix4& m) {
  KtBox result;
  for (int corner = 0; corner < 8; ++corner) {
    const KtVector4 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                      (corner & 4) ? box.max.z : box.min.z, 1.0f};
    KtVector4 q;
    KtMatrix4::transformVector4(q, m, p);
    KtBox::merge(result, KtBox{q, q});
  }
  out = result;
}

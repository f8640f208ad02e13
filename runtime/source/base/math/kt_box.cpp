// Box merging and transformation.
#include "base/math/kt_box.h"

#include <algorithm>

void KtBox::merge(KtBox& into, const KtBox& other) {
  into.min = {std::min(into.min.x, other.min.x), std::min(into.min.y, other.min.y), std::min(into.min.z, other.min.z),
              1.0f};
  into.max = {std::max(into.max.x, other.max.x), std::max(into.max.y, other.max.y), std::max(into.max.z, other.max.z),
              1.0f};
}

void KtBox::transform(KtBox& out, const KtBox& box, const KtMatrix4& m) {
  // Corners of an empty box are +-FLT_MAX: through a matrix they would turn into infinities.
  if (box.isEmpty()) {
    out = KtBox{};
    return;
  }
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

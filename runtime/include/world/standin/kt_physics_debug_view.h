// Stand-in for the physics module's debug view: it keeps the viewer position and the
// view-projection it is given. The physics layer's debug renderer replaces it.
#pragma once

#include "base/math/kt_matrix4.h"

class KtPhysicsDebugView {
public:
  void setViewerPosition(const KtVector4& p) { viewer = KtVector4{p.x, p.y, p.z, 0.0f}; }
  void setViewProjection(const KtMatrix4& m) {
    viewProjection = m;
    changed = true;
  }
  KtVector4 viewer;
  KtMatrix4 viewProjection;
  bool changed = false;
};

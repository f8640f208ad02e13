// Hit tests and picking of visual elements: the 2D layout rectangle test, the ray walk, and the
// mapping between layout space and the screen that every 2D position uses.
#include "ui/kt_ui_element_base.h"

#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"

#include <algorithm>
#include <cmath>

namespace {
KtVector4 through(const KtMatrix4& m, const KtVector4& v) {
  KtVector4 out;
  KtMatrix4::transformVector4(out, m, v);
  return out;
}
} // namespace

bool KtUIElementBase::hitTest(float x, float y, const KtUICamera* camera) const {
  // where the element is drawn: a control moved by its override is touched where it shows
  KtMatrix4 world;
  getWorldMatrixWithOverrides(world, 0);
  if (!is2D()) {
    if (camera == nullptr) return false;
    // The 3D scenes are laid out for 16:9; other displays see them wider or narrower.
    const float xs = (x - 0.5f) * (KtUIResolution::getAspectRatio() / 1.7777778f) + 0.5f;
    KtVector4 origin;
    KtVector4 direction;
    KtUICameraTable::screenPointToRay(*camera, xs, y, origin, direction);
    KtVector4 point;
    return rayHitsBounds(world, origin, direction, point);
  }
  KtBox box;
  getBounds(box);
  KtBox::transform(box, box, world);
  // The touch is measured where the UI camera draws: layout space from the screen's centre,
  // not the canvas from its bottom left, so a touch hits the control drawn under it.
  float px = 0.0f;
  float py = 0.0f;
  screenToLayout(x, y, px, py);
  return box.min.x <= px && px <= box.max.x && box.min.y <= py && py <= box.max.y;
}

namespace {
// Display 1 is the external screen; display 0 takes the aspect the touches are measured with.
float displayAspect(int32_t display) {
  return display == 1 ? KtUIResolution::getDisplayAspect(1) : KtUIResolution::getAspectRatio();
}
} // namespace

void KtUIElementBase::layoutToScreen(float x, float y, float& outX, float& outY, int32_t display) {
  KtUIOrthoCamera{}.layoutToScreen(x, y, displayAspect(display), outX, outY);
}

void KtUIElementBase::screenToLayout(float x, float y, float& outX, float& outY, int32_t display) {
  KtUIOrthoCamera{}.screenToLayout(x, y, displayAspect(display), outX, outY);
}

bool KtUIElementBase::intersectRayBox(const KtBox& box, KtVector4& outPoint, const KtVector4& origin,
                                      const KtVector4& direction) {
  float nearT = 0.0f;
  float farT = FLT_MAX;
  const float lo[3] = {box.min.z, box.min.y, box.min.x};
  const float hi[3] = {box.max.z, box.max.y, box.max.x};
  const float o[3] = {origin.z, origin.y, origin.x};
  const float d[3] = {direction.z, direction.y, direction.x};
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0.0f) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
      continue;
    }
    const float t1 = (lo[axis] - o[axis]) / d[axis];
    const float t2 = (hi[axis] - o[axis]) / d[axis];
    if (d[axis] > 0.0f) {
      if (t1 > farT) return false;
      nearT = std::max(nearT, t1);
      if (t2 < nearT) return false;
      farT = std::min(farT, t2);
    } else {
      if (t1 < nearT) return false;
      farT = std::min(farT, t1);
      if (t2 > farT) return false;
      nearT = std::max(nearT, t2);
    }
  }
  outPoint = {origin.x + direction.x * nearT, origin.y + direction.y * nearT, origin.z + direction.z * nearT, 1.0f};
  return true;
}

bool KtUIElementBase::rayHitsBounds(const KtMatrix4& world, const KtVector4& origin, const KtVector4& direction,
                                    KtVector4& outPoint) const {
  KtMatrix4 inverse;
  if (KtMatrix4::invert(inverse, world) != 0) return false;  // a flattened element has no inside
  const KtVector4 o = through(inverse, {origin.x, origin.y, origin.z, 1.0f});
  KtVector4 d = through(inverse, {direction.x, direction.y, direction.z, 0.0f});
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length != 0.0f && std::isfinite(length)) d = {d.x / length, d.y / length, d.z / length, 0.0f};
  KtBox box;
  getBounds(box);
  KtVector4 local;
  if (!intersectRayBox(box, local, o, d)) return false;
  outPoint = through(world, local);
  outPoint.w = 1.0f;
  return true;
}

void KtUIElementBase::pickRecursive(const KtMatrix4& parent, const KtVector4& origin, const KtVector4& direction,
                                    KtUIElementBase*& best, KtVector4& bestPoint, float& bestDistance) {
  KtMatrix4 local;
  KtMatrix4 world;
  getLocalMatrix(local, 0);
  KtMatrix4::multiply(world, parent, local);
  KtVector4 point;
  if (!rayHitsBounds(world, origin, direction, point)) return;
  // Only an element with geometry of its own can be the answer; a visit order walk with a
  // strict comparison keeps the earlier of two equally near.
  if (m_geometryCount > 0) {
    const float dx = point.x - origin.x, dy = point.y - origin.y, dz = point.z - origin.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < bestDistance) {
      best = this;
      bestPoint = point;
      bestDistance = distance;
    }
  }
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    if (child->isShown()) child->pickRecursive(world, origin, direction, best, bestPoint, bestDistance);
  }
}

bool KtUIElementBase::pick(const KtVector4& origin, const KtVector4& direction, KtUIElementBase*& outElement,
                           KtVector4& outPoint) {
  outElement = nullptr;
  if (!m_shown) return false;
  KtMatrix4 parent;
  if (m_parent != nullptr) m_parent->getLayoutMatrix(parent, 0);
  float bestDistance = FLT_MAX;
  pickRecursive(parent, origin, direction, outElement, outPoint, bestDistance);
  return outElement != nullptr;
}

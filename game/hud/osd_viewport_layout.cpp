// The HUD's viewport layout: camera, projection and canvas of one viewport, and the projection
// of world points onto the HUD.
#include "hud/osd_viewport_layout.h"

#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/utils/utils.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <cmath>

namespace {

// Turns one viewport's camera record into matrices and canvas measures, then uses them to place
// world points on the HUD. update or updateFrom must succeed first, since projectPoint and
// projectPair refuse to work until valid is set. Their projected point and angle are the inputs
// buildPlacementMatrix needs to make an element's local transform. Two static helpers convert
// between normalised screen positions and layout units, and OsdInterferenceFade is a separate
// timed level.
constexpr float kReferenceAspect = 16.0f / 9.0f;
constexpr float kTwoPi = 6.28318530717958647692f;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// (v - from) / (to - from) clamped to 0..1. Equal limits are a step instead of a division by
// zero: 1 from the limit on towards the side the pair normally opens to (rising: above it).
float fadeBetween(float v, float from, float to, bool rising) {
  if (from == to) return (rising ? v >= to : v <= to) ? 1.0f : 0.0f;
  // The limits may run downwards, because both differences then change sign: from 10 to 4, the
  // value 7 gives -3 / -6 = 0.5.
  return clamp01((v - from) / (to - from));
}

// Angle of the screen direction: 0 up the screen, positive turning left.
float screenAngle(float dx, float dy) {
  const float lengthSquared = dx * dx + dy * dy;
  // Points that coincide on screen have no direction, so the angle is 0; the negated test also
  // catches NaN.
  if (!(lengthSquared > 0.0f)) return 0.0f;
  const float inverse = 1.0f / std::sqrt(lengthSquared);
  float y = dy * inverse;
  // Rounding can push the ratio slightly past 1, where acos would return NaN.
  y = y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y);
  const float angle = std::acos(y);
  // acos covers 0 to pi, so the sign of dx picks the side: a direction straight right (1, 0) gives
  // -pi/2, straight left +pi/2.
  return dx * inverse >= 0.0f ? -angle : angle;
}

float axisLength(const KtVector4& axis) { return std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z); }

}  // namespace

// The offset from layout to canvas coordinates is the canvas centre minus the camera's centre. A
// camera centred on 0 gives half the canvas size; one spanning 0 to the canvas size gives 0.
KtVector4 OsdViewportLayout::layoutToCanvas() {
  const KtUIOrthoCamera camera;
  return {kCanvasWidth * 0.5f - 0.5f * (camera.left + camera.right), kCanvasHeight * 0.5f - 0.5f * (camera.top + camera.bottom),
          0.0f, 0.0f};
}

KtVector4 OsdViewportLayout::screenPointToLayout(float x, float y, float aspect) {
  // The x offset from the centre is rescaled for the aspect, so 0.5 stays central on any screen.
  // At 4:3 the factor is 4/3, and x = 1 lands at 7/6 of the canvas width, beyond its edge. An
  // aspect of 0 or less uses factor 1.
  const float canvasX = (2.0f * x - 1.0f) * (aspect > 0.0f ? kReferenceAspect / aspect : 1.0f) * kCanvasWidth * 0.5f +
                        kCanvasWidth * 0.5f;
  const KtVector4 shift = layoutToCanvas();
  return {canvasX - shift.x, kCanvasHeight * (1.0f - y) - shift.y, 0.0f, 0.0f};
}

void OsdViewportLayout::update(KtViewportManagerModule* viewports) {
  // A missing manager or an index outside its count only clears valid; the matrices and canvas
  // sizes keep their old contents.
  if (viewports == nullptr || viewportIndex < 0 || static_cast<uint32_t>(viewportIndex) >= viewports->getViewportCount()) {
    valid = false;
    return;
  }
  updateFrom(viewports->getViewport(static_cast<uint32_t>(viewportIndex)));
}

void OsdViewportLayout::updateFrom(KtViewport* record) {
  if (record == nullptr) {
    valid = false;
    return;
  }
  // The layout keeps pointers to the record and to the lens inside it, so the record must outlive
  // their use.
  viewport = record;
  for (int i = 0; i < 4; ++i) rect[i] = record->rect[i];
  lens = &record->lens;
  Utils::rotationFromQuaternion(cameraWorld, record->rotation);
  cameraWorld.col[3] = {record->position.x, record->position.y, record->position.z, 1.0f};
  if (KtMatrix4::invert(view, cameraWorld) != 0) view = KtMatrix4::kIdentity;  // a degenerate camera keeps no view

  const float n = lens->nearClip, z = lens->farClip;
  const float halfAngle = std::atan((0.5f * lens->apertureWidth) / (lens->focalLength - lens->focalOffset));
  // tan(pi/2 - h) is the cotangent of the half angle. When half the aperture equals the focal
  // distance, h is 45 degrees and f is 1.
  const float f = std::tan(1.57079632679489661923f - halfAngle);
  // The rectangle holds fractions of a 16:9 screen: full size gives 16/9, full width at half
  // height gives 32/9. A height of 0 would divide by zero.
  aspectFactor = (rect[2] * 16.0f) / (rect[3] * 9.0f);
  projection.col[0] = {f / aspectFactor, 0.0f, 0.0f, 0.0f};
  projection.col[1] = {0.0f, f, 0.0f, 0.0f};
  // The camera looks down its negative z axis, so w becomes the view depth. After the divide,
  // depth is 0 at the near clip and 1 at the far clip.
  projection.col[2] = {0.0f, 0.0f, z / (n - z), -1.0f};
  projection.col[3] = {0.0f, 0.0f, n * z / (n - z), 0.0f};
  KtMatrix4::multiply(viewProjection, projection, view);

  // A right-half viewport with rect 0.5, 0, 0.5, 1 gets half the canvas width, a quarter as half
  // width, and an x offset of half the canvas.
  canvasWidth = rect[2] * kCanvasWidth;
  canvasHeight = rect[3] * kCanvasHeight;
  canvasHalfWidth = rect[2] * (kCanvasWidth * 0.5f);
  canvasHalfHeight = rect[3] * (kCanvasHeight * 0.5f);
  canvasOffsetX = rect[0] * kCanvasWidth;
  canvasOffsetY = rect[1] * kCanvasHeight;
  valid = true;
}

bool OsdViewportLayout::getVisibleDistance(const KtMatrix4& world, float& distance, float minDepth,
                                           float maxDistance) const {
  const KtVector4& eye = cameraWorld.col[3];
  const float dx = world.col[3].x - eye.x, dy = world.col[3].y - eye.y, dz = world.col[3].z - eye.z;
  const KtVector4& back = cameraWorld.col[2];
  // col[2] points backwards, hence the minus sign. For an unrotated camera, an offset of (3, 0,
  // -4) has depth 4 but distance 5; minDepth tests the first and maxDistance the second.
  const float depth = -(dx * back.x + dy * back.y + dz * back.z);
  const float squared = dx * dx + dy * dy + dz * dz;
  if (depth < minDepth || squared > maxDistance * maxDistance) {
    distance = 0.0f;
    return false;
  }
  distance = std::sqrt(squared);
  return true;
}

float OsdViewportLayout::computeMarkerFade(const KtVector4& p, float t, const OsdMarkerLimits& l, float& scale,
                                           float& centreDistance) {
  // p is a projected point, so its length is the distance from the viewport's centre. The three
  // fades are multiplied, so any one at 0 hides the marker.
  centreDistance = std::sqrt(p.x * p.x + p.y * p.y);
  const float depthSpan = l.farDepthMax - l.nearDepthMin;
  // Scale runs linearly from nearDepthMin to farDepthMax and is not clamped. For depths 10 to 110
  // and scales 1 to 0.5, t = 60 gives 0.75.
  scale = depthSpan != 0.0f ? l.scaleNearLimit + (l.scaleFarLimit - l.scaleNearLimit) * (t - l.nearDepthMin) / depthSpan
                            : l.scaleNearLimit;
  return fadeBetween(centreDistance, l.coneRadiusMax, l.coneRadiusMin, false) *
         fadeBetween(t, l.nearDepthMax, l.nearDepthMin, true) * fadeBetween(t, l.farDepthMax, l.farDepthMin, false);
}

bool OsdViewportLayout::clipPoint(const KtVector4& point, KtVector4& out) const {
  KtVector4 clip;
  KtMatrix4::transformVector4(clip, viewProjection, point);
  // At or behind the camera's plane the divide would flip or blow up the point.
  if (!(clip.w > 0.0f)) return false;
  const float inverse = 1.0f / clip.w;
  out = {clip.x * inverse, clip.y * inverse, clip.z * inverse, 1.0f};
  return true;
}

bool OsdViewportLayout::projectPoint(const KtMatrix4& world, int32_t mode, KtVector4& out, float& angle) const {
  if (!valid) return false;
  KtVector4 projected;
  const KtVector4 point{world.col[3].x, world.col[3].y, world.col[3].z, 1.0f};
  if (!clipPoint(point, projected)) return false;
  float turned = 0.0f;
  // Mode 1 skips the rotation and reports 0. Otherwise the point is projected again one up axis
  // further on, and the angle follows the line between the two.
  if (mode != 1) {
    const KtVector4& up = world.col[1];
    KtVector4 second;
    if (clipPoint({point.x + up.x, point.y + up.y, point.z + up.z, 1.0f}, second))
      turned = screenAngle(second.x - projected.x, second.y - projected.y);
  }
  // Outputs are written after the last failure exit, so a false return leaves the caller's values
  // untouched.
  out = projected;
  angle = turned;
  return true;
}

bool OsdViewportLayout::projectPair(const KtMatrix4& a, const KtMatrix4& b, KtVector4& out, float& angle) const {
  if (!valid) return false;
  KtVector4 projected, second;
  if (!clipPoint({a.col[3].x, a.col[3].y, a.col[3].z, 1.0f}, projected)) return false;
  // Only a has to be in front of the camera; if b is not, the call still succeeds with angle 0.
  const bool towards = clipPoint({b.col[3].x, b.col[3].y, b.col[3].z, 1.0f}, second);
  out = projected;
  angle = towards ? screenAngle(second.x - projected.x, second.y - projected.y) : 0.0f;
  return true;
}

void OsdViewportLayout::buildPlacement(const KtMatrix4& layout, const KtVector4& p, float g, float s, float aspect,
                                       bool mirror, KtMatrix4& out) const {
  float kx = axisLength(layout.col[0]), ky = axisLength(layout.col[1]);
  const float x = p.x * kReferenceAspect / aspect;
  const float canvasX = x * canvasHalfWidth + canvasHalfWidth + canvasOffsetX;
  const float canvasY = p.y * canvasHalfHeight + canvasHalfHeight + canvasOffsetY;
  // Dividing by the layout's axis length turns canvas units into the element's own: 200 canvas
  // units at a layout scale of 2 become 100. Neither axis may have zero length.
  float dx = (canvasX - layout.col[3].x) / kx;
  const float dy = (canvasY - layout.col[3].y) / ky;
  if (mirror) g = -g, dx = -dx;
  // floor also brings negative angles into one turn: -pi/2 gives -1 turns and becomes 3pi/2.
  const float turns = std::floor(g / kTwoPi);
  const float reduced = g - turns * kTwoPi;
  const float c = std::cos(reduced), sn = std::sin(reduced);
  out.col[0] = {s * c, s * sn, 0.0f, 0.0f};
  out.col[1] = {-s * sn, s * c, 0.0f, 0.0f};
  out.col[2] = {0.0f, 0.0f, s, 0.0f};
  out.col[3] = {dx, dy, s, 1.0f};
}

void OsdViewportLayout::buildPlacementMatrix(const KtUIElementBase* element, const KtVector4& projected, float angle,
                                             float scale, KtMatrix4& out, int32_t mirror) const {
  KtMatrix4 layout;
  if (element != nullptr) {
    element->getLayoutMatrix(layout, 0);
    const KtVector4 shift = layoutToCanvas();
    // The projected point is worked out in canvas coordinates, so the layout origin must be
    // shifted there before buildPlacement subtracts it.
    layout.col[3].x += shift.x, layout.col[3].y += shift.y;
  }
  buildPlacement(layout, projected, angle, scale, KtUIResolution::getAspectRatio(), mirror == 1 && raceMirrored, out);
}

void OsdViewportLayout::getNormalisedScreenPosition(const KtUINodeBase* node, const KtUICamera* camera, KtVector4& out) {
  const KtUIElementBase* element = node != nullptr ? node->getElement(0) : nullptr;
  // out is left unchanged without an element, and also for a 3D element without a camera, so
  // callers should initialise it.
  if (element == nullptr) return;
  KtMatrix4 world;
  element->getWorldMatrix(world, 0);
  const KtVector4& t = world.col[3];
  if (element->is2D()) {
    const KtVector4 shift = layoutToCanvas();
    // y is flipped to count from the bottom. At 16:9 this undoes screenPointToLayout.
    out = {(t.x + shift.x) / kCanvasWidth, 1.0f - (t.y + shift.y) / kCanvasHeight, 0.0f, 0.0f};
    return;
  }
  if (camera == nullptr) return;
  KtVector4 q;
  KtUICameraTable::projectPoint(q, *camera, t.x, t.y, t.z);
  // Projected x is corrected for the real aspect: at 4:3 the divisor is 0.75, so q.x = 0.6 gives
  // 0.9.
  out = {0.5f + 0.5f * q.x / (KtUIResolution::getAspectRatio() / kReferenceAspect), 0.5f + 0.5f * q.y, 0.0f, 0.0f};
}

void OsdInterferenceFade::update(const uint8_t* flags, float dt) {
  // Null flags count as not set, so the level fades out. At a rate of 2 a full fade takes half a
  // second, and the clamps stop a long frame from overshooting 0 or 1.
  if (flags != nullptr && flagIndex < 12 && flags[flagIndex] != 0) {
    level = level + dt * rate;
    if (level > 1.0f) level = 1.0f;
  } else if (level > 0.0f) {
    level = level - dt * rate;
    if (level < 0.0f) level = 0.0f;
  }
}

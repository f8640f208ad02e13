// The chase camera that follows the sample race's kart: where it sits behind a kart, how fast it
// turns after it, the tilt it refuses to follow and the viewport record it fills.
#include "camera_audio/cameras/chase_camera_layer.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

// A kart at p turned by yaw (radians) about +Y: its forward (+Z) becomes (sin, 0, cos).
KtMatrix4 kartAt(KtVector4 p, float yaw, float pitch = 0.0f) {
  KtMatrix4 m;
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // pitch > 0 lowers the nose (forward's y = -sin(pitch))
  m.col[2] = {sy * cp, -sp, cy * cp, 0.0f};
  m.col[0] = {cy, 0.0f, -sy, 0.0f};
  m.col[1] = {sy * sp, cp, cy * sp, 0.0f};
  m.col[3] = {p.x, p.y, p.z, 1.0f};
  return m;
}

// The camera's viewing direction (its -Z axis).
KtVector4 viewDirection(const KtCameraState& c) {
  const KtMatrix4 m = KtCameraMath::matrixOf(c.rotation, c.position);
  return {-m.col[2].x, -m.col[2].y, -m.col[2].z, 0.0f};
}
} // namespace

TEST(ChaseCamera, SnapsBehindAndAboveTheKartLookingAtItsLookAtPoint) {
  struct Case {
    const char* name;
    float yaw;
    KtVector4 expected;  // offset (0, 2.2, -5.5) turned with the kart
  } cases[] = {
      {"facing +Z", 0.0f, {10.0f, 3.2f, 14.5f}},
      {"facing +X", kPi / 2, {4.5f, 3.2f, 20.0f}},
      {"facing -Z", kPi, {10.0f, 3.2f, 25.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChaseCameraLayer chase;
    chase.computeCamera(kartAt({10.0f, 1.0f, 20.0f, 1.0f}, c.yaw), 1.0f / 30.0f, true);
    const KtCameraState& cam = chase.camera();
    EXPECT_NEAR(cam.position.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(cam.position.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(cam.position.z, c.expected.z, 1e-3f);
    // it looks at (0, 1, 2) in the kart's frame: 7.5 ahead, 1.2 down
    const KtVector4 d = viewDirection(cam);
    const float l = std::sqrt(7.5f * 7.5f + 1.2f * 1.2f);
    EXPECT_NEAR(d.x, std::sin(c.yaw) * 7.5f / l, 1e-3f);
    EXPECT_NEAR(d.y, -1.2f / l, 1e-3f);
    EXPECT_NEAR(d.z, std::cos(c.yaw) * 7.5f / l, 1e-3f);
    EXPECT_NEAR(cam.lens.fieldOfView(), 60.0f * kPi / 180.0f, 1e-4f);
  }
}

TEST(ChaseCamera, TurnsAfterTheKartWithDampingAndCatchesUp) {
  ChaseCameraSettings settings;
  settings.rotationDamping = 0.5f;
  ChaseCameraLayer chase(settings);
  const KtVector4 p{0.0f, 0.0f, 0.0f, 1.0f};
  chase.computeCamera(kartAt(p, 0.0f), 1.0f / 60.0f, true);
  // one 60th of a second follows half of a 90-degree turn: the camera is 45 degrees round
  chase.computeCamera(kartAt(p, kPi / 2), 1.0f / 60.0f, false);
  EXPECT_NEAR(std::atan2(-chase.camera().position.x, -chase.camera().position.z), kPi / 4, 1e-3f);
  for (int i = 0; i < 60; ++i) chase.computeCamera(kartAt(p, kPi / 2), 1.0f / 60.0f, false);
  EXPECT_NEAR(chase.camera().position.x, -5.5f, 1e-3f);
  EXPECT_NEAR(chase.camera().position.z, 0.0f, 1e-3f);
  // a zero-length frame moves nothing
  chase.computeCamera(kartAt(p, 0.0f), 0.0f, false);
  EXPECT_NEAR(chase.camera().position.x, -5.5f, 1e-3f);
}

TEST(ChaseCamera, FollowsAPitchOnlyUpToTheTiltLimits) {
  struct Case {
    float pitchDegrees;  // > 0 nose down
    float followedDegrees;
  } cases[] = {{40.0f, 20.0f}, {-40.0f, -20.0f}, {10.0f, 10.0f}, {90.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitchDegrees);
    const KtMatrix4 limited = ChaseCameraLayer::limitTilt(kartAt({0, 0, 0, 1}, 0.3f, c.pitchDegrees * kPi / 180.0f), -20.0f, 20.0f);
    EXPECT_NEAR(std::asin(-limited.col[2].y) * 180.0f / kPi, c.followedDegrees, 1e-2f);
    // the heading is kept and the frame stays orthonormal
    EXPECT_NEAR(std::atan2(limited.col[2].x, limited.col[2].z), 0.3f, 1e-3f);
    const KtVector4 a = limited.col[0], b = limited.col[1];
    EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f, 1e-4f);
    EXPECT_GT(b.y, 0.0f) << "up stays up";
  }
}

TEST(ChaseCamera, FillsTheViewportRecordKeepingItsClipDistances) {
  KtViewport viewport;
  viewport.lens.nearClip = 0.5f;
  viewport.lens.farClip = 1500.0f;
  ChaseCameraLayer chase;
  chase.computeCamera(kartAt({3.0f, 0.0f, 4.0f, 1.0f}, 0.0f), 1.0f / 30.0f, true);
  chase.copyTo(viewport);
  EXPECT_FLOAT_EQ(viewport.position.z, 4.0f - 5.5f);
  EXPECT_FLOAT_EQ(viewport.rotation.w, chase.camera().rotation.w);
  EXPECT_FLOAT_EQ(viewport.lens.apertureWidth, chase.camera().lens.apertureWidth);
  EXPECT_FLOAT_EQ(viewport.lens.nearClip, 0.5f);
  EXPECT_FLOAT_EQ(viewport.lens.farClip, 1500.0f);
}

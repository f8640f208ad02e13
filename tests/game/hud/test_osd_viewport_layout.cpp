// The HUD's viewport layout: canvas of full and split views, projection of world points, marker
// fades, placement on the canvas and the interference fade.
#include "hud/osd_viewport_layout.h"

#include "world/camera/kt_viewport_manager_module.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A viewport whose camera sits at the origin looking down -z with a 90 degree lens.
KtViewport hudViewport(float x, float y, float w, float h) {
  KtViewport viewport;
  viewport.rect[0] = x, viewport.rect[1] = y, viewport.rect[2] = w, viewport.rect[3] = h;
  viewport.lens.apertureWidth = 2.0f;
  viewport.lens.focalLength = 1.0f;
  viewport.lens.focalOffset = 0.0f;
  viewport.lens.nearClip = 0.5f;
  viewport.lens.farClip = 500.0f;
  return viewport;
}

KtMatrix4 at(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

}  // namespace

TEST(OsdViewportLayout, NewLayoutIsInvalidOnTheFullCanvas) {
  OsdViewportLayout layout;
  EXPECT_FALSE(layout.valid);
  EXPECT_EQ(layout.viewportIndex, -1);
  EXPECT_EQ(layout.canvasWidth, 1280.0f);
  EXPECT_EQ(layout.canvasHalfHeight, 360.0f);
  KtVector4 out{7, 7, 7, 7};
  float angle = 5.0f;
  EXPECT_FALSE(layout.projectPoint(at(0, 0, -10), 0, out, angle));
  EXPECT_EQ(out.x, 7.0f);
  EXPECT_EQ(angle, 5.0f);
}

TEST(OsdViewportLayout, CanvasFollowsTheViewportRectangle) {
  struct Case {
    float rect[4];
    float width, height, halfWidth, halfHeight, offsetX, offsetY, aspect;
  };
  // The aspect factor is the viewport's width over height on a 16:9 screen, as the renderer's
  // own projection divides by it.
  const Case cases[] = {
      {{0, 0, 1, 1}, 1280, 720, 640, 360, 0, 0, 16.0f / 9.0f},
      {{0, 0.5f, 1, 0.5f}, 1280, 360, 640, 180, 0, 360, 32.0f / 9.0f},
      {{0.5f, 0, 0.5f, 0.5f}, 640, 360, 320, 180, 640, 0, 16.0f / 9.0f},
  };
  for (const Case& c : cases) {
    KtViewport viewport = hudViewport(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    OsdViewportLayout layout;
    layout.updateFrom(&viewport);
    SCOPED_TRACE(c.rect[1]);
    EXPECT_TRUE(layout.valid);
    EXPECT_EQ(layout.canvasWidth, c.width);
    EXPECT_EQ(layout.canvasHeight, c.height);
    EXPECT_EQ(layout.canvasHalfWidth, c.halfWidth);
    EXPECT_EQ(layout.canvasHalfHeight, c.halfHeight);
    EXPECT_EQ(layout.canvasOffsetX, c.offsetX);
    EXPECT_EQ(layout.canvasOffsetY, c.offsetY);
    EXPECT_FLOAT_EQ(layout.aspectFactor, c.aspect);
  }
}

TEST(OsdViewportLayout, StraightAheadProjectsToTheCentreAndPlacesMidCanvas) {
  KtViewport viewport = hudViewport(0, 0, 1, 1);
  OsdViewportLayout layout;
  layout.updateFrom(&viewport);
  KtVector4 p;
  float angle = 9.0f;
  ASSERT_TRUE(layout.projectPoint(at(0, 0, -10), 0, p, angle));
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  EXPECT_NEAR(angle, 0.0f, 1e-6f);  // the up axis points up the screen
  EXPECT_EQ(p.w, 1.0f);
  KtMatrix4 placed;
  layout.buildPlacement(KtMatrix4::kIdentity, p, 0.0f, 1.0f, 16.0f / 9.0f, false, placed);
  EXPECT_NEAR(placed.col[3].x, 640.0f, 1e-3f);
  EXPECT_NEAR(placed.col[3].y, 360.0f, 1e-3f);
  EXPECT_EQ(placed.col[3].z, 1.0f);

  // The lens's 90 degrees span the height; the width is 16/9 of it.
  ASSERT_TRUE(layout.projectPoint(at(0, 10, -10), 1, p, angle));
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  EXPECT_EQ(angle, 0.0f);
  ASSERT_TRUE(layout.projectPoint(at(10 * 16.0f / 9.0f, 0, -10), 1, p, angle));
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
}

TEST(OsdViewportLayout, PointsAtOrBehindTheCameraFail) {
  KtViewport viewport = hudViewport(0, 0, 1, 1);
  OsdViewportLayout layout;
  layout.updateFrom(&viewport);
  float distance = 3.0f;
  EXPECT_FALSE(layout.getVisibleDistance(at(0, 0, 10), distance, 0.0f, 1000.0f));
  EXPECT_EQ(distance, 0.0f);
  EXPECT_TRUE(layout.getVisibleDistance(at(0, 3, -4), distance, 0.0f, 1000.0f));
  EXPECT_FLOAT_EQ(distance, 5.0f);
  EXPECT_FALSE(layout.getVisibleDistance(at(0, 3, -4), distance, 0.0f, 4.9f));

  // Behind, and exactly on the camera's plane (clip w 0): no divide, outputs untouched.
  for (const KtMatrix4& world : {at(0, 0, 10), at(0, 5, 0)}) {
    KtVector4 out{7, 7, 7, 7};
    float angle = 5.0f;
    EXPECT_FALSE(layout.projectPoint(world, 0, out, angle));
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(angle, 5.0f);
  }
}

TEST(OsdViewportLayout, ViewportPastTheCountInvalidatesButKeepsTheLastNumbers) {
  KtViewport viewport = hudViewport(0, 0.5f, 1, 0.5f);
  OsdViewportLayout layout;
  layout.updateFrom(&viewport);
  layout.setViewportIndex(3);
  layout.update(nullptr);  // no manager: no viewports at all
  EXPECT_FALSE(layout.valid);
  EXPECT_EQ(layout.canvasOffsetY, 360.0f);
  KtVector4 out{7, 7, 7, 7};
  float angle = 5.0f;
  EXPECT_FALSE(layout.projectPoint(at(0, 0, -10), 0, out, angle));
  EXPECT_EQ(out.y, 7.0f);
}

TEST(OsdViewportLayout, ScreenAnglesTurnLeftPositive) {
  KtViewport viewport = hudViewport(0, 0, 1, 1);
  OsdViewportLayout layout;
  layout.updateFrom(&viewport);
  struct Case {
    KtMatrix4 b;
    float angle;
  };
  const float half = 1.57079632679f;
  const Case cases[] = {{at(0, 5, -10), 0.0f}, {at(-5, 0, -10), half}, {at(5, 0, -10), -half}, {at(0, 0, -10), 0.0f}};
  for (const Case& c : cases) {
    KtVector4 p;
    float angle = 9.0f;
    ASSERT_TRUE(layout.projectPair(at(0, 0, -10), c.b, p, angle));
    EXPECT_NEAR(angle, c.angle, 1e-5f);
  }
  // An object rolled a quarter turn to the left: its up axis points left on the screen.
  KtMatrix4 rolled = at(0, 0, -10);
  rolled.col[0] = {0, 1, 0, 0};
  rolled.col[1] = {-1, 0, 0, 0};
  KtVector4 p;
  float angle = 0.0f;
  ASSERT_TRUE(layout.projectPoint(rolled, 0, p, angle));
  EXPECT_NEAR(angle, half, 1e-5f);
}

TEST(OsdViewportLayout, PlacementTurnsScalesMirrorsAndCorrectsTheAspect) {
  KtViewport viewport = hudViewport(0, 0.5f, 1, 0.5f);
  OsdViewportLayout layout;
  layout.updateFrom(&viewport);
  KtMatrix4 element;  // an element at (100, 50) drawn at twice its size
  element.col[0] = {2, 0, 0, 0};
  element.col[1] = {0, 2, 0, 0};
  element.col[3] = {100, 50, 0, 1};
  KtMatrix4 out;
  layout.buildPlacement(element, {0.5f, -1.0f, 0, 1}, 1.57079632679f, 3.0f, 16.0f / 9.0f, false, out);
  EXPECT_NEAR(out.col[3].x, (960.0f - 100.0f) / 2.0f, 1e-3f);
  EXPECT_NEAR(out.col[3].y, (360.0f - 50.0f) / 2.0f, 1e-3f);
  EXPECT_EQ(out.col[3].z, 3.0f);
  EXPECT_NEAR(out.col[0].x, 0.0f, 1e-5f);
  EXPECT_NEAR(out.col[0].y, 3.0f, 1e-5f);
  // Mirrored, the angle and the sideways offset change sign; whole turns change nothing.
  KtMatrix4 mirrored;
  layout.buildPlacement(element, {0.5f, -1.0f, 0, 1}, 1.57079632679f + 6.28318530718f * 2, 3.0f, 16.0f / 9.0f, true, mirrored);
  EXPECT_NEAR(mirrored.col[3].x, -out.col[3].x, 1e-3f);
  EXPECT_NEAR(mirrored.col[0].y, -3.0f, 1e-4f);
  // On a 4:3 display the point moves in towards the centre by the aspect ratio.
  layout.buildPlacement(KtMatrix4::kIdentity, {0.75f, 0, 0, 1}, 0, 1, 4.0f / 3.0f, false, out);
  EXPECT_NEAR(out.col[3].x, 640.0f + 640.0f, 1e-3f);
}

TEST(OsdViewportLayout, AScreenPointMapsIntoTheLayoutDrawnFromTheScreensCentre) {
  // layout space is centred on the screen; a 4:3 display sees the 16:9 canvas narrower
  const struct {
    float x, y, aspect, layoutX, layoutY;
  } cases[] = {{0.5f, 0.5f, 16.0f / 9.0f, 0, 0},      {0.25f, 0.25f, 16.0f / 9.0f, -320, 180},
               {0.5f, 0.5f, 4.0f / 3.0f, 0, 0},        {0.15f, 0.75f, 4.0f / 3.0f, -597.333f, -180},
               {1.0f, 0.0f, 4.0f / 3.0f, 853.333f, 360}, {0.0f, 1.0f, 16.0f / 9.0f, -640, -360}};
  for (const auto& c : cases) {
    const KtVector4 at = OsdViewportLayout::screenPointToLayout(c.x, c.y, c.aspect);
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.aspect);
    EXPECT_NEAR(at.x, c.layoutX, 1e-2f);
    EXPECT_NEAR(at.y, c.layoutY, 1e-2f);
  }
}

TEST(OsdViewportLayout, MarkerFade) {
  // Opaque inside a cone radius 0.2 and between 10 and 50 m; gone past 0.6, nearer than 2 m,
  // farther than 80 m.
  const OsdMarkerLimits limits{0.6f, 0.2f, 80.0f, 50.0f, 2.0f, 10.0f, 1.0f, 0.5f};
  struct Case {
    float x, distance, opacity;
  };
  const Case cases[] = {{0.2f, 30, 1.0f}, {0.6f, 30, 0.0f}, {0.4f, 30, 0.5f}, {0.0f, 6, 0.5f},
                        {0.0f, 65, 0.5f}, {0.0f, 1, 0.0f},  {0.0f, 90, 0.0f}};
  for (const Case& c : cases) {
    float scale = 0.0f, centre = 0.0f;
    const float opacity = OsdViewportLayout::computeMarkerFade({c.x, 0, 0, 1}, c.distance, limits, scale, centre);
    SCOPED_TRACE(c.distance);
    EXPECT_NEAR(opacity, c.opacity, 1e-5f);
    EXPECT_FLOAT_EQ(centre, c.x);
  }
  float scale = 0.0f, centre = 0.0f;
  OsdViewportLayout::computeMarkerFade({0.3f, 0.4f, 0, 1}, 45.0f, limits, scale, centre);
  EXPECT_FLOAT_EQ(centre, 0.5f);
  EXPECT_FLOAT_EQ(scale, 0.75f);  // half way from the near limit to the far one

  // Equal limits are a step, never a division by zero.
  const OsdMarkerLimits steps{0.3f, 0.3f, 40.0f, 40.0f, 10.0f, 10.0f, 1.0f, 1.0f};
  const Case stepCases[] = {{0.3f, 20, 1.0f}, {0.31f, 20, 0.0f}, {0.0f, 9.9f, 0.0f}, {0.0f, 10, 1.0f},
                            {0.0f, 40, 1.0f}, {0.0f, 40.1f, 0.0f}};
  for (const Case& c : stepCases) {
    const float opacity = OsdViewportLayout::computeMarkerFade({c.x, 0, 0, 1}, c.distance, steps, scale, centre);
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(opacity, c.opacity);
  }
}

TEST(OsdInterferenceFade, RisesWhileTheFlagIsUpAndFallsAfter) {
  uint8_t flags[12] = {};
  OsdInterferenceFade fade;
  fade.rate = 2.2f;
  fade.flagIndex = 0;
  fade.update(flags, 0.1f);
  EXPECT_EQ(fade.level, 0.0f);
  flags[0] = 1;
  fade.update(flags, 0.25f);
  EXPECT_FLOAT_EQ(fade.level, 0.55f);
  fade.update(flags, 1.0f);
  EXPECT_EQ(fade.level, 1.0f);
  flags[0] = 0;
  flags[1] = 1;  // only the watched flag counts
  fade.update(flags, 0.25f);
  EXPECT_FLOAT_EQ(fade.level, 0.45f);
  fade.update(flags, 1.0f);
  EXPECT_EQ(fade.level, 0.0f);
}
